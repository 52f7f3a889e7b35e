// Statistics and their leaderboard: order, ties, pages and the entries around a player.
#include "tests/backend/BackendFixture.h"

namespace zs::backend::test {
namespace {

using LeaderboardTest = BackendTest;

std::vector<std::string> ids(const Json& entries) {
    std::vector<std::string> out;
    for (const Json& e : entries) out.push_back(e["playerId"]);
    return out;
}

TEST_P(LeaderboardTest, HighestFirstTiesByWhoReachedFirstAndAroundThePlayer) {
    // Players 1, 2 and 4 tie at 80 and submit in loop order, so the board reads 1, 2, 4, then 0
    // with 50 and 3 with 20.
    const int values[] = {50, 80, 80, 20, 80};
    const char* countries[] = {"DE", "FR", "US", "IT", "ES"};
    std::vector<Player> players;
    for (int i = 0; i < 5; ++i) {
        players.push_back(login({}, countries[i]));
        post("/v1/account/display-name", {{"displayName", zs::test::numbered("P", i) + "xx"}}, players.back().ticket);
        // The updates go out one after another, which fixes who reached 80 first; a failed one
        // ends the test, since every later order depends on it.
        ASSERT_EQ(post("/v1/statistics/update", {{"statistics", {{{"name", statistic_}, {"value", values[i]}}}}},
                       players.back().ticket).status, 200);
    }
    // These references point into the vector, so no player may be added after this point.
    const std::string& p0 = players[0].id;
    const std::string& p1 = players[1].id;
    const std::string& p2 = players[2].id;
    const std::string& p3 = players[3].id;
    const std::string& p4 = players[4].id;

    Answer top = post("/v1/leaderboard/top", {{"statistic", statistic_}, {"maxResults", 10}}, players[0].ticket);
    ASSERT_EQ(top.status, 200);
    // The outer parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(ids(top.body["entries"]), (std::vector<std::string>{p1, p2, p4, p0, p3}));
    const Json& first = top.body["entries"][0];
    EXPECT_EQ(first["position"], 0);
    EXPECT_EQ(first["value"], 80);
    EXPECT_EQ(first["displayName"], "P1xx");
    EXPECT_EQ(first["countryCode"], "FR");

    // Positions count from 0: starting at 2 skips p1 and p2. The entries keep their place on the
    // whole board, so the page's first one says 2, not 0.
    Answer page = post("/v1/leaderboard/top", {{"statistic", statistic_}, {"startPosition", 2}, {"maxResults", 2}}, players[0].ticket);
    EXPECT_EQ(ids(page.body["entries"]), (std::vector<std::string>{p4, p0}));
    EXPECT_EQ(page.body["entries"][0]["position"], 2);

    // The caller p0 stands at position 3, and three entries centred on it are positions 2 to 4.
    Answer around = post("/v1/leaderboard/around", {{"statistic", statistic_}, {"maxResults", 3}}, players[0].ticket);
    EXPECT_EQ(ids(around.body["entries"]), (std::vector<std::string>{p4, p0, p3}));
    Answer own = post("/v1/leaderboard/around", {{"statistic", statistic_}, {"maxResults", 1}}, players[0].ticket);
    ASSERT_EQ(own.body["entries"].size(), 1u);
    EXPECT_EQ(own.body["entries"][0]["playerId"], p0);
    EXPECT_EQ(own.body["entries"][0]["position"], 3);

    // Sending the same value again keeps the place; a new value joins its tie at the end.
    post("/v1/statistics/update", {{"statistics", {{{"name", statistic_}, {"value", 80}}}}}, players[1].ticket);
    // Dropping to 79 takes p2 out of the tie, and its return to 80 puts it behind p4. p1 sent 80
    // again without leaving, so it stays first.
    post("/v1/statistics/update", {{"statistics", {{{"name", statistic_}, {"value", 79}}}}}, players[2].ticket);
    post("/v1/statistics/update", {{"statistics", {{{"name", statistic_}, {"value", 80}}}}}, players[2].ticket);
    top = post("/v1/leaderboard/top", {{"statistic", statistic_}, {"maxResults", 3}}, players[0].ticket);
    EXPECT_EQ(ids(top.body["entries"]), (std::vector<std::string>{p1, p4, p2}));

    Answer none = post("/v1/leaderboard/around", {{"statistic", "zombie-kill"}, {"maxResults", 1}}, players[0].ticket);
    EXPECT_TRUE(none.body["entries"].empty()) << "no value submitted, no entry";
}

TEST_P(LeaderboardTest, StatisticsKeepTheLastValueOfKnownNames) {
    Player me = login();
    post("/v1/statistics/update", {{"statistics", {{{"name", statistic_}, {"value", 290}}}}}, me.ticket);
    // The lower value must win: 290 followed by 10 reads back as 10, neither the maximum nor the
    // sum.
    post("/v1/statistics/update", {{"statistics", {{{"name", statistic_}, {"value", 10}}}}}, me.ticket);
    Answer read = post("/v1/statistics/get", Json::object(), me.ticket);
    // The whole array is compared, so a second entry for the same name would fail here too.
    EXPECT_EQ(read.body["statistics"], (Json::array({{{"name", statistic_}, {"value", 10}}})));
    // A name the service does not know is refused with the same code when written and when its
    // board is read.
    Answer unknown = post("/v1/statistics/update", {{"statistics", {{{"name", "made-up"}, {"value", 1}}}}}, me.ticket);
    EXPECT_EQ(unknown.code(), "unknown_statistic");
    EXPECT_EQ(post("/v1/leaderboard/top", {{"statistic", "made-up"}}, me.ticket).code(), "unknown_statistic");
}

ZS_BACKEND_STORES(LeaderboardTest);

}  // namespace
}  // namespace zs::backend::test
