// One row of a query's answer: every cell as text (NULL kept apart), read as text or integer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zs::backend {

/// A bound parameter: NULL, a 64-bit integer or a text.
using SqlValue = std::variant<std::nullptr_t, int64_t, std::string>;

class SqlRow {
public:
    explicit SqlRow(std::vector<std::optional<std::string>> cells) : cells_(std::move(cells)) {}
    bool isNull(std::size_t column) const { return !cells_.at(column); }
    /// The cell as text; empty for NULL.
    std::string text(std::size_t column) const { return cells_.at(column).value_or(std::string()); }
    /// The cell as an integer; 0 for NULL.
    int64_t integer(std::size_t column) const;
    std::size_t size() const { return cells_.size(); }

private:
    std::vector<std::optional<std::string>> cells_;
};

using SqlRows = std::vector<SqlRow>;

}  // namespace zs::backend
