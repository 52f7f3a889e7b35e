// Logins, tickets, linking, user name and password, recovery and the profile.
#include "backend/Database.h"
#include "engine/core/Log.h"
#include "tests/backend/BackendFixture.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <thread>

namespace zs::backend::test {
namespace {

using AccountTest = BackendTest;

// Logs in twice with one custom id and compares the answers: the player id must match, while
// newlyCreated turns from true to false.
TEST_P(AccountTest, SameCustomIdBringsBackTheSamePlayer) {
    std::string device = uniqueName("device-");
    Answer first = post("/v1/login/custom-id", {{"titleId", kTitleId}, {"customId", device}, {"createAccount", true}});
    ASSERT_EQ(first.status, 200);
    EXPECT_TRUE(first.body["newlyCreated"].get<bool>());
    std::string id = first.body["playerId"];
    EXPECT_EQ(id.size(), 32u) << "128 random bits";

    Answer again = post("/v1/login/custom-id", {{"titleId", kTitleId}, {"customId", device}, {"createAccount", true}});
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(again.body["playerId"], id);
    EXPECT_FALSE(again.body["newlyCreated"].get<bool>());
    // A login issues a new ticket even for a known player, so tickets can't serve as an identity;
    // only playerId is stable.
    EXPECT_NE(again.body["sessionTicket"], first.body["sessionTicket"]);

    EXPECT_NE(login().id, id);
    // createAccount is left out here, so an unknown id has to end in 404 instead of quietly making
    // a player.
    Answer missing = post("/v1/login/custom-id", {{"titleId", kTitleId}, {"customId", uniqueName("device-")}});
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.code(), "account_not_found");
    // The device does have an account under kTitleId, so the code shows that the title itself is
    // refused, not the custom id.
    Answer otherTitle = post("/v1/login/custom-id", {{"titleId", "OTHER"}, {"customId", device}});
    EXPECT_EQ(otherTitle.code(), "unknown_title");
}

// Eight threads send the same first login at once. The lookup and the insert must act as one step
// in the service, or two requests could both find no player and each create one.
TEST_P(AccountTest, ConcurrentFirstLoginsOfOneDeviceMakeOneAccount) {
    std::string device = uniqueName("device-");
    // The vector gets its full size before the threads start and isn't resized later, so each
    // thread can write its own slot without a lock.
    std::vector<std::string> ids(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < ids.size(); ++i)
        threads.emplace_back([&, i] {
            Answer a = post("/v1/login/custom-id", {{"titleId", kTitleId}, {"customId", device}, {"createAccount", true}});
            // A failed login leaves its slot empty, which the comparison below reports as a
            // different id.
            if (a.status == 200) ids[i] = a.body["playerId"];
        });
    for (auto& t : threads) t.join();
    for (const std::string& id : ids) EXPECT_EQ(id, ids[0]);
    // If all eight logins failed, the slots would be equal because all are empty; this check rules
    // that out.
    EXPECT_FALSE(ids[0].empty());
}

// Runs a table of refused requests, then checks that a write stays with its own player and that
// tickets age out. A 401 means the ticket names no player; a 403 means it names one who may not
// see the other's data.
TEST_P(AccountTest, RequestsWithoutAValidTicketOrForAnotherPlayerAreRefused) {
    Player me = login();
    Player other = login();
    struct Case {
        const char* name;
        std::string path;
        Json body;
        std::string ticket;
        int status;
        const char* code;
    };
    const Case cases[] = {
        {"no ticket", "/v1/user-data/get", Json::object(), "", 401, "missing_ticket"},
        {"unknown ticket", "/v1/user-data/get", Json::object(), std::string(64, 'a'), 401, "invalid_ticket"},
        {"over-long ticket", "/v1/inventory/get", Json::object(), std::string(500, 'b'), 401, "invalid_ticket"},
        {"other's profile", "/v1/account/profile", {{"playerId", other.id}}, me.ticket, 403, "forbidden"},
        {"other's combined info", "/v1/account/combined-info", {{"playerId", other.id}, {"getUserData", true}}, me.ticket, 403, "forbidden"},
        {"other's user data", "/v1/user-data/get", {{"playerId", other.id}}, me.ticket, 403, "forbidden"},
        {"around other", "/v1/leaderboard/around", {{"playerId", other.id}, {"statistic", statistic_}}, me.ticket, 403, "forbidden"},
    };
    for (const Case& c : cases) {
        // Adds the row's name to a failure message, since the expectations below are shared by the
        // whole table.
        SCOPED_TRACE(c.name);
        Answer a = post(c.path, c.body, c.ticket);
        EXPECT_EQ(a.status, c.status);
        EXPECT_EQ(a.code(), c.code);
    }

    // A write with my ticket lands on my player only.
    ASSERT_EQ(post("/v1/user-data/update", {{"data", {{"PlayerData", "mine"}}}}, me.ticket).status, 200);
    // The other player has stored nothing, so a single entry here would mean that the write above
    // crossed accounts.
    EXPECT_TRUE(post("/v1/user-data/get", Json::object(), other.ticket).body["data"].empty());

    // Moves the test clock one second past an hour instead of waiting. This has to come last,
    // because both tickets issued at the top age with it.
    advanceClock(3601);
    Answer expired = post("/v1/user-data/get", Json::object(), me.ticket);
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.code(), "expired_ticket");
    EXPECT_EQ(post("/v1/user-data/get", Json::object(), login().ticket).status, 200) << "a new login works";
}

// Follows one password through the places it could leak into: answers, log lines, the database row
// and the raw store files.
TEST_P(AccountTest, PasswordsAreNeverAnsweredLoggedOrStoredInClear) {
    // Created before the first request, so that the lines logged by the requests below are
    // captured.
    LogCapture log;
    Player me = login();
    // The unique part keeps the searches below from matching unrelated text by chance.
    const std::string password = "Zebra-" + uniqueName("pw");
    std::string email = uniqueName("p") + "@Example.org";
    // Takes at most 12 characters, so the name's uniqueness rests on the front part of
    // uniqueName's result.
    std::string username = uniqueName("u").substr(0, 12);
    Answer added = post("/v1/account/username-password",
                        {{"username", username}, {"email", email}, {"password", password}}, me.ticket);
    ASSERT_EQ(added.status, 200) << added.body.dump();
    EXPECT_EQ(added.body.dump().find(password), std::string::npos);

    Answer loggedIn = post("/v1/login/email", {{"titleId", kTitleId}, {"email", email}, {"password", password}});
    ASSERT_EQ(loggedIn.status, 200);
    EXPECT_EQ(loggedIn.body["playerId"], me.id);
    // The body carries no playerId, so the account comes from the ticket, here the one issued by
    // the e-mail login.
    Answer info = post("/v1/account/combined-info", {{"getAccountInfo", true}, {"getProfile", true}, {"showContactEmail", true}},
                       loggedIn.body["sessionTicket"]);
    EXPECT_EQ(info.body.dump().find(password), std::string::npos);
    EXPECT_EQ(info.body["accountInfo"]["username"], username);
    // The address comes back as it was typed, including the capital letter in its domain.
    EXPECT_EQ(info.body["profile"]["contactEmail"], email);

    // Two failing logins, one with a bad password and one with an unknown address. Their bodies
    // must be equal, or a caller could find out which addresses have accounts.
    Answer wrong = post("/v1/login/email", {{"titleId", kTitleId}, {"email", email}, {"password", password + "x"}});
    Answer unknown = post("/v1/login/email", {{"titleId", kTitleId}, {"email", "no" + email}, {"password", password}});
    EXPECT_EQ(wrong.status, 401);
    EXPECT_EQ(wrong.body, unknown.body) << "an unknown address answers like a wrong password";

    for (const std::string& line : log.lines()) EXPECT_EQ(line.find(password), std::string::npos) << line;

    // The store holds only an Argon2id hash.
    auto database = Database::open(target_, 1);
    std::string hash;
    database->transact(TxKind::Read, [&](SqlTransaction& tx) {
        hash = tx.query("SELECT password_hash FROM players WHERE id = ?1", {me.id}).at(0).text(0);
    });
    // rfind with position 0 can match only at the start of the string, so this is a prefix test.
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
    EXPECT_EQ(hash.find(password), std::string::npos);
    // Gives up the test's own database handle before the files are read.
    database.reset();
    if (GetParam() == StoreKind::Sqlite) {
        // SQLite in write-ahead mode may keep recent changes in the -wal file before they reach
        // the main one, so both are searched.
        for (const char* file : {"backend.db", "backend.db-wal"}) {
            std::ifstream in(dir_.path() / file, std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            EXPECT_EQ(bytes.str().find(password), std::string::npos) << file;
        }
    }
}

// Player a claims a name and an address, then player b tries to take them with changed letter
// case. The last request shows that the uniqueness check must not count the caller's own row.
TEST_P(AccountTest, UserNamesAndEmailsAreUniqueAndPasswordsLongEnough) {
    Player a = login(), b = login();
    std::string username = uniqueName("n").substr(0, 10);
    std::string email = uniqueName("e") + "@example.org";
    ASSERT_EQ(post("/v1/account/username-password", {{"username", username}, {"email", email}, {"password", "secret1"}}, a.ticket).status, 200);
    struct Case {
        const char* name;
        Json body;
        int status;
        const char* code;
    };
    std::string shouted = username;
    // toupper is undefined for negative values, which a plain char can hold, hence the cast to
    // unsigned char first.
    for (char& ch : shouted) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Each row has one fault and otherwise fresh values, so the expected code can only come from
    // that fault. append(email, 1) copies from the second character on, so the row replaces the
    // first letter with "E". The 5 characters of "12345" are too few, while the 6 of "new-pw" pass
    // in a later test.
    const Case cases[] = {
        {"user name taken, other case", {{"username", shouted}, {"email", "b" + email}, {"password", "secret1"}}, 409, "username_taken"},
        {"e-mail taken, other case", {{"username", username + "b"}, {"email", std::string("E").append(email, 1)}, {"password", "secret1"}}, 409, "email_taken"},
        {"password of 5", {{"username", username + "c"}, {"email", "c" + email}, {"password", "12345"}}, 400, "invalid_value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer answer = post("/v1/account/username-password", c.body, b.ticket);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.code(), c.code);
    }
    // The same account may set its own name again (a second link of the game), with its password.
    EXPECT_EQ(post("/v1/account/username-password",
                   {{"username", username}, {"email", email}, {"password", "secret2"}, {"oldPassword", "secret1"}},
                   a.ticket)
                  .status,
              200);
}

// Tries to link one device to a second player, first without and then with force, and logs in by
// device after each step to see who owns it.
TEST_P(AccountTest, LinkingMovesACustomIdOnlyWithForce) {
    std::string device = uniqueName("device-");
    Player owner = login(device);
    Player other = login();
    Answer refused = post("/v1/account/link-custom-id", {{"customId", device}}, other.ticket);
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.code(), "custom_id_linked");
    // The refused request must leave the link as it was, so the device still leads to its first
    // owner.
    EXPECT_EQ(login(device).id, owner.id);

    EXPECT_EQ(post("/v1/account/link-custom-id", {{"customId", device}, {"force", true}}, other.ticket).status, 200);
    EXPECT_EQ(login(device).id, other.id);
    // Linking an id the player already holds is no conflict and needs no force, so a client may
    // repeat the call.
    EXPECT_EQ(post("/v1/account/link-custom-id", {{"customId", device}}, other.ticket).status, 200) << "own id again";
}

// Requests a code, spends it, tries it again, then lets a second one expire. The codes are read
// from the outbox table, since the answers don't contain them.
TEST_P(AccountTest, RecoveryWritesAOneTimeExpiringMessageToTheOutbox) {
    Player me = login();
    std::string email = uniqueName("r") + "@example.org";
    ASSERT_EQ(post("/v1/account/username-password", {{"username", uniqueName("r").substr(0, 10)}, {"email", email}, {"password", "first-pw"}}, me.ticket).status, 200);

    // Sent without a ticket: a player who has lost the password can't log in to get one.
    EXPECT_EQ(post("/v1/account/recovery-email", {{"titleId", kTitleId}, {"email", email}}).status, 200);
    EXPECT_EQ(post("/v1/account/recovery-email", {{"titleId", kTitleId}, {"email", "nobody-" + email}}).status, 200)
        << "the same answer for an address without an account";

    auto database = Database::open(target_, 1);
    // Rows come back oldest first, so a later message is found at the end of the result.
    auto outbox = [&](const std::string& recipient) {
        SqlRows rows;
        database->transact(TxKind::Read, [&](SqlTransaction& tx) {
            rows = tx.query("SELECT body FROM outbox WHERE recipient = ?1 ORDER BY created_at", {recipient});
        });
        return rows;
    };
    SqlRows messages = outbox(email);
    ASSERT_EQ(messages.size(), 1u);
    // The answers don't tell the two addresses apart; the difference shows only here, where the
    // unknown one has no message.
    EXPECT_TRUE(outbox("nobody-" + email).empty());
    std::string body = messages[0].text(0);
    auto at = body.find("Recovery code: ");
    ASSERT_NE(at, std::string::npos);
    // "Recovery code: " is 15 characters long, so at + 15 is the first character of the code, and
    // the next 32 are the code.
    std::string code = body.substr(at + 15, 32);

    EXPECT_EQ(post("/v1/account/reset-password", {{"token", code}, {"password", "second-pw"}}).status, 200);
    // The first reset used up the code, so the login below must work with "second-pw" and not with
    // "third-pw".
    EXPECT_EQ(post("/v1/account/reset-password", {{"token", code}, {"password", "third-pw"}}).code(), "invalid_token");
    EXPECT_EQ(post("/v1/login/email", {{"titleId", kTitleId}, {"email", email}, {"password", "second-pw"}}).status, 200);

    // Expiry needs an unused code: the first one would be refused for being spent, whatever its
    // age.
    ASSERT_EQ(post("/v1/account/recovery-email", {{"titleId", kTitleId}, {"email", email}}).status, 200);
    messages = outbox(email);
    ASSERT_EQ(messages.size(), 2u);
    std::string late = messages[1].text(0).substr(messages[1].text(0).find("Recovery code: ") + 15, 32);
    advanceClock(3601);
    EXPECT_EQ(post("/v1/account/reset-password", {{"token", late}, {"password", "fourth-pw"}}).code(), "invalid_token");
}

// Plants a hash with other cost settings in the player's row and checks that a login accepts it
// and then rewrites it with the current settings.
TEST_P(AccountTest, HashesOfEarlierCostsVerifyAndAreReplacedAtTheNextLogin) {
    Player me = login();
    std::string email = uniqueName("old") + "@example.com";
    ASSERT_EQ(post("/v1/account/username-password",
                   {{"username", uniqueName("o").substr(0, 10)}, {"email", email}, {"password", "new-pw"}}, me.ticket)
                  .status,
              200);
    // The password "old-pw" as stored by the earlier build: Argon2id at 64 MiB.
    const std::string earlier =
        "$argon2id$v=19$m=65536,t=2,p=1$Aa/FTmk2SsHmYfZWktriEA$npVVXZsud56BP/+R6C5ijUnOAy/MJvxfODHdzHMXHNM";
    auto database = Database::open(target_, 1);
    // Opens a new read transaction for each call, so it sees what the service has committed since
    // the last one.
    auto storedHash = [&] {
        std::string hash;
        database->transact(TxKind::Read, [&](SqlTransaction& tx) {
            hash = tx.query("SELECT password_hash FROM players WHERE id = ?1", {me.id})[0].text(0);
        });
        return hash;
    };
    // From here on the account's password is "old-pw"; the "new-pw" set above only served to give
    // the player an e-mail login.
    database->transact(TxKind::Write, [&](SqlTransaction& tx) {
        tx.execute("UPDATE players SET password_hash = ?2 WHERE id = ?1", {me.id, earlier});
    });
    Json credentials{{"titleId", kTitleId}, {"email", email}, {"password", "old-pw"}};
    EXPECT_EQ(post("/v1/login/email", credentials).status, 200) << "the earlier hash still verifies";
    std::string replaced = storedHash();
    // Argon2 counts m in KiB: the planted 65536 is 64 MiB, the current 7168 is 7 MiB, with t going
    // from 2 to 5. Changing the service's cost settings means changing this prefix too.
    EXPECT_EQ(replaced.rfind("$argon2id$v=19$m=7168,t=5,p=1$", 0), 0u) << replaced;
    EXPECT_EQ(post("/v1/login/email", credentials).status, 200) << "and so does its replacement";
    // A new hash would get a new random salt and so a different string, even for the same
    // password. Equal strings therefore prove that the second login didn't rewrite the row.
    EXPECT_EQ(storedHash(), replaced) << "a current hash is kept";
}

// Reads the profile before and after a display name is set; the country comes from the login, not
// from a profile request.
TEST_P(AccountTest, ProfileShowsDisplayNameAndLoginCountry) {
    Player me = login({}, "FR");
    Answer empty = post("/v1/account/profile", Json::object(), me.ticket);
    ASSERT_EQ(empty.status, 200);
    EXPECT_EQ(empty.body["profile"]["displayName"], "");
    // The contact address is left out as a key, not sent as an empty string, unlike the display
    // name.
    EXPECT_FALSE(empty.body["profile"].contains("contactEmail"));
    std::string name = "PLAYER#" + me.id.substr(0, 5);
    EXPECT_EQ(post("/v1/account/display-name", {{"displayName", name}}, me.ticket).body["displayName"], name);
    // Naming a playerId is fine when it is the ticket's own; another player's id gets a 403.
    Answer profile = post("/v1/account/profile", {{"playerId", me.id}}, me.ticket);
    EXPECT_EQ(profile.body["profile"]["displayName"], name);
    EXPECT_EQ(profile.body["profile"]["locations"], Json::parse(R"([{"countryCode":"FR"}])"));
}

// A TEST_P body runs only for the parameter values its suite is instantiated with, here the store
// kinds that GetParam() reports.
ZS_BACKEND_STORES(AccountTest);

}  // namespace
}  // namespace zs::backend::test
