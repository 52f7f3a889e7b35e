// Frame time of the game's rendering path on a level of 60,000 triangles with 14 characters
// built by the content kit's HumanoidBuilder (survivors and damaged zombies drawn piece by
// piece, some pieces hidden, tinted copies of materials, walking under their Animators),
// particles, blob shadows, point lights and the sun's shadow map, at 1280x720: a scene of
// engine components, run frame by frame through the windowed platform (animation, visibility,
// frame building, GL drawing and present). Run under a display (tools/services/xvfb.sh for
// software GL). Prints the median, 95th percentile and mean frame time, the scene's counts and
// the core count.
//   bench_render [--frames N] [--no-shadows] [--shadow-interval N] [--characters N] [--size W H]
//                [--one-piece] [--screenshot FILE]
// --one-piece: the zombies are unhurt and wear the rig's one-piece skin (as living zombies do
// in the game) instead of the damaged piece-wise one.
#include "content/ContentModule.h"
#include "content/HumanoidBuilder.h"
#include "content/HumanoidClips.h"
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/app/AppOptions.h"
#include "engine/platform/WindowedPlatformImpl.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Vignette.h"
#include "engine/scene/Engine.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <thread>

#include <sys/resource.h>

using namespace zs;

namespace {

constexpr int kLevelTriangles = 60000;
constexpr int kCharacters = 14;

struct Placed {
    MeshPtr mesh;
    Mat4 model;
    Color color;
    ShadowCastingMode shadows = ShadowCastingMode::On;
};

/// Ground and a 10 x 10 grid of 16 m blocks (a building with a roof and its props, merged per
/// block so culling still has pieces to skip), detailed to reach the target triangle count.
std::vector<Placed> buildLevel(size_t& triangles) {
    std::vector<Placed> out;
    MeshBuilder ground;
    ground.setColor({0.45f, 0.42f, 0.36f, 1.f}).addPlane(400.f, 400.f, 20);
    // Flat ground would only shadow itself: it receives shadows but casts none.
    out.push_back({ground.build("ground"), Mat4(1.f), {1, 1, 1, 1}, ShadowCastingMode::Off});
    triangles = out.back().mesh->triangleCount();
    uint32_t seed = 7;
    auto rnd = [&] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    const Color palette[] = {{0.62f, 0.55f, 0.48f, 1}, {0.45f, 0.50f, 0.56f, 1}, {0.70f, 0.66f, 0.58f, 1},
                             {0.52f, 0.35f, 0.28f, 1}, {0.35f, 0.40f, 0.32f, 1}};
    const int perBlock = (kLevelTriangles - int(triangles)) / 100;
    for (int bx = -5; bx < 5; ++bx)
        for (int bz = -5; bz < 5; ++bz) {
            MeshBuilder block;
            Vec3 origin{bx * 16.f + 8.f, 0.f, bz * 16.f + 8.f};
            float w = 5.f + rnd() * 4.f, d = 5.f + rnd() * 4.f, h = 4.f + rnd() * 10.f;
            block.setColor(palette[int(rnd() * 5) % 5]);
            block.setTransform(TRS(origin + Vec3(0, h * 0.5f, 0), kQuatIdentity, kVec3One)).addBox({w, h, d});
            block.setColor(palette[3]).setTransform(TRS(origin + Vec3(0, h + 0.01f, 0), kQuatIdentity, kVec3One));
            block.addExtrusion({{-w * 0.55f, -d * 0.55f}, {w * 0.55f, -d * 0.55f}, {w * 0.55f, d * 0.55f},
                                {0.f, d * 0.7f}, {-w * 0.55f, d * 0.55f}}, 0.4f);
            for (int i = 0; int(block.triangleCount()) < perBlock; ++i) {
                Vec3 p = origin + Vec3(rnd() * 12.f - 6.f, 0.f, rnd() * 12.f - 6.f);
                float kind = rnd();
                block.setColor(palette[i % 5]);
                if (kind < 0.4f) {
                    block.setTransform(TRS(p + Vec3(0, 0.5f, 0), Euler(0, rnd() * 90.f, 0), kVec3One)).addBox({1, 1, 1});
                } else if (kind < 0.7f) {
                    block.setTransform(TRS(p + Vec3(0, 0.6f, 0), kQuatIdentity, kVec3One)).addCylinder(0.4f, 1.2f, 12);
                } else {
                    block.setTransform(TRS(p + Vec3(0, 0.5f, 0), kQuatIdentity, kVec3One)).addSphere(0.5f, 12, 8);
                }
            }
            MeshPtr m = block.build("block");
            triangles += m->triangleCount();
            out.push_back({m, Mat4(1.f), {1, 1, 1, 1}});
        }
    return out;
}

/// Character `c` of the bench: even ones survivors, odd ones zombies, unhurt on the one-piece
/// skin or having lost a part (the rig's piece-wise skin, a hidden piece, the neck stump after a
/// head shot) with a bloodied torso tint on their own material copy. Returns the root.
Object& buildCharacter(Scene& scene, int c, bool onePiece) {
    bool zombie = c % 2 == 1;
    HumanoidLook look = zombie ? HumanoidLook::zombie() : HumanoidLook::survivor();
    look.onePiece = zombie && onePiece;
    Object& root = HumanoidBuilder::build(scene, look, zombie ? "Zombie" : "Survivor");
    if (zombie && !onePiece) {
        auto& rig = *root.getComponent<HumanoidRig>();
        const BodyPart lost[] = {BodyPart::Head, BodyPart::LeftArm, BodyPart::RightLeg, BodyPart::LeftPalm};
        BodyPart part = lost[(c / 2) % 4];
        rig.setPartVisible(part, false);
        if (part == BodyPart::Head)
            if (Object* stump = rig.neckStump.get()) stump->setActive(true);
        if (auto* torso = rig.skin(BodyPart::UpTorso)->getComponent<MeshRenderer>())
            torso->material().setColor(Material::kColor, {0.8f, 0.45f, 0.4f, 1.f});
    }
    if (auto* anim = root.getComponent<Animator>()) anim->setFloat("Speed", HumanoidClips::kWalkSpeed);
    return root;
}

/// Triangles the main pass would draw for one character: its enabled renderers.
size_t characterTriangleCount(Object& root) {
    size_t n = 0;
    std::vector<Object*> open{&root};
    while (!open.empty()) {
        Object* o = open.back();
        open.pop_back();
        if (!o->activeSelf()) continue;
        if (auto* r = o->getComponent<MeshRenderer>(); r && r->mesh()) n += r->mesh()->triangleCount();
        for (Transform* child : o->transform().children()) open.push_back(&child->object());
    }
    return n;
}

/// Processor time of the whole process (every rendering thread) so far.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 300;
    bool shadows = true;
    bool onePiece = false;
    int characters = kCharacters;
    int shadowInterval = RenderEnvironment{}.shadowUpdateInterval;
    AppOptions options;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) frames = std::max(10, std::atoi(argv[++i]));
        if (!std::strcmp(argv[i], "--no-shadows")) shadows = false;
        if (!std::strcmp(argv[i], "--one-piece")) onePiece = true;
        if (!std::strcmp(argv[i], "--shadow-interval") && i + 1 < argc) shadowInterval = std::max(1, std::atoi(argv[++i]));
        if (!std::strcmp(argv[i], "--screenshot") && i + 1 < argc) options.screenshot = argv[++i];
        if (!std::strcmp(argv[i], "--characters") && i + 1 < argc) characters = std::max(0, std::atoi(argv[++i]));
        if (!std::strcmp(argv[i], "--size") && i + 2 < argc) {
            options.width = std::max(64, std::atoi(argv[++i]));
            options.height = std::max(64, std::atoi(argv[++i]));
        }
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_render needs a display: eval \"$(tools/services/xvfb.sh start DIR)\"\n");
        return 1;
    }
    Log::setQuiet(true);
    WindowedPlatform platform(options);
    if (!platform.createWindow(options)) return 1;
    size_t levelTriangles = 0, characterTriangles = 0;
    std::vector<double> ms;
    double cpuPerFrame = 0.0;
    RenderStats last;
    {
        Engine engine;
        registerContent(engine);
        platform.attach(engine);
        Renderer* renderer = engine.service<Renderer>();
        if (!renderer || renderer->isNull()) return 1;
        Scene& scene = engine.scenes().createScene("bench");
        scene.system<RenderSystem>().environment().shadowUpdateInterval = shadowInterval;

        for (const Placed& p : buildLevel(levelTriangles)) {
            Object& o = scene.createObject("level block");
            o.addComponent<MeshRenderer>(p.mesh, std::make_shared<Material>(p.color)).setShadowCastingMode(p.shadows);
        }
        std::vector<Transform*> walkers;
        for (int c = 0; c < characters; ++c) {
            Object& root = buildCharacter(scene, c, onePiece);
            characterTriangles += characterTriangleCount(root);
            walkers.push_back(&root.transform());
        }
        Object& cam = scene.createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.addComponent<Camera>().setFarClipPlane(250.f);
        cam.addComponent<Vignette>();
        Object& sunObject = scene.createObject("Sun");
        sunObject.transform().setRotation(Euler(50.f, 30.f, 0.f));
        sunObject.addComponent<Light>().setShadows(shadows ? LightShadows::Soft : LightShadows::None);
        for (int i = 0; i < 4; ++i) {
            Object& lamp = scene.createObject("lamp");
            lamp.transform().setPosition({i * 12.f - 18.f, 3.f, 0.f});
            Light& l = lamp.addComponent<Light>();
            l.setType(LightType::Point);
            l.setColor({1.f, 0.7f, 0.4f, 1.f});
            l.setIntensity(1.5f);
        }
        std::vector<Transform*> emitters;
        for (int i = 0; i < 4; ++i) {
            Object& fx = scene.createObject("effect", &cam.transform());
            fx.transform().setLocalPosition({float(i) * 3.f - 4.5f, -1.7f, 12.f});
            fx.transform().setLocalRotation(Euler(-90, 0, 0));
            ParticleSystem& e = fx.addComponent<ParticleSystem>();
            e.settings().rateOverTime = 80.f;
            e.settings().startLifetime = {1.f, 1.5f};
            e.settings().startSpeed = {1.f, 2.5f};
            e.settings().startSize = {0.2f, 0.5f};
            e.settings().lifeEndColor = {1, 1, 1, 0};
            e.settings().startColor = i % 2 ? Color(1.f, 0.6f, 0.2f, 1.f) : Color(0.5f, 0.5f, 0.5f, 0.6f);
            e.settings().additive = i % 2 == 1;
        }

        const int warmup = 30;
        double cpuStart = 0.0;
        ms.reserve(size_t(frames));
        for (int f = 0; f < frames + warmup; ++f) {
            auto t0 = std::chrono::steady_clock::now();
            float t = float(f) / 60.f;
            // A walk down the main street, looking around, with the characters around it.
            Vec3 eye{std::sin(t * 0.4f) * 1.5f, 1.7f, -60.f + std::fmod(t * 4.f, 120.f)};
            cam.transform().setPositionAndRotation(eye, Euler(6.f, std::sin(t * 0.5f) * 35.f, 0.f));
            for (size_t c = 0; c < walkers.size(); ++c) {
                float a = float(c) / float(walkers.size()) * 2.f * kPi + t * 0.3f;
                walkers[c]->setPositionAndRotation(eye + Vec3(std::cos(a) * 1.5f, -1.7f, 12.f + std::sin(a) * 8.f),
                                                   Euler(0, a * kRad2Deg, 0));
            }
            platform.pollEvents(engine.input());
            engine.runFrame(1.f / 60.f);
            platform.render(engine);
            platform.present();
            last = renderer->stats();
            auto t1 = std::chrono::steady_clock::now();
            if (f == warmup - 1) cpuStart = cpuSeconds();
            if (f >= warmup) ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
        cpuPerFrame = (cpuSeconds() - cpuStart) * 1000.0 / double(frames);
        if (!options.screenshot.empty()) platform.screenshot(options.screenshot);
        platform.detach(engine);
    }
    double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / double(ms.size());
    std::printf("render benchmark: %dx%d, %s (map redrawn every %d frames), nproc %u\n", options.width,
                options.height, shadows ? "sun shadows on" : "sun shadows off", shadowInterval,
                std::thread::hardware_concurrency());
    std::printf("level triangles %zu, %d characters with %zu triangles in all (zombies %s), particles %d\n",
                levelTriangles, characters, characterTriangles,
                onePiece ? "on the one-piece skin" : "damaged, piece by piece", last.billboards);
    std::printf("last frame: %d draw calls (%d character pieces merged into theirs), %zu triangles "
                "drawn, %d shadow draws\n",
                last.drawCalls, last.batchedItems, last.triangles, last.shadowDraws);
    std::printf("frame time over %zu frames: median %.2f ms, p95 %.2f ms, mean %.2f ms (target < 16 ms)\n",
                ms.size(), percentile(ms, 0.5), percentile(ms, 0.95), mean);
    std::printf("processor time per frame (all threads): %.2f ms\n", cpuPerFrame);
    return 0;
}
