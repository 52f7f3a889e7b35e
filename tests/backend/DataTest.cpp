// User data, title data and the copy of the record template for a new player.
#include "backend/Endpoints.h"
#include "tests/backend/BackendFixture.h"

namespace zs::backend::test {
namespace {

using DataTest = BackendTest;

TEST_P(DataTest, NewPlayerCopiesTheTemplateTextUnchanged) {
    Player me = login();
    Answer before = post("/v1/user-data/get", {{"keys", {"PlayerData"}}}, me.ticket);
    ASSERT_EQ(before.status, 200);
    // The server does not copy the template at account creation: the client reads it from title
    // data and writes it back, as the steps below do.
    EXPECT_TRUE(before.body["data"].empty()) << "a new player has no record yet";

    Answer title = post("/v1/title-data/get", {{"keys", {"PlayerData"}}}, me.ticket);
    ASSERT_EQ(title.status, 200);
    std::string text = title.body["data"]["PlayerData"];
    // kTemplate has a double space, a raw non-ASCII letter, an escaped one and a final newline, so
    // parsing and writing it again anywhere on the way would change the text and fail here.
    EXPECT_EQ(text, kTemplate);
    EXPECT_FALSE(title.body["data"].contains("Motd")) << "only the keys asked for";

    ASSERT_EQ(post("/v1/user-data/update", {{"data", {{"PlayerData", text}}}}, me.ticket).status, 200);
    Answer info = post("/v1/account/combined-info",
                       {{"getUserData", true}, {"getTitleData", true}, {"getInventory", true}, {"titleDataKeys", {"PlayerData"}}},
                       me.ticket);
    ASSERT_EQ(info.status, 200);
    // User data wraps each text in an object with a "value", while title data gives the text
    // itself.
    EXPECT_EQ(info.body["userData"]["PlayerData"]["value"], kTemplate) << "stored as text exactly as sent";
    EXPECT_EQ(info.body["titleData"]["PlayerData"], kTemplate);
    EXPECT_EQ(info.body["inventory"]["virtualCurrency"], (Json{{"GM", kStartGems}, {"TK", 1}}));
}

TEST_P(DataTest, WritesReplaceRemoveAndStayWithinLimits) {
    Player me = login();
    ASSERT_EQ(post("/v1/user-data/update", {{"data", {{"a", "1"}, {"b", "2"}}}}, me.ticket).status, 200);
    // One request replaces "a" and removes "b", so a single key is left.
    ASSERT_EQ(post("/v1/user-data/update", {{"data", {{"a", "3"}}}, {"removeKeys", {"b"}}}, me.ticket).status, 200);
    Answer data = post("/v1/user-data/get", Json::object(), me.ticket);
    ASSERT_EQ(data.body["data"].size(), 1u);
    EXPECT_EQ(data.body["data"]["a"]["value"], "3");

    // 40 KiB is refused for the size of the value, with another code than a body that is too large
    // as a whole.
    Answer huge = post("/v1/user-data/update", {{"data", {{"a", std::string(40 * 1024, 'x')}}}}, me.ticket);
    EXPECT_EQ(huge.status, 413);
    EXPECT_EQ(huge.code(), "value_too_large");
    EXPECT_EQ(post("/v1/user-data/update", Json::object(), me.ticket).code(), "missing_field");

    // The key count is checked after the write and the whole write is undone.
    Json keys = Json::object();
    // Keys go in batches of ten to keep the requests small. Numbers 1 to 99 make nine full batches
    // and a last one of nine, which the second condition below sends.
    for (int i = 1; i < kMaxUserDataKeys; ++i) {  // "a" and 99 more: the limit exactly
        keys[zs::test::numbered("k", i)] = "v";
        if (keys.size() == 10 || i == kMaxUserDataKeys - 1) {
            ASSERT_EQ(post("/v1/user-data/update", {{"data", keys}}, me.ticket).status, 200);
            keys = Json::object();
        }
    }
    // The request mixes a new key with a change to "a", so reading the old "3" afterwards shows
    // that the change was undone too.
    Answer over = post("/v1/user-data/update", {{"data", {{"one-more", "v"}, {"a", "changed"}}}}, me.ticket);
    EXPECT_EQ(over.code(), "too_many_keys");
    EXPECT_EQ(post("/v1/user-data/get", {{"keys", {"a"}}}, me.ticket).body["data"]["a"]["value"], "3");
}

ZS_BACKEND_STORES(DataTest);

}  // namespace
}  // namespace zs::backend::test
