// The perk bar on the game's own survivor in "map_template", offline: the gauge's charge, the
// panel's time scale in real time, buttons that do nothing before the gauge is full or after
// their perk was used, the all-ammunition refill, the redeemer killing every living zombie and
// the airstrike falling over the spot where the survivor stood.
#include "data/PrefKeys.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "hud/HUDProcessing.h"
#include "net/RoomClient.h"
#include "perks/PerksProcessor.h"
#include "tests/zombies/MapLevel.h"
#include "weapons/CasseteBomb.h"
#include "weapons/GunShootingBase.h"
#include "weapons/ImpactHandler.h"
#include "zombies/ZombieManager.h"
#include "zombies/ZombieNavAction.h"

#include <gtest/gtest.h>

#include <functional>

namespace zs {
namespace {

// Gives each test a loaded level and shortcuts to the survivor's perk bar, the time scale, the
// firing lock and the kill statistics.
class PerkBarTest : public test::MapLevel {
protected:
    PerkBarTest() {
        // Waves are stopped so that the zombies in a test are the ones it creates; the redeemer
        // test counts on exactly three. The check below is an EXPECT because ASSERT macros return
        // from the function, which a constructor does not allow.
        stopWaves();
        EXPECT_NE(perks(), nullptr);
    }
    PerksProcessor* perks() {
        PlayerMovement* pm = survivor();
        return pm ? pm->getComponent<PerksProcessor>() : nullptr;
    }
    // The limit of 6 s sits just above the five-second charge. An ASSERT in a helper leaves the
    // helper, not the test that called it.
    void charge() { ASSERT_TRUE(runUntil([&] { return perks()->perkArmed; }, 6.f)); }
    float timeScale() { return engine.time().timeScale(); }
    bool forbidShoot() { return GunShootingBase::shared(engine).forbidShoot; }
    int stat(const char* key) {
        auto& stats = HUDProcessing::shared(engine).fragStat;
        // Looked up with `find` so that reading a missing statistic gives 0 without adding an
        // entry.
        auto it = stats.find(key);
        return it == stats.end() ? 0 : it->second;
    }
};

TEST_F(PerkBarTest, GaugeReadsReadyAfterFiveSecondsOfGameTime) {
    PerksProcessor& p = *perks();
    const float from = engine.time().time();
    // The 7 s limit lies beyond the 5.5 s bound below, so a slightly slow gauge fails on its
    // measured time and not on a bare timeout.
    ASSERT_TRUE(runUntil([&] { return p.perkArmed; }, 7.f));
    const float took = engine.time().time() - from;
    EXPECT_GT(took, 4.7f);
    EXPECT_LT(took, 5.5f);
    EXPECT_EQ(p.fillPercent, 100);
    EXPECT_EQ(p.perkCircleText->text, "READY");
    EXPECT_TRUE(p.perkReady->activeSelf());
}

TEST_F(PerkBarTest, PanelSlowsAndRestoresTimeExactlyInRealTime) {
    PerksProcessor& p = *perks();
    charge();
    // Opened and closed again at once: full speed and firing allowed.
    p.PerkButtonPress();
    // Two frames leave the slowdown barely begun, since the full fall takes 29, so the second
    // press has to reverse a change still in progress.
    engine.runFrames(2);
    p.PerkButtonPress();
    seconds(1.f);
    EXPECT_EQ(timeScale(), 1.f);
    EXPECT_FALSE(forbidShoot());
    EXPECT_FALSE(p.perksPanel->activeSelf());

    // Opened: the scale falls to exactly 0.05 in real time while the game crawls.
    p.PerkButtonPress();
    EXPECT_TRUE(forbidShoot());
    EXPECT_TRUE(p.perksPanel->activeSelf());
    EXPECT_FALSE(p.crosshair->activeSelf());
    EXPECT_FALSE(engine.input().cursorLocked());
    const float gameFrom = engine.time().time();
    const double realFrom = engine.time().realtimeSinceStartup();
    int frames = 0;
    // The cap of 200 frames keeps a scale that stops falling from hanging the test. Falling from 1
    // to 0.05 in 29 frames is about 0.033 a frame.
    while (timeScale() > PerksProcessor::kPanelTimeScale && frames < 200) {
        engine.runFrames(1);
        ++frames;
    }
    // EXPECT_EQ compares floats exactly, so the last step must land on the limit and not pass it.
    EXPECT_EQ(timeScale(), 0.05f);
    EXPECT_EQ(frames, 29) << "one step a frame (each frame is more than 0.01 s of real time)";
    seconds(2.f);
    EXPECT_EQ(timeScale(), 0.05f);
    // At a scale of 0.05 the game runs at a twentieth of real time; the bound of one half leaves
    // room for the faster frames while the scale was still falling.
    EXPECT_LT(engine.time().time() - gameFrom, 0.5f * float(engine.time().realtimeSinceStartup() - realFrom));

    // Closed: back to exactly 1 in eleven steps.
    p.PerkButtonPress();
    // Closing is quicker than opening: the same 0.95 is regained in 11 frames, about 0.086 each.
    frames = 0;
    while (timeScale() < 1.f && frames < 200) {
        engine.runFrames(1);
        ++frames;
    }
    EXPECT_EQ(frames, 11);
    EXPECT_EQ(timeScale(), 1.f);
    EXPECT_FALSE(forbidShoot());
    EXPECT_TRUE(p.crosshair->activeSelf());
    EXPECT_FALSE(p.perksPanel->activeSelf());
}

TEST_F(PerkBarTest, ButtonsDoNothingWhileChargingAndAUsedPerkStaysHidden) {
    LogCapture log;
    PerksProcessor& p = *perks();
    // Kept to show that a refused press leaves the stored strike position alone, besides firing
    // nothing.
    const Vec3 before = PerksProcessor::shared(engine).redeemerPos;
    p.PerkButtonPress();
    seconds(0.2f);
    // The panel has to be open by now, because the button counts as active in the hierarchy when
    // its parents are active too.
    Object& redeemer = *p.perkButtons[PerksProcessor::kRedeemer].get();
    ASSERT_TRUE(redeemer.activeInHierarchy());
    redeemer.getComponent<Button>()->press();
    seconds(0.2f);
    EXPECT_TRUE(p.state) << "the panel stays open";
    EXPECT_TRUE(redeemer.activeSelf());
    EXPECT_FALSE(p.used[PerksProcessor::kRedeemer]);
    EXPECT_EQ(stat("redeemer"), 0);
    EXPECT_EQ(PerksProcessor::shared(engine).redeemerPos, before);
    EXPECT_FALSE(log.contains("Perk fired"));
    // `PerkButtonPress` toggles, so the panel is closed here for the next press to open it.
    // Closing also brings back full speed, and the gauge charges in game time.
    p.PerkButtonPress();

    // Charged: the press fires, closes the panel, hides the button and starts a new charge.
    charge();
    p.PerkButtonPress();
    seconds(0.1f);
    redeemer.getComponent<Button>()->press();
    EXPECT_FALSE(p.state);
    EXPECT_FALSE(p.perkArmed);
    EXPECT_LT(p.fillPercent, 100);
    EXPECT_FALSE(redeemer.activeSelf());
    EXPECT_EQ(stat("redeemer"), 1);
    // Charged again so that the refusal below can come just from the perk being used, not from an
    // empty gauge. The button is hidden by now, so the perk is called directly.
    charge();
    p.InitiateRedeemer();
    EXPECT_TRUE(p.perkArmed) << "a used perk does not fire again in the level";
    EXPECT_EQ(stat("redeemer"), 1);
    EXPECT_FALSE(redeemer.activeSelf());
    // One line in the whole test: neither the early press nor the repeat was logged as fired.
    EXPECT_EQ(log.count("Perk fired: redeemer"), 1);
}

TEST_F(PerkBarTest, AllAmmoRefillsMagazinesAndGrenadesFromTheStoredKills) {
    struct Case {
        int32_t totalFrags;
        int32_t grenades;
    };
    // Both cases run in one level. `AllAmmo` is called directly, without `charge`, so the gauge
    // and the once-per-level rule do not get in the way of the second pass.
    for (const Case& c : {Case{1000, 5}, Case{499, 3}}) {
        SCOPED_TRACE(c.totalFrags);
        keys::totalFrags.write(*engine.service<PrefStore>(), c.totalFrags);
        PerksProcessor& p = *perks();
        std::vector<GunShootingBase*> guns = survivor()->object().getComponentsInChildren<GunShootingBase>(true);
        ASSERT_FALSE(guns.empty());
        // Emptied first, so full magazines afterwards can come just from the refill.
        for (GunShootingBase* g : guns) g->cartridges = 0;
        survivor()->grenadeCount = 0;
        p.AllAmmo();
        for (GunShootingBase* g : guns) EXPECT_EQ(g->cartridges, g->defaultCartdidges);
        EXPECT_EQ(survivor()->grenadeCount, c.grenades);
    }
}

TEST_F(PerkBarTest, RedeemerKillsEveryLivingZombieAfterOneAndAHalfSeconds) {
    const Vec3 at = survivorAt();
    RoomClient& room = *engine.service<RoomClient>();
    // Places the zombies 6, 8 and 10 units from the survivor along x and 5 along z, so the blast
    // is tested at several distances.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(room.instantiate("ZMan_mult_mob", at + Vec3(6.f + 2.f * i, 0.f, 5.f), kQuatIdentity));
    seconds(0.5f);
    PerksProcessor& p = *perks();
    charge();
    std::vector<ZombieManager*> zombies = scene().findObjectsOfType<ZombieManager>();
    ASSERT_EQ(zombies.size(), 3u);
    p.InitiateRedeemer();
    // Together with the 0.3 s limit below, this pins the deaths to between about 1.4 and 1.7 s
    // after firing.
    seconds(1.4f);
    for (ZombieManager* z : zombies) EXPECT_FALSE(z->isDead) << "not before the blast";
    bool seen = false;
    ASSERT_TRUE(runUntil([&] {
        // Sampled on each check, before the early return, because the flag is cleared again too
        // soon to be read once the wait is over.
        seen = seen || ZombieManager::shared(engine).redeemed;
        for (ZombieManager* z : zombies)
            if (!z->isDead) return false;
        return true;
    }, 0.3f));
    EXPECT_TRUE(seen);
    engine.runFrames(3);
    EXPECT_FALSE(ZombieManager::shared(engine).redeemed) << "set for one frame and one physics step";
    EXPECT_EQ(stat("redeemer"), 1);
}

TEST_F(PerkBarTest, AirstrikeFallsTenUnitsAboveWhereTheSurvivorStood) {
    PerksProcessor& p = *perks();
    charge();
    // Taken before firing, since the strike must aim at the position held at that moment.
    const Vec3 stood = p.player->transform().position();
    p.InitiateAirstrike();
    EXPECT_EQ(stat("airstrikes"), 1);
    // Searches the scene anew on each call, as the bomb does not exist until the delay has passed.
    auto bombs = [&] { return scene().findObjectsOfType<CasseteBomb>(); };
    seconds(1.4f);
    EXPECT_TRUE(bombs().empty());
    ASSERT_TRUE(runUntil([&] { return !bombs().empty(); }, 0.3f));
    // The bomb gets a tolerance of 0.3 because it may have moved by the time it is found. The
    // stored target below is held to a thousandth; the airstrike keeps it in `redeemerPos`, the
    // field the redeemer test reads too.
    EXPECT_LT(Distance(bombs().front()->transform().position(), stood + Vec3(0.f, 10.f, 0.f)), 0.3f);
    EXPECT_LT(Distance(PerksProcessor::shared(engine).redeemerPos, stood), 1e-3f);
}

TEST_F(PerkBarTest, TimedPerksGlowAndHoldTheirFlagsForTwentySeconds) {
    // One row per timed perk: how to fire it, how to read its effect, and which glow channel to
    // measure at what strength.
    struct Case {
        const char* name;
        void (PerksProcessor::*fire)();
        std::function<bool()> flag;
        bool blue;          // the tested channel: blue, else red
        float holdChannel;  // its value while holding
    };
    const Case cases[] = {
        {"fear", &PerksProcessor::InitiateFear, [&] { return ZombieNavAction::shared(engine).isFear; }, false, 3.1f},
        {"fire bullets", &PerksProcessor::InitiateFireBullets,
         [&] { return ZombieManager::shared(engine).fireBullets && ImpactHandler::shared(engine).fireBullets; }, false, 2.1f},
        {"undead", &PerksProcessor::InitiateUndead, [&] { return AttackHandler::shared(engine).undead; }, true, 2.6f},
    };
    PerksProcessor& p = *perks();
    // A reference to the material in use, so each later read sees the current glow.
    const Material& glow = *p.ggRenderer->sharedMaterial();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Firing empties the gauge, so each perk needs its own charge. All three can fire in one
        // level because the once-only rule is kept per perk.
        charge();
        const float firedAt = engine.time().time();
        (p.*c.fire)();
        EXPECT_TRUE(c.flag());
        // Three seconds in, the glow should have finished rising and be steady at its holding
        // value.
        seconds(3.f);
        const Color e = glow.emissionColor();
        EXPECT_NEAR(c.blue ? e.b : e.r, c.holdChannel, 0.2f) << "holding";
        // 25 s on top of the 3 s already run reaches past the 23 s bound, so an overlong perk is
        // caught by the measured time.
        ASSERT_TRUE(runUntil([&] { return !c.flag(); }, 25.f));
        const float lasted = engine.time().time() - firedAt;
        EXPECT_GT(lasted, 20.f);
        EXPECT_LT(lasted, 23.f);
        // Read at the moment the flag drops, so the glow must be fully black by then and not still
        // fading.
        EXPECT_EQ(glow.emissionColor(), (Color{0.f, 0.f, 0.f, 1.f}));
        EXPECT_FALSE(forbidShoot());
    }
}

}  // namespace
}  // namespace zs
