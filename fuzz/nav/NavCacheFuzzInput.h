// The geometry and settings the navmesh cache fuzzer files its inputs under, and the steps it runs
// on whatever mesh it gets; shared with the regression tests that replay its findings.
#pragma once

#include "engine/nav/NavWorld.h"
#include "engine/nav/detour/NavCacheFormat.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace zs::fuzzing {

inline const NavBuildInput& navFuzzGeometry() {
    static const NavBuildInput in = [] {
        NavBuildInput i;
        i.addGround(-8.f, -8.f, 8.f, 8.f);
        i.addBox({-1.f, 0.f, -1.f}, {1.f, 2.f, 1.f}, false);
        return i;
    }();
    return in;
}

inline NavSettings navFuzzSettings() {
    NavSettings s;
    s.tileSize = 32;
    s.buildThreads = 1;
    return s;
}

/// Writes `payload` (parameters, counts and tiles) into `folder` as the cache file of the fuzz
/// geometry, with a valid header and checksum, as a file of an older or faulty build would be.
inline std::string writeNavFuzzCache(const std::string& folder, const uint8_t* payload, size_t size) {
    const uint64_t key = NavWorld::cacheKey(navFuzzGeometry(), navFuzzSettings());
    const std::vector<unsigned char> file = navdetail::frameCache(key, payload, size);
    const std::string path = folder + "/" + NavWorld::cacheFileName(key);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return path;
}

/// Builds from the cache in `folder`, then queries, steers an agent and carves an obstacle.
inline NavBuildReport exerciseNavFuzzCache(const std::string& folder) {
    NavWorld world;
    const NavBuildReport report = world.build(navFuzzGeometry(), navFuzzSettings(), folder);
    std::vector<Vec3> corners;
    world.findPath({-6.f, 0.f, -6.f}, {6.f, 0.f, 6.f}, corners);
    NavWorld::AgentId a = world.addAgent({-6.f, 0.f, 6.f}, {});
    world.requestMove(a, {6.f, 0.f, -6.f});
    world.update(0.1f);
    world.addCylinderObstacle({0.f, 0.f, 4.f}, 0.5f, 2.f);
    world.update(0.1f);
    return report;
}

}  // namespace zs::fuzzing
