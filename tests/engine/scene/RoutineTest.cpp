/*
 * Drives coroutines and delayed calls on one component by running frames of fixed length, then
 * compares the lines they left in its record. A routine runs inside startRoutine up to its first
 * wait, and the engine's frames resume it from there. A guard object inside a coroutine frame
 * shows when that frame is really destroyed, which the record alone could not tell. The tests
 * cover normal endings as well as the ways a routine is cut short: deactivation, destruction,
 * stopping itself and throwing.
 */
#include "tests/engine/scene/Probe.h"

#include "engine/core/Log.h"
#include "engine/scene/detail/RoutineScheduler.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zs::test {
namespace {

// Sets a flag when the coroutine frame holding it is destroyed.
struct FrameGuard {
    // Must point to something that outlives the coroutine frame, because the destructor writes
    // through it.
    bool* destroyed;
    ~FrameGuard() { *destroyed = true; }
};

class Runner : public Component {
public:
    Record rec;
    bool frameDestroyed = false;
    bool* guardFlag = &frameDestroyed;  // tests that free the runner point this elsewhere

    static void describe(TypeBuilder<Runner>& t) { t.invokable("Later", &Runner::Later); }
    void Later() { rec.push_back("later"); }

    // Records the frame number on waking, so a test can tell exactly which frame ended the wait:
    // "end@50" means the fiftieth.
    Routine waits(WaitKind kind, float seconds) {
        rec.push_back("begin");
        if (kind == WaitKind::Seconds) co_await waitSeconds(seconds);
        else co_await waitRealSeconds(seconds);
        rec.push_back("end@" + std::to_string(engine().time().frameCount()));
    }
    Routine guarded() {
        // The loop below has no exit, so the guard's destructor runs only when the suspended frame
        // is destroyed from outside.
        FrameGuard guard{guardFlag};
        for (;;) co_await nextFrame();
    }
    Routine immediate() {
        rec.push_back("ran");
        co_return;
    }
    Routine inner(int frames) {
        for (int i = 0; i < frames; ++i) co_await nextFrame();
        rec.push_back("inner done");
    }
    Routine outer(int frames) {
        // The inner routine is started as one of its own and has already run to its first wait
        // when this returns. If it finished there, the id is null and the wait below passes
        // straight through.
        RoutineId id = startRoutine(inner(frames));
        co_await waitRoutine(id);
        rec.push_back("outer resumed");
    }
    Routine selfStopping() {
        co_await nextFrame();
        stopAllRoutines();
        rec.push_back("after stop");  // still runs to the next wait
        co_await nextFrame();
        rec.push_back("never");
    }
    Routine throwing() {
        co_await nextFrame();
        throw std::runtime_error("boom");
    }
};

class RoutineTest : public ::testing::Test {
protected:
    Engine engine;
    Scene& scene = engine.scenes().createScene("s");
    Object& obj = scene.createObject("runner");
    // Dangles once the object is destroyed, so a test that destroys it must not touch r
    // afterwards.
    Runner& r = obj.addComponent<Runner>();
};

TEST_F(RoutineTest, StartRunsToTheFirstWaitAtOnce) {
    r.startRoutine(r.waits(WaitKind::Seconds, 0.1f));
    EXPECT_EQ(r.rec, (Record{"begin"}));
    EXPECT_FALSE(r.startRoutine(r.immediate()));  // done before any wait: null id
    EXPECT_EQ(r.rec.back(), "ran");
}

TEST_F(RoutineTest, ScaledAndRealWaitsFollowTheirClocks) {
    engine.time().setTimeScale(0.5f);
    r.startRoutine(r.waits(WaitKind::Seconds, 0.5f));      // 1 s of real time at half speed
    r.startRoutine(r.waits(WaitKind::RealSeconds, 0.5f));  // 0.5 s whatever the scale
    // A frame of 0.01 s adds 0.005 s of scaled time, so the scaled wait needs 0.5 / 0.005 = 100
    // frames and the real one 0.5 / 0.01 = 50. The routine started second therefore ends first.
    engine.runFrames(120, 0.01f);
    EXPECT_EQ(r.rec, (Record{"begin", "begin", "end@50", "end@100"}));
}

TEST_F(RoutineTest, ZeroWaitStillYieldsAFrame) {
    r.startRoutine(r.waits(WaitKind::Seconds, 0.f));
    EXPECT_EQ(r.rec.size(), 1u);
    engine.runFrame(0.01f);
    EXPECT_EQ(r.rec.back(), "end@1");
}

TEST_F(RoutineTest, WaitingForAnotherRoutine) {
    r.startRoutine(r.outer(3));
    // The inner routine waits three frames, so after two nothing is recorded; by the fourth both
    // have finished, the inner one first.
    engine.runFrames(2, 0.01f);
    EXPECT_TRUE(r.rec.empty());
    engine.runFrames(2, 0.01f);
    EXPECT_EQ(r.rec, (Record{"inner done", "outer resumed"}));
    r.rec.clear();
    r.startRoutine(r.outer(0));  // inner ends at once: no wait at all
    EXPECT_EQ(r.rec, (Record{"inner done", "outer resumed"}));
}

TEST_F(RoutineTest, DeactivationStopsRoutinesAndDelayedCalls) {
    r.startRoutine(r.guarded());
    r.invoke("Later", 0.1f);
    EXPECT_TRUE(r.isInvoking("Later"));
    r.setEnabled(false);  // disabling the component keeps its routines
    engine.runFrame(0.01f);
    EXPECT_FALSE(r.frameDestroyed);
    r.setEnabled(true);
    obj.setActive(false);
    // The coroutine frame is gone as soon as setActive returns; no engine frame has to run in
    // between.
    EXPECT_TRUE(r.frameDestroyed);
    EXPECT_FALSE(r.isInvoking("Later"));
    // Runs 0.2 s, well past the 0.1 s delay, to show that the cancelled call does not come back.
    engine.runFrames(20, 0.01f);
    EXPECT_TRUE(r.rec.empty());
    LogCapture log;
    EXPECT_FALSE(r.startRoutine(r.guarded()));  // inactive: refused with an error line
    EXPECT_TRUE(log.contains("Routine not started"));
}

TEST_F(RoutineTest, DestructionStopsRoutinesAndCancelsCalls) {
    bool destroyed = false;
    // Set before the start, because guarded() reads the pointer as soon as it begins. The runner's
    // own flag would be freed together with the runner and could not be checked.
    r.guardFlag = &destroyed;
    r.startRoutine(r.guarded());
    r.invoke("Later", 0.5f);
    scene.destroy(obj);
    EXPECT_FALSE(destroyed);  // deferred to the end of the frame
    engine.runFrame(0.01f);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(engine.routines().aliveCount(), 0u);
    EXPECT_EQ(engine.liveComponentCount(), 0);
    engine.runFrames(60, 0.01f);  // the cancelled call never reaches freed memory (ASan)
}

TEST_F(RoutineTest, StoppingItselfAndExceptionsEndTheRoutine) {
    r.startRoutine(r.selfStopping());
    // The first frame resumes it, it stops itself and records "after stop", then suspends again;
    // the two further frames do not wake it.
    engine.runFrames(3, 0.01f);
    EXPECT_EQ(r.rec, (Record{"after stop"}));
    LogCapture log;
    r.startRoutine(r.throwing());
    // The exception ends only the routine: it is logged and does not leave runFrames.
    engine.runFrames(2, 0.01f);
    EXPECT_TRUE(log.contains("boom"));
    EXPECT_EQ(engine.routines().aliveCount(), 0u);
}

TEST_F(RoutineTest, DelayedCallsByName) {
    r.invoke("Later", 0.05f);
    // Four frames make 0.04 s, short of the 0.05 s delay; two more pass it.
    engine.runFrames(4, 0.01f);
    EXPECT_TRUE(r.rec.empty());
    engine.runFrames(2, 0.01f);
    EXPECT_EQ(r.rec, (Record{"later"}));
    r.rec.clear();
    r.invokeRepeating("Later", 0.f, 0.02f);
    engine.runFrames(6, 0.01f);  // at 0.01 (first frame), 0.02, 0.04, 0.06
    // Repeats are counted from the due times, not from when the call ran. Counting from the first
    // run at 0.01 would give 0.01, 0.03 and 0.05, only three calls.
    EXPECT_EQ(r.rec.size(), 4u);
    r.cancelInvoke("Later");
    EXPECT_FALSE(r.isInvoking());
    engine.runFrames(6, 0.01f);
    EXPECT_EQ(r.rec.size(), 4u);
    // A disabled target is skipped; an unknown name is an error line.
    r.invoke("Later", 0.f);
    r.setEnabled(false);
    // The call was queued while the component was enabled; what counts is its state when the call
    // falls due.
    engine.runFrame(0.01f);
    EXPECT_EQ(r.rec.size(), 4u);
    LogCapture log;
    r.invoke("Nope", 0.f);
    // The name is checked inside invoke itself, as no frame has run since.
    EXPECT_TRUE(log.contains("\"Nope\" is not an invokable of Runner"));
}

}  // namespace
}  // namespace zs::test
