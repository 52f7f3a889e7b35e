// Acknowledged writes survive a kill of the zs-backend process: the built program is started,
// written to, killed with SIGKILL right after its last answer, started again and read.
#include "tests/backend/BackendFixture.h"

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace zs::backend::test {
namespace {

class BackendProcess {
public:
    // Starts zs-backend on a free port and waits for its "serving" line (up to 60 s).
    BackendProcess(const std::string& database, const std::string& logFile) {
        int port = freePort();
        pid_ = fork();
        if (pid_ == 0) {
            std::string portText = std::to_string(port);
            execl(ZS_BINARY_DIR "/app/zs-backend", "zs-backend", "--port", portText.c_str(), "--db", database.c_str(),
                  "--log", logFile.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 600; ++i) {
            HttpAnswer health = httpRequest(port, "GET", "/v1/health", "");
            if (health.status == 200) {
                port_ = port;
                return;
            }
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            usleep(100 * 1000);
        }
    }
    ~BackendProcess() { kill9(); }
    int port() const { return port_; }
    void kill9() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

Json postTo(int port, const std::string& path, const Json& body, const std::string& ticket = {}) {
    HttpAnswer raw = httpRequest(port, "POST", path, body.dump(), ticket);
    Json parsed = Json::parse(raw.body, nullptr, false);
    return raw.status == 200 ? parsed : Json();
}

class DurabilityTest : public ::testing::TestWithParam<StoreKind> {};

TEST_P(DurabilityTest, AcknowledgedWritesSurviveAKill) {
    TempDir dir;
    std::string database = storeTarget(GetParam(), dir);
    if (database.empty()) GTEST_SKIP() << "ZS_TEST_PG_URL is not set: no PostgreSQL server to test against";
    std::string log = (dir.path() / "backend.log").string();
    std::string device = uniqueName("device-");
    constexpr int kWrites = 20;
    std::string player;
    {
        BackendProcess backend(database, log);
        ASSERT_NE(backend.port(), 0) << "zs-backend did not start; see " << log;
        Json login = postTo(backend.port(), "/v1/login/custom-id",
                            {{"titleId", "ZSURV"}, {"customId", device}, {"createAccount", true}});
        ASSERT_TRUE(login.is_object());
        player = login["playerId"];
        std::string ticket = login["sessionTicket"];
        for (int i = 0; i < kWrites; ++i) {
            ASSERT_TRUE(postTo(backend.port(), "/v1/user-data/update",
                               {{"data", {{zs::test::numbered("k", i), zs::test::numbered("value ", i)}}}}, ticket).is_object());
            ASSERT_TRUE(postTo(backend.port(), "/v1/currency/add", {{"currency", "TK"}, {"amount", 1}}, ticket).is_object());
        }
        backend.kill9();
    }
    BackendProcess again(database, log);
    ASSERT_NE(again.port(), 0) << "zs-backend did not start again; see " << log;
    Json login = postTo(again.port(), "/v1/login/custom-id", {{"titleId", "ZSURV"}, {"customId", device}});
    ASSERT_TRUE(login.is_object());
    EXPECT_EQ(login["playerId"], player);
    std::string ticket = login["sessionTicket"];
    Json data = postTo(again.port(), "/v1/user-data/get", Json::object(), ticket);
    ASSERT_EQ(data["data"].size(), static_cast<std::size_t>(kWrites));
    EXPECT_EQ(data["data"]["k19"]["value"], "value 19");
    Json inventory = postTo(again.port(), "/v1/inventory/get", Json::object(), ticket);
    EXPECT_EQ(inventory["virtualCurrency"]["TK"], 1 + kWrites) << "every acknowledged grant is kept";
}

ZS_BACKEND_STORES(DurabilityTest);

}  // namespace
}  // namespace zs::backend::test
