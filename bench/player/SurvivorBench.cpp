// Per-frame cost of the survivor: input, controller, camera rig, aim, hand IK and animation for
// four survivors in an offline room, headless. Prints the median frame time with four survivors,
// the median of the same scene without them, and the difference per survivor.
//   survivor_bench [--frames N] [--template NAME]
// With the content kit built in, the real player template is used when it is registered;
// otherwise a hand-built survivor with a 20-bone body.
#include "bench/anim/BenchCharacter.h"
#include "engine/anim/Animator.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Vignette.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "net/NetView.h"
#include "net/RoomClient.h"
#include "player/CameraSFXProcessor.h"
#include "player/PlayerAnimIK.h"
#include "player/PlayerModule.h"
#include "player/PlayerMovement.h"
#include "player/ZPlayerInput.h"
#include "weapons/WeaponManager.h"
#ifdef ZS_BENCH_WITH_CONTENT
#include "content/ContentModule.h"
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace zs {
namespace {

// The survivor's vocabulary over the benchmark body's clips.
std::shared_ptr<AnimatorController> survivorController() {
    // Starts from the shared benchmark controller and adds to it, so the parameters and states it
    // already has stay in place.
    auto c = bench::controller();
    for (const char* f : {"HorAimAngle", "HorAimAngleFake", "VerAimAngle", "Horizontal", "Vertical", "InputAngle",
                          "InputMagnitude", "WalkStartAngle", "WalkStopAngle", "HitVariant"})
        c->floatParam(f);
    for (const char* b : {"IsStopRU", "IsFalling", "IsGrenade", "IsHit1", "IsDead"}) c->boolParam(b);
    c->triggerParam("IsMelee").triggerParam("SprintEnd");
    c->layers[0].ikPass = true;
    // The two extra base layer states are given nothing but a name here. They are appended,
    // leaving the existing states and their indices as they were.
    AnimatorState sprint;
    sprint.name = "SprintLoop";
    AnimatorState falling;
    falling.name = "Rifle_FallingLoop";
    c->layers[0].states.push_back(sprint);
    c->layers[0].states.push_back(falling);
    while (c->layers.size() < 4) c->layers.emplace_back();
    // The padding loop guarantees that indices 2 and 3 exist. Unlike the base layer, these two
    // have their state lists replaced outright.
    c->layers[2].name = "Extra";
    c->layers[2].states = {AnimatorState{"None"}};
    c->layers[3].name = "Reload";
    c->layers[3].mask = {"Chest"};
    c->layers[3].states = {AnimatorState{"Empty"}, AnimatorState{"Rifle_Reload_2"}};
    return c;
}

// Builds the object tree first and adds PlayerMovement near the end, because its handles refer to
// objects that must already exist. The scene owns everything; the caller gets a reference to the
// root.
Object& buildSurvivor(Scene& s, const std::shared_ptr<AnimatorController>& controller) {
    Object& root = s.createObject("Survivor");
    root.setTag("Player");
    root.addComponent<NetView>();
    root.addComponent<ZPlayerInput>();
    Object& body = s.createObject("Body", &root.transform());
    // A parent is dereferenced while the array is still being filled, so bench::kParents must list
    // parents before children. A negative parent hangs the bone on Body.
    std::vector<Object*> bones(20, nullptr);
    for (int i = 0; i < 20; ++i) {
        Transform* parent = bench::kParents[i] < 0 ? &body.transform() : &bones[size_t(bench::kParents[i])]->transform();
        bones[size_t(i)] = &s.createObject(bench::kBones[i], parent);
        bones[size_t(i)]->transform().setLocalPosition({0.f, 0.2f, 0.f});
    }
    // The Animator sits on Body, above the bones, and not on the root. PlayerMovement reaches it
    // through animatorObj.
    Animator& a = body.addComponent<Animator>();
    a.setRuntimeAnimatorController(controller);
    a.setApplyRootMotion(true);
    body.addComponent<PlayerAnimIK>();
    Object& pivot = s.createObject("GimbalPivot", &root.transform());
    Object& holder = s.createObject("CameraHolder", &pivot.transform());
    // The same offset as camDefTPSLocalPos below, so the holder starts at that camera position.
    // Keep the two equal.
    holder.transform().setLocalPosition({0.5f, 0.2f, -3.f});
    Object& aim = s.createObject("AimTarget", &root.transform());
    Object& cross = s.createObject("Crosshair", &root.transform());
    Object& laser = s.createObject("Laser", &root.transform());
    Object& pl = s.createObject("PlCrosshair", &root.transform());
    Object& ray = s.createObject("CommonRaycaster", &body.transform());
    ray.transform().setLocalPosition({0.f, 1.4f, 0.f});
    // A child of the last bone, so the left hand's IK target moves with the animated body.
    Object& grip = s.createObject("Grip", &bones[19]->transform());

    PlayerMovement& pm = root.addComponent<PlayerMovement>();
    // The handles are assigned after addComponent() returns, so the component's constructor cannot
    // use them.
    pm.animatorObj = body.handle();
    pm.gimbalPivot = pivot.handle();
    pm.cameraHolder = holder.handle();
    pm.aimTarget = aim.handle();
    pm.crosshair = cross.handle();
    pm.lasercrosshair = laser.handle();
    pm.pl_crosshair = pl.handle();
    pm.commonRaycaster = ray.handle();
    pm.LHandIK_Weapon = grip.handle();
    pm.camDefTPSLocalPos = {0.5f, 0.2f, -3.f};
    pm.camDefSideLocalPos = {8.f, 2.f, 1.5f};
    pm.camAimingOffset = {0.6f, 0.1f, -1.5f};
    pm.AutoFire = true;
    root.addComponent<CameraSFXProcessor>().cameraAnchor = body.handle();
    root.addComponent<WeaponManager>();
    return root;
}

// Sorts its own copy and needs at least one sample. With an even count it takes the upper of the
// two middle values: index 1500 of 3000.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Median milliseconds per frame of a level with `survivors` survivors.
double measure(const std::string& templateName, int survivors, int frames, bool withContent) {
    // A new engine per call, so the empty run and the populated run share no scene, room or
    // objects.
    Engine engine;
    engine.input().setScreen(1280, 720, 96.f);
#ifdef ZS_BENCH_WITH_CONTENT
    if (withContent) registerContent(engine);
#else
    (void)withContent;
#endif
    // The template's lambda captures this shared pointer by value, which keeps the controller
    // alive, and all hand-built survivors share the one instance.
    auto controller = survivorController();
    // Only fills a gap: a template the content kit registered under this name is left alone.
    if (!engine.templates().has(templateName))
        engine.templates().add(templateName, [controller](Scene& s) -> Object& { return buildSurvivor(s, controller); });
    engine.scenes().registerScene("bench_level", [](Scene& s) {
        Object& cam = s.createObject("MainCamera");
        cam.setTag("MainCamera");
        cam.addComponent<Camera>();
        cam.addComponent<Vignette>();
        Object& floor = s.createObject("Floor");
        // Centred at -0.5 with a height of 1, the floor has its top at y = 0, where the survivors
        // are spawned.
        floor.transform().setPosition({0.f, -0.5f, 0.f});
        floor.addComponent<BoxCollider>().setSize({200.f, 1.f, 200.f});
        for (int i = 0; i < 6; ++i) {
            Object& wall = s.createObject("Wall");
            // Centres 6 m apart and walls 4 m wide leave 2 m gaps, in a row 12 m ahead of the
            // spawn line.
            wall.transform().setPosition({-15.f + 6.f * float(i), 2.f, 12.f});
            wall.addComponent<BoxCollider>().setSize({4.f, 4.f, 1.f});
        }
    });
    engine.scenes().load("bench_level");
    RoomClient& client = RoomClient::install(engine);
    // Offline mode is set before the room is created, so the room needs no server.
    client.setOfflineMode(true);
    client.createRoom("bench");
    // Two frames pass between loading the level and spawning, outside the timed loop.
    engine.runFrames(2);
    for (int i = 0; i < survivors; ++i)
        if (!client.instantiate(templateName, Vec3(-6.f + 4.f * float(i), 0.f, 0.f), kQuatIdentity, 0)) {
            // A negative result marks failure, since a median frame time cannot be below zero.
            // main() checks for it.
            std::fprintf(stderr, "template %s could not be built\n", templateName.c_str());
            return -1.0;
        }
    Input& in = engine.input();
    std::vector<double> times;
    times.reserve(size_t(frames));
    // The first 60 frames, one simulated second, run but are not recorded, which keeps start-up
    // work out of the median.
    for (int f = 0; f < frames + 60; ++f) {
        // Walk, look around and aim in turns, like a player does.
        in.setAxis("Vertical", (f / 90) % 2 ? 1.f : 0.2f);
        in.setAxis("Horizontal", (f / 45) % 3 == 0 ? -1.f : 0.f);
        in.setAxis("Mouse X", 0.5f * float((f / 30) % 3) - 0.5f);
        in.setAxis("Aim", (f / 120) % 2 ? 1.f : 0.f);
        auto t0 = std::chrono::steady_clock::now();
        // Only this call is timed. The simulated step is fixed at 1/60 s however long the frame
        // really takes.
        engine.runFrame(1.f / 60.f);
        auto t1 = std::chrono::steady_clock::now();
        if (f >= 60) times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return median(times);
}

}  // namespace
}  // namespace zs

int main(int argc, char** argv) {
    int frames = 3000;
    std::string templateName = "Mult_MainPlayerLocal_S";
    for (int i = 1; i < argc; ++i) {
        // An option given last without its value is skipped, as is an unknown one. The minimum of
        // 100 also covers text that atoi reads as 0, so median() has samples.
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) frames = std::max(100, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--template") && i + 1 < argc) templateName = argv[++i];
    }
    zs::registerPlayerTypes();
    bool withContent = false;
#ifdef ZS_BENCH_WITH_CONTENT
    withContent = true;
    {
        // A throwaway engine tells whether the kit knows this template name. If it does not, both
        // runs leave the kit out and use the hand-built survivor. The braces destroy the probe
        // before anything is measured.
        zs::Engine probe;
        zs::registerContent(probe);
        if (!probe.templates().has(templateName)) withContent = false;
    }
#endif
    std::printf("template: %s (%s)\n", templateName.c_str(), withContent ? "content kit" : "hand-built survivor");
    // Both runs use the same frame count and content setting, so the survivors are the only
    // intended difference.
    const double empty = zs::measure(templateName, 0, frames, withContent);
    const double four = zs::measure(templateName, 4, frames, withContent);
    if (empty < 0 || four < 0) return 1;
    std::printf("frames measured: %d\n", frames);
    std::printf("median frame, empty level:     %.4f ms\n", empty);
    std::printf("median frame, four survivors:  %.4f ms\n", four);
    // A difference of two medians shared among four: 0.020 ms empty and 0.180 ms populated would
    // give 0.040 ms each.
    std::printf("median per survivor per frame: %.4f ms (target under 0.05 ms)\n", (four - empty) / 4.0);
    return 0;
}
