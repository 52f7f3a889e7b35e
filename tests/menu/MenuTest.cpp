// The main menu of the shipped game: the settings flush, the sector buttons opened by stored
// results, booking a level result once, god mode by taps and by the debug chord, a level
// started alone while the backend is down, and rooms made by one game listed and joined by
// a second on a real zs-roomd.
#include "account/LoginData.h"
#include "data/PrefKeys.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/services/SimulatedAdvertising.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "hud/HUDProcessing.h"
#include "hud/MusicPlayer.h"
#include "menu/LevelChoose.h"
#include "menu/LevelStart.h"
#include "menu/MainMenu.h"
#include "menu/MenuCharacter.h"
#include "menu/MenuTextField.h"
#include "menu/RoomListing.h"
#include "net/RoomClient.h"
#include "tests/account/AccountGame.h"
#include "tests/net/support/RoomdTest.h"
#include "tests/support/TestSupport.h"
#include "zombies/ZSpawner.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zs {
namespace {

using test::AccountGame;
using test::TempDir;

// Starts the whole game in its menu on a temporary data folder and plays it by running named
// operations on named objects, then stepping frames until the effect shows. Results are read from
// the preference store, the captured log and the active scene. What a previous run left behind is
// written before the game starts, and a log capture must exist before the game too, because the
// menu flushes, loads and books as it starts. The last test steps two such games side by side
// against one room server.
constexpr const char* kMenu = "mainmenu_mob";
constexpr const char* kMap = "map1";  // the first map panel of the level screen

/// A menu game: its data folder, prepared by `seed` (the store as a previous run left it)
/// before the game starts in the menu.
struct MenuGame {
    // The store is prepared inside the initializer of `game`, since the game reads it while it is
    // being built. The two frames then let the menu start before a test looks at it.
    explicit MenuGame(const std::function<void(PrefStore&)>& seed = {}, const std::string& backend = "embedded")
        : data(), game(prepared(data.path(), seed), backend, kMenu) {
        game.engine.runFrames(2);
    }
    // The current version goes in first, because the menu would otherwise flush everything seeded;
    // a seed can still replace it, as it runs afterwards. The local store is saved and closed
    // before the game opens the same file.
    static const std::filesystem::path& prepared(const std::filesystem::path& dir,
                                                 const std::function<void(PrefStore&)>& seed) {
        PrefStore store(dir / PrefStore::kFileName);
        keys::Version.write(store, keys::kSettingsVersion);
        if (seed) seed(store);
        store.save();
        return dir;
    }
    PrefStore& prefs() { return *game.engine.service<PrefStore>(); }
    MainMenu& menu() { return *MainMenu::instance(game.engine); }
    /// The named operation on the named object, as a script line runs it.
    bool call(const std::string& object, const std::string& op, const Value& arg = {}) {
        Object* o = game.engine.find(object);
        // A missing object gives false, so a wrong name fails the caller's assertion instead of
        // dereferencing null.
        return o && TypeRegistry::callOperation(*o, op, arg);
    }
    Button* button(const std::string& name) {
        Object* o = game.engine.find(name);
        return o ? o->getComponent<Button>() : nullptr;
    }
    // Declared before the game that uses it: the folder is made first and removed last.
    TempDir data;
    AccountGame game;
};

TEST(MainMenu, FlushesTheStoreOfAnotherSettingsVersionOnly) {
    // An older version and no version at all both flush; only the current one, 1004, keeps the
    // store.
    for (int32_t version : {1003, 0, 1004}) {
        SCOPED_TRACE(version);
        LogCapture log;
        // Each value seeded here is looked for again below, to show that it was either kept or
        // dropped.
        MenuGame g([&](PrefStore& s) {
            keys::Version.write(s, version);
            keys::result("map1").write(s, "5;0;0");
            keys::godmode.write(s, 1);
            keys::resolGain.write(s, 0.75f);
            s.setString("weaponsClass", "short");
        });
        const bool flushed = version != 1004;
        EXPECT_EQ(log.contains("Settings flushed. Native res: 1280x720"), flushed);
        EXPECT_EQ(keys::Version.read(g.prefs()), 1004);
        EXPECT_EQ(g.prefs().hasKey("result_map1"), !flushed);
        EXPECT_EQ(MainMenu::godMode(g.game.engine), !flushed);
        // After a flush the gain falls back to its default of 0.5, and 1280x720 gives 640x360. The
        // stored 0.75 gives 960x540.
        EXPECT_FLOAT_EQ(g.menu().resolGain, flushed ? 0.5f : 0.75f);
        EXPECT_EQ(g.menu().renderWidth, flushed ? 640 : 960);
        EXPECT_EQ(g.menu().renderHeight, flushed ? 360 : 540);
        EXPECT_TRUE(log.contains(flushed ? "ResolGain (Menu): 0.5" : "ResolGain (Menu): 0.75"));
        // The flush took the weapon table too: the menu's load found none at all.
        EXPECT_TRUE(log.contains(flushed ? "Class FLUSHED, name: weaponsClass flushCMD: 0 strlen: 0"
                                         : "Class FLUSHED, name: weaponsClass flushCMD: 0 strlen: 5"));
        // A second store reads the file itself, so the check covers what was written to disk and
        // not only what is in memory.
        PrefStore reread(g.prefs().file());
        EXPECT_EQ(keys::Version.read(reread), 1004) << "saved";
    }
}

// One stored result text and what the level screen must make of it: which sectors can be pressed,
// which carry the colour of a passed one, and the text left in the store afterwards.
struct SectorCase {
    const char* stored;
    bool god;
    std::vector<bool> open;
    std::vector<bool> coloured;
    const char* textAfter;
};

TEST(LevelStart, SectorButtonsFollowTheStoredResults) {
    // The cases agree with opening one sector more than have been won, wherever the wins lie:
    // "0;7;0" has one win and opens two. A sector is coloured only by a positive result of its
    // own. Parts that are empty, negative or not numbers count as no win but are left in the text,
    // and god mode opens every sector without colouring it.
    const std::vector<SectorCase> cases = {
        {"", false, {true, false, false}, {false, false, false}, "0;0;0"},
        {"5;0;0", false, {true, true, false}, {true, false, false}, "5;0;0"},
        {"0;7;0", false, {true, true, false}, {false, true, false}, "0;7;0"},
        {"4;9;2", false, {true, true, true}, {true, true, true}, "4;9;2"},
        // Fewer parts than buttons: the missing sectors count as not won.
        {"12", false, {true, true, false}, {true, false, false}, "12"},
        // One character at most is no results text: it starts again from zeros.
        {"3", false, {true, false, false}, {false, false, false}, "0;0;0"},
        {"x;;-1", false, {true, false, false}, {false, false, false}, "x;;-1"},
        {"0;0;0", true, {true, true, true}, {false, false, false}, "0;0;0"},
    };
    for (const SectorCase& c : cases) {
        SCOPED_TRACE(std::string("stored \"") + c.stored + "\"" + (c.god ? " god" : ""));
        // Every case starts a new game on its own folder, so no stored result carries over to the
        // next.
        MenuGame g([&](PrefStore& s) {
            keys::result(kMap).write(s, c.stored);
            keys::godmode.write(s, c.god ? 1 : 0);
        });
        // The panels are looked up only after the level screen has been opened and has had frames
        // to appear.
        ASSERT_TRUE(g.call("PlayButton", "Press"));
        g.game.engine.runFrames(2);
        auto* panel = g.game.engine.find(std::string("MapPanel_") + kMap);
        ASSERT_TRUE(panel && panel->activeInHierarchy());
        // A panel for every installed map, none for a missing one.
        size_t installed = 0;
        // The expected number comes from the maps present, so the test holds with a partial set of
        // game data.
        for (const char* map : {"map1", "map2", "map3", "map_template"}) installed += g.game.engine.scenes().has(map) ? 1 : 0;
        auto* choose = g.game.engine.findObjectOfType<LevelChoose>();
        ASSERT_TRUE(choose);
        EXPECT_EQ(choose->maps.size(), installed);
        for (size_t i = 0; i < 3; ++i) {
            Button* b = g.button(std::string(kMap) + "_Sector" + std::to_string(i + 1));
            ASSERT_TRUE(b);
            EXPECT_EQ(b->interactable(), c.open[i]) << "sector " << i;
            const Color passed = panel->getComponent<LevelStart>()->passedColor;
            EXPECT_EQ(b->colors.normalColor.r == passed.r && b->colors.normalColor.a == passed.a, c.coloured[i]) << "sector " << i;
        }
        // Read after the screen has opened, because opening it is what replaces an unusable text
        // by zeros.
        EXPECT_EQ(keys::result(kMap).read(g.prefs()), c.textAfter);
    }
}

TEST(LevelStart, TheFirstLevelOfANewPlayerIsTheTutorial) {
    TempDir data;
    // Built directly and not as a MenuGame, since the player's record exists only after a login,
    // which loginToMenu() goes through.
    AccountGame game(data.path(), "embedded");
    ASSERT_TRUE(game.loginToMenu());
    ASSERT_TRUE(game.login().record());
    ASSERT_EQ(game.login().record()->TutorialGuide, 0);
    MainMenu::shared(game.engine).godMode = true;  // every sector open
    Object* play = game.engine.find("PlayButton");
    ASSERT_TRUE(play && TypeRegistry::callOperation(*play, "Press", {}));
    game.engine.runFrames(2);
    Object* third = game.engine.find(std::string(kMap) + "_Sector3");
    // The third sector is chosen on purpose: it is neither the tutorial map nor the first sector,
    // so the stored location shows which choice won.
    ASSERT_TRUE(third && TypeRegistry::callOperation(*third, "Press", {}));
    ASSERT_TRUE(game.runUntil([&] { return game.activeScene() != kMenu; }, 60));
    PrefStore& prefs = *game.engine.service<PrefStore>();
    // The outcome depends on the installed maps, so both are checked. With the tutorial present,
    // its map and sector replace the chosen ones and the record is marked.
    if (game.engine.scenes().has(LevelStart::kTutorialMap)) {
        EXPECT_EQ(game.activeScene(), LevelStart::kTutorialMap);
        EXPECT_EQ(keys::locationName.read(prefs), LevelStart::kTutorialMap);
        EXPECT_EQ(keys::locationNum.read(prefs), LevelStart::kTutorialLastSector);
        EXPECT_EQ(game.login().record()->TutorialGuide, 1);
    } else {
        // Without the tutorial installed the chosen sector plays, and stays owed.
        EXPECT_EQ(game.activeScene(), kMap);
        EXPECT_EQ(keys::locationNum.read(prefs), 2);
        EXPECT_EQ(game.login().record()->TutorialGuide, 0);
    }
}

TEST(LevelStart, ResultTextRules) {
    struct Case {
        const char* text;
        int32_t sector;
        int32_t result;
        const char* after;
    };
    // A new result replaces the old one even when it is lower, as 3 does 12. Missing sectors
    // before it are filled with 0, and a negative sector changes nothing. A lone "4" would be too
    // short to count as a results text, so it becomes "4;0", while "12" can stand alone.
    for (const Case& c : {Case{"5;0;0", 1, 12, "5;12;0"}, Case{"5;12;0", 1, 3, "5;3;0"}, Case{"0", 1, 9, "0;9"},
                          Case{"", 0, 4, "4;0"}, Case{"", 0, 12, "12"}, Case{"1;2;3", 5, 6, "1;2;3;0;0;6"}, Case{"1;2", -1, 6, "1;2"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LevelStart::withResult(c.text, c.sector, c.result), c.after);
    }
    // An unreadable part becomes 0 and keeps its place, parts beyond the requested count are
    // dropped, and missing ones are filled with 0.
    EXPECT_EQ(LevelStart::parseResults("4;x;7;9", 3), (std::vector<int32_t>{4, 0, 7}));
    EXPECT_EQ(LevelStart::parseResults("", 2), (std::vector<int32_t>{0, 0}));
}

TEST(MainMenu, BooksALevelResultOnce) {
    LogCapture log;
    // The store as a finished level leaves it: 12 kills in sector 1 of map1, on top of 30 from
    // before.
    MenuGame g([](PrefStore& s) {
        keys::currentLocationResult.write(s, 12);
        keys::locationName.write(s, "map1");
        keys::locationNum.write(s, 1);
        keys::result("map1").write(s, "5;0;0");
        keys::totalFrags.write(s, 30);
    });
    EXPECT_EQ(keys::result("map1").read(g.prefs()), "5;12;0");
    // The 12 kills are added to the total, 30 + 12 = 42, and also to the funds, which had no
    // stored value.
    EXPECT_EQ(keys::totalFrags.read(g.prefs()), 42);
    EXPECT_EQ(keys::totalFunds.read(g.prefs()), 12);
    // Setting the pending result back to 0 is what stops the next visit to the menu from booking
    // it again.
    EXPECT_EQ(keys::currentLocationResult.read(g.prefs()), 0);
    EXPECT_TRUE(log.contains("Level passed: 5;12;0 mapName: result_map1"));

    // The menu again (as after leaving a level with no result): nothing more is booked.
    ASSERT_TRUE(g.game.engine.scenes().load(kMenu));
    g.game.engine.runFrames(2);
    EXPECT_EQ(keys::totalFrags.read(g.prefs()), 42);
    EXPECT_EQ(keys::result("map1").read(g.prefs()), "5;12;0");
    EXPECT_EQ(log.count("Level passed:"), 1);

    // A death books nothing either.
    for (int32_t r : {-1, 0}) {
        keys::currentLocationResult.write(g.prefs(), r);
        // Called directly, without a menu around it; it reports false when there is nothing to
        // book.
        EXPECT_FALSE(LevelStart::ApplyLevelResult(g.prefs()));
        EXPECT_EQ(keys::totalFrags.read(g.prefs()), 42);
    }
}

TEST(MainMenu, GodModeByTapsAndTheDebugChordClearsTheStore) {
    LogCapture log;
    MenuGame g;
    Engine& e = g.game.engine;
    // 200 frames at 60 a second are about 3.3 seconds, so a watch begun before the call has ended
    // when it returns.
    const auto watch = [&] { e.runFrames(200, 1.f / 60.f); };  // past one 3-second watch

    // As many taps as the threshold: nothing; one more within a watch: on.
    for (int i = 0; i < MainMenu::kGodTaps; ++i) ASSERT_TRUE(g.call("VersionCaption", "Press"));
    // The watch also ends the first count; without it those taps would add to the next series.
    watch();
    EXPECT_FALSE(MainMenu::godMode(e));
    // The loop runs to kGodTaps inclusive, which is one tap more than the threshold; the counter
    // reads 6.
    for (int i = 0; i <= MainMenu::kGodTaps; ++i) ASSERT_TRUE(g.call("VersionCaption", "Press"));
    EXPECT_TRUE(log.contains("GodCounter: 6"));
    watch();
    EXPECT_TRUE(MainMenu::godMode(e));
    // The mode has to be on disk already, since the next start of the game reads it from there.
    EXPECT_EQ(keys::godmode.read(PrefStore(g.prefs().file())), 1);
    Text* caption = g.menu().Version.get();
    ASSERT_TRUE(caption);
    EXPECT_NE(caption->text.find("GOD mode ON"), std::string::npos);

    // It stays on in the next menu, and more taps switch it off.
    ASSERT_TRUE(e.scenes().load(kMenu));
    e.runFrames(2);
    EXPECT_TRUE(MainMenu::godMode(e));
    EXPECT_NE(g.menu().Version.get()->text.find("GOD mode ON"), std::string::npos);
    // Calls the tap handler directly. Eight taps are past the threshold, and the same gesture that
    // switched the mode on switches it off.
    for (int i = 0; i < 8; ++i) g.menu().godModeEnabler();
    watch();
    EXPECT_FALSE(MainMenu::godMode(e));
    EXPECT_NE(g.menu().Version.get()->text.find("GOD mode off"), std::string::npos);
    EXPECT_EQ(keys::godmode.read(g.prefs()), 0);

    // The chord held through a watch clears everything.
    keys::result(kMap).write(g.prefs(), "3;0;0");
    for (const char* key : MainMenu::kDebugChord) e.input().setKey(key, true);
    watch();
    // The keys are released only after the watch, because the chord counts when it is still held
    // at that point.
    for (const char* key : MainMenu::kDebugChord) e.input().setKey(key, false);
    EXPECT_TRUE(log.contains("Flush local stat"));
    // The version goes along with everything else, from memory here and from the file below.
    EXPECT_FALSE(g.prefs().hasKey("Version"));
    EXPECT_FALSE(PrefStore(g.prefs().file()).hasKey(std::string("result_") + kMap));
}

TEST(MainMenu, StartsALevelAloneWhileTheBackendIsDown) {
    // The game's advertising provider plays its interstitial first and the launch follows it;
    // with no advert to be had the launch goes straight on.
    for (bool withAds : {false, true}) {
        SCOPED_TRACE(withAds ? "with an advert" : "no advert");
        LogCapture log;
        // Nothing listens on port 1: every backend request fails.
        MenuGame g({}, "http://127.0.0.1:1");
        ASSERT_TRUE(g.game.engine.service<Advertising>()) << "the game has its provider";
        if (!withAds) {
            SimulatedAdvertising::Settings none;
            none.available = false;
            // The provider is replaced before a level is chosen, so the launch asks the one that
            // has no advert.
            g.game.engine.setService<Advertising>(std::make_unique<SimulatedAdvertising>(none));
        }
        g.game.login().LoginAsGuest();
        // The login has to fail first; the test then shows that the failed account does not keep a
        // level from starting.
        ASSERT_TRUE(g.game.runUntil([&] { return g.game.login().panelShown(); }, 20)) << "the failure is shown";
        ASSERT_TRUE(g.call("PlayButton", "Press"));
        g.game.engine.runFrames(2);
        ASSERT_TRUE(g.call(std::string(kMap) + "_Sector1", "Press"));
        // The chosen map and sector are stored at the press, before the scene changes. Button
        // names count from 1 and stored sectors from 0.
        EXPECT_EQ(keys::locationName.read(g.prefs()), kMap);
        EXPECT_EQ(keys::locationNum.read(g.prefs()), 0);
        Object* loading = g.game.engine.find("LoadingScreen");
        ASSERT_TRUE(loading);
        EXPECT_TRUE(loading->activeSelf());
        ASSERT_TRUE(g.game.runUntil([&] { return g.game.activeScene() == kMap; }, 60));
        EXPECT_EQ(log.contains("StartAfterAds"), withAds);
        EXPECT_TRUE(g.game.engine.service<RoomClient>()->offlineMode());
        EXPECT_TRUE(log.contains("Offline mode: True"));
        // Waited for separately, because the map becomes the active scene before the player has
        // joined it.
        ASSERT_TRUE(g.game.runUntil([&] { return log.contains("Local Player Joined, mode: offline"); }, 30));
    }
}

// The whole round: a sector started from the menu is won, the menu comes back with the result
// booked and the next sector open, and that one starts too (the advert of the level's end has
// been answered, and the one before the next level is).
TEST(MainMenu, AWonSectorComesBackBookedAndTheNextOneStarts) {
    LogCapture log;
    MenuGame g({}, "http://127.0.0.1:1");
    // Sectors have to be played in order from 1: each start logs one join, so the number of joins
    // equals the sector just started. A failed assertion in here leaves only the lambda, not the
    // test.
    auto play = [&](int sector) {
        ASSERT_TRUE(g.call("PlayButton", "Press"));
        g.game.engine.runFrames(2);
        ASSERT_TRUE(g.call(std::string(kMap) + "_Sector" + std::to_string(sector), "Press"));
        ASSERT_TRUE(g.game.runUntil([&] { return g.game.activeScene() == kMap; }, 60));
        ASSERT_TRUE(g.game.runUntil([&] { return log.count("Local Player Joined, mode: offline") == sector; }, 30));
    };
    play(1);
    Engine& e = g.game.engine;
    // Putting the kills at the level's goal wins it without a shot being fired.
    HUDProcessing::shared(e).i_frags_zombies = ZSpawner::shared(e).zombiesGoal;
    ASSERT_TRUE(g.game.runUntil([&] { return g.game.activeScene() == kMenu; }, 60));
    EXPECT_EQ(log.count("Level passed: "), 1);
    const std::string booked = keys::result(kMap).read(g.prefs());
    // The first number follows from the goal and is not fixed here, so only the two untouched
    // sectors are compared.
    EXPECT_EQ(booked.substr(booked.find(';')), ";0;0");
    EXPECT_EQ(keys::currentLocationResult.read(g.prefs()), 0);
    // A time scale left over from the level's end would go on slowing the menu and the next level.
    EXPECT_EQ(e.time().timeScale(), 1.f);
    // This sector can be started only because the win just booked has opened it.
    play(2);
}

TEST(MainMenu, RateMeOpensTheStorePageAndRefusesAddressesThatAreNotPlain) {
    LogCapture log;
    MenuGame g;
    // The opener is shared by the whole process. The original is kept, both to put it back and to
    // test it directly at the end.
    const auto desktop = MainMenu::storeOpener();
    std::vector<std::string> opened;
    // Records the address in place of opening a browser, and reports success.
    MainMenu::storeOpener() = [&](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    ASSERT_TRUE(g.call("RateButton", "Press"));
    ASSERT_TRUE(g.call("RateNowButton", "Press"));
    ASSERT_TRUE(g.call("RateButton", "Press"));
    // The panel is opened twice and declined the second time, so exactly one address may have been
    // recorded.
    ASSERT_TRUE(g.call("NotNowButton", "Press"));
    MainMenu::storeOpener() = desktop;
    EXPECT_EQ(opened, (std::vector<std::string>{g.menu().storePage()}));
    // rfind() with position 0 looks only at the start of the text, so this is a prefix check.
    EXPECT_EQ(g.menu().storePage().rfind("https://", 0), 0u);
    EXPECT_TRUE(log.contains("TIDAK UNTUK SAAT INI"));
    EXPECT_FALSE(g.menu().rateContainer.get()->activeSelf());
    // The desktop opener runs no shell, and takes nothing but a plain https address.
    for (const char* bad : {"http://example.com/app", "https://example.com/a b", "https://x/$(reboot)", "https://x/`id`"})
        EXPECT_FALSE(desktop(bad)) << bad;
}

TEST(MainMenu, TheEmailFormTakesTypedTextAndHandsItToTheAccount) {
    MenuGame g;
    Engine& e = g.game.engine;
    ASSERT_TRUE(g.call("LinkEmailButton", "Press"));
    ASSERT_TRUE(g.call("UserNameField", "Focus"));
    // Each key pressed for one frame, as a player types; Shift makes capitals and "@".
    const auto type = [&](const std::string& key, bool shift = false) {
        e.input().setKey("left shift", shift);
        e.input().setKey(key, true);
        e.runFrames(1);
        e.input().setKey(key, false);
        e.input().setKey("left shift", false);
        // A frame with the key up separates two presses of the same letter.
        e.runFrames(1);
    };
    // The backspace takes back the "x", which leaves "bob-7" before the capital is added.
    for (const char* key : {"b", "o", "b", "x", "backspace", "-", "7"}) type(key);
    type("b", true);
    auto* user = g.game.engine.find("UserNameField")->getComponent<MenuTextField>();
    EXPECT_EQ(user->text, "bob-7B");
    ASSERT_TRUE(g.call("EmailField", "Focus"));
    EXPECT_FALSE(user->focused());
    // Only the 2 is typed with Shift, which makes it "@".
    for (const char* key : {"a", "2"}) type(key, std::string(key) == "2");
    EXPECT_EQ(g.game.engine.find("EmailField")->getComponent<MenuTextField>()->text, "a@");
    // The music player's keys type letters while a field has the keyboard, and work again after.
    auto* music = e.findObjectOfType<MusicPlayer>();
    ASSERT_TRUE(music && music->musicSource.get());
    const int32_t track = music->lastRnd;
    const float volume = music->musicSource.get()->volume();
    // M and N cancel each other, so the second M matters: if the keys still reached the music, it
    // would end one track further on.
    for (const char* key : {"m", "n", "m", "-"}) type(key);
    EXPECT_EQ(g.game.engine.find("EmailField")->getComponent<MenuTextField>()->text, "a@mnm-");
    EXPECT_EQ(music->lastRnd, track);
    EXPECT_FLOAT_EQ(music->musicSource.get()->volume(), volume);
    // Return gives the keyboard back, so the next "-" no longer goes into the field.
    type("return");
    EXPECT_FALSE(e.input().typing());
    type("-");
    EXPECT_LT(music->musicSource.get()->volume(), volume) << "the key is the music's again";

    // The account checks the fields in order: the password is missing.
    ASSERT_TRUE(g.call("LinkButton", "Press"));
    EXPECT_TRUE(g.game.login().panelShown());
    EXPECT_EQ(g.game.login().InfoTxT(), LoginData::kPasswordMessage);
    // With a password present, the check gets past the field that stopped it before.
    ASSERT_TRUE(g.call("PasswordField", "SetText", Value(std::string("secret1"))));
    Text* shown = g.game.engine.find("PasswordField")->getComponentInChildren<Text>();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text.find("secret"), std::string::npos) << "the password shows as stars";
    ASSERT_TRUE(g.call("UserNameField", "SetText", Value(std::string("TenLetters"))));
    // The ten-letter name is refused where "bob-7B" passed. The user name is checked ahead of the
    // password, so its message is the one shown.
    ASSERT_TRUE(g.call("LinkButton", "Press"));
    EXPECT_EQ(g.game.login().InfoTxT(), LoginData::kUserNameMessage);
}

TEST(RoomListing, RowTextAndTabs) {
    // Pads a text of the given length up to the width, 6 - 3 = 3 spaces here, and gives nothing
    // once the text is as long or longer.
    EXPECT_EQ(RoomListing::genTabs(6, 3), "   ");
    EXPECT_EQ(RoomListing::genTabs(6, 6), "");
    EXPECT_EQ(RoomListing::genTabs(6, 9), "");
    // The row number is shown from 1, while the sector keeps its stored index.
    EXPECT_EQ(RoomListing::rowText(0, "map2", 1, "Player's room"), "1.    map2-1" + std::string(12, ' ') + "Player's room");
}

class MenuRooms : public test::RoomdTest {};

TEST_F(MenuRooms, ARoomMadeByOneGameIsListedAndJoinedByASecond) {
    LogCapture log;
    // Prints the captured log when the test fails, even after an assertion leaves it early. It is
    // declared after the log, so the log still exists, and before the games, so what they write
    // while closing is included.
    struct Dump {
        LogCapture& log;
        ~Dump() {
            if (::testing::Test::HasFailure())
                for (const std::string& l : log.lines()) std::cerr << l << "\n";
        }
    } dump{log};
    MenuGame host;
    MenuGame guest;
    for (MenuGame* g : {&host, &guest}) {
        RoomClient& rc = *g->game.engine.service<RoomClient>();
        // Both games must point at the test's own server before either goes online.
        rc.settings().host = "127.0.0.1";
        rc.settings().port = server.port();
    }
    // Steps the two games in turn on one thread. Both have to keep running even when only one is
    // waited for, since the host must answer the server while the guest joins.
    const auto runBoth = [&](const std::function<bool()>& done, double seconds = 30) {
        return test::runUntil(
            [&] {
                host.game.engine.runFrame(1.f / 60.f);
                guest.game.engine.runFrame(1.f / 60.f);
            },
            done, seconds, std::chrono::milliseconds(2));
    };

    ASSERT_TRUE(host.call("OnlineButton", "Press"));
    host.game.engine.runFrames(2);
    EXPECT_TRUE(log.contains("Offline mode: False"));
    ASSERT_TRUE(host.call(std::string(kMap) + "_Sector1", "Press"));
    ASSERT_TRUE(runBoth([&] { return log.contains("OnCreatedRoom"); }));
    ASSERT_TRUE(runBoth([&] { return host.game.activeScene() == kMap; }, 60));
    const RoomClient::RoomState* room = host.game.engine.service<RoomClient>()->currentRoom();
    ASSERT_TRUE(room);
    // The room carries its sector as a property, which is how the list and a joining game learn
    // it. The type is checked as well, since get() gives null for another type.
    const NetValue* sector = findProperty(room->props, "sectorID");
    ASSERT_TRUE(sector && sector->get<int32_t>());
    EXPECT_EQ(*sector->get<int32_t>(), 0);

    ASSERT_TRUE(guest.call("OnlineButton", "Press"));
    guest.game.engine.runFrames(2);
    ASSERT_TRUE(guest.call("RoomsButton", "Press"));
    // The row appears only once the server's list has arrived, so it is waited for, not expected
    // after a fixed number of frames.
    ASSERT_TRUE(runBoth([&] { return guest.game.engine.find("RoomRow1") != nullptr; }));
    EXPECT_TRUE(log.contains("OnJoinedLobby()"));
    EXPECT_TRUE(log.contains(std::string("Room in list: ") + kMap + " loc: 0 Player: Player's room"));
    Text* row = guest.game.engine.find("RoomRow1")->getComponentInChildren<Text>();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text, RoomListing::rowText(0, kMap, 0, "Player's room"));

    ASSERT_TRUE(guest.call("RoomRow1", "Press"));
    EXPECT_TRUE(log.contains(std::string("map: ") + kMap + " locID: 0 roomName: "));
    // The map and the room are separate conditions, and the guest has joined only when both hold.
    ASSERT_TRUE(runBoth([&] { return guest.game.activeScene() == kMap && guest.game.engine.service<RoomClient>()->inRoom(); }, 60));
    EXPECT_EQ(keys::locationNum.read(guest.prefs()), 0);
    // The same name shows that the guest entered the host's room and did not make one of its own.
    EXPECT_EQ(guest.game.engine.service<RoomClient>()->currentRoom()->name, room->name);
    // The host learns of the guest through the server, a little later, so its count is waited for
    // too.
    ASSERT_TRUE(runBoth([&] { return host.game.engine.service<RoomClient>()->playerCount() == 2; }));
}

}  // namespace
}  // namespace zs
