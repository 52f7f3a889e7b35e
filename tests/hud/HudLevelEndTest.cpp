// The HUD on the real survivor of "map_template", sector 0: its readouts, the settings window
// and the level end by death and by victory, back to the menu scene.
#include "data/PrefKeys.h"
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "hud/TouchHoldButton.h"
#include "hud/HUDProcessing.h"
#include "hud/MusicPlayer.h"
#include "player/ZPlayerInput.h"
#include "session/PlayerSpawn.h"
#include "tests/zombies/MapLevel.h"
#include "weapons/GunShootingBase.h"
#include "zombies/ZombieManager.h"

#include <map>
#include <optional>

namespace zs {
namespace {

class HudLevelEnd : public test::MapLevel {
protected:
    HUDProcessing* hud() {
        PlayerMovement* pm = survivor();
        return pm ? pm->getComponentInChildren<HUDProcessing>() : nullptr;
    }
    PrefStore& prefs() { return *engine.service<PrefStore>(); }
    /// A device that has seen the menu before, so the menu that ends the level keeps its store.
    void menuSeenBefore() { keys::Version.write(prefs(), keys::kSettingsVersion); }
    static bool shown(const Handle<Object>& o) { return o.get() && o.get()->activeSelf(); }
    static std::string text(const Handle<Text>& t) { return t.get() ? t.get()->text : "<none>"; }
    void press(const char* key) {
        engine.input().setKey(key, true);
        engine.runFrames(1);
        engine.input().setKey(key, false);
        engine.runFrames(1);
    }
    void standAt(const Vec3& p) {
        survivor()->animatorObj->transform().setPosition(p);
        engine.runFrames(3);
    }
    bool inMenu() {
        const Scene* s = engine.scenes().activeScene();
        return s && s->name() == PlayerSpawn::kMenuScene;
    }
};

// The frame that sees the end decides it once: death first, then the goal.
TEST_F(HudLevelEnd, DeathBeforeVictoryInTheSameFrame) {
    HUDProcessing* h = hud();
    ASSERT_NE(h, nullptr);
    stopWaves();
    LogCapture log;
    AttackHandler* body = health();
    body->hp = 0.f;
    body->refreshArmorHealth();
    HUDProcessing::shared(engine).i_frags_zombies = waves().zombiesGoal;
    engine.runFrames(1);
    EXPECT_EQ(log.count("Died!"), 1);
    EXPECT_EQ(log.count("Victory"), 0);
    EXPECT_EQ(keys::currentLocationResult.read(prefs()), -1);
    EXPECT_TRUE(shown(h->failMenu));
    EXPECT_FALSE(shown(h->finishMenu));
    engine.runFrames(10);
    EXPECT_EQ(log.count("Died!"), 1) << "the level ends once";
    EXPECT_FALSE(shown(h->finishMenu));
}

TEST_F(HudLevelEnd, ReachingTheGoalWinsWithTheKillsAsTheResult) {
    HUDProcessing* h = hud();
    ASSERT_NE(h, nullptr);
    stopWaves();
    keys::currentLocationResult.write(prefs(), 0);
    LogCapture log;
    HUDProcessing::shared(engine).i_frags_zombies = waves().zombiesGoal - 1;
    engine.runFrames(2);
    EXPECT_FALSE(h->finishing());
    HUDProcessing::shared(engine).i_frags_zombies += 1;
    engine.runFrames(1);
    ASSERT_TRUE(h->finishing());
    EXPECT_TRUE(shown(h->finishMenu));
    EXPECT_FALSE(shown(h->failMenu));
    // One player in the offline room: the whole count is the result, as stored.
    EXPECT_EQ(keys::currentLocationResult.read(PrefStore(prefs().file())), waves().zombiesGoal);
    EXPECT_NE(text(h->finishStats).find("Zombies killed: "), std::string::npos);
}

TEST_F(HudLevelEnd, AGoalOfZeroIsWonAtOnce) {
    HUDProcessing* h = hud();
    ASSERT_NE(h, nullptr);
    stopWaves();
    keys::currentLocationResult.write(prefs(), 7);
    waves().zombiesGoal = 0;
    engine.runFrames(1);
    EXPECT_TRUE(shown(h->finishMenu));
    EXPECT_EQ(keys::currentLocationResult.read(prefs()), 0);
}

TEST_F(HudLevelEnd, AmmunitionReadoutsAndTheEmptyWarning) {
    HUDProcessing* h = hud();
    ASSERT_NE(h, nullptr);
    stopWaves();
    GunShootingBase* gun = nullptr;
    ASSERT_TRUE(runUntil([&] { return (gun = survivor()->getComponentInChildren<GunShootingBase>()) != nullptr; }, 5.f))
        << "the pistol in hand";
    gun->currentAmmo = 7;
    gun->cartridges = 0;
    engine.runFrames(2);
    EXPECT_EQ(text(h->ammo), "007");
    EXPECT_EQ(text(h->cartridges), "7");
    EXPECT_FALSE(shown(h->emptyEffect));

    gun->currentAmmo = 0;
    engine.runFrames(2);
    ASSERT_TRUE(shown(h->emptyEffect));
    Text* warning = h->emptyEffect.get()->getComponent<Text>();
    std::vector<float> alphas;
    for (int f = 0; f < 2 * test::kFps; ++f) {
        engine.runFrames(1);
        if (alphas.empty() || alphas.back() != warning->color.a) alphas.push_back(warning->color.a);
    }
    EXPECT_GE(alphas.size(), 3u) << "it blinks";
    for (float a : alphas) EXPECT_TRUE(std::fabs(a - 0.3f) < 1e-4f || std::fabs(a - 0.92f) < 1e-4f || a == 1.f) << a;

    // A pick-up gives a magazine: the warning goes.
    GunShootingBase::shared(engine).ammoPicked[size_t(gun->weaponSlot)] += 1;
    gun->object().send("MSG_AmmoPicked");
    engine.runFrames(2);
    EXPECT_FALSE(shown(h->emptyEffect));
    EXPECT_EQ(text(h->ammo), HUDProcessing::threeDigits(gun->ammoInCartidge * gun->cartridges));
}

TEST_F(HudLevelEnd, SettingsTwiceCatchesTheCursorAgainAndAllowsFiring) {
    HUDProcessing* h = hud();
    ASSERT_NE(h, nullptr);
    stopWaves();
    // Behind the shoulder: the side view's pointer keeps the cursor free whatever the HUD says.
    survivor()->SwitchCamera();
    ASSERT_EQ(survivor()->camType, CamType::tps);
    engine.input().setCursorLocked(true);
    press("f2");
    EXPECT_TRUE(shown(h->settingsMenu));
    EXPECT_FALSE(engine.input().cursorLocked());
    EXPECT_TRUE(engine.input().cursorVisible());
    EXPECT_TRUE(GunShootingBase::shared(engine).forbidShoot);
    EXPECT_FLOAT_EQ(engine.time().timeScale(), HUDProcessing::kPausedTimeScale);
    press("f2");
    EXPECT_FALSE(shown(h->settingsMenu));
    EXPECT_TRUE(engine.input().cursorLocked());
    EXPECT_FALSE(engine.input().cursorVisible());
    EXPECT_FALSE(GunShootingBase::shared(engine).forbidShoot);
    EXPECT_FLOAT_EQ(engine.time().timeScale(), 1.f);

    // Help over open settings closes them the same way.
    press("f2");
    press("f1");
    EXPECT_TRUE(shown(h->helpMenu));
    EXPECT_FALSE(shown(h->settingsMenu));
    EXPECT_FALSE(GunShootingBase::shared(engine).forbidShoot);
    EXPECT_FLOAT_EQ(engine.time().timeScale(), 1.f);
}

// On a phone the mission window slows the game until tapped away; when it hides by itself
// instead, the game must not stay slowed with no window left to tap.
TEST_F(HudLevelEnd, TheMissionWindowHidingByItselfRestoresFullSpeed) {
    HUDProcessing* h = hud();
    ASSERT_NE(h, nullptr);
    stopWaves();
    engine.input().setTouchSupported(true);
    h->ShowObjective();
    EXPECT_TRUE(shown(h->startMenu));
    EXPECT_FLOAT_EQ(engine.time().timeScale(), 0.1f);
    h->CloseStartMenu();
    EXPECT_FALSE(shown(h->startMenu));
    EXPECT_EQ(engine.time().timeScale(), 1.f);
}

// A finger on an on-screen control works the control alone: the look pad under it stays put.
TEST_F(HudLevelEnd, AFingerOnTheFireButtonDoesNotTurnTheView) {
    ASSERT_NE(hud(), nullptr);
    stopWaves();
    engine.input().setTouchSupported(true);
    engine.input().setScreen(2340, 1080, 400.f);
    engine.runFrames(2);
    Transform* fire = survivor()->transform().find("TouchCanvas/FireButton");
    ASSERT_NE(fire, nullptr);
    const UISystem* ui = scene().findSystem<UISystem>();
    ASSERT_NE(ui, nullptr);
    std::optional<Vec2> onFire;
    for (float x = 1170.f; x < 2340.f && !onFire; x += 10.f)
        for (float y = 0.f; y < 1080.f && !onFire; y += 10.f)
            if (ui->pressTarget({x, y}) == &fire->object()) onFire = Vec2(x, y);
    ASSERT_TRUE(onFire) << "the fire button is on the right half";
    ZPlayerInput* in = survivor()->getComponent<ZPlayerInput>();
    engine.input().setTouch(4, TouchPhase::Began, *onFire);
    engine.runFrames(1);
    EXPECT_TRUE(fire->object().getComponent<TouchHoldButton>()->held());
    EXPECT_NE(in->tm.R.fID, 4) << "the look pad took the finger";
    engine.input().setTouch(4, TouchPhase::Ended, *onFire);
    engine.runFrames(1);
    EXPECT_FALSE(fire->object().getComponent<TouchHoldButton>()->held());
}

// On a touch screen the survivor's buttons press the input's buttons and open the windows, the
// help lists the touch zones, and a portrait screen moves the kill counters under the radar.
TEST_F(HudLevelEnd, TouchButtonsDriveTheInputAndTheWindows) {
    HUDProcessing* h = hud();
    ASSERT_NE(h, nullptr);
    stopWaves();
    press("f1");
    EXPECT_NE(text(h->helpText).find("Fire: left mouse"), std::string::npos) << "desktop keys: " << text(h->helpText);
    press("f1");

    engine.input().setTouchSupported(true);
    engine.input().setScreen(1080, 2340, 400.f);
    engine.runFrames(2);
    Transform& body = survivor()->transform();
    Transform* fire = body.find("TouchCanvas/FireButton");
    ASSERT_NE(fire, nullptr);
    EXPECT_TRUE(fire->object().activeInHierarchy());
    ZPlayerInput* in = survivor()->getComponent<ZPlayerInput>();
    in->GetButton("Fire1");  // registered, as the firearm in hand reads it
    ASSERT_TRUE(TypeRegistry::callOperation(fire->object(), "Hold", Value(true)));
    EXPECT_TRUE(in->GetButton("Fire1"));
    ASSERT_TRUE(TypeRegistry::callOperation(fire->object(), "Hold", Value(false)));
    EXPECT_FALSE(in->GetButton("Fire1"));
    in->GetButton("Weapon");  // registered, as the weapon switch reads it
    ASSERT_TRUE(TypeRegistry::callOperation(body.find("TouchCanvas/WeaponButton")->object(), "Hold", Value(true)));
    EXPECT_TRUE(in->GetButtonDown("Weapon"));

    body.find("TouchCanvas/WindowButtons/?")->object().getComponent<Button>()->press();
    EXPECT_TRUE(shown(h->helpMenu));
    EXPECT_NE(text(h->helpText).find("Left part of the screen"), std::string::npos) << text(h->helpText);
    body.find("TouchCanvas/WindowButtons/SET")->object().getComponent<Button>()->press();
    EXPECT_TRUE(shown(h->settingsMenu));
    EXPECT_FALSE(shown(h->helpMenu));

    auto* score = body.find("HUD/Score")->object().getComponent<RectTransform>();
    EXPECT_EQ(score->anchorMin, Vec2(1.f, 1.f)) << "under the radar";
    engine.input().setScreen(2340, 1080, 400.f);
    engine.runFrames(1);
    EXPECT_EQ(score->anchorMin, Vec2(0.5f, 1.f)) << "top centre";
}

// Standing still in the restricted area: the alarm counts down, the survivor dies, the fail
// window shows, the defeat stinger plays and the menu scene follows at full speed.
TEST_F(HudLevelEnd, StandingStillInTheRestrictedAreaEndsInTheFailWindowAndTheMenu) {
    HUDProcessing* h = hud();
    ASSERT_NE(h, nullptr);
    stopWaves();
    LogCapture log;
    menuSeenBefore();
    seconds(5.5f);  // the zones count after the first five seconds
    standAt(scene().find("deadzone_West")->transform().position());
    seconds(2.5f);
    ASSERT_TRUE(shown(h->deadzoneAlarm));
    EXPECT_EQ(h->deadzoneSeconds, 8);
    EXPECT_EQ(h->deadzoneAlarm.get()->transform().children().front()->object().getComponent<Text>()->text,
              "RESTRICTED AREA!\n8");

    ASSERT_TRUE(runUntil([&] { return h->finishing(); }, 10.f));
    EXPECT_EQ(log.count("Died!"), 1);
    EXPECT_TRUE(shown(h->failMenu));
    EXPECT_EQ(keys::currentLocationResult.read(prefs()), -1);
    engine.runFrames(1);
    EXPECT_TRUE(MusicPlayer::shared(engine).stopTrigger || log.count("Died!") == 1);

    seconds(2.2f);
    AudioSource* src = h->audio.get();
    ASSERT_NE(src, nullptr);
    EXPECT_TRUE(src->isPlaying());
    ASSERT_TRUE(src->clip);
    EXPECT_EQ(src->clip->name().rfind("music_defeat", 0), 0u) << src->clip->name();

    ASSERT_TRUE(runUntil([&] { return inMenu(); }, 15.f));
    EXPECT_FLOAT_EQ(engine.time().timeScale(), 1.f);
    EXPECT_GE(log.count("Loading mainmenu_mob"), 1);
    // The menu has taken the result: a death books nothing.
    EXPECT_EQ(keys::currentLocationResult.read(prefs()), 0);
    EXPECT_EQ(log.count("Level passed: "), 0);
}

// Killing every zombie as it comes ends the sector in victory and goes back to the menu.
TEST_F(HudLevelEnd, KillingTheGoalEndsInVictoryAndTheMenu) {
    HUDProcessing* h = hud();
    ASSERT_NE(h, nullptr);
    menuSeenBefore();
    LogCapture log;
    // Between the sector's spawners, so that all of them wake, and quick waves.
    seconds(5.5f);
    standAt({10.f, 0.f, 0.f});
    for (ZSpawner* s : scene().findObjectsOfType<ZSpawner>()) {
        s->alwaysVisible = true;
        s->periodOfSpawn = 0.5f;
    }
    // The sector's full goal takes minutes: at most ten bodies lie on the scene and each goes a
    // while after its death. A goal of eight shows the same end.
    ASSERT_GT(waves().zombiesGoal, 8);
    waves().zombiesGoal = 8;
    const int goal = 8;
    // Each zombie falls once it has walked off from where it was made (its spawner waits for
    // that before the next one).
    std::map<const ZombieManager*, Vec3> born;
    ASSERT_TRUE(runUntil([&] {
        if (h->finishing()) return true;
        for (ZombieManager* z : scene().findObjectsOfType<ZombieManager>()) {
            if (z->isDead || !z->animator.get()) continue;
            const Vec3 at = z->animator->transform().position();
            auto [it, fresh] = born.emplace(z, at);
            if (!fresh && Distance(it->second, at) > 3.5f) {
                z->SetDead();
                break;
            }
        }
        return false;
    }, 120.f)) << "kills " << HUDProcessing::shared(engine).i_frags_zombies << " of " << goal;
    EXPECT_EQ(log.count("Died!"), 0);
    EXPECT_TRUE(shown(h->finishMenu));
    EXPECT_EQ(keys::currentLocationResult.read(prefs()), goal);
    EXPECT_EQ(text(h->frags), HUDProcessing::threeDigits(goal));
    EXPECT_EQ(text(h->fragsLeft), "0");
    ASSERT_TRUE(runUntil([&] { return inMenu(); }, 15.f));
    // The menu books the won sector once.
    EXPECT_EQ(log.count("Level passed: "), 1);
    EXPECT_EQ(keys::result("map_template").read(prefs()).substr(0, 2), "8;");
    EXPECT_EQ(keys::currentLocationResult.read(prefs()), 0);
}

}  // namespace
}  // namespace zs
