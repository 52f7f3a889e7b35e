// The statements of one open transaction. Placeholders are written ?1, ?2, ... in both dialects;
// every value from outside is a bound parameter, never part of the SQL text.
#pragma once

#include "backend/SqlRow.h"

#include <string_view>

namespace zs::backend {

enum class Dialect { Sqlite, Postgres };

class SqlTransaction {
public:
    virtual ~SqlTransaction() = default;
    virtual SqlRows query(std::string_view sql, const std::vector<SqlValue>& params = {}) = 0;
    /// Runs a statement; returns the number of rows it changed.
    virtual int64_t execute(std::string_view sql, const std::vector<SqlValue>& params = {}) = 0;
    virtual Dialect dialect() const = 0;
};

}  // namespace zs::backend
