// Feeds arbitrary navmesh cache files to NavWorld::build. The input is wrapped in a valid
// header and checksum for the fuzzed geometry's key, so that mutations reach the parameter and
// tile checks and the navigation library rather than stopping at the checksum (the corpus holds
// real cache files' payloads). Either the file is accepted and queries work, or it is logged as
// damaged, kept aside and the mesh is rebuilt.
#include "fuzz/nav/NavCacheFuzzInput.h"

#include "engine/core/Log.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = [] {
        zs::Log::setQuiet(true);
        return (std::filesystem::temp_directory_path() / ("zs-nav-fuzz-" + std::to_string(::getpid()))).string();
    }();
    // A fresh folder per input: files kept aside or rebuilt by one input never reach the next.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    zs::fuzzing::writeNavFuzzCache(dir, data, size);
    zs::fuzzing::exerciseNavFuzzCache(dir);
    std::filesystem::remove_all(dir, ec);
    return 0;
}
