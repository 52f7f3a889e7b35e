// Acknowledged writes survive a kill of the zs-backend process: the built program is started,
// written to, killed with SIGKILL right after its last answer, started again and read.
#include "tests/backend/BackendFixture.h"

namespace zs::backend::test {
namespace {

// Not derived from BackendTest, whose server lives inside the test process: here the kill must hit
// a process of its own.
class DurabilityTest : public ::testing::TestWithParam<StoreKind> {};

TEST_P(DurabilityTest, AcknowledgedWritesSurviveAKill) {
    // Declared outside the inner block, so the SQLite file outlives the first process and the
    // second one opens the same data.
    TempDir dir;
    std::string database = storeTarget(GetParam(), dir);
    if (database.empty()) GTEST_SKIP() << "ZS_TEST_PG_URL is not set: no PostgreSQL server to test against";
    std::string log = (dir.path() / "backend.log").string();
    std::string device = uniqueName("device-");
    constexpr int kWrites = 20;
    std::string player;
    {
        BackendProcess backend(database, log);
        ASSERT_NE(backend.port(), 0) << "zs-backend did not start; see " << log;
        Json login = postTo(backend.port(), "/v1/login/custom-id",
                            {{"titleId", "ZSURV"}, {"customId", device}, {"createAccount", true}});
        ASSERT_TRUE(login.is_object());
        player = login["playerId"];
        std::string ticket = login["sessionTicket"];
        for (int i = 0; i < kWrites; ++i) {
            // postTo gives an object only for a 200, so each write is acknowledged before the next
            // one is sent.
            ASSERT_TRUE(postTo(backend.port(), "/v1/user-data/update",
                               {{"data", {{zs::test::numbered("k", i), zs::test::numbered("value ", i)}}}}, ticket).is_object());
            ASSERT_TRUE(postTo(backend.port(), "/v1/currency/add", {{"currency", "TK"}, {"amount", 1}}, ticket).is_object());
        }
        // SIGKILL leaves no time for flushing or an orderly shutdown, so what is read later was
        // already stored when its answer went out.
        backend.kill9();
    }
    BackendProcess again(database, log);
    ASSERT_NE(again.port(), 0) << "zs-backend did not start again; see " << log;
    // createAccount is left out this time, and the same player id must come back, so the account
    // itself was kept as well.
    Json login = postTo(again.port(), "/v1/login/custom-id", {{"titleId", "ZSURV"}, {"customId", device}});
    ASSERT_TRUE(login.is_object());
    EXPECT_EQ(login["playerId"], player);
    std::string ticket = login["sessionTicket"];
    Json data = postTo(again.port(), "/v1/user-data/get", Json::object(), ticket);
    // The 20 writes used 20 different keys, k0 to k19, so the count shows a single lost one. k19
    // was written last, closest to the kill.
    ASSERT_EQ(data["data"].size(), static_cast<std::size_t>(kWrites));
    EXPECT_EQ(data["data"]["k19"]["value"], "value 19");
    Json inventory = postTo(again.port(), "/v1/inventory/get", Json::object(), ticket);
    // 1 TK from the start plus 20 grants of 1 makes 21.
    EXPECT_EQ(inventory["virtualCurrency"]["TK"], 1 + kWrites) << "every acknowledged grant is kept";
}

ZS_BACKEND_STORES(DurabilityTest);

}  // namespace
}  // namespace zs::backend::test
