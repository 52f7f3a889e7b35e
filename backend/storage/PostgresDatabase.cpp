/*
 * Runs the storage layer's transactions on PostgreSQL through libpq, over a fixed pool of
 * connections. transact borrows a connection, waiting when none is idle, opens or reopens it if
 * needed, runs the caller's work between BEGIN and COMMIT, and returns it to the pool however it
 * ends. Statements are prepared once per connection and reused by their SQL text. Errors become
 * StorageError, whose kind tells the caller whether it was a conflict, an unavailable database or
 * another failure.
 */
#include "backend/storage/PostgresDatabase.h"

#include "engine/core/Log.h"

#include <libpq-fe.h>

#include <unordered_map>

namespace zs::backend {

// One pool slot. conn is null until first use, and prepared is valid just for the session behind
// conn: the server forgets its prepared statements when that session ends.
struct PostgresDatabase::Connection {
    PGconn* conn = nullptr;
    std::unordered_map<std::string, std::string> prepared;  // SQL text to statement name

    ~Connection() {
        if (conn) PQfinish(conn);
    }
};

namespace {

// Without a processor of its own, libpq prints server notices to stderr.
void ignoreNotice(void*, const char*) {}

bool broken(PGconn* conn) { return !conn || PQstatus(conn) != CONNECTION_OK; }

std::string firstLine(const char* message) {
    std::string text = message ? message : "";
    auto end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

// Takes over result and frees it, so the message and the state are copied out first. A null result
// is allowed; the text then comes from the connection. A lost connection is checked before the
// SQLSTATE, as it makes any error Unavailable; 23505 is a unique violation.
[[noreturn]] void fail(PGconn* conn, PGresult* result, std::string_view doing) {
    std::string what = std::string(doing) + ": " +
                       firstLine(result ? PQresultErrorMessage(result) : PQerrorMessage(conn));
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    std::string sqlState = state ? state : "";
    if (result) PQclear(result);
    if (broken(conn)) throw StorageError(StorageError::Kind::Unavailable, what);
    if (sqlState == "23505") throw StorageError(StorageError::Kind::Conflict, what);
    // Serialization failures and deadlocks: nothing was written; the client may try again.
    if (sqlState == "40001" || sqlState == "40P01" || sqlState.rfind("08", 0) == 0 || sqlState.rfind("57", 0) == 0)
        throw StorageError(StorageError::Kind::Unavailable, what);
    throw StorageError(StorageError::Kind::Failed, what);
}

// Statements are written with SQLite's ?N placeholders; PostgreSQL numbers them $N.
std::string translate(std::string_view sql) {
    // Every question mark is replaced, inside string literals too, so a statement can use it for
    // placeholders only. "id = ?1" becomes "id = $1".
    std::string out(sql);
    for (char& c : out)
        if (c == '?') c = '$';
    return out;
}

void run(PGconn* conn, const char* sql) {
    PGresult* result = PQexec(conn, sql);
    ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(conn, result, sql);
    PQclear(result);
}

PGconn* connect(const std::string& url) {
    PGconn* conn = PQconnectdb(url.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::string what = "cannot connect to PostgreSQL: " + firstLine(PQerrorMessage(conn));
        // A failed PGconn must be finished as well, and its message is copied before that frees
        // it.
        PQfinish(conn);
        throw StorageError(StorageError::Kind::Unavailable, what);
    }
    PQsetNoticeProcessor(conn, ignoreNotice, nullptr);
    return conn;
}

class PostgresTransaction : public SqlTransaction {
public:
    explicit PostgresTransaction(PostgresDatabase::Connection& connection) : connection_(connection) {}

    SqlRows query(std::string_view sql, const std::vector<SqlValue>& params) override {
        PGresult* result = exec(sql, params);
        SqlRows rows;
        int count = PQntuples(result), columns = PQnfields(result);
        rows.reserve(static_cast<std::size_t>(count));
        for (int r = 0; r < count; ++r) {
            std::vector<std::optional<std::string>> cells(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c)
                if (!PQgetisnull(result, r, c))
                    cells[static_cast<std::size_t>(c)] =
                        std::string(PQgetvalue(result, r, c), static_cast<std::size_t>(PQgetlength(result, r, c)));
            rows.emplace_back(std::move(cells));
        }
        PQclear(result);
        return rows;
    }

    int64_t execute(std::string_view sql, const std::vector<SqlValue>& params) override {
        PGresult* result = exec(sql, params);
        std::string changed = PQcmdTuples(result);
        PQclear(result);
        // PQcmdTuples gives an empty string for commands that count no rows, which stoll would
        // reject with an exception.
        return changed.empty() ? 0 : std::stoll(changed);
    }

    Dialect dialect() const override { return Dialect::Postgres; }

private:
    PGresult* exec(std::string_view sql, const std::vector<SqlValue>& params) {
        PGconn* conn = connection_.conn;
        std::string key(sql);
        auto it = connection_.prepared.find(key);
        if (it == connection_.prepared.end()) {
            // Entries are never removed one by one, so the map's size gives an unused name: zs0,
            // then zs1. On reconnect the map is cleared and the names start again in a new
            // session.
            std::string name = "zs" + std::to_string(connection_.prepared.size());
            PGresult* prepared = PQprepare(conn, name.c_str(), translate(sql).c_str(), 0, nullptr);
            if (PQresultStatus(prepared) != PGRES_COMMAND_OK) fail(conn, prepared, "cannot prepare statement");
            PQclear(prepared);
            it = connection_.prepared.emplace(std::move(key), std::move(name)).first;
        }
        // Sized in full before the loop, because values keeps pointers into these strings and a
        // growing vector would invalidate them. A parameter that is neither integer nor string
        // leaves its pointer null, which libpq sends as SQL NULL.
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (std::holds_alternative<int64_t>(params[i])) texts[i] = std::to_string(std::get<int64_t>(params[i]));
            else if (std::holds_alternative<std::string>(params[i])) texts[i] = std::get<std::string>(params[i]);
            else continue;
            values[i] = texts[i].c_str();
        }
        PGresult* result = PQexecPrepared(conn, it->second.c_str(), static_cast<int>(params.size()),
                                          values.data(), nullptr, nullptr, 0);
        ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(conn, result, "statement failed");
        return result;
    }

    PostgresDatabase::Connection& connection_;
};

}  // namespace

PostgresDatabase::PostgresDatabase(const std::string& url, int connections) : url_(url) {
    // Zero or a negative number means 16 connections.
    int count = connections > 0 ? connections : 16;
    for (int i = 0; i < count; ++i) {
        connections_.push_back(std::make_unique<Connection>());
        idle_.push_back(connections_.back().get());
    }
    // Only the first is opened here, so a bad URL or an unreachable server throws at once. The
    // others are opened by the transact that first borrows them.
    Connection* first = connections_.front().get();
    first->conn = connect(url_);
    describe_ = std::string("PostgreSQL database ") + PQdb(first->conn) + " at " +
                (PQhost(first->conn) ? PQhost(first->conn) : "") + ":" + PQport(first->conn);
}

PostgresDatabase::~PostgresDatabase() = default;

PostgresDatabase::Connection* PostgresDatabase::acquire() {
    std::unique_lock lock(poolMutex_);
    poolReady_.wait(lock, [&] { return !idle_.empty(); });
    // Takes the connection returned last, so under light load the same few are used again and the
    // others may stay unopened.
    Connection* connection = idle_.back();
    idle_.pop_back();
    return connection;
}

void PostgresDatabase::release(Connection* connection) {
    {
        std::lock_guard lock(poolMutex_);
        idle_.push_back(connection);
    }
    poolReady_.notify_one();
}

void PostgresDatabase::transact(TxKind kind, const std::function<void(SqlTransaction&)>& work) {
    Connection* connection = acquire();
    // Gives the connection back on every way out, including a failed reconnect or an exception
    // from work, so the pool does not shrink.
    struct Release {
        PostgresDatabase* self;
        Connection* connection;
        ~Release() { self->release(connection); }
    } releaseOnExit{this, connection};

    auto reconnect = [&] {
        connection->prepared.clear();
        if (connection->conn) PQfinish(connection->conn);
        // Set to null before connect, which may throw: the slot then returns to the pool as broken
        // and the next borrower tries again, without a pointer to a finished connection.
        connection->conn = nullptr;
        connection->conn = connect(url_);
    };
    if (broken(connection->conn)) reconnect();
    // A connection that went bad while idle (a server restart) fails at BEGIN, before anything
    // was sent: open it again and go on, so one restart costs no failed request.
    PGresult* begin = PQexec(connection->conn, kind == TxKind::Write ? "BEGIN" : "BEGIN READ ONLY");
    if (PQresultStatus(begin) != PGRES_COMMAND_OK) {
        PQclear(begin);
        reconnect();
        // A second failure is thrown to the caller and not retried.
        run(connection->conn, kind == TxKind::Write ? "BEGIN" : "BEGIN READ ONLY");
    } else {
        PQclear(begin);
    }
    PostgresTransaction tx(*connection);
    try {
        work(tx);
        run(connection->conn, "COMMIT");
    } catch (...) {
        // Without ROLLBACK the connection would go back to the pool inside an open transaction. A
        // broken one has no session left to roll back and is reopened on its next use; the first
        // error is passed on either way.
        if (!broken(connection->conn)) {
            PGresult* rollback = PQexec(connection->conn, "ROLLBACK");
            PQclear(rollback);
        }
        throw;
    }
}

}  // namespace zs::backend
