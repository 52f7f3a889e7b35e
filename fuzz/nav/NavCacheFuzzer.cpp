// Feeds arbitrary navmesh cache files to NavWorld::build. The input is wrapped in a valid
// header and checksum for the fuzzed geometry's key, so that mutations reach the tile checks and
// the navigation library rather than stopping at the checksum. Either the file is accepted and
// queries work, or it is logged as damaged and the mesh is rebuilt.
#include "engine/core/Log.h"
#include "engine/nav/NavWorld.h"
#include "engine/nav/detour/NavCacheFormat.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace zs;

namespace {

const NavBuildInput& input() {
    static NavBuildInput in = [] {
        NavBuildInput i;
        i.addGround(-8.f, -8.f, 8.f, 8.f);
        i.addBox({-1.f, 0.f, -1.f}, {1.f, 2.f, 1.f}, false);
        return i;
    }();
    return in;
}

NavSettings settings() {
    NavSettings s;
    s.tileSize = 32;
    s.buildThreads = 1;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = [] {
        Log::setQuiet(true);
        auto d = std::filesystem::temp_directory_path() / ("zs-nav-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d.string();
    }();
    const uint64_t key = NavWorld::cacheKey(input(), settings());
    std::vector<unsigned char> file;
    const uint32_t magic = navdetail::kCacheMagic, version = navdetail::kCacheVersion;
    auto put = [&](const void* p, size_t n) {
        file.insert(file.end(), static_cast<const unsigned char*>(p), static_cast<const unsigned char*>(p) + n);
    };
    put(&magic, 4);
    put(&version, 4);
    put(&key, 8);
    put(data, size);
    const uint64_t sum = navdetail::cacheChecksum(file.data(), file.size());
    put(&sum, 8);
    const std::string path = dir + "/" + NavWorld::cacheFileName(key);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

    NavWorld world;
    world.build(input(), settings(), dir);
    std::vector<Vec3> corners;
    world.findPath({-6.f, 0.f, -6.f}, {6.f, 0.f, 6.f}, corners);
    NavWorld::AgentId a = world.addAgent({-6.f, 0.f, 6.f}, {});
    world.requestMove(a, {6.f, 0.f, -6.f});
    world.update(0.1f);
    world.addCylinderObstacle({0.f, 0.f, 4.f}, 0.5f, 2.f);
    world.update(0.1f);
    return 0;
}
