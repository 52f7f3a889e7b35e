// Cost of one headless engine frame: 2,000 active objects with three components each (one per
// per-frame hook: update, lateUpdate, fixedUpdate) and 200 running routines. Prints the median,
// 90th percentile and mean over many frames at 60 frames per second (so 5 frames in 6 run a
// fixed step), plus a heavier variant where every component overrides all three hooks.
#include "engine/scene/Engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using namespace zs;

// Times single frames of a scene that measure builds afresh for each variant. The setup lambda
// from main adds the objects, then measure adds the tickers, runs an untimed warm-up and clocks
// 3,000 frames one by one. The hooks do almost no arithmetic, so the figures mainly show what the
// engine spends on calling them and resuming routines.
struct Mover : Component {
    float speed = 1.f;
    void update() override { speed += 0.001f; }
};
struct Follower : Component {
    float offset = 0.f;
    void lateUpdate() override { offset = offset * 0.5f + 1.f; }
};
struct Integrator : Component {
    float velocity = 0.f;
    void fixedUpdate() override { velocity += time().deltaTime(); }
};
struct AllHooks : Component {
    float a = 0.f;
    void update() override { a += 1.f; }
    void lateUpdate() override { a *= 0.5f; }
    void fixedUpdate() override { a -= 0.25f; }
};

struct Ticker : Component {
    int ticks = 0;
    // The loop has no exit; control goes back to the engine each time the routine suspends at
    // co_await.
    Routine everyFrame() {
        for (;;) {
            co_await nextFrame();
            ++ticks;
        }
    }
    Routine everyFewSeconds() {
        for (;;) {
            // 0.05 s is about three frames at 60 per second, so these routines spend most frames
            // waiting.
            co_await waitSeconds(0.05f);
            ++ticks;
        }
    }
};

struct Figures {
    double median, p90, mean;
};

template <typename Setup>
Figures measure(Setup setup) {
    Engine engine({.seed = 1});
    Scene& scene = engine.scenes().createScene("bench");
    setup(scene);
    std::vector<Ticker*> tickers;
    for (int i = 0; i < 200; ++i) {
        auto& t = scene.createObject("ticker").addComponent<Ticker>();
        // Odd indexes wake every frame and even ones wait on time, 100 of each.
        t.startRoutine(i % 2 ? t.everyFrame() : t.everyFewSeconds());
    }
    constexpr float kDt = 1.f / 60.f;
    engine.runFrames(120, kDt);  // warm up: starts, caches
    std::vector<double> ms;
    ms.reserve(3000);
    for (int i = 0; i < 3000; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        engine.runFrame(kDt);
        auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    double mean = 0;
    for (double v : ms) mean += v;
    mean /= static_cast<double>(ms.size());
    std::sort(ms.begin(), ms.end());
    // ms must be sorted by now: of 3,000 values these are indexes 1500 and 2700.
    return {ms[ms.size() / 2], ms[ms.size() * 9 / 10], mean};
}

void print(const char* name, const Figures& f) {
    std::printf("%-52s median %.4f ms  p90 %.4f ms  mean %.4f ms\n", name, f.median, f.p90, f.mean);
}

}  // namespace

int main() {
    std::printf("engine frame, headless, one thread (hardware threads: %u)\n",
                std::thread::hardware_concurrency());
    print("2000 objects x 3 components (one hook each), 200 routines", measure([](Scene& s) {
              for (int i = 0; i < 2000; ++i) {
                  Object& o = s.createObject("o");
                  o.addComponent<Mover>();
                  o.addComponent<Follower>();
                  o.addComponent<Integrator>();
              }
          }));
    print("2000 objects x 3 components (all hooks each), 200 routines", measure([](Scene& s) {
              for (int i = 0; i < 2000; ++i) {
                  Object& o = s.createObject("o");
                  // Adds three separate instances of one type, so each hook has 6,000 overrides to
                  // call, against 2,000 in the first variant.
                  for (int k = 0; k < 3; ++k) o.addComponent<AllHooks>();
              }
          }));
    return 0;
}
