/*
 * Runs one in-process server per test and gives the test a small HTTP client for it. SetUp turns
 * the test parameter into a store, fills a config with known balances, statistics and title data
 * and starts the server; post and login then go through its real port, and TearDown stops it. The
 * server reads its time through a callback that adds clockOffsetMs_, so a test can move time while
 * the server runs. The free helpers need no fixture, so tests that start the backend as a separate
 * process use them too.
 */
#include "tests/backend/BackendFixture.h"

#include "backend/Secrets.h"

#include <chrono>
#include <cstdlib>

namespace zs::backend::test {

std::string Answer::code() const {
    // A body that failed to parse is not an object, so this check comes first and such an answer
    // gives an empty code.
    if (body.is_object() && body.contains("error") && body["error"].contains("code"))
        return body["error"]["code"].get<std::string>();
    return {};
}

std::string uniqueName(const std::string& prefix) { return prefix + Secrets::randomHex(8); }

std::string storeTarget(StoreKind kind, const TempDir& dir) {
    if (kind == StoreKind::Sqlite) return (dir.path() / "backend.db").string();
    // An unset and an empty variable both end as "", which callers take as the sign to skip.
    const char* url = std::getenv("ZS_TEST_PG_URL");
    return url && *url ? url : "";
}

std::string storeName(const ::testing::TestParamInfo<StoreKind>& info) {
    return info.param == StoreKind::Sqlite ? "Sqlite" : "Postgres";
}

Json postTo(int port, const std::string& path, const Json& body, const std::string& ticket) {
    HttpAnswer raw = httpRequest(port, "POST", path, body.dump(), ticket);
    // With exceptions off, text that is not JSON gives a discarded value, for which is_object() is
    // false just as for null.
    Json parsed = Json::parse(raw.body, nullptr, false);
    return raw.status == 200 ? parsed : Json();
}

void BackendTest::SetUp() {
    target_ = storeTarget(GetParam(), dir_);
    if (target_.empty()) GTEST_SKIP() << "ZS_TEST_PG_URL is not set: no PostgreSQL server to test against "
                                         "(tools/services/postgres.sh start DIR prints it)";
    statistic_ = uniqueName("kills-");
    BackendServerConfig config;
    config.database = target_;
    config.threads = 16;
    TitleConfig title;
    title.titleId = kTitleId;
    title.startingBalances = {{"GM", kStartGems}, {"TK", 1}};
    title.statistics = {"zombie-kill", statistic_};
    title.titleData = {{"PlayerData", kTemplate}, {"Motd", "hello"}};
    config.title = title;
    config.ticketLifetimeSeconds = 3600;
    // The offset is atomic because the server may read it while the test moves it;
    // advanceClock(60) adds 60000 ms.
    config.clock = [this] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count() +
               clockOffsetMs_.load();
    };
    std::string error;
    server_ = BackendServer::start(config, &error);
    ASSERT_TRUE(server_) << error;
}

void BackendTest::TearDown() {
    // A skipped or failed SetUp leaves no server to stop.
    if (server_) server_->stop();
}

Answer BackendTest::post(const std::string& path, const Json& body, const std::string& ticket) {
    HttpAnswer raw = httpRequest(server_->port(), "POST", path, body.dump(), ticket);
    return Answer{raw.status, Json::parse(raw.body, nullptr, false)};
}

Player BackendTest::login(const std::string& customId, const std::string& country) {
    Json request{{"titleId", kTitleId},
                 {"customId", customId.empty() ? uniqueName("device-") : customId},
                 {"createAccount", true}};
    if (!country.empty()) request["countryCode"] = country;
    Answer answer = post("/v1/login/custom-id", request);
    EXPECT_EQ(answer.status, 200) << answer.body.dump();
    // EXPECT_EQ does not leave the function, so this return keeps the missing fields from being
    // read.
    if (answer.status != 200) return {};
    return {answer.body["playerId"].get<std::string>(), answer.body["sessionTicket"].get<std::string>()};
}

}  // namespace zs::backend::test
