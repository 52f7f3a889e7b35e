// The real survivor in rooms on a real zs-roomd: replicas follow their owners' streams, a late
// joiner gets the buffered outfit and the latest relayed controls, and two zsurvive processes
// started with the README's commands meet in one room.
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "net/NetView.h"
#include "net/RoomClient.h"
#include "player/PlayerMovement.h"
#include "player/ZPlayerInput.h"
#include "session/PlayerSpawn.h"
#include "tests/net/support/RoomdTest.h"
#include "tests/net/support/TestPeers.h"
#include "tests/session/support/SessionPeer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <memory>
#include <string>

namespace zs {
namespace {

using test::SessionPeer;
using test::playersReady;
using test::replicaOf;
using test::TempDir;

class SurvivorRoom : public test::RoomdTest {
protected:
    std::unique_ptr<SessionPeer> launch(const std::string& room) { return test::launchFullGame(server.port(), room); }

    static PlayerMovement* movement(Object* o) { return o ? o->getComponent<PlayerMovement>() : nullptr; }
    static Vec3 bodyPosition(Object* player) { return movement(player)->animatorObj->transform().position(); }
};

TEST_F(SurvivorRoom, EveryReplicaFollowsItsOwnersStream) {
    auto a = launch("Street");
    ASSERT_TRUE(test::runUntil({a.get()}, [&] { return playersReady(*a, 1); }, 30));
    auto b = launch("Street");
    auto both = {a.get(), b.get()};
    ASSERT_TRUE(test::runUntil(both, [&] { return playersReady(*a, 2) && playersReady(*b, 2); }, 30));

    // Each owner walks its survivor its own way along the street, then stops.
    a->engine.input().setAxis("Horizontal", -1.f);
    b->engine.input().setAxis("Horizontal", 1.f);
    const Vec3 startA = bodyPosition(a->localPlayer()), startB = bodyPosition(b->localPlayer());
    for (int i = 0; i < 90; ++i) {
        a->engine.runFrame(1.f / 60.f);
        b->engine.runFrame(1.f / 60.f);
    }
    a->engine.input().setAxis("Horizontal", 0.f);
    b->engine.input().setAxis("Horizontal", 0.f);
    test::runFor(both, 1.5);
    EXPECT_GT(glm::distance(bodyPosition(a->localPlayer()), startA), 1.f) << "the owner did not move";
    EXPECT_GT(glm::distance(bodyPosition(b->localPlayer()), startB), 1.f) << "the owner did not move";

    auto follows = [&] {
        return glm::distance(bodyPosition(replicaOf(*b, *a)), bodyPosition(a->localPlayer())) < 0.25f &&
               glm::distance(bodyPosition(replicaOf(*a, *b)), bodyPosition(b->localPlayer())) < 0.25f;
    };
    EXPECT_TRUE(test::runUntil(both, follows, 10))
        << glm::distance(bodyPosition(replicaOf(*b, *a)), bodyPosition(a->localPlayer())) << " / "
        << glm::distance(bodyPosition(replicaOf(*a, *b)), bodyPosition(b->localPlayer()));
}

TEST_F(SurvivorRoom, ALateJoinerGetsTheBufferedOutfitAndTheLatestControls) {
    auto a = launch("Late");
    ASSERT_TRUE(test::runUntil({a.get()}, [&] { return playersReady(*a, 1); }, 30));
    Object* mine = a->localPlayer();
    // The survivor's own outfit goes out a few frames after its start; a later choice replaces it.
    test::runFor({a.get()}, 0.3);
    ASSERT_TRUE(mine->getComponent<NetView>()->rpc("RPC_SetSkin", RpcTarget::AllBuffered, {3, 2}));
    // Controls relayed released for a while (the relay starts a second into the game), then held.
    while (a->engine.time().time() < 3.0) test::runFor({a.get()}, 0.05);
    a->engine.input().setButton("Fire3", true);
    test::runFor({a.get()}, 0.3);

    // The owner is quiet from here on: whatever newcomers learn comes from the room's buffer.
    // On the wire: one outfit message (the latest choice) and one set of controls (the latest).
    test::TestPeers wire(server.port());
    test::TestPeer* listener = wire.connect("listener");
    ASSERT_TRUE(listener);
    ASSERT_TRUE(wire.joinRoom(*listener, "Late"));
    wire.settle(0.5);
    // One survivor; the level's waves have made zombies by now as well.
    size_t survivors = 0;
    for (const Packet& p : listener->all(PacketType::InstantiateEvent))
        survivors += p.name.rfind("Mult_MainPlayerLocal_", 0) == 0 ? 1 : 0;
    EXPECT_EQ(survivors, 1u);
    std::vector<Packet> skins = listener->rpcs("RPC_SetSkin");
    ASSERT_EQ(skins.size(), 1u);
    EXPECT_EQ(skins[0].args, (NetArray{3, 2}));
    std::vector<Packet> controls = listener->rpcs("RPC_updateControls");
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0].args, (NetArray{false, false, false, true, false}));

    // In a game: the replica made from the buffer wears the outfit chosen last.
    auto late = launch("Late");
    ASSERT_TRUE(test::runUntil({late.get()}, [&] {
        Object* r = replicaOf(*late, *a);
        return r && movement(r)->isReady;
    }, 30));
    Object* replica = replicaOf(*late, *a);
    PlayerMovement* pm = movement(replica);
    ASSERT_GE(pm->otCharacters.size(), 4u);
    for (size_t outfit = 0; outfit < pm->otCharacters.size(); ++outfit)
        for (const Handle<Object>& piece : pm->otCharacters[outfit].outfitPlayer) {
            ASSERT_TRUE(piece.get());
            EXPECT_EQ(piece.get()->activeSelf(), outfit == 3) << "outfit " << outfit;
        }
    // The replica takes relayed buttons once its weapons and controller read them; from the
    // owner's next relay on it holds what the owner holds.
    ASSERT_TRUE(test::runUntil({a.get(), late.get()}, [&] {
        return replica->getComponent<ZPlayerInput>()->GetButton("Fire3");
    }, 10));
    EXPECT_FALSE(replica->getComponent<ZPlayerInput>()->GetButton("Fire1"));
}

/// Runs a command and returns its exit status and output.
std::pair<int, std::string> run(const std::string& cmd) {
    FILE* pipe = ::popen((cmd + " 2>&1").c_str(), "r");
    if (!pipe) return {-1, "popen failed"};
    std::string out;
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    return {::pclose(pipe), out};
}

TEST_F(SurvivorRoom, TwoGamesOnOneMachineMeetInOneRoom) {
    TempDir da, db;
    auto game = [&](const TempDir& d) {
        return std::string(ZS_BINARY_DIR) + "/app/zsurvive --headless --seconds 10 --scene map_template --sector 0" +
               " --rooms 127.0.0.1:" + std::to_string(server.port()) + " --room duo --data " + d.path().string();
    };
    auto first = std::async(std::launch::async, run, game(da));
    auto second = std::async(std::launch::async, run, game(db));
    auto [statusA, outA] = first.get();
    auto [statusB, outB] = second.get();
    EXPECT_EQ(statusA, 0) << outA;
    EXPECT_EQ(statusB, 0) << outB;
    for (const std::string* out : {&outA, &outB}) {
        EXPECT_NE(out->find("RPC_SpawnCommand: Local Player Joined, mode: online"), std::string::npos) << *out;
        EXPECT_NE(out->find("In room duo"), std::string::npos) << *out;
        EXPECT_EQ(out->find("Error:"), std::string::npos) << *out;
    }
    // One made the room, the other found the name taken and joined; the master saw it come.
    const std::string both = outA + outB;
    EXPECT_NE(both.find("Room duo not created"), std::string::npos);
    EXPECT_NE(both.find("Remote player connected"), std::string::npos);
}

}  // namespace
}  // namespace zs
