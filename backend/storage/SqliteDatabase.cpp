/*
 * Reads and writes take different paths through transact. A read borrows a connection from the
 * idle pool, runs between BEGIN and COMMIT on the caller's own thread and hands the connection
 * back. A write is queued as a PendingWrite; one of the waiting callers takes a batch from the
 * queue and passes it to runWrites, which uses the separate writer connection. On both paths the
 * caller's work reaches SQLite through SqliteTransaction, which keeps prepared statements per
 * connection, and SQLite errors become StorageError in fail.
 */
#include "backend/storage/SqliteDatabase.h"

#include "engine/core/Log.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <unordered_map>

namespace zs::backend {

// Holds one handle and its prepared statements, keyed by SQL text. Just one thread may use it at a
// time, because it is opened without SQLite's own mutex.
struct SqliteDatabase::Connection {
    sqlite3* db = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> statements;

    // Statements go first: sqlite3_close refuses to close a handle that still has unfinalized
    // statements.
    ~Connection() {
        for (auto& [sql, statement] : statements) sqlite3_finalize(statement);
        if (db) sqlite3_close(db);
    }
};

namespace {

// Turns an SQLite code into the StorageError kind that callers see. A null db means the handle has
// no message to read, so the text comes from the code alone.
[[noreturn]] void fail(sqlite3* db, int code, std::string_view doing) {
    std::string what = std::string(doing) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    // Extended codes keep the primary code in the low byte: SQLITE_CONSTRAINT_UNIQUE is 2067, and
    // 2067 & 0xff gives 19, SQLITE_CONSTRAINT.
    int primary = code & 0xff;
    if (primary == SQLITE_CONSTRAINT) throw StorageError(StorageError::Kind::Conflict, what);
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_FULL ||
        primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN)
        throw StorageError(StorageError::Kind::Unavailable, what);
    throw StorageError(StorageError::Kind::Failed, what);
}

void run(sqlite3* db, const char* sql) {
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string what = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        // The message was copied before sqlite3_free, so fail gets no handle and just adds the
        // general text for the code.
        fail(nullptr, rc, std::string(sql) + ": " + what);
    }
}

// Runs statements inside a transaction that its creator has already begun; it neither commits nor
// rolls back. It refers to the connection's statement map and must not outlive that connection.
class SqliteTransaction : public SqlTransaction {
public:
    explicit SqliteTransaction(std::unordered_map<std::string, sqlite3_stmt*>& statements, sqlite3* db)
        : statements_(statements), db_(db) {}

    SqlRows query(std::string_view sql, const std::vector<SqlValue>& params) override {
        sqlite3_stmt* statement = prepare(sql);
        bind(statement, params);
        SqlRows rows;
        int columns = sqlite3_column_count(statement);
        for (;;) {
            int rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                // The cached statement is reset even on failure so that it can be bound again; the
                // handle still reports the error of the failed step afterwards.
                sqlite3_reset(statement);
                fail(db_, sqlite3_extended_errcode(db_), "statement failed");
            }
            std::vector<std::optional<std::string>> cells(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                // A NULL column stays an empty optional, which keeps it apart from an empty
                // string.
                if (sqlite3_column_type(statement, c) == SQLITE_NULL) continue;
                // The text is fetched before its byte count, so the count belongs to the converted
                // text; the explicit length also keeps embedded zero bytes.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                cells[static_cast<std::size_t>(c)] =
                    std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, c)));
            }
            rows.emplace_back(std::move(cells));
        }
        // Binding to a statement that was stepped and not reset is an error. Reset keeps the old
        // bindings, so they are cleared separately.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return rows;
    }

    int64_t execute(std::string_view sql, const std::vector<SqlValue>& params) override {
        query(sql, params);
        return sqlite3_changes(db_);
    }

    Dialect dialect() const override { return Dialect::Sqlite; }

private:
    // Looks the statement up by its exact text and compiles it on the first use. Each distinct
    // text stays cached as long as the connection, so values belong in params and not in the SQL.
    sqlite3_stmt* prepare(std::string_view sql) {
        std::string key(sql);
        auto it = statements_.find(key);
        if (it != statements_.end()) return it->second;
        sqlite3_stmt* statement = nullptr;
        int rc = sqlite3_prepare_v2(db_, key.c_str(), static_cast<int>(key.size()), &statement, nullptr);
        if (rc != SQLITE_OK) fail(db_, rc, "cannot prepare statement");
        statements_.emplace(std::move(key), statement);
        return statement;
    }

    void bind(sqlite3_stmt* statement, const std::vector<SqlValue>& params) {
        for (std::size_t i = 0; i < params.size(); ++i) {
            // SQLite counts parameters from 1, so params[0] goes to index 1.
            int index = static_cast<int>(i + 1);
            int rc = SQLITE_OK;
            if (std::holds_alternative<int64_t>(params[i]))
                rc = sqlite3_bind_int64(statement, index, std::get<int64_t>(params[i]));
            else if (std::holds_alternative<std::string>(params[i])) {
                const std::string& text = std::get<std::string>(params[i]);
                rc = sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                                       SQLITE_TRANSIENT);
            } else
                rc = sqlite3_bind_null(statement, index);
            if (rc != SQLITE_OK) fail(db_, rc, "cannot bind parameter");
        }
    }

    std::unordered_map<std::string, sqlite3_stmt*>& statements_;
    sqlite3* db_;
};

}  // namespace

// Lives on the stack of the waiting transact call, which cannot return before done is set. The
// flag is guarded by writeMutex_; error is filled in before that.
struct SqliteDatabase::PendingWrite {
    const std::function<void(SqlTransaction&)>* work = nullptr;
    std::exception_ptr error;
    bool done = false;
};

namespace {

// Enough to share one sync among every request a busy server has in flight.
constexpr std::size_t kMaxWriteBatch = 64;

std::unique_ptr<SqliteDatabase::Connection> openConnection(const std::string& path) {
    auto connection = std::make_unique<SqliteDatabase::Connection>();
    int rc = sqlite3_open_v2(path.c_str(), &connection->db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The handle is usually set even when opening fails, so fail can read its message and the
    // unique_ptr still closes it.
    if (rc != SQLITE_OK) fail(connection->db, rc, "cannot open SQLite store " + path);
    sqlite3_busy_timeout(connection->db, 10000);
    // Every acknowledged commit must survive a crash of the process or the machine.
    run(connection->db, "PRAGMA journal_mode=WAL");
    run(connection->db, "PRAGMA synchronous=FULL");
    // Foreign key enforcement is a per-connection setting, so it is switched on for each one
    // opened.
    run(connection->db, "PRAGMA foreign_keys=ON");
    return connection;
}

}  // namespace

SqliteDatabase::SqliteDatabase(const std::string& path, int connections) : path_(path) {
    std::filesystem::path file(path);
    if (file.has_parent_path()) {
        // A failure here is not reported; it shows up as a StorageError when the file cannot be
        // opened.
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    // The writer is opened first, so it creates a missing file and switches it to WAL before the
    // readers connect.
    writer_ = openConnection(path);
    int count = connections > 0 ? connections : 8;
    for (int i = 0; i < count; ++i) {
        connections_.push_back(openConnection(path));
        idle_.push_back(connections_.back().get());
    }
}

// Defined here because destroying the unique_ptrs needs the complete Connection type.
SqliteDatabase::~SqliteDatabase() = default;

SqliteDatabase::Connection* SqliteDatabase::acquire() {
    std::unique_lock lock(poolMutex_);
    poolReady_.wait(lock, [&] { return !idle_.empty(); });
    Connection* connection = idle_.back();
    idle_.pop_back();
    return connection;
}

void SqliteDatabase::release(Connection* connection) {
    {
        std::lock_guard lock(poolMutex_);
        idle_.push_back(connection);
    }
    poolReady_.notify_one();
}

// Exceptions from work reach the caller on both paths. A write may run on another caller's thread,
// so work must not depend on thread-local state, and it must not start another write, which would
// wait for the batch it is part of.
void SqliteDatabase::transact(TxKind kind, const std::function<void(SqlTransaction&)>& work) {
    if (kind == TxKind::Write) {
        // The first waiting writer commits for everyone queued behind it; the others sleep
        // until their own write is done.
        PendingWrite mine;
        mine.work = &work;
        std::unique_lock lock(writeMutex_);
        writeQueue_.push_back(&mine);
        while (!mine.done) {
            if (writing_) {
                writeDone_.wait(lock);
                continue;
            }
            writing_ = true;
            // With 70 writes queued, 64 are taken and 6 stay for the next round. The caller's own
            // write may be among those 6, hence the loop.
            std::size_t count = std::min(writeQueue_.size(), kMaxWriteBatch);
            std::vector<PendingWrite*> batch(writeQueue_.begin(), writeQueue_.begin() + static_cast<long>(count));
            writeQueue_.erase(writeQueue_.begin(), writeQueue_.begin() + static_cast<long>(count));
            // Unlocked while SQL runs, so that new writers can join the queue for the next batch.
            lock.unlock();
            runWrites(batch);
            lock.lock();
            // Once the lock is released a finished caller may return and its PendingWrite is gone,
            // so the batch is not touched after this.
            for (PendingWrite* pending : batch) pending->done = true;
            writing_ = false;
            writeDone_.notify_all();
        }
        if (mine.error) std::rethrow_exception(mine.error);
        return;
    }
    Connection* connection = acquire();
    struct Release {
        SqliteDatabase* self;
        Connection* connection;
        ~Release() { self->release(connection); }
    } releaseOnExit{this, connection};
    run(connection->db, "BEGIN");
    SqliteTransaction tx(connection->statements, connection->db);
    try {
        work(tx);
        run(connection->db, "COMMIT");
    } catch (...) {
        // Some errors have already ended the transaction, and then there is nothing to roll back.
        // The result is ignored so that the original exception is the one rethrown.
        if (!sqlite3_get_autocommit(connection->db)) sqlite3_exec(connection->db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void SqliteDatabase::runWrites(const std::vector<PendingWrite*>& batch) {
    sqlite3* db = writer_->db;
    // A write that already failed on its own keeps its error; the others get the shared one.
    auto failAll = [&](std::exception_ptr error) {
        for (PendingWrite* pending : batch)
            if (!pending->error) pending->error = error;
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    };
    try {
        // IMMEDIATE takes the write lock now, so waiting for another process happens before any
        // work has run.
        run(db, "BEGIN IMMEDIATE");
    } catch (...) {
        failAll(std::current_exception());
        return;
    }
    SqliteTransaction tx(writer_->statements, db);
    for (PendingWrite* pending : batch) {
        try {
            // If the second of three writes throws, its changes are undone to this point while the
            // first and third still commit.
            run(db, "SAVEPOINT request");
            (*pending->work)(tx);
            run(db, "RELEASE request");
        } catch (...) {
            pending->error = std::current_exception();
            // SQLite ends the whole transaction on some failures (disk full, I/O): then nothing
            // of the batch is kept and every write in it fails.
            if (sqlite3_get_autocommit(db)) {
                failAll(pending->error);
                return;
            }
            sqlite3_exec(db, "ROLLBACK TO request", nullptr, nullptr, nullptr);
            // ROLLBACK TO leaves the savepoint open, so it has to be released as well.
            sqlite3_exec(db, "RELEASE request", nullptr, nullptr, nullptr);
        }
    }
    try {
        run(db, "COMMIT");
    } catch (...) {
        failAll(std::current_exception());
    }
}

}  // namespace zs::backend
