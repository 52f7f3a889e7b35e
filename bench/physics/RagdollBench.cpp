// Fixed-step cost of a crowded physics world: 20 ragdolls of 16 jointed bodies fall onto a level
// mesh while 200 rays are cast per step. Prints the per-step figures; single thread.
//
//   build-x/bench/physics/bench_physics_ragdolls [steps]
#include "engine/physics/PhysicsWorld.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace zs {
namespace {

// One step is 0.02 s, so 50 steps make a simulated second. The "first 2 s" figures at the end of
// run() count 100 steps on that basis, so change the two together.
constexpr float kDt = 0.02f;

/// A bumpy 120 m × 120 m ground with a few block buildings, as one triangle mesh.
std::shared_ptr<PhysicsMesh> levelMesh() {
    auto mesh = std::make_shared<PhysicsMesh>();
    // 60 cells of 2 m span x and z from -60 to 60. A row needs one vertex more than it has cells,
    // hence 61 × 61 vertices for 7200 ground triangles.
    const int cells = 60;
    const float size = 120.f, step = size / cells, origin = -size / 2;
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x) {
            float px = origin + x * step, pz = origin + z * step;
            mesh->vertices.push_back({px, 0.3f * std::sin(px * 0.3f) * std::cos(pz * 0.2f), pz});
        }
    // Must match the fill order above, z outermost: at(0, 1) is 61, the first vertex of the second
    // row.
    auto at = [&](int x, int z) { return uint32_t(z * (cells + 1) + x); };
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            // Faces up: (b - a) x (c - a) points along +y.
            mesh->indices.insert(mesh->indices.end(), {at(x, z), at(x, z + 1), at(x + 1, z + 1)});
            mesh->indices.insert(mesh->indices.end(), {at(x, z), at(x + 1, z + 1), at(x + 1, z)});
        }
    // c is the centre and h the half extents. The base index is read before the corners are
    // pushed, because the blocks share one vertex array with the ground.
    auto block = [&](Vec3 c, Vec3 h) {
        uint32_t base = uint32_t(mesh->vertices.size());
        // Bits 0, 1 and 2 of i choose the side on x, y and z: corner 5 (binary 101) is +x, -y, +z.
        // The face table below relies on this numbering.
        for (int i = 0; i < 8; ++i)
            mesh->vertices.push_back(c + Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y,
                                              i & 4 ? h.z : -h.z));
        // Two triangles per side, wound to face outwards by the same cross product rule as the
        // ground: {0, 2, 3} gives -z.
        const uint32_t faces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6},
                                       {0, 1, 5}, {0, 5, 4}, {2, 6, 7}, {2, 7, 3},
                                       {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
        for (auto& f : faces)
            mesh->indices.insert(mesh->indices.end(), {base + f[0], base + f[1], base + f[2]});
    };
    // Centres run from x = -40 to 35, 15 m apart, and each block is 10 m wide, which leaves 5 m
    // gaps. They stand from y = 0 to 8, beyond the ragdolls' starting grid in z.
    for (int i = 0; i < 6; ++i) block({-40.f + i * 15.f, 4.f, 25.f}, {5, 4, 5});
    return mesh;
}

// One body of the ragdoll plus the joint that holds it to its parent. Position and joint share one
// frame, since addRagdoll() subtracts one from the other.
struct Bone {
    // Index into the same vector, -1 for the root. A parent must come before its children, because
    // addRagdoll() looks up its body id while still creating bodies.
    int parent;
    Vec3 position;  // bone centre in the ragdoll's frame
    ShapeDef shape;
    Vec3 joint;     // where it hangs from its parent, in the ragdoll's frame
    float mass;
};

ShapeDef boxShape(Vec3 h) { return {.type = ShapeType::Box, .halfExtents = h}; }
// dir picks the long axis: the arms, stretched along x, pass 0 and the upright legs pass 1.
ShapeDef capsuleShape(float r, float len, int dir) {
    return {.type = ShapeType::Capsule, .radius = r, .height = len, .direction = dir};
}

/// Sixteen bones of a zombie-sized body standing with its arms out.
std::vector<Bone> skeleton() {
    std::vector<Bone> b = {
        {-1, {0, 1.0f, 0}, boxShape({0.15f, 0.1f, 0.1f}), {}, 10},             // 0 hips
        {0, {0, 1.22f, 0}, boxShape({0.14f, 0.1f, 0.09f}), {0, 1.11f, 0}, 8},  // 1 spine
        {1, {0, 1.45f, 0}, boxShape({0.17f, 0.12f, 0.1f}), {0, 1.33f, 0}, 10}, // 2 chest
        {2, {0, 1.72f, 0}, {.type = ShapeType::Sphere, .radius = 0.12f}, {0, 1.58f, 0}, 5},
    };
    // Each pass adds three arm bones and three leg bones, mirrored in x by side. With the four
    // trunk bones above that makes sixteen.
    for (float side : {-1.f, 1.f}) {
        int chest = 2;
        // Taken before the push, so it is the index the upper arm is about to get: 4 on the first
        // side, 10 on the second. The next two bones chain from it as up and up + 1.
        int up = int(b.size());
        b.push_back({chest, {side * 0.33f, 1.5f, 0}, capsuleShape(0.05f, 0.3f, 0),
                     {side * 0.18f, 1.5f, 0}, 2.5f});
        b.push_back({up, {side * 0.62f, 1.5f, 0}, capsuleShape(0.045f, 0.28f, 0),
                     {side * 0.48f, 1.5f, 0}, 1.5f});
        b.push_back({up + 1, {side * 0.82f, 1.5f, 0}, boxShape({0.05f, 0.02f, 0.04f}),
                     {side * 0.76f, 1.5f, 0}, 0.5f});
        int hips = 0;
        // Read only after the three arm bones are in, giving 7 and then 13. Adding a bone above
        // moves it along without further edits.
        int leg = int(b.size());
        b.push_back({hips, {side * 0.1f, 0.68f, 0}, capsuleShape(0.07f, 0.45f, 1),
                     {side * 0.1f, 0.9f, 0}, 7});
        b.push_back({leg, {side * 0.1f, 0.27f, 0}, capsuleShape(0.06f, 0.42f, 1),
                     {side * 0.1f, 0.47f, 0}, 4});
        b.push_back({leg + 1, {side * 0.1f, 0.04f, 0.05f}, boxShape({0.05f, 0.04f, 0.1f}),
                     {side * 0.1f, 0.07f, 0}, 1});
    }
    return b;
}

// Creates a body and shape per bone and joins each to its parent as it goes. ids runs parallel to
// bones, so a bone's parent index finds its body directly.
void addRagdoll(PhysicsWorld& world, const std::vector<Bone>& bones, Vec3 origin, Quat turn,
                Vec3 push, std::vector<BodyId>& all) {
    std::vector<BodyId> ids;
    for (const Bone& bone : bones) {
        BodyId id = world.createBody({.type = BodyType::Dynamic,
                                      .position = origin + turn * bone.position,
                                      .rotation = turn, .mass = bone.mass, .drag = 0.1f,
                                      .angularDrag = 0.5f, .maxAngularVelocity = 7.f,
                                      .linearVelocity = push});
        world.addShape(id, bone.shape);
        ids.push_back(id);
        // The root hangs from nothing, so a ragdoll of 16 bodies has 15 joints.
        if (bone.parent < 0) continue;
        JointDef j{.body = id, .connectedBody = ids[size_t(bone.parent)],
                   .anchor = bone.joint - bone.position};
        // Locked linear axes keep the bones from pulling apart, while the limited angular ones let
        // them bend. The x range is lopsided, -40 to 60, unlike the single limits for y and z.
        j.xMotion = j.yMotion = j.zMotion = JointMotion::Locked;
        j.angularXMotion = j.angularYMotion = j.angularZMotion = JointMotion::Limited;
        j.lowAngularXLimit = -40.f;
        j.highAngularXLimit = 60.f;
        j.angularYLimit = 30.f;
        j.angularZLimit = 30.f;
        world.createJoint(j);
    }
    all.insert(all.end(), ids.begin(), ids.end());
}

struct Figures {
    double median, mean, p95, max;
};

// Takes a copy, so sorting leaves the caller's samples in step order, which run() needs to cut out
// the first steps. v must not be empty. Both ranks round down: ten samples give index 5 for the
// median and 9, the largest, for p95.
Figures figures(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (double x : v) sum += x;
    return {v[v.size() / 2], sum / double(v.size()), v[size_t(double(v.size()) * 0.95)], v.back()};
}

void print(const char* what, const Figures& f) {
    std::printf("%-44s median %.3f ms  mean %.3f ms  p95 %.3f ms  max %.3f ms\n", what, f.median,
                f.mean, f.p95, f.max);
}

int run(int steps) {
    PhysicsWorld world;
    BodyId level = world.createBody({});
    world.addShape(level, {.type = ShapeType::Mesh, .mesh = levelMesh()});
    std::vector<Bone> bones = skeleton();
    // The fixed seed lets runs of one build repeat the same poses, pushes and rays. All draws come
    // from one sequence, so adding one shifts everything after it.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> unit(-1.f, 1.f);
    std::vector<BodyId> parts;
    for (int i = 0; i < 20; ++i) {
        // Five columns and four rows, 3.5 m apart, at three alternating heights. Ragdoll 7 is in
        // column 2, row 1, at (-0.5, 3.0, -1.5).
        Vec3 origin(-7.5f + float(i % 5) * 3.5f, 2.5f + 0.5f * float(i % 3), -5.f + float(i / 5) * 3.5f);
        // The right-hand factor acts first: a tilt of up to 30 degrees, then a heading of up to
        // 180 either way.
        Quat turn = AngleAxis(unit(rng) * 180.f, kVec3Up) * AngleAxis(unit(rng) * 30.f, kVec3Right);
        addRagdoll(world, bones, origin, turn, {unit(rng) * 2.f, 0, unit(rng) * 2.f}, parts);
    }
    std::printf("bodies %d, shapes %d, joints %d\n", world.bodyCount(), world.shapeCount(),
                world.jointCount());

    // Thread CPU time: the cost on one core, whatever else the machine is running.
    auto cpuMs = [] {
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
    };
    // One sample per step in each, in step order.
    std::vector<double> total, stepOnly, raysOnly, wall;
    long hits = 0;
    for (int s = 0; s < steps; ++s) {
        auto w0 = std::chrono::steady_clock::now();
        double t0 = cpuMs();
        world.step(kDt);
        double t1 = cpuMs();
        for (int r = 0; r < 200; ++r) {
            if (r % 2 == 0) {  // down onto the crowd, like aim and ground rays
                // Starts 20 m up, above the ragdolls and the block roofs, and 40 m is long enough
                // to reach the ground.
                Vec3 from(unit(rng) * 12.f, 20.f, unit(rng) * 10.f);
                hits += world.raycast(from, kVec3Down, 40.f).has_value();
            } else {           // across it at chest height, like bullets
                Vec3 from(unit(rng) * 30.f, 1.2f, unit(rng) * 30.f);
                Vec3 dir(unit(rng), 0.f, unit(rng));
                hits += world.raycast(from, dir, 60.f).has_value();
            }
        }
        // t1 closes the step and opens the rays, so the two parts add up to the total with no gap.
        double t2 = cpuMs();
        auto w1 = std::chrono::steady_clock::now();
        total.push_back(t2 - t0);
        stepOnly.push_back(t1 - t0);
        raysOnly.push_back(t2 - t1);
        wall.push_back(std::chrono::duration<double, std::milli>(w1 - w0).count());
    }
    // Only ragdoll bodies are in parts, so the level is left out of the count.
    int sleeping = 0;
    for (BodyId id : parts) sleeping += world.isSleeping(id);
    std::printf("steps %d (%.1f s simulated), ray hits %ld of %d, bodies asleep at the end %d\n",
                steps, steps * kDt, hits, steps * 200, sleeping);
    std::printf("hardware threads (nproc) %u; this benchmark runs on one\n",
                std::thread::hardware_concurrency());
    print("CPU: fixed step + 200 rays, all steps", figures(total));
    // At most 100 steps, or fewer in a short run. This stretch covers the fall and the pile-up,
    // which bodies falling asleep later could dilute in the all-steps figures.
    size_t awake = std::min<size_t>(total.size(), 100);
    print("CPU: fixed step + 200 rays, first 2 s", figures({total.begin(), total.begin() + long(awake)}));
    print("CPU: fixed step alone", figures(stepOnly));
    print("CPU: 200 rays alone", figures(raysOnly));
    print("wall clock: fixed step + 200 rays", figures(wall));
    return 0;
}

}  // namespace
}  // namespace zs

int main(int argc, char** argv) {
    // The floor of 10 also catches text that atoi turns into 0, and keeps the sample vectors
    // non-empty for figures(). The default of 400 steps simulates 8 s.
    int steps = argc > 1 ? std::max(10, std::atoi(argv[1])) : 400;
    return zs::run(steps);
}
