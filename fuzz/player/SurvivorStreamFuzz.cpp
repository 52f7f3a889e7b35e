// The survivor's object stream as a hostile peer could send it: a sequence of packets of typed
// values in any order, count and range reaches a fresh replica, which runs a frame after each.
// Nothing may crash or go non-finite. The replica is made anew per input, so a finding replays
// from its input alone.
#include "fuzz/player/SurvivorStreamFuzzInput.h"

#include "engine/core/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zs::Log::setQuiet(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zs::test::SurvivorRig replica(zs::fuzzing::replicaOptions());
    replica.frames(1);
    if (!zs::fuzzing::replaySurvivorStream(replica, data, size)) __builtin_trap();
    return 0;
}
