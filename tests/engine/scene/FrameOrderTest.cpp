/*
 * Pins down the order of phases within a frame and how frame time turns into fixed steps.
 * Components, routines, an invoked method, a scene system and an engine system write to one shared
 * record, which is compared with the full expected sequence. The other tests count entries and
 * read the clock under a tiny time scale and after a very long frame.
 */
#include "tests/engine/scene/Probe.h"

#include <gtest/gtest.h>

namespace zs::test {
namespace {

class OrderProbe : public Component {
public:
    Record* rec = nullptr;
    Handle<Object> victim;

    static void describe(TypeBuilder<OrderProbe>& t) { t.invokable("Tick", &OrderProbe::Tick); }
    void start() override {
        startRoutine(loop(WaitKind::FixedStep));
        startRoutine(loop(WaitKind::NextFrame));
        startRoutine(loop(WaitKind::EndOfFrame));
        // The name must match the one registered in describe(). At 1 ms the call is due in every
        // 40 ms frame, yet the expected record holds one "invoke", so missed repeats are not made
        // up.
        invokeRepeating("Tick", 0.f, 0.001f);
    }
    void fixedUpdate() override { rec->push_back("fixedUpdate"); }
    void update() override {
        rec->push_back("update");
        // Destruction is deferred, so the victim still gets its update and lateUpdate in this
        // frame. Afterwards the handle yields null and the branch is skipped.
        if (Object* v = victim.get()) destroy(*v);
    }
    void lateUpdate() override { rec->push_back("lateUpdate"); }
    void Tick() { rec->push_back("invoke"); }

private:
    Routine loop(WaitKind kind) {
        for (;;) {
            // One co_await on the chosen wait: clang 14 crashes splitting a loop of three.
            co_await (kind == WaitKind::FixedStep   ? nextFixedStep()
                      : kind == WaitKind::NextFrame ? nextFrame()
                                                    : endOfFrame());
            rec->push_back(kind == WaitKind::FixedStep   ? "routine.fixed"
                           : kind == WaitKind::NextFrame ? "routine.nextFrame"
                                                         : "routine.endOfFrame");
        }
    }
};

class RecordingSceneSystem : public SceneSystem {
public:
    using SceneSystem::SceneSystem;
    Record* rec = nullptr;
    void fixedStep(float dt) override { rec->push_back("system.fixedStep"); }
    void animate(float dt) override { rec->push_back("system.animate"); }
    void render() override { rec->push_back("system.render"); }
};

class RecordingEngineSystem : public EngineSystem {
public:
    RecordingEngineSystem(Engine& e, Record* rec) : EngineSystem(e), rec_(rec) {}
    void beginFrame() override { rec_->push_back("engine.beginFrame"); }
    void render() override { rec_->push_back("engine.render"); }
    void endFrame() override { rec_->push_back("engine.endFrame"); }

private:
    Record* rec_;
};

TEST(FrameOrder, PhasesRunInTheEnginesOrder) {
    Record rec;
    Engine engine;
    Scene& scene = engine.scenes().createScene("s");
    // The hooks use rec without a check, so it has to be set before the first frame.
    scene.system<RecordingSceneSystem>().rec = &rec;
    engine.addSystem<RecordingEngineSystem>(&rec);
    auto& probe = scene.createObject("a").addComponent<OrderProbe>();
    probe.rec = &rec;
    // A warm-up frame gets the probe's start and the routines' first run out of the way, so the
    // measured frame shows them resuming from their waits.
    engine.runFrame(0.04f);
    rec.clear();
    Object& victim = scene.createObject("victim");
    victim.addComponent<Probe>(&rec, "victim");
    probe.victim = victim.handle();
    // Drops the victim's awake and onEnable, which ran as it was added; its start is still to
    // come.
    rec.clear();
    engine.runFrame(0.04f);  // two fixed steps of 0.02
    const Record expected = {
        "engine.beginFrame", "victim.start",
        "fixedUpdate", "victim.fixedUpdate", "system.fixedStep", "routine.fixed",
        "fixedUpdate", "victim.fixedUpdate", "system.fixedStep", "routine.fixed",
        "update", "victim.update", "routine.nextFrame", "invoke",
        "lateUpdate", "victim.lateUpdate", "system.animate", "system.render", "engine.render",
        "routine.endOfFrame", "victim.onDisable", "victim.onDestroy", "engine.endFrame"};
    EXPECT_EQ(rec, expected);
}

TEST(FrameOrder, TinyTimeScaleNeitherStallsNorSkipsTime) {
    Record rec;
    Engine engine;
    engine.time().setTimeScale(0.00001f);
    engine.scenes().createScene("s").createObject("a").addComponent<Probe>(&rec, "p");
    engine.runFrames(600, 1.f / 60.f);
    EXPECT_EQ(engine.time().frameCount(), 600);
    EXPECT_EQ(only(rec, "fixedUpdate").size(), 0u);  // 0.0001 s of game time: no fixed step
    EXPECT_EQ(only(rec, ".update").size(), 600u);
    EXPECT_NEAR(engine.time().time(), 10.f * 0.00001f, 1e-7f);
    EXPECT_NEAR(engine.time().unscaledTime(), 10.f, 1e-3f);
    engine.time().setTimeScale(1.f);
    // The leftover 0.0001 s plus 0.02 s holds one fixed step, so no burst of steps makes up for
    // the slowed time.
    engine.runFrame(0.02f);
    EXPECT_EQ(only(rec, "fixedUpdate").size(), 1u);
}

TEST(FrameOrder, LongFramesAreCappedAndBoundTheFixedSteps) {
    Record rec;
    Engine engine;
    engine.scenes().createScene("s").createObject("a").addComponent<Probe>(&rec, "p");
    // Game time advances by at most 1/3 s while the unscaled delta keeps all 5 s. 0.333 / 0.02 is
    // 16.7, so 16 steps run instead of 250.
    engine.runFrame(5.f);  // a hitch
    EXPECT_FLOAT_EQ(engine.time().deltaTime(), 1.f / 3.f);
    EXPECT_FLOAT_EQ(engine.time().unscaledDeltaTime(), 5.f);
    EXPECT_NEAR(engine.time().time(), 1.f / 3.f, 1e-6f);
    EXPECT_EQ(only(rec, "fixedUpdate").size(), 16u);  // floor((1/3) / 0.02)
}

}  // namespace
}  // namespace zs::test
