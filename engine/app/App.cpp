/*
 * Takes a run from parsed options to an exit code, in an order that matters. The log file opens
 * first so later messages land in it, then come the platform, the engine it attaches to, and the
 * modules, whose scenes must be registered before the start scene is loaded by name. The loop
 * polls input, runs an engine frame and presents it; drawing happens inside the engine frame,
 * through a system that calls back into the platform.
 */
#include "engine/app/App.h"

#include "engine/app/Platform.h"
#include "engine/app/ScriptedInput.h"
#include "engine/core/ContentDir.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"

#include <chrono>
#include <iostream>
#include <random>
#include <thread>

namespace zs {
namespace {

constexpr float kFixedFrameSeconds = 1.f / 60.f;

// Draws through the platform in the frame's render phase, after the scenes' systems.
class PlatformRender : public EngineSystem {
public:
    PlatformRender(Engine& engine, Platform& platform) : EngineSystem(engine), platform_(platform) {}
    void render() override { platform_.render(engine()); }
    int order() const override { return 1000; }

private:
    Platform& platform_;
};

}  // namespace

App::App(AppOptions options) : options_(std::move(options)) {}
// Defined here because the header only forward-declares Engine, and unique_ptr needs the full type
// to delete it.
App::~App() = default;

void App::addModule(GameModule module) { modules_.push_back(std::move(module)); }

int App::run() {
    if (!options_.logFile.empty() && !Log::setFile(options_.logFile)) {
        logError("Cannot open log file ", options_.logFile);
        return 1;
    }
    std::unique_ptr<Platform> platform = createPlatform(options_);

    EngineSettings settings;
    settings.seed = options_.seed ? *options_.seed : std::random_device{}();
    engine_ = std::make_unique<Engine>(settings);
    Engine& engine = *engine_;
    engine.input().setTouchSupported(options_.touch);
    platform->attach(engine);
    engine.addSystem<PlatformRender>(*platform);

    int exitCode = 0;
    // Detaches while the engine still exists, then destroys the engine. The platform is a local of
    // run() and goes last, so PlatformRender's reference to it stays valid.
    auto finish = [&](int code) {
        platform->detach(engine);
        engine_.reset();
        return code;
    };

    if (!options_.script.empty()) {
        InputScript script;
        if (!InputScript::read(options_.script, script)) return finish(1);
        engine.addSystem<ScriptedInput>(std::move(script));
    }

    engine.scenes().registerScene(kEmptySceneName, [](Scene&) {});
    for (const GameModule& module : modules_) module(engine, options_);

    const std::string sceneName = options_.scene.empty() ? kEmptySceneName : options_.scene;
    if (!engine.scenes().load(sceneName)) return finish(1);

    using Clock = std::chrono::steady_clock;
    const auto framePeriod = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / std::max(1, options_.targetFps)));
    auto last = Clock::now();
    auto nextFrame = last + framePeriod;
    int64_t frames = 0;
    bool firstFrame = true;
    for (;;) {
        // Both budgets are tested before the frame, so a value of 0 runs no frame. The tolerance
        // below counts a time sum that lands a rounding error short of the limit as reached.
        if (options_.frames && frames >= *options_.frames) break;
        if (options_.seconds && engine.time().realtimeSinceStartup() + 1e-9 >= *options_.seconds) break;
        platform->pollEvents(engine.input());
        if (platform->quitRequested() || engine.quitRequested()) break;
        float dt = kFixedFrameSeconds;
        if (!options_.fixedDt) {
            // Follow the wall clock at the target rate (headless too, so peers meet in real time).
            if (!firstFrame) {
                std::this_thread::sleep_until(nextFrame);
                auto now = Clock::now();
                dt = std::chrono::duration<float>(now - last).count();
                last = now;
                nextFrame += framePeriod;
                // At 60 fps a slot is about 16.7 ms. If the frame due at 16.7 starts at 50, the
                // next slot would be 33.3, already past, so it moves to 66.7.
                if (nextFrame < now) nextFrame = now + framePeriod;  // fell behind: do not race
            } else {
                // There is no earlier frame to measure against, so dt stays 1/60 s and timing
                // starts here.
                last = Clock::now();
                nextFrame = last + framePeriod;
            }
        }
        firstFrame = false;
        engine.runFrame(dt);
        platform->present();
        ++frames;
        if (engine.quitRequested()) break;
    }
    if (!options_.screenshot.empty() && !platform->screenshot(options_.screenshot))
        logWarning("No screenshot saved: nothing was drawn (headless)");
    return finish(exitCode);
}

int runApp(int argc, const char* const* argv, const std::vector<GameModule>& modules) {
    AppOptionsResult parsed = parseAppOptions(argc, argv);
    // Errors win over --help: "--help --bogus" exits with 2 and prints no usage.
    if (!parsed.ok()) {
        logError(parsed.error);
        return 2;
    }
    if (parsed.options.help) {
        std::cout << appUsage();
        return 0;
    }
    if (!parsed.options.contentDir.empty()) setContentDir(parsed.options.contentDir);
    App app(parsed.options);
    for (const GameModule& m : modules) app.addModule(m);
    return app.run();
}

}  // namespace zs
