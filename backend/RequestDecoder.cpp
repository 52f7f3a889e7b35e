/*
 * Turns raw request bytes into a JSON object that holds just the fields an endpoint defines, or
 * into the first error met. decode() checks body size, nesting, JSON syntax and object shape, then
 * looks for unknown names, and last takes each defined field through checkField(). That picks the
 * rules by the field's type and leans on checkText(), checkCount() and checkItemName() for limits.
 * The checkers share no state; an empty optional from them means the value passed, and a filled
 * one ends decoding.
 */
#include "backend/RequestDecoder.h"

#include <algorithm>
#include <string>

namespace zs::backend {
namespace {

ApiError badRequest(std::string code, std::string message) {
    return ApiError{400, std::move(code), std::move(message)};
}

// The parser would accept any depth; a hostile body of nested brackets must not reach it.
bool nestingWithin(std::string_view body, int limit) {
    // Counts brackets without parsing, leaving out those inside strings. With a limit of 2, "[[["
    // fails at the third bracket. Unbalanced text can pass here and is left to the parser.
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        if (inString) {
            // Skips the escaped character, so the quote in \" does not end the string and expose
            // the brackets after it to counting.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

bool hasControlCharacter(std::string_view text) {
    // The cast matters where char is signed: the bytes of "é" would be negative there, count as
    // less than 0x20, and make ordinary UTF-8 text look like control characters.
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

bool validEmail(std::string_view text) {
    auto at = text.find('@');
    if (at == std::string_view::npos || at == 0 || text.find('@', at + 1) != std::string_view::npos)
        return false;
    std::string_view domain = text.substr(at + 1);
    auto dot = domain.find('.');
    if (dot == std::string_view::npos || dot == 0 || domain.back() == '.') return false;
    return text.find(' ') == std::string_view::npos;
}

bool validCountry(std::string_view text) {
    // Checks the form and not a list of countries: "DE" passes, "de" and "DEU" do not.
    return text.size() == 2 && std::all_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

std::string named(std::string_view name) {
    // Appended piece by piece: "'" + std::string(name) sets off a false -Wrestrict in GCC 12 at -O3.
    std::string out;
    out.reserve(name.size() + 2);
    out += '\'';
    out += name;
    out += '\'';
    return out;
}

std::optional<ApiError> checkText(const FieldDef& field, std::string_view text, std::string_view what) {
    int64_t length = RequestDecoder::characters(text);
    // A maximum of 0 turns off both length limits, the minimum included. Lengths count characters,
    // so "Zoë" is 3 though it takes 4 bytes.
    if (field.maximum > 0 && (length < field.minimum || length > field.maximum))
        return badRequest("invalid_value", std::string(what) + " must be " + std::to_string(field.minimum) +
                                               " to " + std::to_string(field.maximum) + " characters long");
    if (hasControlCharacter(text))
        return badRequest("invalid_value", std::string(what) + " must not contain control characters");
    if (field.format == FieldFormat::Email && !validEmail(text))
        return badRequest("invalid_value", std::string(what) + " must be an e-mail address");
    if (field.format == FieldFormat::CountryCode && !validCountry(text))
        return badRequest("invalid_value", std::string(what) + " must be a two-letter country code such as \"DE\"");
    return std::nullopt;
}

std::optional<ApiError> checkCount(const FieldDef& field, std::size_t count) {
    if (field.maximum > 0 && (static_cast<int64_t>(count) < field.minimum || static_cast<int64_t>(count) > field.maximum))
        return badRequest("invalid_value", "Field " + named(field.name) + " must hold " +
                                               std::to_string(field.minimum) + " to " +
                                               std::to_string(field.maximum) + " items");
    return std::nullopt;
}

std::optional<ApiError> checkItemName(const FieldDef& field, std::string_view item) {
    int64_t length = RequestDecoder::characters(item);
    // These limits have no off switch: an empty name is refused, and a maxItemLength of 0 would
    // refuse every name.
    if (length < 1 || length > field.maxItemLength || hasControlCharacter(item))
        return badRequest("invalid_value", "Items of " + named(field.name) + " must be 1 to " +
                                               std::to_string(field.maxItemLength) +
                                               " characters without control characters");
    return std::nullopt;
}

std::optional<ApiError> wrongType(const FieldDef& field, std::string_view expected) {
    return badRequest("wrong_type", "Field " + named(field.name) + " must be " + std::string(expected));
}

std::optional<ApiError> checkField(const FieldDef& field, const Json& value) {
    switch (field.type) {
    case FieldType::String:
        if (!value.is_string()) return wrongType(field, "a string");
        return checkText(field, value.get_ref<const std::string&>(), "Field " + named(field.name));
    case FieldType::Integer: {
        if (!value.is_number_integer()) return wrongType(field, "an integer");
        // Must come before the signed read: 18446744073709551615 would turn into -1 there and
        // could fall inside the field's range.
        if (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
            return badRequest("invalid_value", "Field " + named(field.name) + " is out of range");
        int64_t n = value.get<int64_t>();
        // Here the limits apply even when maximum is 0, unlike in checkText().
        if (n < field.minimum || n > field.maximum)
            return badRequest("invalid_value", "Field " + named(field.name) + " must be from " +
                                                   std::to_string(field.minimum) + " to " +
                                                   std::to_string(field.maximum));
        return std::nullopt;
    }
    case FieldType::Boolean:
        if (!value.is_boolean()) return wrongType(field, "true or false");
        return std::nullopt;
    case FieldType::StringList:
        if (!value.is_array()) return wrongType(field, "an array of strings");
        if (auto e = checkCount(field, value.size())) return e;
        for (const Json& item : value) {
            if (!item.is_string()) return wrongType(field, "an array of strings");
            if (auto e = checkItemName(field, item.get_ref<const std::string&>())) return e;
        }
        return std::nullopt;
    case FieldType::StringMap:
        if (!value.is_object()) return wrongType(field, "an object of string values");
        if (auto e = checkCount(field, value.size())) return e;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (auto e = checkItemName(field, it.key())) return e;
            if (!it.value().is_string()) return wrongType(field, "an object of string values");
            // Measured in bytes, not characters, and answered with 413 instead of 400. The key has
            // passed checkItemName(), so quoting it keeps the message short and free of control
            // characters.
            if (it.value().get_ref<const std::string&>().size() > kMaxUserDataValueBytes)
                return ApiError{413, "value_too_large",
                                "Value of " + named(it.key()) + " is longer than " +
                                    std::to_string(kMaxUserDataValueBytes) + " bytes"};
        }
        return std::nullopt;
    case FieldType::StatisticList:
        if (!value.is_array()) return wrongType(field, "an array of {name, value}");
        if (auto e = checkCount(field, value.size())) return e;
        for (const Json& item : value) {
            // Both keys must be shown to exist before item[...] reads them, since operator[] on a
            // const object requires the key to be there. The size test refuses extra keys.
            if (!item.is_object() || !item.contains("name") || !item.contains("value") || item.size() != 2)
                return wrongType(field, "an array of {name, value}");
            if (!item["name"].is_string()) return wrongType(field, "an array of {name, value} with string names");
            if (auto e = checkItemName(field, item["name"].get_ref<const std::string&>())) return e;
            const Json& v = item["value"];
            // The unsigned test runs before the signed read so that a huge value cannot wrap into
            // range. 3000000000 is refused here, -3000000000 by the range test below.
            if (!v.is_number_integer() || (v.is_number_unsigned() && v.get<uint64_t>() > INT32_MAX))
                return wrongType(field, "an array of {name, value} with 32-bit integer values");
            int64_t n = v.get<int64_t>();
            if (n < INT32_MIN || n > INT32_MAX)
                return wrongType(field, "an array of {name, value} with 32-bit integer values");
        }
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

int64_t RequestDecoder::characters(std::string_view text) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so each character counts
    // once, by its first byte. "é" is C3 A9 and counts as 1.
    return std::count_if(text.begin(), text.end(),
                         [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

DecodedRequest RequestDecoder::decode(const EndpointDef& def, std::string_view body) {
    DecodedRequest out;
    if (body.size() > kMaxBodyBytes) {
        out.error = ApiError{413, "body_too_large",
                             "The request body is larger than " + std::to_string(kMaxBodyBytes) + " bytes"};
        return out;
    }
    // A blank body goes on as an empty object, so missing required fields are still reported.
    if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) body = "{}";
    if (!nestingWithin(body, kMaxJsonDepth)) {
        out.error = badRequest("malformed_json", "The request body nests deeper than " +
                                                     std::to_string(kMaxJsonDepth) + " levels");
        return out;
    }
    // The last argument turns exceptions off: bad syntax or bad UTF-8 gives a discarded value
    // instead.
    Json parsed = Json::parse(body.begin(), body.end(), nullptr, false);
    if (parsed.is_discarded()) {
        out.error = badRequest("malformed_json", "The request body is not valid JSON (UTF-8)");
        return out;
    }
    if (!parsed.is_object()) {
        out.error = badRequest("invalid_request", "The request body must be a JSON object");
        return out;
    }
    // Unknown names are looked for before missing ones, so a misspelt required field is reported
    // under the name the caller sent.
    for (auto it = parsed.begin(); it != parsed.end(); ++it) {
        bool known = std::any_of(def.fields.begin(), def.fields.end(),
                                 [&](const FieldDef& f) { return f.name == it.key(); });
        if (!known) {
            std::string name = it.key();
            if (name.size() > 64) {
                // name[64] exists because the name is longer than 64 bytes. If bytes 63 and 64 are
                // one two-byte character, cut goes to 63 and the character is dropped whole.
                std::size_t cut = 64;  // on a character boundary, so the answer stays valid UTF-8
                while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
                name.resize(cut);
            }
            if (hasControlCharacter(name)) name = "(unprintable)";
            out.error = badRequest("unknown_field", "Field '" + name + "' is not part of " +
                                                        std::string(def.operation));
            return out;
        }
    }
    for (const FieldDef& field : def.fields) {
        auto it = parsed.find(field.name);
        // An explicit null counts as absent: it fails a required field and leaves an optional one
        // out of the result.
        if (it == parsed.end() || it->is_null()) {
            if (field.required) {
                out.error = badRequest("missing_field", "Field " + named(field.name) + " is required");
                return out;
            }
            continue;
        }
        if (auto e = checkField(field, *it)) {
            out.error = std::move(e);
            return out;
        }
        // Fields stored before a later one fails stay in out.fields, so error must be tested
        // before the fields are used.
        out.fields[std::string(field.name)] = std::move(*it);
    }
    return out;
}

}  // namespace zs::backend
