// Three games in one room of a real zs-roomd on "map_template": the first survivor's six perks,
// each fired once in the level and run by the two other peers on their copies of it (the
// redeemer kills every living zombie on every peer, the airstrike falls where the survivor
// stood, 10 units up, the timed perks set their flags everywhere), and what a replica refuses:
// "Perks" presses, a perk sent again, a strike position outside the world.
#include "content/ContentModule.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "net/NetView.h"
#include "net/RoomClient.h"
#include "perks/PerksProcessor.h"
#include "player/AttackHandler.h"
#include "player/PlayerMovement.h"
#include "player/ZPlayerInput.h"
#include "session/SessionModule.h"
#include "tests/net/support/RoomdTest.h"
#include "tests/session/support/SessionPeer.h"
#include "weapons/CasseteBomb.h"
#include "weapons/ImpactHandler.h"
#include "zombies/ZSpawner.h"
#include "zombies/ZombieManager.h"
#include "zombies/ZombieNavAction.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zs {
namespace {

using test::SessionPeer;

class PerkRoom : public test::RoomdTest {
protected:
    SessionPeer& join(const std::string& room) {
        peers.push_back(test::launchFullGame(server.port(), room));
        return *peers.back();
    }
    /// The perk bar on `peer` of the survivor that `owner` owns.
    static PerksProcessor* perksOf(SessionPeer& peer, SessionPeer& owner) {
        Object* copy = test::replicaOf(peer, owner);
        return copy ? copy->getComponent<PerksProcessor>() : nullptr;
    }
    static std::vector<ZombieManager*> living(SessionPeer& p) {
        std::vector<ZombieManager*> out;
        for (ZombieManager* z : p.engine.scenes().activeScene()->findObjectsOfType<ZombieManager>())
            if (!z->isDead) out.push_back(z);
        return out;
    }
    /// Frames of every peer until `done` holds; false after `seconds` of the first peer's game time.
    bool run(float seconds, const std::function<bool()>& done) {
        const float until = peers.front()->engine.time().time() + seconds;
        while (!done()) {
            if (peers.front()->engine.time().time() > until) return false;
            for (auto& p : peers) p->engine.runFrame(1.f / 60.f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void runSeconds(float seconds) {
        run(seconds, [] { return false; });
    }

    std::vector<std::unique_ptr<SessionPeer>> peers;
};

TEST_F(PerkRoom, EachPerkFiresOnceAndEveryPeerRunsItOnItsCopy) {
    LogCapture log;
    SessionPeer& a = join("Perks");
    ASSERT_TRUE(test::runUntil({&a}, [&] { return test::playersReady(a, 1); }, 30));
    SessionPeer& b = join("Perks");
    SessionPeer& c = join("Perks");
    auto all = {&a, &b, &c};
    ASSERT_TRUE(test::runUntil(all, [&] { return test::playersReady(a, 3) && test::playersReady(b, 3) && test::playersReady(c, 3); }, 40));
    ZSpawner::shared(a.engine).spawningGranted = false;
    PerksProcessor* mine = perksOf(a, a);
    ASSERT_TRUE(mine && mine->netView->isMine());
    std::vector<PerksProcessor*> copies = {perksOf(b, a), perksOf(c, a)};
    for (PerksProcessor* p : copies) ASSERT_TRUE(p && !p->netView->isMine());

    // A replica does not answer "Perks": only its owner opens the panel.
    for (PerksProcessor* p : copies) p->zInput->updateButton("Perks", true);
    runSeconds(0.3f);
    for (PerksProcessor* p : copies) EXPECT_FALSE(p->state);
    for (SessionPeer* p : {&b, &c}) EXPECT_EQ(p->engine.time().timeScale(), 1.f);

    // Zombies of the master around the first survivor, seen by everyone.
    RoomClient& master = *a.engine.service<RoomClient>();
    const Vec3 at = mine->player->transform().position();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(master.instantiate("ZMan_mult_mob", at + Vec3(8.f + 2.f * i, 0.f, 6.f), kQuatIdentity));
    ASSERT_TRUE(run(10.f, [&] { return living(a).size() >= 3 && living(b).size() == living(a).size() && living(c).size() == living(a).size(); }));

    auto fire = [&](void (PerksProcessor::*perk)()) {
        ASSERT_TRUE(run(7.f, [&] { return mine->perkArmed; }));
        mine->PerkButtonPress();
        runSeconds(0.05f);
        (mine->*perk)();
        EXPECT_FALSE(mine->state);
    };

    // Redeemer: every living zombie on every peer dies in the blast.
    fire(&PerksProcessor::InitiateRedeemer);
    EXPECT_TRUE(run(3.f, [&] { return living(a).empty() && living(b).empty() && living(c).empty(); }))
        << living(a).size() << " / " << living(b).size() << " / " << living(c).size() << " still alive";
    // The gauge is charging again: these change and send nothing (the counts below show it).
    mine->InitiateFear();
    mine->InitiateAirstrike();
    EXPECT_FALSE(mine->used[PerksProcessor::kFear] || mine->used[PerksProcessor::kAirstrike]);

    // All ammunition: the copies refill too (grenades from their own peer's kill total).
    for (PerksProcessor* p : copies) p->transform().root().object().getComponent<PlayerMovement>()->grenadeCount = 0;
    fire(&PerksProcessor::InitiateAllAmmo);
    EXPECT_TRUE(run(2.f, [&] {
        for (PerksProcessor* p : copies)
            if (p->transform().root().object().getComponent<PlayerMovement>()->grenadeCount != 3) return false;
        return true;
    }));

    // Airstrike: the bomb appears on every peer over where the survivor stood.
    fire(&PerksProcessor::InitiateAirstrike);
    const Vec3 drop = mine->player->transform().position() + Vec3(0.f, 10.f, 0.f);
    const float firedAt = a.engine.time().time();
    auto bombs = [](SessionPeer& p) { return p.engine.scenes().activeScene()->findObjectsOfType<CasseteBomb>(); };
    for (SessionPeer* p : all) {
        ASSERT_TRUE(run(3.f, [&] { return !bombs(*p).empty(); }));
        EXPECT_GE(p->engine.time().time() - firedAt, 1.4f);
        EXPECT_LT(Distance(bombs(*p).front()->transform().position(), drop), 0.6f);
    }

    // The timed perks hold their flags on every peer.
    fire(&PerksProcessor::InitiateFear);
    fire(&PerksProcessor::InitiateFireBullets);
    fire(&PerksProcessor::InitiateUndead);
    EXPECT_TRUE(run(2.f, [&] {
        for (SessionPeer* p : all)
            if (!ZombieNavAction::shared(p->engine).isFear || !ZombieManager::shared(p->engine).fireBullets ||
                !ImpactHandler::shared(p->engine).fireBullets || !AttackHandler::shared(p->engine).undead)
                return false;
        return true;
    }));

    // Each perk once: a used one does not fire, a repeated message and a position outside the
    // world are refused by the copies.
    ASSERT_TRUE(run(7.f, [&] { return mine->perkArmed; }));
    mine->InitiateFear();
    EXPECT_TRUE(mine->perkArmed);
    mine->netView->rpc("RPC_InitiateFear", RpcTarget::Others);
    for (int i = 0; i < 2; ++i) mine->netView->rpc("RPC_InitiateRedeemer", RpcTarget::Others, {Vec3(1e7f, 0.f, 0.f)});
    runSeconds(1.f);
    for (const char* perk : {"redeemer", "all ammunition", "fear", "airstrike", "fire bullets", "undead"}) {
        EXPECT_EQ(log.count(std::string("Perk fired: ") + perk), 1) << perk;
        EXPECT_EQ(log.count(std::string("from its owner: ") + perk), 2) << perk;
    }
    EXPECT_EQ(log.count("RPC_InitiateFear for Survivor again in this level; dropped"), 2);
    EXPECT_EQ(log.count("RPC_InitiateRedeemer for Survivor with a position outside the world; ignored"), 2);
}

}  // namespace
}  // namespace zs
