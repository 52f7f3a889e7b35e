/*
 * Parses a cell's text as a 64-bit integer; text with no leading number reads as 0.
 */
#include "backend/SqlRow.h"

#include <charconv>

namespace zs::backend {

int64_t SqlRow::integer(std::size_t column) const {
    const auto& cell = cells_.at(column);
    if (!cell) return 0;
    int64_t value = 0;
    std::from_chars(cell->data(), cell->data() + cell->size(), value);
    return value;
}

}  // namespace zs::backend
