/*
 * Brings a store's tables up to date from a built-in, numbered list of SQL steps. migrate() walks
 * that list from oldest to newest; each step gets its own transaction, in which it reads the
 * stored version, then either skips itself if that is high enough or runs its statements and
 * records its number in schema_version. A fresh store starts from version 0, so creating and
 * upgrading share one path.
 */
#include "backend/Schema.h"

#include "engine/core/Log.h"

#include <string>

namespace zs::backend {
namespace {

// One step of the schema's history. The statements run in list order, so a table must come before
// its indexes and before the tables that refer to it.
struct Migration {
    int version;
    std::vector<const char*> statements;
    std::vector<const char*> postgresOnly;  ///< SQLite does the same in the statements' SQL
};

// Types are spelt so that both dialects read them alike (BIGINT, TEXT). Text ids keep the
// schema free of per-dialect auto-increment.
const std::vector<Migration>& migrations() {
    // Versions must rise from entry to entry: currentVersion() takes the last one, and a step is
    // skipped once the stored version has reached its number. New changes therefore belong in a
    // new entry, as an edit to an applied entry does not reach that store.
    static const std::vector<Migration> list = {
        {1,
         {"CREATE TABLE IF NOT EXISTS players ("
          " id TEXT PRIMARY KEY,"
          " created_at BIGINT NOT NULL,"
          " last_login BIGINT NOT NULL,"
          " display_name TEXT,"
          " country TEXT,"
          " username TEXT, username_key TEXT UNIQUE,"
          " email TEXT, email_key TEXT UNIQUE,"
          " password_hash TEXT)",
          "CREATE TABLE IF NOT EXISTS custom_ids ("
          " custom_id TEXT PRIMARY KEY,"
          " player_id TEXT NOT NULL REFERENCES players(id))",
          "CREATE INDEX IF NOT EXISTS custom_ids_player ON custom_ids(player_id)",
          "CREATE TABLE IF NOT EXISTS sessions ("
          " ticket_hash TEXT PRIMARY KEY,"
          " player_id TEXT NOT NULL REFERENCES players(id),"
          " expires_at BIGINT NOT NULL)",
          "CREATE INDEX IF NOT EXISTS sessions_player ON sessions(player_id)",
          "CREATE TABLE IF NOT EXISTS user_data ("
          " player_id TEXT NOT NULL REFERENCES players(id),"
          " data_key TEXT NOT NULL,"
          " data_value TEXT NOT NULL,"
          " updated_at BIGINT NOT NULL,"
          " PRIMARY KEY (player_id, data_key))",
          "CREATE TABLE IF NOT EXISTS currencies ("
          " player_id TEXT NOT NULL REFERENCES players(id),"
          " code TEXT NOT NULL,"
          " balance BIGINT NOT NULL CHECK (balance >= 0),"
          " PRIMARY KEY (player_id, code))",
          "CREATE TABLE IF NOT EXISTS statistics ("
          " player_id TEXT NOT NULL REFERENCES players(id),"
          " name TEXT NOT NULL,"
          " value BIGINT NOT NULL,"
          " reached_order BIGINT NOT NULL,"
          " updated_at BIGINT NOT NULL,"
          " PRIMARY KEY (player_id, name))",
          "CREATE INDEX IF NOT EXISTS statistics_rank ON statistics(name, value DESC, reached_order)",
          "CREATE INDEX IF NOT EXISTS statistics_order ON statistics(reached_order)"},
         {"CREATE SEQUENCE IF NOT EXISTS statistics_reached_seq"}},
        {2,
         {"CREATE TABLE IF NOT EXISTS recovery_tokens ("
          " token_hash TEXT PRIMARY KEY,"
          " player_id TEXT NOT NULL REFERENCES players(id),"
          " expires_at BIGINT NOT NULL,"
          " used_at BIGINT)",
          "CREATE TABLE IF NOT EXISTS outbox ("
          " id TEXT PRIMARY KEY,"
          " recipient TEXT NOT NULL,"
          " subject TEXT NOT NULL,"
          " body TEXT NOT NULL,"
          " created_at BIGINT NOT NULL,"
          " expires_at BIGINT NOT NULL,"
          " sent_at BIGINT)",
          "CREATE INDEX IF NOT EXISTS outbox_unsent ON outbox(sent_at, created_at)"}},
    };
    return list;
}

int storedVersion(SqlTransaction& tx) {
    SqlRows rows = tx.query("SELECT MAX(version) FROM schema_version");
    // MAX over an empty table yields one row holding NULL, which integer() reads as 0, so a new
    // store counts as version 0.
    return rows.empty() ? 0 : static_cast<int>(rows[0].integer(0));
}

}  // namespace

int Schema::currentVersion() { return migrations().back().version; }

int Schema::migrate(Database& database) {
    int version = 0;
    for (const Migration& migration : migrations()) {
        bool applied = false;
        database.transact(TxKind::Write, [&](SqlTransaction& tx) {
            // Two servers starting on one PostgreSQL database take turns here.
            if (tx.dialect() == Dialect::Postgres) tx.query("SELECT pg_advisory_xact_lock(7210042)");
            // Has to exist before storedVersion() can read it; later passes find it and change
            // nothing.
            tx.execute("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT PRIMARY KEY, applied_at BIGINT NOT NULL)");
            version = storedVersion(tx);
            // Tested before the step's statements run: a store at version 3 is refused by a build
            // whose list ends at 2.
            if (version > currentVersion())
                throw StorageError(StorageError::Kind::Failed,
                                   "the store is at schema version " + std::to_string(version) +
                                       ", newer than this build's " + std::to_string(currentVersion()));
            // A store at version 1 returns here in the first pass and gets the second step's
            // statements in the next. version already holds the stored number, so migrate()
            // returns the right one even when nothing was applied.
            if (version >= migration.version) return;
            for (const char* statement : migration.statements) tx.execute(statement);
            if (tx.dialect() == Dialect::Postgres)
                for (const char* statement : migration.postgresOnly) tx.execute(statement);
            // Goes in the same transaction as the statements, so the tables and the recorded
            // version are committed together.
            tx.execute("INSERT INTO schema_version (version, applied_at) VALUES (?1, ?2)",
                       {int64_t{migration.version}, int64_t{0}});
            version = migration.version;
            applied = true;
        });
        if (applied) logInfo("Storage schema migrated to version ", version);
    }
    return version;
}

}  // namespace zs::backend
