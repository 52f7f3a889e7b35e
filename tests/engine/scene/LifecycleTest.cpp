/*
 * Checks when component hooks run as objects are created, switched, re-parented and destroyed, and
 * how lookups, handles, templates and layers behave. Probes append their hook names to the
 * fixture's record, which tests clear just before the step they examine. Awake, enable and disable
 * hooks are expected at once, start waits for a frame, and destruction waits for a frame's end.
 * Frame lengths are chosen against the 0.02 s fixed step to decide whether fixedUpdate appears.
 */
#include "tests/engine/scene/Probe.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

namespace zs::test {
namespace {

class LifecycleTest : public ::testing::Test {
protected:
    Record rec;  // outlives the engine: teardown hooks still record
    Engine engine;
    Scene& scene = engine.scenes().createScene("test");
};

TEST_F(LifecycleTest, HooksRunInOrderThroughDestruction) {
    Object& obj = scene.createObject("a");
    obj.addComponent<Probe>(&rec, "p");
    EXPECT_EQ(rec, (Record{"p.awake", "p.onEnable"}));  // at once on an active object
    rec.clear();
    engine.runFrame(0.02f);  // exactly one fixed step
    EXPECT_EQ(rec, (Record{"p.start", "p.fixedUpdate", "p.update", "p.lateUpdate"}));
    rec.clear();
    obj.scene().destroy(obj);
    EXPECT_TRUE(rec.empty());  // deferred
    Handle<Object> h = obj.handle();
    // 0.01 s is half a fixed step, so no fixedUpdate appears. The object still has its update and
    // lateUpdate before it goes, and the handle, taken after destroy(), turns empty only then.
    engine.runFrame(0.01f);
    EXPECT_EQ(rec, (Record{"p.update", "p.lateUpdate", "p.onDisable", "p.onDestroy"}));
    EXPECT_FALSE(h);
    EXPECT_EQ(engine.liveObjectCount(), 0);
    EXPECT_EQ(engine.liveComponentCount(), 0);
}

TEST_F(LifecycleTest, InactiveObjectDefersAwakeUntilActivated) {
    Object& obj = scene.createObject("a");
    // Must come before the component is added, as adding to an active object runs awake
    // immediately.
    obj.setActive(false);
    auto& p = obj.addComponent<Probe>(&rec, "p");
    engine.runFrame(1 / 60.f);
    EXPECT_TRUE(rec.empty());
    obj.setActive(true);
    EXPECT_EQ(rec, (Record{"p.awake", "p.onEnable"}));
    p.setEnabled(false);
    p.setEnabled(true);
    // Activation gave the first onEnable and the toggle the second.
    EXPECT_EQ(only(rec, "Enable").size(), 2u);
    EXPECT_EQ(only(rec, "Disable").size(), 1u);
}

TEST_F(LifecycleTest, DisabledComponentDoesNotStartOrUpdate) {
    Object& obj = scene.createObject("a");
    auto& p = obj.addComponent<Probe>(&rec, "p");
    p.setEnabled(false);
    rec.clear();
    engine.runFrames(3, 0.02f);
    EXPECT_TRUE(rec.empty());
    // Enabling runs onEnable at once. Start, held back through the three disabled frames, comes
    // with the next frame, ahead of its first fixedUpdate.
    p.setEnabled(true);
    engine.runFrame(0.02f);
    EXPECT_EQ(rec, (Record{"p.onEnable", "p.start", "p.fixedUpdate", "p.update", "p.lateUpdate"}));
}

TEST_F(LifecycleTest, DeactivatingParentDisablesChildrenAndReactivates) {
    Object& parent = scene.createObject("parent");
    Object& child = scene.createObject("child", &parent.transform());
    child.addComponent<Probe>(&rec, "c");
    rec.clear();
    parent.setActive(false);
    // The child's own flag stays set while the state combined with its parents turns false, which
    // is how it comes back when the parent does.
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());
    EXPECT_EQ(rec, (Record{"c.onDisable"}));
    parent.setActive(true);
    EXPECT_EQ(rec, (Record{"c.onDisable", "c.onEnable"}));
    // Re-parenting under an inactive object deactivates too.
    Object& sleeper = scene.createObject("sleeper");
    sleeper.setActive(false);
    rec.clear();
    // The child was active until now, so the move itself triggers onDisable, without waiting for a
    // frame.
    child.transform().setParent(&sleeper.transform());
    EXPECT_EQ(rec, (Record{"c.onDisable"}));
}

// A component that adds another during update, and one that disables a neighbour.
class Spawner : public Component {
public:
    Record* rec = nullptr;
    Probe* victim = nullptr;
    void update() override {
        rec->push_back("spawner.update");
        // Spawns once, so the second frame shows the new component's normal turn and no further
        // additions.
        if (!spawned_) {
            spawned_ = true;
            object().scene().createObject("late").addComponent<Probe>(rec, "new");
        }
        if (victim) {
            victim->setEnabled(false);
            // Cleared so that the victim is disabled once and the pointer is not used again.
            victim = nullptr;
        }
    }

private:
    bool spawned_ = false;
};

TEST_F(LifecycleTest, AdditionsJoinNextPassAndRemovalsLeaveHoles) {
    Object& obj = scene.createObject("a");
    auto& spawner = obj.addComponent<Spawner>();
    spawner.rec = &rec;
    // Updates follow the order of creation, so the spawner has to come first: it then disables the
    // victim before the victim's turn, with "after" still to run.
    auto& victim = scene.createObject("b").addComponent<Probe>(&rec, "victim");
    spawner.victim = &victim;
    auto& after = scene.createObject("c").addComponent<Probe>(&rec, "after");
    rec.clear();
    engine.runFrame(0.01f);  // no fixed step yet (the next frame has one)
    // The victim is disabled before its turn (a hole, skipped); the new component wakes at once
    // but starts and updates only in the next frame.
    EXPECT_EQ(rec, (Record{"victim.start", "after.start", "spawner.update", "new.awake", "new.onEnable",
                           "victim.onDisable", "after.update", "after.lateUpdate"}));
    rec.clear();
    // Two frames of 0.01 s make up one fixed step, so fixedUpdate appears here, and the new
    // component takes its turn behind the older one.
    engine.runFrame(0.01f);
    EXPECT_EQ(rec, (Record{"new.start", "after.fixedUpdate", "new.fixedUpdate", "spawner.update", "after.update",
                           "new.update", "after.lateUpdate", "new.lateUpdate"}));
    (void)after;
}

TEST_F(LifecycleTest, DestroyWithDelayAndStaleHandles) {
    Object& obj = scene.createObject("a");
    Object& child = scene.createObject("child", &obj.transform());
    auto& p = child.addComponent<Probe>(&rec, "c");
    Handle<Object> hObj = obj.handle();
    Handle<Probe> hProbe = p.handle<Probe>();
    // The delay counts game time: 20 frames reach 0.4 s, and 6 more reach 0.52 s. The child and
    // its probe go with the parent, which is why the probe's handle empties too.
    scene.destroy(obj, 0.5f);
    engine.runFrames(20, 0.02f);  // 0.4 s
    EXPECT_TRUE(hObj);
    engine.runFrames(6, 0.02f);  // past 0.5 s
    EXPECT_FALSE(hObj);
    EXPECT_FALSE(hProbe);
    EXPECT_EQ(hProbe.get(), nullptr);
    EXPECT_EQ(only(rec, "onDestroy").size(), 1u);
    // A new object does not revive the old handle even if it takes the same slot.
    Object& fresh = scene.createObject("fresh");
    EXPECT_FALSE(hObj);
    EXPECT_NE(fresh.handle(), hObj);
}

TEST_F(LifecycleTest, DestroyingASingleComponentKeepsTheObject) {
    Object& obj = scene.createObject("a");
    auto& p = obj.addComponent<Probe>(&rec, "p");
    auto& other = obj.addComponent<Probe>(&rec, "q");
    // The component overload removes just "p". After the next frame p dangles, so the checks use
    // the object, the record and "other".
    p.destroy(p);
    engine.runFrame(0.01f);
    EXPECT_EQ(obj.components().size(), 1u);
    EXPECT_EQ(obj.getComponent<Probe>(), &other);
    EXPECT_EQ(only(rec, "p.onDestroy").size(), 1u);
    EXPECT_EQ(engine.liveComponentCount(), 1);
}

TEST_F(LifecycleTest, FindsByTagTypeAndHierarchy) {
    Object& root = scene.createObject("root");
    Object& arm = scene.createObject("Arm", &root.transform());
    Object& hand = scene.createObject("Hand", &arm.transform());
    hand.setTag("Player");
    auto& p = hand.addComponent<Probe>();
    EXPECT_EQ(scene.findWithTag("Player"), &hand);
    EXPECT_EQ(scene.find("root/Arm/Hand"), &hand);
    EXPECT_EQ(scene.find("Hand"), &hand);
    // The downward search from the root reaches the hand. The upward search starts at the object
    // itself, so the hand finds its own probe while the arm, which has none on it or above it,
    // gets null.
    EXPECT_EQ(root.getComponentInChildren<Probe>(), &p);
    EXPECT_EQ(hand.getComponentInParent<Probe>(), &p);
    EXPECT_EQ(arm.getComponentInParent<Probe>(), nullptr);
    EXPECT_EQ(scene.findObjectsOfType<Probe>().size(), 1u);
    // The hand is inactive through its parent, so plain searches skip it; passing true includes
    // it.
    arm.setActive(false);
    EXPECT_EQ(scene.findWithTag("Player"), nullptr);
    EXPECT_EQ(root.getComponentInChildren<Probe>(), nullptr);
    EXPECT_EQ(root.getComponentInChildren<Probe>(true), &p);
    EXPECT_EQ(scene.findObjectsOfType<Probe>(true).size(), 1u);
    EXPECT_EQ(engine.findObjectsOfType<Probe>().size(), 0u);
}

TEST_F(LifecycleTest, TemplatesWakeAfterPlacement) {
    // Starts at a value that the placement does not use, so an awake that did not run would fail
    // the check.
    Vec3 seenInAwake{-1.f};
    struct Reader : Component {
        Vec3* out = nullptr;
        void awake() override { *out = transform().position(); }
    };
    engine.templates().add("Zombie", [&seenInAwake](Scene& s) -> Object& {
        Object& o = s.createObject("Zombie");
        o.setTag("Enemy");
        // The pointer is set after addComponent returns, so awake must be held back until the
        // builder has finished; run during the add, it would write through null.
        o.addComponent<Reader>().out = &seenInAwake;
        return o;
    });
    Object* z = scene.instantiate("Zombie", Vec3(1, 2, 3), Euler(0, 90, 0));
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(seenInAwake, Vec3(1, 2, 3));
    EXPECT_NEAR(z->transform().eulerAngles().y, 90.f, 1e-3f);
    LogCapture log;
    // An unknown name returns null and logs an error, so callers have to check the pointer.
    EXPECT_EQ(scene.instantiate("Nope"), nullptr);
    EXPECT_TRUE(log.contains("Unknown template \"Nope\""));
}

TEST_F(LifecycleTest, LayersAreChecked) {
    Object& o = scene.createObject("a");
    // Layers run from 0 to 31. Setting 32 logs one error and leaves the layer at 31, with no
    // clamping or wrapping to tell apart from a valid change.
    o.setLayer(31);
    LogCapture log;
    o.setLayer(32);
    EXPECT_EQ(o.layer(), 31);
    EXPECT_EQ(log.count("Error:"), 1);
}

}  // namespace
}  // namespace zs::test
