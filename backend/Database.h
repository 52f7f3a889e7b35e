// The backend's storage: a pool of connections to SQLite or PostgreSQL that runs whole
// transactions. Throws StorageError.
#pragma once

#include "backend/SqlTransaction.h"
#include "backend/StorageError.h"

#include <functional>
#include <memory>
#include <string>

namespace zs::backend {

enum class TxKind { Read, Write };

class Database {
public:
    virtual ~Database() = default;
    /// Runs `work` in one transaction, committed when it returns and rolled back when it throws
    /// (the exception goes on to the caller). Safe from many threads at once.
    virtual void transact(TxKind kind, const std::function<void(SqlTransaction&)>& work) = 0;
    virtual Dialect dialect() const = 0;
    /// What the store is, for the log: a file path, or a PostgreSQL address without credentials.
    virtual std::string describe() const = 0;

    /// A PostgreSQL URL ("postgresql://..." or "postgres://...") opens PostgreSQL; anything else
    /// is a SQLite file (created with its folder when missing).
    static std::unique_ptr<Database> open(const std::string& target, int connections);
};

}  // namespace zs::backend
