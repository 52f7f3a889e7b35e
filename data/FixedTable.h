// A small read-only table from a text key to a value, kept in insertion order and built at
// compile time, so it exists before any code runs and never changes.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace zs {

/// One row of a FixedTable.
template <typename V>
struct FixedRow {
    std::string_view key;
    V value;
};

template <typename V>
class FixedTable {
public:
    constexpr explicit FixedTable(std::span<const FixedRow<V>> rows) : rows_(rows) {}

    /// The value under `key`, or nullptr when the table holds no such row.
    constexpr const V* find(std::string_view key) const {
        for (const auto& row : rows_)
            if (row.key == key) return &row.value;
        return nullptr;
    }
    /// True when the table holds a row for `key`.
    constexpr bool contains(std::string_view key) const { return find(key) != nullptr; }
    /// The value under `key`, or `fallback` when the table holds no such row.
    constexpr V valueOr(std::string_view key, V fallback) const {
        const V* v = find(key);
        return v ? *v : fallback;
    }

    constexpr size_t size() const { return rows_.size(); }
    /// Rows in insertion order.
    constexpr auto begin() const { return rows_.begin(); }
    constexpr auto end() const { return rows_.end(); }

private:
    std::span<const FixedRow<V>> rows_;
};

}  // namespace zs
