// The title configuration a backend serves: title id, title data (read-only for players),
// currencies with the balances a new player starts with, and the statistic names it keeps.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zs::backend {

struct TitleConfig {
    std::string titleId;
    /// Key to text, served exactly as configured (JSON values in the file are kept as their text).
    std::map<std::string, std::string> titleData;
    /// Currency code to starting balance; the codes are the only currencies the title knows.
    std::map<std::string, int64_t> startingBalances;
    std::vector<std::string> statistics;

    bool hasCurrency(const std::string& code) const { return startingBalances.count(code) != 0; }
    bool hasStatistic(const std::string& name) const;

    /// Reads the configuration file; on failure returns nothing and sets `error`.
    static std::optional<TitleConfig> load(const std::string& path, std::string* error);
    static std::optional<TitleConfig> parse(const std::string& text, std::string* error);
};

}  // namespace zs::backend
