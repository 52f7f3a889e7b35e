// SQLite storage: a pool of connections to one file in WAL mode with full sync, so an answered
// write is on disk before the answer leaves. Readers run beside the writer. Write transactions
// that arrive together are committed together (group commit): each runs inside its own savepoint
// of one SQLite transaction, so each still succeeds or fails alone, and one sync covers them all.
#pragma once

#include "backend/Database.h"

#include <condition_variable>
#include <exception>
#include <mutex>

namespace zs::backend {

class SqliteDatabase : public Database {
public:
    SqliteDatabase(const std::string& path, int connections);
    ~SqliteDatabase() override;

    void transact(TxKind kind, const std::function<void(SqlTransaction&)>& work) override;
    Dialect dialect() const override { return Dialect::Sqlite; }
    std::string describe() const override { return "SQLite " + path_; }

    struct Connection;  ///< one SQLite connection with its prepared statements

private:
    struct PendingWrite;
    void runWrites(const std::vector<PendingWrite*>& batch);
    Connection* acquire();
    void release(Connection* connection);

    std::string path_;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::vector<Connection*> idle_;
    std::mutex poolMutex_;
    std::condition_variable poolReady_;
    std::unique_ptr<Connection> writer_;
    std::mutex writeMutex_;
    std::condition_variable writeDone_;
    std::vector<PendingWrite*> writeQueue_;
    bool writing_ = false;
};

}  // namespace zs::backend
