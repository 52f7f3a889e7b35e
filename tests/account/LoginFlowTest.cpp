// The way in as the game plays it: a fresh data folder logs in as a guest from the intro, gets
// its "PLAYER#" name and the record copied from the title template, and reaches the menu; a
// second start brings back the same account; the e-mail link with its checks and the backend's
// refusals; currencies and the kill leaderboard; a backend that is down at start.
#include "account/InformationPanel.h"
#include "account/LoginData.h"
#include "data/PrefKeys.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Image.h"
#include "hud/HUDProcessing.h"
#include "intro/AsyncLoader.h"
#include "intro/IntroManager.h"
#include "tests/account/AccountGame.h"
#include "tests/backend/TestHttp.h"
#include "tests/support/TestSupport.h"
#include "zombies/ZSpawner.h"
#include "zombies/ZombieManager.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <cstdlib>
#include <memory>

namespace zs::test {
namespace {

// Tests in which two accounts meet ask for Process, because the embedded backends of two data
// folders know nothing of each other.
enum class BackendKind { Embedded, Process };

// The device identity kept in a game's data folder.
std::string deviceIdOf(const std::filesystem::path& dataDir) {
    std::ifstream in(dataDir / "device-id");
    std::ostringstream text;
    text << in.rdbuf();
    // A line end left on the identity would make it a different custom id, so trailing white space
    // is cut. The cast keeps isspace() defined for bytes above 127. A file that cannot be opened
    // gives an empty string.
    std::string id = text.str();
    while (!id.empty() && std::isspace(static_cast<unsigned char>(id.back()))) id.pop_back();
    return id;
}

// A request to the zs-backend as another client would send it; the answer, null when refused.
backend::Json post(int port, const std::string& path, const backend::Json& body, const std::string& ticket = {}) {
    backend::test::HttpAnswer answer = backend::test::httpRequest(port, "POST", path, body.dump(), ticket);
    // Parsing runs without exceptions, so a broken body gives a discarded value; that and the null
    // of a refused request both fail the callers' is_object() test.
    return answer.status == 200 ? backend::Json::parse(answer.body, nullptr, false) : backend::Json();
}

// The backend of one test: the game's embedded one (in each game's data folder), or one
// zs-backend process that every game of the test shares.
class LoginFlowTest : public ::testing::TestWithParam<BackendKind> {
protected:
    void SetUp() override {
        // The login sends the locale's country, which the profile then shows.
        setenv("LC_ALL", "de_DE.UTF-8", 1);
        if (GetParam() == BackendKind::Process) {
            process_ = std::make_unique<backend::test::BackendProcess>(
                (dir_.path() / "backend.db").string(), (dir_.path() / "backend.log").string());
            // A fatal failure in SetUp() keeps GoogleTest from running the test body, so no test
            // goes on with a backend that did not start.
            ASSERT_NE(process_->port(), 0) << "zs-backend did not start";
        }
    }
    // The environment belongs to the whole process, so the locale would otherwise reach the tests
    // that follow.
    void TearDown() override { unsetenv("LC_ALL"); }

    std::string backend() const {
        return process_ ? "http://127.0.0.1:" + std::to_string(process_->port()) : std::string("embedded");
    }
    // The device name is the folder name: the same name again is a restart of that device with its
    // files, and a new name is a new device.
    std::unique_ptr<AccountGame> start(const std::string& device) {
        return std::make_unique<AccountGame>(dir_.path() / device, backend());
    }

    // Members are destroyed in reverse order, so the backend process goes before the folder that
    // holds its database and log.
    TempDir dir_;
    std::unique_ptr<backend::test::BackendProcess> process_;
};

// The first game lives in an inner block and is destroyed before the second starts on the same
// folder. What the second one shows therefore comes from storage and not from memory.
TEST_P(LoginFlowTest, AFreshDeviceReachesTheMenuAndASecondStartBringsBackTheAccount) {
    std::string player, name;
    {
        auto game = start("phone");
        ASSERT_TRUE(game->loginToMenu());
        LoginData& login = game->login();
        player = login.loggedInBackendId;
        ASSERT_EQ(player.size(), 32u);
        // The name lands by whichever answer comes last; let both come.
        ASSERT_TRUE(game->settle());
        name = login.Tname;
        // The name takes the first five characters of the id: an id that begins with 0123456 gives
        // "PLAYER#01234".
        EXPECT_EQ(name, "PLAYER#" + player.substr(0, 5));
        EXPECT_EQ(login.locationFlag, "DE");
        EXPECT_TRUE(login.Loginsucces);
        ASSERT_TRUE(login.recordLoaded());
        EXPECT_EQ(login.record()->Version, "1.5");
        EXPECT_EQ(login.record()->Dataskins.size(), 8u);
        EXPECT_EQ(login.record()->Dataevent.size(), 10u);

        // Two quick changes: two writes, in call order.
        login.UpdateAdventureKill(250);
        login.UpdateMultiplayerKill(40);
        login.GetVirtualCurrencies();
        ASSERT_TRUE(game->settle());
        // Nothing was granted or spent before this point, so 300 gems and 1 ticket are what a new
        // account starts with.
        EXPECT_EQ(login.gems, 300);
        EXPECT_EQ(login.ticket, 1);
    }
    auto again = start("phone");
    ASSERT_TRUE(again->loginToMenu());
    ASSERT_TRUE(again->settle());
    LoginData& login = again->login();
    EXPECT_EQ(login.loggedInBackendId, player);
    EXPECT_EQ(login.Tname, name);
    ASSERT_TRUE(login.recordLoaded());
    EXPECT_EQ(login.record()->AdventureKill, 250);
    EXPECT_EQ(login.record()->MultiplayerKill, 40);
}

// Runs the form through its three outcomes: refused by the game itself, accepted, and, with a
// shared backend, refused by the server.
TEST_P(LoginFlowTest, TheEmailFormChecksItsFieldsAndTheLinkMarksTheFirstEvent) {
    auto game = start("tablet");
    ASSERT_TRUE(game->loginToMenu());
    LoginData& login = game->login();
    ASSERT_TRUE(game->settle());

    struct Case {
        const char* user;
        const char* email;
        const char* password;
        const char* message;
    };
    // Each row spoils one field. "tenletters" has 10 characters and is refused, while the 9 of
    // "ninelettr" pass further down, so the two names mark the edge of the allowed length.
    const Case refused[] = {
        {"", "a@b.c", "secret1", LoginData::kUserNameMessage},
        {"tenletters", "a@b.c", "secret1", LoginData::kUserNameMessage},
        {"survivor", "", "secret1", LoginData::kEmailMessage},
        {"survivor", "a@b.c", "", LoginData::kPasswordMessage},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.user);
        EXPECT_FALSE(login.loginEmail(c.user, c.email, c.password));
        EXPECT_TRUE(login.panelShown());
        EXPECT_EQ(login.InfoTxT(), c.message);
        EXPECT_EQ(login.pending(), 0) << "a refused form sends nothing";
    }
    login.closeNotification();
    EXPECT_FALSE(login.panelShown());

    int linked = 0;
    login.subscribe([&](LoginData::Event e) { linked += e == LoginData::Event::EmailLinked; });
    ASSERT_TRUE(login.loginEmail("ninelettr", "nine@example.com", "secret99"));
    // Both conditions are needed: the event tells that the link was accepted, and pending() == 0
    // that no request is still open, so the record and the preferences are read in their final
    // state.
    ASSERT_TRUE(game->runUntil([&] { return linked == 1 && login.pending() == 0; }));
    EXPECT_EQ(login.Tname, "ninelettr");
    EXPECT_EQ(login.Temail, "nine@example.com");
    EXPECT_EQ(login.record()->Dataevent[0].Events, 1);
    PrefStore& prefs = *game->engine.service<PrefStore>();
    EXPECT_EQ(keys::linkin.read(prefs), 1);
    EXPECT_EQ(prefs.getString("email", ""), "nine@example.com");
    // The address is kept for the next start, but the password must not end up in the preference
    // file.
    EXPECT_FALSE(prefs.hasKey("password"));
    login.RequestPassword("nine@example.com");
    ASSERT_TRUE(game->settle());
    // A refused request would have opened the panel, so its absence is the sign of success; if it
    // is open, its text is printed.
    EXPECT_FALSE(login.panelShown()) << login.InfoTxT();

    // A user name of another account is the backend's refusal, shown as it says it.
    if (GetParam() == BackendKind::Process) {
        auto other = start("laptop");
        ASSERT_TRUE(other->loginToMenu());
        ASSERT_TRUE(other->settle());
        // True only means that the form passed the game's own checks and was sent. The refusal
        // arrives later with the answer and shows in the panel.
        EXPECT_TRUE(other->login().loginEmail("ninelettr", "other@example.com", "secret99"));
        ASSERT_TRUE(other->settle());
        EXPECT_TRUE(other->login().panelShown());
        EXPECT_EQ(other->login().InfoTxT(), "This user name belongs to another account");
        // A refused link must not mark the event that an accepted one marks.
        EXPECT_EQ(other->login().record()->Dataevent[0].Events, 0);
    }
}

// A won level books its kills and experience in the record, and a kill total that lands on an
// event's threshold marks that event; the next start finds them on the backend.
TEST_P(LoginFlowTest, AWonLevelBooksItsKillsAndReachesTheEventOfItsTotal) {
    int32_t exp = 0;
    {
        auto game = start("phone");
        ASSERT_TRUE(game->loginToMenu());
        ASSERT_TRUE(game->settle());
        LoginData& login = game->login();
        ASSERT_TRUE(login.recordLoaded());
        login.UpdateAdventureKill(18);  // two short of the second event's 20
        ASSERT_TRUE(game->settle());
        // The experience is measured here, not assumed, so the later checks depend only on the 2
        // points that the level adds.
        exp = login.record()->Exp;
        ASSERT_EQ(login.record()->Dataevent.at(1).Events, 0);

        PrefStore& prefs = *game->engine.service<PrefStore>();
        // The level reads the location keys while it is created, so they are written before the
        // load.
        keys::locationName.write(prefs, "map_template");
        keys::locationNum.write(prefs, 0);
        login.modeStage = false;
        ASSERT_TRUE(game->engine.scenes().load("map_template"));
        ZSpawner::Shared& waves = ZSpawner::shared(game->engine);
        // A first zombie shows that the level is up and spawning, so the goal set afterwards
        // applies to a running level.
        ASSERT_TRUE(game->runUntil([&] {
            return !game->engine.scenes().activeScene()->findObjectsOfType<ZombieManager>().empty();
        }, 60));
        // Two kills are just what is missing: 18 + 2 = 20, the second event's threshold.
        waves.zombiesGoal = 2;
        // The condition does the killing itself. Each pass takes at most one living zombie and
        // then reads the shared counter, because the total has to land on 20 and a batch of kills
        // could carry it past.
        ASSERT_TRUE(game->runUntil([&] {
            for (ZombieManager* z : game->engine.scenes().activeScene()->findObjectsOfType<ZombieManager>())
                if (!z->isDead) {
                    z->SetDead();
                    break;
                }
            return HUDProcessing::shared(game->engine).i_frags_zombies >= 2;
        }, 60));
        // The test calls no exit; reaching the goal has to bring the game back to the menu by
        // itself.
        ASSERT_TRUE(game->runUntil([&] { return game->activeScene() == IntroManager::kMenuScene; }, 30));
        ASSERT_TRUE(game->settle());
        EXPECT_EQ(login.record()->AdventureKill, 20);
        EXPECT_EQ(login.record()->Exp, exp + 2) << "one point a kill offline";
        EXPECT_EQ(login.record()->Dataevent.at(1).Events, 1);
        EXPECT_EQ(login.expKill, 2) << "the counters belong to the level just played";
    }
    // The first game is gone by now, so these values can only come from what it stored.
    auto again = start("phone");
    ASSERT_TRUE(again->loginToMenu());
    ASSERT_TRUE(again->settle());
    ASSERT_TRUE(again->login().recordLoaded());
    EXPECT_EQ(again->login().record()->AdventureKill, 20);
    EXPECT_EQ(again->login().record()->Exp, exp + 2);
    EXPECT_EQ(again->login().record()->Dataevent.at(1).Events, 1);
}

TEST_P(LoginFlowTest, CurrenciesAndTheKillLeaderboard) {
    auto first = start("first");
    ASSERT_TRUE(first->loginToMenu());
    LoginData& a = first->login();
    ASSERT_TRUE(first->settle());
    // The three requests go out together and are awaited once. From the starting amounts they lead
    // to 300 + 5 = 305 gems and 1 - 1 = 0 tickets.
    a.SubmitScoreActive(290);
    a.GrantGemsToken(5);
    a.SubtractTicket(1);
    ASSERT_TRUE(first->settle());
    EXPECT_EQ(a.gems, 305);
    EXPECT_EQ(a.ticket, 0);
    // Far more than the 305 gems at hand, so the backend has to refuse it, and its own message is
    // what the panel shows.
    a.SubtractGems(100000);
    ASSERT_TRUE(first->settle());
    EXPECT_EQ(a.gems, 305) << "a refused subtraction changes nothing";
    EXPECT_TRUE(a.panelShown());
    EXPECT_EQ(a.InfoTxT(), "insufficient funds");

    // Declared outside the block so that the second game lives until the end of the test. It stays
    // null with the embedded backend, and the checks below use that to expect one row or two.
    std::unique_ptr<AccountGame> second;
    if (GetParam() == BackendKind::Process) {
        second = start("second");
        ASSERT_TRUE(second->loginToMenu());
        ASSERT_TRUE(second->settle());
        second->login().SubmitScoreActive(50);
        ASSERT_TRUE(second->settle());
    }
    // The board is requested only after the second player's score has been answered, so both
    // scores can be in it: 290 in first place, 50 in second.
    a.RequestLeaderboardActive();
    ASSERT_TRUE(first->settle());
    ASSERT_EQ(a.leaderboardRows.size(), second ? 2u : 1u);
    EXPECT_EQ(a.leaderboardRows[0].place, 1);
    EXPECT_EQ(a.leaderboardRows[0].displayName, a.Tname);
    EXPECT_EQ(a.leaderboardRows[0].value, 290);
    EXPECT_EQ(a.leaderboardRows[0].countryCode, "DE");
    EXPECT_EQ(a.OwnRankText, "1 | " + a.Tname + " | 290");
    if (second) {
        EXPECT_EQ(a.leaderboardRows[1].place, 2);
        EXPECT_EQ(a.leaderboardRows[1].displayName, second->login().Tname);
        EXPECT_EQ(a.leaderboardRows[1].value, 50);
        // The same board seen from the other account: the rows are shared, but the own rank line
        // has to follow the player who asks.
        second->login().RequestLeaderboardActive();
        ASSERT_TRUE(second->settle());
        EXPECT_EQ(second->login().OwnRankText, "2 | " + second->login().Tname + " | 50");
    }
}

// The record is damaged from outside, through the zs-backend, so only a zs-backend serves here.
class ServerLoginFlowTest : public LoginFlowTest {};

// Creates a good account, damages its record behind the game's back, and starts the device again.
// The game has to report the damage and must not replace the record with a fresh one.
TEST_P(ServerLoginFlowTest, ADamagedStoredRecordIsShownAsAnErrorAndLeftAsItIs) {
    {
        auto game = start("desk");
        ASSERT_TRUE(game->loginToMenu());
        ASSERT_TRUE(game->settle());
    }
    // Another client of the account writes a record the game cannot read.
    const backend::Json session =
        post(process_->port(), "/v1/login/custom-id", {{"titleId", "ZSURV"}, {"customId", deviceIdOf(dir_.path() / "desk")}});
    ASSERT_TRUE(session.is_object());
    const std::string ticket = session["sessionTicket"];
    // The text is valid JSON with a word where a number belongs, so it is the record's decoding
    // that refuses it and not the JSON parser.
    const std::string damaged = "[{\"Exp\": \"lots\"}]";
    ASSERT_TRUE(post(process_->port(), "/v1/user-data/update", {{"data", {{"PlayerData", damaged}}}}, ticket).is_object());

    auto game = start("desk");
    // loginToMenu() would not do here: it waits for the menu, and this login has to stop in the
    // intro.
    IntroManager::instance(game->engine)->loginAsGuest();
    LoginData& login = game->login();
    ASSERT_TRUE(game->runUntil([&] { return login.panelShown(); }));
    EXPECT_NE(login.InfoTxT().find("player record"), std::string::npos) << login.InfoTxT();
    EXPECT_FALSE(login.recordLoaded());
    ASSERT_TRUE(game->settle());
    EXPECT_EQ(game->activeScene(), "intro");
    // Reads the record past the game, with the ticket obtained before, and compares it character
    // by character with what was written.
    const backend::Json stored = post(process_->port(), "/v1/user-data/get", backend::Json::object(), ticket);
    EXPECT_EQ(stored["data"]["PlayerData"]["value"], damaged) << "the stored record is not overwritten";
}

// GoogleTest appends this to the test's name, where only letters, digits and underscores are
// allowed; without it the cases would be numbered.
std::string backendName(const ::testing::TestParamInfo<BackendKind>& info) {
    return info.param == BackendKind::Embedded ? "Embedded" : "Process";
}
INSTANTIATE_TEST_SUITE_P(Backends, LoginFlowTest, ::testing::Values(BackendKind::Embedded, BackendKind::Process),
                         backendName);
// This suite gets Process alone, because its test uses process_ directly, and that pointer is null
// with the embedded backend.
INSTANTIATE_TEST_SUITE_P(Backends, ServerLoginFlowTest, ::testing::Values(BackendKind::Process), backendName);

TEST(LoginFlow, ABackendThatIsDownShowsItsErrorAndTheMenuStillComes) {
    TempDir dir;
    // No server is started on this port, so the login fails on the connection and not on an
    // answer.
    const int closed = backend::test::freePort();
    AccountGame game(dir.path(), "http://127.0.0.1:" + std::to_string(closed));
    IntroManager* intro = IntroManager::instance(game.engine);
    ASSERT_TRUE(intro);
    intro->loginAsGuest();
    LoginData& login = game.login();
    ASSERT_TRUE(game.runUntil([&] { return login.panelShown(); }));
    EXPECT_NE(login.InfoTxT().find("Cannot reach the backend"), std::string::npos) << login.InfoTxT();
    // The panel is on screen, and the intro gives the buttons back instead of its black cover.
    Object* panel = game.engine.find("PanelInformation");
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->activeInHierarchy());
    EXPECT_TRUE(intro->panelLogin.get()->activeSelf());
    EXPECT_FALSE(intro->panelBlack.get()->activeSelf());
    EXPECT_FALSE(login.recordLoaded());
    // Nothing retries by itself.
    game.runUntil([] { return false; }, 0.5);
    // The run above can end only by its half second, so its result means nothing; what counts is
    // that no new request was opened in that time.
    EXPECT_EQ(login.pending(), 0);

    // The game can go on without a login. The panel pointer is used again after the scene change,
    // so the panel has to outlive the intro scene; intro is not touched from there on.
    intro->startGame();
    ASSERT_TRUE(game.runUntil([&] { return game.activeScene() == IntroManager::kMenuScene; }));
    // The panel stays over the menu until it is closed.
    EXPECT_TRUE(panel->activeInHierarchy());
    // Presses the button through its registered operation, by name, so the whole path from the
    // button to the closed panel is tested.
    TypeRegistry::callOperation(*game.engine.find("ButtonOK"), "Press", Value());
    EXPECT_FALSE(login.panelShown());
    EXPECT_FALSE(panel->activeInHierarchy());
}

TEST(Intro, TheLoginPanelWaitsSixSecondsAndTheBarFollowsTheLoad) {
    TempDir dir;
    AccountGame game(dir.path(), "embedded");
    IntroManager* intro = IntroManager::instance(game.engine);
    ASSERT_TRUE(intro);
    Object* panel = intro->panelLogin.get();
    // 300 frames of 1/60 s are 5.0 s. With the 65 that follow it is 365 frames, about 6.08 s,
    // which leaves five frames of margin past the sixth second.
    game.engine.runFrames(5 * 60, 1.f / 60.f);
    EXPECT_FALSE(panel->activeSelf()) << "not before six seconds";
    game.engine.runFrames(65, 1.f / 60.f);
    EXPECT_TRUE(panel->activeSelf());

    struct Case {
        float progress, timer, fill;
    };
    // A load progress of 0.9 counts as full, so 0.45 gives 0.45 / 0.9 = 0.5. A timer below 1 holds
    // the bar back even when the load is complete (0.5 gives 0.5), and the last row shows the cap
    // at 1.
    const Case cases[] = {{0.f, 3.f, 0.f}, {0.9f, 0.5f, 0.5f}, {0.45f, 1.f, 0.5f}, {0.9f, 1.f, 1.f}, {0.9f, 4.f, 1.f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(IntroManager::barFill(c.progress, c.timer), c.fill);

    // A quick load leaves the bar part-way when the menu takes over.
    Handle<Image> bar = intro->progressBar;
    intro->startGame();
    // The bar may disappear with the intro scene, so the last fill seen is kept through a handle
    // checked on each pass. The start value of -1 lets the check for 0 or more prove that the bar
    // was read at least once.
    float lastFill = -1.f;
    ASSERT_TRUE(game.runUntil([&] {
        if (Image* b = bar.get()) lastFill = b->fillAmount;
        return game.activeScene() == IntroManager::kMenuScene;
    }));
    EXPECT_GE(lastFill, 0.f);
    EXPECT_LT(lastFill, 0.5f);
}

}  // namespace
}  // namespace zs::test

namespace zs::test {
namespace {

// Follows the loader by its frame count, at 30 frames for each half second, with an unknown name
// in the middle to show that it neither stops the sequence nor creates an object.
TEST(Intro, TheAsyncLoaderCreatesItsTemplatesHalfASecondApart) {
    TempDir dir;
    AccountGame game(dir.path(), "embedded");
    Scene& scene = *game.engine.scenes().activeScene();
    auto& loader = scene.createObject("Loader").addComponent<AsyncLoader>();
    loader.templatesToLoad = {"sun", "no_such_template", "sun"};
    auto suns = [&] {
        int n = 0;
        // The template is called "sun" and the object it creates "Sun"; only root objects are
        // counted.
        for (Object* o : scene.rootObjects()) n += o->name() == "Sun";
        return n;
    };
    game.engine.runFrames(3, 1.f / 60.f);
    EXPECT_EQ(suns(), 0) << "nothing starts the loader by itself";
    loader.startLoading();
    // The first template is created within the call itself; the waits come between the entries.
    EXPECT_EQ(suns(), 1);
    game.engine.runFrames(27, 1.f / 60.f);  // 0.45 s
    EXPECT_EQ(loader.created(), 1);
    // 27 + 6 = 33 frames are 0.55 s, just past the first half second. The counter moves on for the
    // skipped name as well.
    game.engine.runFrames(6, 1.f / 60.f);   // the unknown name is skipped with an error line
    EXPECT_EQ(loader.created(), 2);
    // 64 frames in all, about 1.07 s, are past the second wait: three entries are counted, but
    // only two suns exist.
    game.engine.runFrames(31, 1.f / 60.f);
    EXPECT_EQ(loader.created(), 3);
    EXPECT_EQ(suns(), 2);
}

}  // namespace
}  // namespace zs::test
