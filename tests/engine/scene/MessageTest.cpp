/*
 * Sends messages, remote calls and field writes by name into a three-object chain and checks what
 * arrives. Each probe appends a labelled line to one shared record, so a single list shows both
 * who was reached and in what order. Tests empty that record after steps that fire lifecycle
 * hooks, because the comparisons are exact. Failing calls are judged by their false result
 * together with the captured log or the record.
 */
#include "tests/engine/scene/Probe.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

namespace zs::test {
namespace {

// root -> mid -> leaf, a Probe on each.
class MessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        root.addComponent<Probe>(&rec, "root");
        mid.addComponent<Probe>(&rec, "mid");
        leaf.addComponent<Probe>(&rec, "leaf");
        // Attaching the probes can already fire hooks such as awake, and those lines would spoil
        // the exact lists compared later.
        rec.clear();
    }
    Record rec;  // outlives the engine: teardown hooks still record
    // The references below are initialised from this engine and from each other, so the
    // declaration order must stay.
    Engine engine;
    Scene& scene = engine.scenes().createScene("s");
    Object& root = scene.createObject("root");
    Object& mid = scene.createObject("mid", &root.transform());
    Object& leaf = scene.createObject("leaf", &mid.transform());
};

TEST_F(MessageTest, SendUpwardsAndBroadcastReachTheRightObjects) {
    struct Case {
        const char* name;
        std::function<bool()> send;
        Record expected;
    };
    // The lists fix the order too: upwards climbs from leaf through mid to root, broadcast starts
    // at root and goes down.
    const Case cases[] = {
        {"send", [&] { return mid.send("MSG_Hit", 5); }, {"mid.hit 5"}},
        {"upwards", [&] { return leaf.sendUpwards("MSG_Hit", 1); }, {"leaf.hit 1", "mid.hit 1", "root.hit 1"}},
        {"broadcast", [&] { return root.broadcast("MSG_Ping"); }, {"root.ping", "mid.ping", "leaf.ping"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec.clear();
        EXPECT_TRUE(c.send());
        EXPECT_EQ(rec, c.expected);
    }
}

TEST_F(MessageTest, InactiveObjectsAreSkippedDisabledComponentsAreNot) {
    mid.setActive(false);
    rec.clear();
    EXPECT_TRUE(root.broadcast("MSG_Ping"));
    // Leaf is active itself but sits under the inactive mid, so the whole branch stays silent.
    EXPECT_EQ(rec, (Record{"root.ping"}));
    mid.setActive(true);
    leaf.getComponent<Probe>()->setEnabled(false);
    rec.clear();
    leaf.send("MSG_Ping");
    EXPECT_EQ(only(rec, "ping"), (Record{"leaf.ping"}));
}

TEST_F(MessageTest, MissingReceiversAndMismatchesAreErrorLinesNotCrashes) {
    LogCapture log;
    EXPECT_FALSE(leaf.send("MSG_Nobody"));
    EXPECT_EQ(log.count("Error:"), 0);  // optional: silent
    EXPECT_FALSE(leaf.send("MSG_Nobody", {}, Receiver::Required));
    EXPECT_TRUE(log.contains("Message \"MSG_Nobody\" sent to \"leaf\" has no receiver"));
    log.clear();
    EXPECT_FALSE(leaf.send("MSG_Hit", std::string("lots"), Receiver::Required));
    EXPECT_TRUE(log.contains("Message \"MSG_Hit\" to \"leaf\" (Probe) expects int, got string"));
    // A handler with the wrong parameter type is reported as a mismatch only, not also as a
    // missing receiver.
    EXPECT_FALSE(log.contains("no receiver"));
    EXPECT_TRUE(rec.empty());
    // An int where a float is expected is fine; a no-argument handler ignores what it gets.
    EXPECT_TRUE(leaf.send("MSG_Ping", 3.5f));
}

TEST_F(MessageTest, RpcDispatchIsTypedAndOnlyForRegisteredNames) {
    EXPECT_TRUE(TypeRegistry::isRpc("RPC_Move"));
    EXPECT_FALSE(TypeRegistry::isRpc("MSG_Hit"));
    EXPECT_TRUE(TypeRegistry::dispatchRpc(leaf, "RPC_Move", {Vec3(2, 0, 0), 1.5f}));
    EXPECT_EQ(rec, (Record{"leaf.move 2.000000 1.500000"}));
    LogCapture log;
    // One argument is too few, and in the next call an int does not convert to a Vec3, so neither
    // reaches the handler.
    EXPECT_FALSE(TypeRegistry::dispatchRpc(leaf, "RPC_Move", {Vec3(2, 0, 0)}));
    EXPECT_FALSE(TypeRegistry::dispatchRpc(leaf, "RPC_Move", {1, 2}));
    EXPECT_TRUE(log.contains("RPC \"RPC_Move\" to \"leaf\" (Probe) expects (Vec3, float), got (int, int)"));
    EXPECT_FALSE(TypeRegistry::dispatchRpc(leaf, "RPC_Unknown", {}));
    // Still the single line of the valid move: the three refused calls added nothing.
    EXPECT_EQ(rec.size(), 1u);
}

TEST_F(MessageTest, OperationsAndFieldsByName) {
    auto* p = leaf.getComponent<Probe>();
    EXPECT_TRUE(TypeRegistry::callOperation(leaf, "SetCount", 7));
    EXPECT_EQ(p->count, 7);
    EXPECT_TRUE(TypeRegistry::callOperation(leaf, "MSG_Hit", 2));  // message handlers too
    EXPECT_TRUE(TypeRegistry::setField(*p, "offset", std::vector<float>{1, 2, 3}));
    EXPECT_EQ(p->offset, Vec3(1, 2, 3));
    LogCapture log;
    EXPECT_FALSE(TypeRegistry::setField(*p, "offset", std::string("up")));
    EXPECT_FALSE(TypeRegistry::setField(*p, "missing", 1));
    EXPECT_EQ(log.count("Error:"), 2);
    EXPECT_EQ(Name("MSG_Hit").id(), Name(std::string("MSG_Hit")).id());
    EXPECT_EQ(Name("MSG_Hit").text(), "MSG_Hit");
}

}  // namespace
}  // namespace zs::test
