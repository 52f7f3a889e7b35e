// Navigation figures for a 300 m x 300 m town: mesh build, cached load, path queries across
// it, and a crowd of 30 agents per frame. Prints medians; run by hand (see README).
#include "engine/core/Log.h"
#include "engine/nav/NavWorld.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

using namespace zs;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Streets on a 25 m grid (at least 9 m wide) with a building of random size in each block, a
// third of them with a walkable roof and some with a ramp up to a low roof, and crates (blocking
// props) along the building fronts.
NavBuildInput town() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0.f, 1.f);
    NavBuildInput in;
    in.addGround(-150.f, -150.f, 150.f, 150.f);
    for (int bx = 0; bx < 12; ++bx)
        for (int bz = 0; bz < 12; ++bz) {
            const float x0 = -150.f + bx * 25.f + 5.f, z0 = -150.f + bz * 25.f + 5.f;
            const float w = 8.f + u(rng) * 8.f, d = 8.f + u(rng) * 8.f, h = 3.f + u(rng) * 12.f;
            in.addBox({x0, 0.f, z0}, {x0 + w, h, z0 + d}, u(rng) < 0.3f);
            if (u(rng) < 0.2f) {  // a ramp up to a low roof
                NavTriangleMesh ramp;
                const float top = 2.5f;
                ramp.vertices = {{x0 + w, top, z0}, {x0 + w + 5.f, 0.f, z0}, {x0 + w + 5.f, 0.f, z0 + 3.f},
                                 {x0 + w, top, z0 + 3.f}};
                ramp.indices = {0, 3, 2, 0, 2, 1};
                in.meshes.push_back(ramp);
                in.addBox({x0 + w - 0.5f, 0.f, z0}, {x0 + w, top, z0 + 3.f}, true);  // the low roof
            }
            for (int k = 0; k < 4; ++k) {
                const float px = x0 + u(rng) * w, pz = z0 - 2.f;
                in.addBox({px, 0.f, pz}, {px + 0.4f + u(rng) * 2.f, 1.2f, pz + 0.4f + u(rng) * 0.6f}, false);
            }
        }
    return in;
}

}  // namespace

int main() {
    Log::setQuiet(true);
    const NavBuildInput level = town();
    NavSettings settings;
    settings.cellSize = 0.3f;
    settings.cellHeight = 0.2f;
    settings.tileSize = 64;
    const auto dir = std::filesystem::temp_directory_path() / "zs-nav-bench";
    std::filesystem::remove_all(dir);

    std::printf("nproc %u, %zu triangles, cell %.2f m, tiles of %d cells\n",
                std::thread::hardware_concurrency(), level.triangleCount(), settings.cellSize,
                settings.tileSize);

    std::vector<double> builds;
    NavWorld world;
    NavBuildReport report;
    for (int i = 0; i < 3; ++i) {
        report = world.build(level, settings);
        builds.push_back(report.seconds);
    }
    std::printf("build (all cores):        %8.1f ms median of 3  (%d tiles, %d polygons)\n",
                median(builds) * 1e3, report.tiles, report.polygons);
    NavSettings one = settings;
    one.buildThreads = 1;
    std::printf("build (one thread):       %8.1f ms\n", world.build(level, one).seconds * 1e3);

    world.build(level, settings, dir.string());  // writes the cache
    std::vector<double> loads;
    for (int i = 0; i < 5; ++i) {
        NavWorld w;
        NavBuildReport r = w.build(level, settings, dir.string());
        if (!r.fromCache) std::printf("cache was not used!\n");
        loads.push_back(r.seconds);
    }
    std::printf("cached load:              %8.2f ms median of 5\n", median(loads) * 1e3);

    // Paths between random street points across the whole town.
    world.build(level, settings, dir.string());
    // Points on the streets that run along z between the blocks (no building or crate there).
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coord(-148.f, 148.f);
    std::uniform_int_distribution<int> column(0, 11);
    auto street = [&] {
        for (;;) {
            Vec3 p{-147.5f + 25.f * column(rng), 0.f, coord(rng)}, out;
            if (world.samplePosition(p, 0.5f, out) && out.y < 0.5f) return out;
        }
    };
    std::vector<Vec3> corners;
    std::vector<double> queries;
    int complete = 0;
    double totalLength = 0.0;
    for (int i = 0; i < 2000; ++i) {
        Vec3 a = street(), b = street();
        if (Distance(a, b) < 150.f) continue;  // across it
        auto t0 = Clock::now();
        NavPathStatus st = world.findPath(a, b, corners);
        queries.push_back(seconds(t0, Clock::now()));
        complete += st == NavPathStatus::Complete;
        for (size_t k = 1; k < corners.size(); ++k) totalLength += Distance(corners[k - 1], corners[k]);
    }
    std::printf("path query (>150 m apart): %7.1f us median of %zu (%d complete, mean length %.0f m)\n",
                median(queries) * 1e6, queries.size(), complete, totalLength / queries.size());

    // 30 agents chasing points across the town, re-targeted every few seconds.
    std::vector<NavWorld::AgentId> agents;
    for (int i = 0; i < 30; ++i) agents.push_back(world.addAgent(street(), {}));
    for (auto id : agents) world.requestMove(id, street());
    std::vector<double> frames;
    for (int f = 0; f < 1200; ++f) {
        if (f % 180 == 0)
            for (auto id : agents) world.requestMove(id, street());
        auto t0 = Clock::now();
        world.update(1.f / 60.f);
        for (auto id : agents) (void)world.agentState(id);
        frames.push_back(seconds(t0, Clock::now()));
    }
    std::printf("crowd of 30 per frame:    %8.3f ms median of %zu frames\n", median(frames) * 1e3,
                frames.size());
    std::filesystem::remove_all(dir);
    return 0;
}
