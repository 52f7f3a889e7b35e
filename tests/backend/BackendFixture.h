// A backend on loopback for one test, on the store the test is parameterised with: SQLite in a
// fresh folder, or the PostgreSQL server named by ZS_TEST_PG_URL (skipped when unset). Every
// test uses fresh custom ids and its own statistic, so tests can share one PostgreSQL database.
#pragma once

#include "backend/BackendServer.h"
#include "backend/Json.h"
#include "tests/backend/TestHttp.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace zs::backend::test {

enum class StoreKind { Sqlite, Postgres };
inline void PrintTo(StoreKind kind, std::ostream* out) { *out << (kind == StoreKind::Sqlite ? "Sqlite" : "Postgres"); }

struct Player {
    std::string id;
    std::string ticket;
};

struct Answer {
    int status = 0;
    Json body;
    /// The error code of an error answer, empty otherwise.
    std::string code() const;
};

using zs::test::TempDir;

/// The database target for a store kind ("" for PostgreSQL without ZS_TEST_PG_URL).
std::string storeTarget(StoreKind kind, const TempDir& dir);
/// A random suffix for ids and names that must not meet other tests' ones.
std::string uniqueName(const std::string& prefix);

/// POSTs to a backend on `port`; the answer's JSON when it is 200, null otherwise.
Json postTo(int port, const std::string& path, const Json& body, const std::string& ticket = {});

class BackendTest : public ::testing::TestWithParam<StoreKind> {
protected:
    static constexpr const char* kTitleId = "ZSTEST";
    static constexpr int64_t kStartGems = 300;
    static constexpr const char* kTemplate = "[{\"Version\": \"1.5\",  \"Exp\":0, \"NameSkins\":\"Ärger \\u00e9\"}]\n";

    void SetUp() override;
    void TearDown() override;

    /// POST `body` to `path`; the answer parsed (null body when it is not JSON).
    Answer post(const std::string& path, const Json& body, const std::string& ticket = {});
    /// Logs in a new device (or `customId`) with account creation.
    Player login(const std::string& customId = {}, const std::string& country = "DE");
    /// Moves the server's clock forward.
    void advanceClock(int64_t seconds) { clockOffsetMs_ += seconds * 1000; }

    TempDir dir_;
    std::string target_;
    std::string statistic_;  ///< a statistic only this test writes
    std::unique_ptr<BackendServer> server_;
    std::atomic<int64_t> clockOffsetMs_{0};
};

/// Names the parameter in test names: Stores/BackendTest.Case/Sqlite.
std::string storeName(const ::testing::TestParamInfo<StoreKind>& info);

#define ZS_BACKEND_STORES(Suite)                                                                             \
    INSTANTIATE_TEST_SUITE_P(Stores, Suite,                                                                  \
                             ::testing::Values(::zs::backend::test::StoreKind::Sqlite,                       \
                                               ::zs::backend::test::StoreKind::Postgres),                    \
                             ::zs::backend::test::storeName)

}  // namespace zs::backend::test
