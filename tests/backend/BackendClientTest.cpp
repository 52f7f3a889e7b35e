// The game's client: callbacks only inside pump(), on the calling thread, in arrival order;
// failures with readable texts for refusals, timeouts and an unreachable backend; embedded mode.
#include "backend/client/BackendClient.h"
#include "backend/client/EmbeddedBackend.h"
#include "tests/backend/BackendFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace zs::backend::test {
namespace {

// Pumps until `done` holds or 30 s pass (an answer on a loaded machine can be slow).
template <typename Done>
bool pumpUntil(BackendClient& client, Done done) {
    // steady_clock doesn't jump when the system time is changed, so the limit stays 30 s.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The condition is tested before the deadline, so a result that is already there returns true
    // without another pump.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Callbacks run inside this call, on this thread, so `done` may read variables they set
        // without a lock.
        client.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class BackendClientTest : public ::testing::Test {
protected:
    // Also called by hand in the middle of a test to reopen the same folder, so it must not clear
    // or replace dir_.
    void SetUp() override {
        BackendClientSettings settings;
        settings.address = "embedded";
        settings.dataDir = dir_.path().string();
        settings.workers = 1;
        std::string error;
        client_ = BackendClient::create(settings, &error);
        ASSERT_TRUE(client_) << error;
    }

    // Logs in and waits for the answer. On failure `done` stays false, so the wait runs to its
    // limit. The ASSERT then leaves only this helper, not the calling test.
    void loginAs(const std::string& device) {
        bool done = false;
        client_->loginWithCustomId(client_->embeddedTitleId(), device, true, "DE",
                                   [&](const Json&) { done = true; },
                                   [&](const BackendError& e) { FAIL() << e.report(); });
        ASSERT_TRUE(pumpUntil(*client_, [&] { return done; }));
    }

    // Declared before client_, so it is destroyed after it: the embedded store is shut down while
    // its folder still exists.
    TempDir dir_;
    std::unique_ptr<BackendClient> client_;
};

// Sends five requests, waits until all answers are in, and only then pumps. This separates arrival
// from delivery.
TEST_F(BackendClientTest, CallbacksRunInsidePumpOnTheCallingThreadInOrder) {
    loginAs("device-order");
    ASSERT_TRUE(client_->loggedIn());
    auto self = std::this_thread::get_id();
    // True only while pump() is running; the thread check in the callback covers a call from a
    // worker at that same moment.
    bool pumping = false;
    std::vector<int64_t> balances;
    for (int i = 1; i <= 5; ++i)
        client_->addCurrency("GM", i, [&](const Json& r) {
            EXPECT_TRUE(pumping) << "a callback ran outside pump()";
            EXPECT_EQ(std::this_thread::get_id(), self);
            balances.push_back(r["balance"]);
        }, [](const BackendError& e) { FAIL() << e.report(); });
    // pending() counts requests whose callbacks haven't run yet, so it stays at 5 after the
    // answers arrive and falls to 0 once they are delivered.
    EXPECT_EQ(client_->pending(), 5);
    // Every answer is in, yet none is delivered without pump().
    ASSERT_TRUE(zs::test::waitUntil([&] { return client_->arrived() == 5; }, 30));
    EXPECT_TRUE(balances.empty()) << "nothing is delivered without pump()";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Written out instead of using pumpUntil, because the flag has to be switched around each
    // pump() call.
    while (balances.size() < 5 && std::chrono::steady_clock::now() < deadline) {
        pumping = true;
        client_->pump();
        pumping = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The player starts with 300, and adding 1 to 5 in turn gives 301, 303, 306, 310 and 315. If 2
    // were added before 1, the list would start with 302.
    EXPECT_EQ(balances, (std::vector<int64_t>{301, 303, 306, 310, 315}));
    EXPECT_EQ(client_->pending(), 0);
}

TEST_F(BackendClientTest, RefusalsArriveAsFailuresWithTheServiceText) {
    loginAs("device-refusal");
    BackendError error;
    bool failed = false;
    // Asks for far more than the starting balance of 300. The error is copied out so that it can
    // be checked after the callback has returned.
    client_->subtractCurrency("GM", 100000, [](const Json&) { FAIL() << "overspent"; },
                              [&](const BackendError& e) { error = e; failed = true; });
    ASSERT_TRUE(pumpUntil(*client_, [&] { return failed; }));
    EXPECT_EQ(error.status, 409);
    EXPECT_EQ(error.code, "insufficient_funds");
    EXPECT_EQ(error.message, "insufficient funds");
    // The report names the service's operation, which differs from the client method's name.
    EXPECT_NE(error.report().find("subtractUserVirtualCurrency"), std::string::npos);
}

TEST_F(BackendClientTest, EmbeddedStoreLivesInTheDataFolderAndKeepsTheAccount) {
    loginAs("device-embedded");
    std::string player = client_->playerId();
    EXPECT_TRUE(std::filesystem::exists(EmbeddedBackend::storePath(dir_.path().string())));
    // The old client must be gone before SetUp() runs: its assignment would otherwise create the
    // second client while the first still held the store.
    client_.reset();
    SetUp();
    // This login may create accounts, so a lost store would not fail here but would show up as a
    // different player id below.
    loginAs("device-embedded");
    EXPECT_EQ(client_->playerId(), player);
}

// A listening socket that never accepts: connections open, answers never come.
class SilentServer {
public:
    // The port is left at 0, so the system picks a free one, and getsockname reads it back.
    // listen() without accept() is enough for connections to open, as the kernel completes them in
    // the backlog.
    SilentServer() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(fd_, 16);
        // getsockname reads this as the buffer size and overwrites it with the length used, so it
        // must be set beforehand.
        socklen_t length = sizeof address;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST(BackendClientFailures, TimeoutsAndUnreachableBackendsAreReportedAsFailures) {
    SilentServer silent;
    // Chosen while the silent server holds its own port, so the two rows can't end up with the
    // same one.
    int closedPort = freePort();
    struct Case {
        const char* name;
        int port;
        const char* code;
        const char* text;
    };
    const Case cases[] = {
        {"no answer", silent.port(), "timeout", "did not answer"},
        {"nobody listening", closedPort, "unreachable", "Cannot reach the backend"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BackendClient client("http://127.0.0.1:" + std::to_string(c.port), 0.5, 1);
        std::optional<BackendError> error;
        // No login is needed, because both cases fail before a service could look at a ticket.
        client.getInventory([](const Json&) { FAIL() << "answered"; }, [&](const BackendError& e) { error = e; });
        ASSERT_TRUE(pumpUntil(client, [&] { return error.has_value(); }));
        // Status 0 marks a failure without an HTTP answer; a refusal carries the service's own
        // status, such as 409.
        EXPECT_EQ(error->status, 0);
        EXPECT_EQ(error->code, c.code);
        EXPECT_NE(error->message.find(c.text), std::string::npos) << error->message;
        // A failed request must leave the count as well, or a caller waiting for pending() to
        // reach 0 would wait forever.
        EXPECT_EQ(client.pending(), 0);
    }
}

}  // namespace
}  // namespace zs::backend::test
