// The restricted area of "map_template" in a room of two games on a real zs-roomd: the owner's
// survivor walks in, its replica follows on the other game, and both copies count down and die
// together; walking out early stops both counts.
#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "net/NetView.h"
#include "net/RoomClient.h"
#include "player/AttackHandler.h"
#include "player/PlayerMovement.h"
#include "tests/net/support/RoomdTest.h"
#include "tests/session/support/SessionPeer.h"
#include "weapons/LutPickup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zs {
namespace {

using test::SessionPeer;
using test::replicaOf;

class ZonesRoom : public test::RoomdTest {
protected:
    std::unique_ptr<SessionPeer> launch(const std::string& room) { return test::launchFullGame(server.port(), room); }
    /// The survivor's zones count (its first 5 seconds are over) and it is ready.
    static bool zonesCount(Object* o) {
        if (!o || !o->getComponent<PlayerMovement>()->isReady) return false;
        LutPickup* t = o->getComponentInChildren<LutPickup>();
        return t && !t->ignoreZoneLimiter;
    }
    static Vec3 deadzone(SessionPeer& p) {
        return p.engine.scenes().activeScene()->find("deadzone_West")->transform().position();
    }
    static void walkTo(Object* survivor, const Vec3& p) {
        survivor->getComponent<PlayerMovement>()->animatorObj->transform().setPosition(p);
    }
    static AttackHandler& health(Object* o) { return *o->getComponent<AttackHandler>(); }
};

TEST_F(ZonesRoom, BothCopiesOfASurvivorCountDownInTheDeadZone) {
    auto a = launch("Spill");
    ASSERT_TRUE(test::runUntil({a.get()}, [&] { return zonesCount(a->localPlayer()); }, 30));
    auto b = launch("Spill");
    ASSERT_TRUE(test::runUntil({a.get(), b.get()}, [&] { return zonesCount(replicaOf(*b, *a)); }, 30));
    Object* owner = a->localPlayer();
    Object* replica = replicaOf(*b, *a);
    test::holdLevelEnd(*a);  // the owner stays in the room after its death, so the replica stays
    LogCapture log;

    // In and out again after a few seconds: both counts start and both are reset.
    walkTo(owner, deadzone(*a));
    ASSERT_TRUE(test::runUntil({a.get(), b.get()}, [&] { return health(replica).inDeadzone; }, 5));
    EXPECT_TRUE(health(owner).inDeadzone);
    test::runFor({a.get(), b.get()}, 3.0);
    EXPECT_LT(health(owner).seconds, 10);
    EXPECT_LT(health(replica).seconds, 10) << "the replica counts on its own game";
    walkTo(owner, deadzone(*a) + Vec3(15.f, 0.f, 0.f));
    ASSERT_TRUE(test::runUntil({a.get(), b.get()}, [&] { return !health(replica).inDeadzone; }, 5));
    EXPECT_FALSE(health(owner).inDeadzone);
    EXPECT_EQ(health(replica).seconds, 10);
    EXPECT_EQ(log.count("Entering dead zone"), 2);

    // In for good: both copies count on toward zero and die (whichever comes first on the
    // replica's game, its own count or the owner's death message, lags by the stream's delay).
    walkTo(owner, deadzone(*a));
    ASSERT_TRUE(test::runUntil({a.get(), b.get()}, [&] { return health(replica).seconds <= 3; }, 20))
        << "the replica's own count runs down";
    ASSERT_TRUE(test::runUntil({a.get(), b.get()}, [&] { return health(owner).isDead && health(replica).isDead; }, 20));
    EXPECT_GE(log.count("YOU ARE DEAD!"), 1);
}

}  // namespace
}  // namespace zs
