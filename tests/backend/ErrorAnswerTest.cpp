// What the service answers to broken, hostile and misdirected requests: a JSON error with a code
// and a message, and a server that goes on serving.
#include "backend/Endpoints.h"
#include "tests/backend/BackendFixture.h"

namespace zs::backend::test {
namespace {

using ErrorAnswerTest = BackendTest;

// Runs a table of bad requests against one server and one player. They go through httpRequest as
// raw text, because post() serialises a Json value and could not send broken JSON or a GET.
// Sharing the server means that a case which brings it down or changes the balance shows up in the
// cases after it or in the final check.
TEST_P(ErrorAnswerTest, BadRequestsGetJsonErrors) {
    Player me = login();
    struct Case {
        const char* name;
        const char* method;
        const char* path;
        // A string rather than a literal, since some bodies are built by repetition and one by
        // dump().
        std::string body;
        // False for the logins, which need no ticket. The other cases carry a valid one, so a
        // missing ticket cannot be the reason for their refusal.
        bool withTicket;
        int status;
        const char* code;
    };
    // The codes follow how far a request gets: text that does not parse, then a body of the wrong
    // shape, then wrong types, missing or unknown fields, and values out of range. For amounts,
    // "5" and 1.5 are wrong_type while 0 and -5 are invalid_value. 3000000000 is above the signed
    // 32-bit maximum of 2147483647 and counts as wrong_type for a statistic; 18446744073709551615
    // is the unsigned 64-bit maximum, too big for a signed 64-bit amount, and is invalid_value.
    // The newline in the display name is a JSON escape, so that body parses and only the decoded
    // name is refused.
    const Case cases[] = {
        {"malformed JSON", "POST", "/v1/currency/add", "{\"currency\": \"GM\", ", true, 400, "malformed_json"},
        {"not UTF-8", "POST", "/v1/account/display-name", "{\"displayName\": \"ab\xff\xfe\"}", true, 400, "malformed_json"},
        {"nested too deep", "POST", "/v1/user-data/get", std::string(5000, '[') + std::string(5000, ']'), true, 400, "malformed_json"},
        {"array body", "POST", "/v1/currency/add", "[1, 2]", true, 400, "invalid_request"},
        {"amount as text", "POST", "/v1/currency/add", R"({"currency": "GM", "amount": "5"})", true, 400, "wrong_type"},
        {"amount as float", "POST", "/v1/currency/add", R"({"currency": "GM", "amount": 1.5})", true, 400, "wrong_type"},
        {"force as number", "POST", "/v1/account/link-custom-id", R"({"customId": "x", "force": 1})", true, 400, "wrong_type"},
        {"user data value not text", "POST", "/v1/user-data/update", R"({"data": {"PlayerData": []}})", true, 400, "wrong_type"},
        {"statistic value too big", "POST", "/v1/statistics/update", R"({"statistics": [{"name": "zombie-kill", "value": 3000000000}]})", true, 400, "wrong_type"},
        {"missing amount", "POST", "/v1/currency/subtract", R"({"currency": "GM"})", true, 400, "missing_field"},
        {"missing custom id", "POST", "/v1/login/custom-id", R"({"titleId": "ZSTEST"})", false, 400, "missing_field"},
        {"unknown field", "POST", "/v1/inventory/get", R"({"everything": true})", true, 400, "unknown_field"},
        {"amount zero", "POST", "/v1/currency/add", R"({"currency": "GM", "amount": 0})", true, 400, "invalid_value"},
        {"amount negative", "POST", "/v1/currency/subtract", R"({"currency": "GM", "amount": -5})", true, 400, "invalid_value"},
        {"huge integer", "POST", "/v1/currency/add", R"({"currency": "GM", "amount": 18446744073709551615})", true, 400, "invalid_value"},
        {"custom id too long", "POST", "/v1/login/custom-id", "{\"titleId\": \"ZSTEST\", \"customId\": \"" + std::string(101, 'd') + "\"}", false, 400, "invalid_value"},
        {"display name with newline", "POST", "/v1/account/display-name", R"({"displayName": "abc\ndef"})", true, 400, "invalid_value"},
        {"not an e-mail", "POST", "/v1/login/email", R"({"titleId": "ZSTEST", "email": "nobody", "password": "secret1"})", false, 400, "invalid_value"},
        {"country lowercase", "POST", "/v1/login/custom-id", R"({"titleId": "ZSTEST", "customId": "x", "countryCode": "de"})", false, 400, "invalid_value"},
        {"too many keys", "POST", "/v1/user-data/get", Json{{"keys", std::vector<std::string>(65, "k")}}.dump(), true, 400, "invalid_value"},
        {"oversized body", "POST", "/v1/user-data/update", "{\"data\": {\"a\": \"" + std::string(70 * 1024, 'x') + "\"}}", true, 413, "body_too_large"},
        {"unknown endpoint", "POST", "/v1/cheats/gems", "{}", true, 404, "not_found"},
        {"unversioned path", "POST", "/currency/add", "{}", true, 404, "not_found"},
        {"unknown GET", "GET", "/v1/currency/add", "", true, 404, "not_found"},
    };
    for (const Case& c : cases) {
        // Puts the case's name into every failure message of this round.
        SCOPED_TRACE(c.name);
        HttpAnswer raw = httpRequest(server_->port(), c.method, c.path, c.body, c.withTicket ? me.ticket : "");
        EXPECT_EQ(raw.status, c.status);
        Json body = Json::parse(raw.body, nullptr, false);
        // Stops the test here, because the lookups below need an object.
        ASSERT_TRUE(body.is_object()) << raw.body;
        EXPECT_EQ(body["error"]["code"], c.code);
        // The body repeats the HTTP status, and the two must agree.
        EXPECT_EQ(body["error"]["status"], c.status);
        EXPECT_FALSE(body["error"]["message"].get<std::string>().empty());
    }
    Answer after = post("/v1/currency/add", {{"currency", "GM"}, {"amount", 1}}, me.ticket);
    EXPECT_EQ(after.status, 200) << "still serving";
    // 300 gems plus this 1 makes 301; a refused add or subtract that had still been applied would
    // shift it.
    EXPECT_EQ(after.body["balance"], kStartGems + 1) << "no refused request changed the balance";
}

// Holds the served document against the endpoints() table. The loop starts from the table, so a
// new endpoint is checked without a change to this test.
TEST_P(ErrorAnswerTest, ServesItsOpenApiDocumentForEveryEndpoint) {
    HttpAnswer raw = httpRequest(server_->port(), "GET", "/openapi.json", "");
    ASSERT_EQ(raw.status, 200);
    Json doc = Json::parse(raw.body, nullptr, false);
    ASSERT_TRUE(doc.is_object());
    // Any 3.x version of the format passes.
    EXPECT_EQ(doc["openapi"].get<std::string>().substr(0, 2), "3.");
    for (const EndpointDef& def : endpoints()) {
        SCOPED_TRACE(std::string(def.path));
        const Json& operation = doc["paths"][std::string(def.path)]["post"];
        EXPECT_EQ(operation["operationId"], std::string(def.operation));
        // Checked in both directions: "security" must be there when a ticket is needed and absent
        // when it is not.
        EXPECT_EQ(operation.contains("security"), def.needsTicket);
    }
}

ZS_BACKEND_STORES(ErrorAnswerTest);

}  // namespace
}  // namespace zs::backend::test
