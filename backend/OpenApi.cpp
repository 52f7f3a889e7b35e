/*
 * Turns the endpoint table into one OpenAPI JSON object. document() walks endpoints(), has
 * fieldSchema() translate each field, gathers the results into a request-body schema and files the
 * operation under its path; the two GET paths and the shared components are written by hand.
 * Nothing is kept between calls. Json sorts object keys, so the table's row order doesn't show in
 * the paths. Nested braces follow the library's rule: a list made up only of pairs that start with
 * a string becomes an object, other lists an array.
 */
#include "backend/OpenApi.h"

#include "backend/Endpoints.h"

namespace zs::backend {
namespace {

Json fieldSchema(const FieldDef& field) {
    Json schema;
    switch (field.type) {
    case FieldType::String:
        schema = {{"type", "string"}};
        // A maximum of 0 is FieldDef's default and means no length was given; written out, it
        // would allow only the empty string.
        if (field.maximum > 0) {
            schema["minLength"] = field.minimum;
            schema["maxLength"] = field.maximum;
        }
        if (field.format == FieldFormat::Email) schema["format"] = "email";
        if (field.format == FieldFormat::CountryCode) schema["pattern"] = "^[A-Z]{2}$";
        break;
    case FieldType::Integer:
        // Both bounds go out unconditionally, so an Integer field has to set them; here a 0 is a
        // real limit, as in startPosition's minimum.
        schema = {{"type", "integer"}, {"format", "int64"}, {"minimum", field.minimum}, {"maximum", field.maximum}};
        break;
    case FieldType::Boolean:
        schema = {{"type", "boolean"}};
        break;
    case FieldType::StringList:
        schema = {{"type", "array"},
                  {"maxItems", field.maximum},
                  {"items", {{"type", "string"}, {"minLength", 1}, {"maxLength", field.maxItemLength}}}};
        break;
    case FieldType::StringMap:
        // For a map, maxItemLength is about the keys, so the limit on values comes from the
        // user-data constant, 32 * 1024 = 32768, for each StringMap field.
        schema = {{"type", "object"},
                  {"maxProperties", field.maximum},
                  {"additionalProperties", {{"type", "string"}, {"maxLength", kMaxUserDataValueBytes}}}};
        break;
    case FieldType::StatisticList:
        schema = {{"type", "array"},
                  {"minItems", field.minimum},
                  {"maxItems", field.maximum},
                  {"items",
                   {{"type", "object"},
                    {"required", {"name", "value"}},
                    {"properties",
                     {{"name", {{"type", "string"}, {"maxLength", field.maxItemLength}}},
                      {"value", {{"type", "integer"}, {"format", "int32"}}}}}}}};
        break;
    }
    // Set after the switch, because each case assigns the whole schema and would wipe a
    // description set before it.
    schema["description"] = std::string(field.description);
    return schema;
}

// The reference resolves to the Error schema at the end of document(), so the two names have to
// change together.
Json errorResponse(const char* description) {
    return {{"description", description},
            {"content", {{"application/json", {{"schema", {{"$ref", "#/components/schemas/Error"}}}}}}}};
}

}  // namespace

Json OpenApi::document(const std::string& titleId) {
    Json paths = Json::object();
    for (const EndpointDef& def : endpoints()) {
        // Starts as an empty object because a default Json is null, which a request without
        // fields, such as the inventory, would then show as its properties.
        Json properties = Json::object();
        Json required = Json::array();
        for (const FieldDef& field : def.fields) {
            properties[std::string(field.name)] = fieldSchema(field);
            if (field.required) required.push_back(std::string(field.name));
        }
        Json body{{"type", "object"}, {"additionalProperties", false}, {"properties", properties}};
        // OpenAPI 3.0 doesn't allow an empty required list, so it is left out when all fields are
        // optional, as for getUserData.
        if (!required.empty()) body["required"] = required;
        Json operation{
            {"operationId", std::string(def.operation)},
            {"summary", std::string(def.summary)},
            {"requestBody", {{"required", false}, {"content", {{"application/json", {{"schema", body}}}}}}},
            {"responses",
             {{"200",
               {{"description", std::string(def.answer)},
                {"content", {{"application/json", {{"schema", {{"type", "object"}}}}}}}}},
              {"400", errorResponse("Malformed JSON, unknown, missing or mistyped fields, values out of range")},
              {"401", errorResponse("No, an unknown or an expired session ticket")},
              {"403", errorResponse("Another player's id")},
              {"409", errorResponse("Refused by the data: insufficient funds, a taken name or id")},
              {"413", errorResponse("Body or value over its limit")},
              {"503", errorResponse("The store is unreachable; send again")}}}};
        // The key has to match the scheme's name under components. The explicit arrays give
        // [{"sessionTicket": []}], the inner one empty because an API key has no scopes.
        // Operations without this member are described as open, since no document-wide security is
        // set.
        if (def.needsTicket) operation["security"] = Json::array({{{"sessionTicket", Json::array()}}});
        paths[std::string(def.path)] = {{"post", operation}};
    }
    // These two GET paths aren't in the endpoint table and findEndpoint() doesn't know them, so
    // their entries have to be kept up here by hand.
    paths["/openapi.json"] = {{"get", {{"operationId", "getOpenApi"}, {"summary", "This document"},
                                        {"responses", {{"200", {{"description", "OpenAPI 3 document"}}}}}}}};
    paths["/v1/health"] = {{"get", {{"operationId", "getHealth"}, {"summary", "Liveness and the title served"},
                                     {"responses", {{"200", {{"description", "status, titleId"}}}}}}}};
    return Json{
        {"openapi", "3.0.3"},
        {"info",
         {{"title", "zs-backend"},
          {"version", "1"},
          {"description", "Accounts, player data, title data \"" + titleId +
                              "\", currencies, statistics and leaderboards of the game. Every request is a "
                              "POST of a JSON object; errors answer {\"error\": {status, code, message}}. Request "
                              "bodies are limited to " + std::to_string(kMaxBodyBytes) + " bytes. Logins, recovery "
                              "and account creation are limited per client address and per account; a request "
                              "beyond a limit, or met by a full server, is answered 429 or 503 with a "
                              "Retry-After header (seconds)."}}},
        {"paths", paths},
        {"components",
         {{"securitySchemes",
           {{"sessionTicket", {{"type", "apiKey"}, {"in", "header"}, {"name", std::string(kTicketHeader)}}}}},
          {"schemas",
           {{"Error",
             {{"type", "object"},
              {"properties",
               {{"error",
                 {{"type", "object"},
                  {"properties",
                   {{"status", {{"type", "integer"}}}, {"code", {{"type", "string"}}}, {"message", {{"type", "string"}}}}}}}}}}}}}}}};
}

}  // namespace zs::backend
