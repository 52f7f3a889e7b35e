// The store's schema on start: made on an empty store, brought up from an older version, and a
// store from a newer build refused rather than misread.
#include "backend/BackendServer.h"
#include "backend/Database.h"
#include "backend/Schema.h"
#include "tests/backend/BackendFixture.h"

namespace zs::backend::test {
namespace {

int storedVersion(Database& database) {
    int version = 0;
    database.transact(TxKind::Read, [&](SqlTransaction& tx) {
        version = static_cast<int>(tx.query("SELECT MAX(version) FROM schema_version").at(0).integer(0));
    });
    return version;
}

TEST(Schema, OlderStoresAreMigratedAndNewerOnesRefused) {
    TempDir dir;
    auto database = Database::open((dir.path() / "backend.db").string(), 1);
    EXPECT_EQ(Schema::migrate(*database), Schema::currentVersion());
    EXPECT_EQ(Schema::migrate(*database), Schema::currentVersion()) << "a second start changes nothing";

    // Back to the first version's layout: without the recovery tables.
    database->transact(TxKind::Write, [](SqlTransaction& tx) {
        tx.execute("DROP TABLE outbox");
        tx.execute("DROP TABLE recovery_tokens");
        tx.execute("DELETE FROM schema_version WHERE version > 1");
    });
    EXPECT_EQ(Schema::migrate(*database), Schema::currentVersion());
    EXPECT_EQ(storedVersion(*database), Schema::currentVersion());
    database->transact(TxKind::Read, [](SqlTransaction& tx) { tx.query("SELECT COUNT(*) FROM outbox"); });

    database->transact(TxKind::Write, [](SqlTransaction& tx) {
        tx.execute("INSERT INTO schema_version (version, applied_at) VALUES (?1, 0)", {int64_t{99}});
    });
    EXPECT_THROW(Schema::migrate(*database), StorageError);
    database.reset();
    BackendServerConfig config;
    config.database = (dir.path() / "backend.db").string();
    std::string error;
    EXPECT_FALSE(BackendServer::start(config, &error));
    EXPECT_NE(error.find("newer than this build"), std::string::npos) << error;
}

}  // namespace
}  // namespace zs::backend::test
