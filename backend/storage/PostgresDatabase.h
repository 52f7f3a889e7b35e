// PostgreSQL storage over libpq: a pool of connections opened on demand, each re-established
// after the server went away, so the backend keeps serving once PostgreSQL is back.
#pragma once

#include "backend/Database.h"

#include <condition_variable>
#include <mutex>

namespace zs::backend {

class PostgresDatabase : public Database {
public:
    /// Connects once at construction to fail early on a wrong address (throws StorageError).
    PostgresDatabase(const std::string& url, int connections);
    ~PostgresDatabase() override;

    void transact(TxKind kind, const std::function<void(SqlTransaction&)>& work) override;
    Dialect dialect() const override { return Dialect::Postgres; }
    std::string describe() const override { return describe_; }

    struct Connection;  ///< one libpq connection with its prepared statements

private:
    Connection* acquire();
    void release(Connection* connection);

    std::string url_;
    std::string describe_;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::vector<Connection*> idle_;
    std::mutex poolMutex_;
    std::condition_variable poolReady_;
};

}  // namespace zs::backend
