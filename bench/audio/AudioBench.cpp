// Audio figures: how long the start-up clip synthesis takes, how much memory the clips use,
// and what mixing 64 voices costs per second of output.
#include "engine/audio/ClipLibrary.h"
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace zs;
using Clock = std::chrono::steady_clock;

static double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int main() {
    std::vector<double> synth;
    size_t bytes = 0, clips = 0;
    // A new library each time, so every run synthesizes from scratch; the size and clip count are
    // kept from the last run.
    for (int run = 0; run < 5; ++run) {
        auto start = Clock::now();
        ClipLibrary library;
        library.synthesizeStandard();
        synth.push_back(millisSince(start));
        bytes = library.bytes();
        clips = library.names().size();
    }
    std::sort(synth.begin(), synth.end());

    // Declared before the mixer, so the clips are destroyed after the voices that play them.
    ClipLibrary library;
    library.synthesizeStandard();
    Mixer mixer(48000);
    auto names = library.names();
    for (int k = 0; k < 64; ++k) {
        // The clips are reused in turn when there are fewer than 64, and the pitch runs from 0.90
        // to 1.53. Looping keeps all the voices active for the whole measurement.
        mixer.play({.clip = library.get(names[size_t(k) % names.size()]), .gainLeft = 0.5f, .gainRight = 0.4f,
                    .pitch = 0.9f + 0.01f * float(k), .loop = true});
    }
    // 512 stereo frames are 1024 samples.
    std::vector<float> out(1024);
    auto start = Clock::now();
    // Integer division gives 937 blocks, just under ten seconds.
    const int blocks = 48000 * 10 / 512;  // ten seconds of output
    for (int b = 0; b < blocks; ++b) mixer.mix(out.data(), 512);
    // Divided by ten to give milliseconds per second of output.
    double mixMs = millisSince(start) / 10.0;
    auto startSilent = Clock::now();
    for (int b = 0; b < blocks; ++b) mixer.mix(nullptr, 512);
    double silentMs = millisSince(startSilent) / 10.0;

    std::printf("cores (nproc): %u\n", std::thread::hardware_concurrency());
    std::printf("clip library: %zu clips, %.1f MB, synthesis median %.1f ms (min %.1f, max %.1f)\n", clips,
                double(bytes) / (1024.0 * 1024.0), synth[synth.size() / 2], synth.front(), synth.back());
    // Milliseconds per second divided by ten are a percentage of one core: 5 ms in 1000 ms is
    // 0.5%.
    std::printf("mixer, 64 looping voices: %.2f ms per second of 48 kHz stereo output (%.2f%% of one core); "
                "silent advance %.2f ms\n", mixMs, mixMs / 10.0, silentMs);
    return 0;
}
