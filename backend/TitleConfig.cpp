/*
 * Reads a title's settings from JSON text and checks them while copying them into a TitleConfig.
 * load() reads the file whole and hands the text to parse(), which stops at the first fault, so
 * callers get either a full configuration or none. A null error pointer is accepted and just loses
 * the reason.
 */
#include "backend/TitleConfig.h"

#include "backend/Json.h"
#include "backend/Endpoints.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace zs::backend {

bool TitleConfig::hasStatistic(const std::string& name) const {
    return std::find(statistics.begin(), statistics.end(), name) != statistics.end();
}

std::optional<TitleConfig> TitleConfig::load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open title configuration " + path;
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto config = parse(text.str(), error);
    // parse() knows no path, so it is put in front of the reason here.
    if (!config && error) *error = path + ": " + *error;
    return config;
}

std::optional<TitleConfig> TitleConfig::parse(const std::string& text, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<TitleConfig> {
        if (error) *error = why;
        return std::nullopt;
    };
    // Ordered, so a template keeps its keys in the order the file gives them.
    nlohmann::ordered_json root = nlohmann::ordered_json::parse(text, nullptr, false);
    // Covers bad syntax too: with exceptions off, the parser gives a discarded value, which is not
    // an object.
    if (!root.is_object()) return fail("the title configuration is not a JSON object");
    TitleConfig config;
    if (!root.contains("titleId") || !root["titleId"].is_string() || root["titleId"].get<std::string>().empty())
        return fail("\"titleId\" must be a non-empty string");
    config.titleId = root["titleId"].get<std::string>();

    if (root.contains("titleData")) {
        if (!root["titleData"].is_object()) return fail("\"titleData\" must be an object");
        // A string is stored without its JSON quotes; other values are kept as compact JSON text,
        // so [1, 2] becomes [1,2].
        for (auto it = root["titleData"].begin(); it != root["titleData"].end(); ++it)
            config.titleData[it.key()] = it.value().is_string() ? it.value().get<std::string>() : it.value().dump();
    }
    // Required, unlike titleData and statistics, though the object may be empty.
    if (!root.contains("currencies") || !root["currencies"].is_object())
        return fail("\"currencies\" must be an object of code to starting balance");
    for (auto it = root["currencies"].begin(); it != root["currencies"].end(); ++it) {
        if (it.key().size() != 2) return fail("currency codes have two characters: " + it.key());
        // A value past INT64_MAX turns negative in the signed read, so the < 0 test refuses it.
        if (!it.value().is_number_integer() || it.value().get<int64_t>() < 0 ||
            it.value().get<int64_t>() > kMaxBalance)
            return fail("starting balance of " + it.key() + " must be an integer from 0 to " +
                        std::to_string(kMaxBalance));
        config.startingBalances[it.key()] = it.value().get<int64_t>();
    }
    if (root.contains("statistics")) {
        if (!root["statistics"].is_array()) return fail("\"statistics\" must be an array of names");
        for (const auto& name : root["statistics"]) {
            if (!name.is_string() || name.get<std::string>().empty())
                return fail("\"statistics\" must be an array of names");
            // Order and duplicates stay as the file has them.
            config.statistics.push_back(name.get<std::string>());
        }
    }
    return config;
}

}  // namespace zs::backend
