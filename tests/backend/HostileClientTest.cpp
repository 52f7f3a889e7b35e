// The built zs-backend under the misuse a public service meets: slow and idle connections,
// floods of logins and recovery requests, guessed passwords, stolen tickets, racing writes and a
// store outage. Each case runs the real process on loopback, at a scale that takes seconds.
#include "tests/support/TestSupport.h"
#include "backend/Database.h"
#include "tests/backend/BackendFixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace zs::backend::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kTitle = "ZSURV";  // the game's title file, which zs-backend loads

// Uses the steady clock, so a change of the system time cannot distort a measurement.
double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes a copy because sorting reorders it, and needs at least one value. With the nine samples
// used below it returns the fifth smallest, so one request slowed by other load does not decide a
// comparison.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Close-on-exec throughout: a zs-backend started later must not hold these sockets open. From
// loopback address `source` when given (a client of its own for the server).
int connectTo(int port, const char* source = nullptr) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (source) {
        // Only the source address is fixed; the port stays 0, so the system picks a free one for
        // each connection.
        sockaddr_in from{};
        from.sin_family = AF_INET;
        inet_pton(AF_INET, source, &from.sin_addr);
        bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // On failure nothing is left open and the caller gets -1; otherwise the caller owns the
        // descriptor and must close it.
        close(fd);
        return -1;
    }
    return fd;
}

// What the server sent on `fd` until it closed it (or `seconds` passed).
std::string readUntilClosed(int fd, double seconds) {
    std::string got;
    auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    char buffer[4096];
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        // Waits in slices of 50 ms, so the deadline is checked again even when the server sends
        // nothing.
        if (poll(&p, 1, 50) <= 0) continue;
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        // 0 is an orderly close and a negative value an error such as a reset. Both end the
        // reading, and what came before is kept.
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

// True when nothing at all is waiting on the socket. Data to read counts as "not open" just as a
// close does, so this suits only connections on which no answer is due yet.
bool stillOpen(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 0;
}

// Runs the backend as its own process. start() must come before port() and the request helpers, as
// backend_ is null until then. dir_ is declared before backend_, so the process object is
// destroyed before the folder that holds its database and log.
class HostileClientTest : public ::testing::TestWithParam<StoreKind> {
protected:
    // Starts zs-backend on the test's store with `options`.
    bool start(const std::vector<std::string>& options) {
        target_ = storeTarget(GetParam(), dir_);
        // False here means that there is no store, while false at the end means that the process
        // did not come up. ZS_START_BACKEND tells the two apart.
        if (target_.empty()) return false;
        log_ = (dir_.path() / "backend.log").string();
        backend_ = std::make_unique<BackendProcess>(target_, log_, options);
        return backend_->port() != 0;
    }
    int port() const { return backend_->port(); }
    Answer post(const std::string& path, const Json& body, const std::string& ticket = {}) {
        HttpAnswer raw = httpRequest(port(), "POST", path, body.dump(), ticket);
        // Keeps the raw answer for tests that look at headers, which Answer does not carry. It is
        // written without a lock, so the threads in the tests below call httpRequest directly
        // instead of this method.
        last_ = raw;
        return Answer{raw.status, Json::parse(raw.body, nullptr, false)};
    }
    // The first call with a device creates its account; later calls with the same device log in to
    // it.
    Answer loginDevice(const std::string& device) {
        return post("/v1/login/custom-id", {{"titleId", kTitle}, {"customId", device}, {"createAccount", true}});
    }
    Answer loginEmail(const std::string& email, const std::string& password) {
        return post("/v1/login/email", {{"titleId", kTitle}, {"email", email}, {"password", password}});
    }
    // A new guest account with an e-mail address and password.
    Player accountWithPassword(const std::string& email, const std::string& password) {
        // Each call creates one account, which counts towards --account-limit.
        Answer login = loginDevice(uniqueName("device-"));
        EXPECT_EQ(login.status, 200) << login.body.dump();
        Player player{login.body.value("playerId", ""), login.body.value("sessionTicket", "")};
        Answer added = post("/v1/account/username-password",
                            {{"username", uniqueName("u").substr(0, 12)}, {"email", email}, {"password", password}},
                            player.ticket);
        EXPECT_EQ(added.status, 200) << added.body.dump();
        return player;
    }
    // Uses the inventory read as a probe, since it needs a ticket and changes nothing.
    bool ticketWorks(const std::string& ticket) {
        return post("/v1/inventory/get", Json::object(), ticket).status == 200;
    }
    std::string logText() const {
        std::ifstream in(log_);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    TempDir dir_;
    std::string target_;
    std::string log_;
    std::unique_ptr<BackendProcess> backend_;
    HttpAnswer last_;
};

// A macro because GTEST_SKIP and ASSERT_TRUE return from the function they stand in: inside a
// helper they would leave only the helper and the test would run on. The variadic parameter lets a
// braced list with commas through as one argument for start().
#define ZS_START_BACKEND(...)                                                                               \
    do {                                                                                                    \
        if (storeTarget(GetParam(), dir_).empty()) GTEST_SKIP() << "ZS_TEST_PG_URL is not set";             \
        ASSERT_TRUE(start(__VA_ARGS__)) << "zs-backend did not start; see " << log_;                       \
    } while (0)

TEST_P(HostileClientTest, SlowAndIdleConnectionsHoldNoWorker) {
    // As many slow senders as the default workers and more, and as many idle connections again.
    ZS_START_BACKEND({"--read-timeout", "3", "--idle-timeout", "3", "--max-connections-per-address", "0"});
    // All 500 connections come from one address, so the cap per address is set to 0 above to let
    // them in.
    constexpr int kSlow = 250;
    constexpr int kIdle = 250;
    std::vector<int> slow, idle;
    for (int i = 0; i < kSlow; ++i) slow.push_back(connectTo(port()));
    for (int i = 0; i < kIdle; ++i) idle.push_back(connectTo(port()));
    ASSERT_EQ(std::count(slow.begin(), slow.end(), -1) + std::count(idle.begin(), idle.end(), -1), 0);
    // 75 bytes at one every 400 ms take 30 seconds, far beyond the read timeout of 3, so no slow
    // sender ever completes its request.
    const std::string head = "POST /v1/login/custom-id HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n\r\n{}";
    std::atomic<bool> stop{false};
    std::thread dribble([&] {
        // One byte of the head every 400 ms from each slow sender.
        for (std::size_t at = 0; !stop && at < head.size(); ++at) {
            // MSG_DONTWAIT keeps one full socket from holding up the others. MSG_NOSIGNAL is
            // needed because the server closes these connections while the thread is still
            // sending, and SIGPIPE would end the test program.
            for (int fd : slow) send(fd, head.data() + at, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            // The 400 ms pause is cut into eight pieces so that stop is noticed quickly.
            for (int i = 0; i < 8 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    auto started = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int answered = 0;
    for (int i = 0; i < 10; ++i) {
        Answer login = loginDevice(uniqueName("device-"));
        // The login is followed by a read with its ticket, so both kinds of request must get
        // through.
        if (login.status == 200 && ticketWorks(login.body["sessionTicket"])) ++answered;
    }
    double servedWithin = millisecondsSince(started);
    EXPECT_EQ(answered, 10);
    // Without this check the logins might have been served only because the timeout had already
    // removed the slow clients.
    EXPECT_TRUE(stillOpen(slow.front()) && stillOpen(idle.front()))
        << "the other clients were served while the slow ones were still connected (" << servedWithin << " ms)";

    // Past the read timeout every slow sender is told so and closed, and every idle one closed.
    int timedOut = 0, closedIdle = 0;
    // Each find adds 0 or 1. The first read waits out the timeout; by then the other slow senders
    // are due as well, so their reads return soon.
    for (int fd : slow) timedOut += readUntilClosed(fd, 6).find("408") != std::string::npos;
    // An idle client has not begun a request, so it must not receive a single byte.
    for (int fd : idle) closedIdle += readUntilClosed(fd, 2).empty();
    // The thread has to end before the descriptors are closed: it still sends on them, and a
    // closed number may be given to a new connection.
    stop = true;
    dribble.join();
    for (int fd : slow) close(fd);
    for (int fd : idle) close(fd);
    EXPECT_EQ(timedOut, kSlow);
    EXPECT_EQ(closedIdle, kIdle);
    EXPECT_EQ(loginDevice(uniqueName("device-")).status, 200);
}

TEST_P(HostileClientTest, ClientsThatDoNotReadTheirAnswersHoldNoWorker) {
    ZS_START_BACKEND({"--read-timeout", "2", "--max-connections", "30", "--max-connections-per-address", "0"});
    // Each asks for the API document 400 times in one go and never reads an answer: the
    // answers fill the sockets and wait there.
    std::string request = "GET /openapi.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // About 19 KB of requests ask for 400 copies of the document, so a small send causes a much
    // larger amount of waiting output.
    std::string pipelined;
    for (int i = 0; i < 400; ++i) pipelined += request;
    std::vector<int> readers;
    // 20 of the 30 allowed connections are taken, which leaves ten for the logins below.
    for (int i = 0; i < 20; ++i) {
        int fd = connectTo(port());
        send(fd, pipelined.data(), pipelined.size(), MSG_NOSIGNAL);
        readers.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int served = 0;
    for (int i = 0; i < 10; ++i) served += loginDevice(uniqueName("device-")).status == 200;
    EXPECT_EQ(served, 10);
    // Past the write timeout the server gives up on them: their connections are free again.
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    std::vector<int> later;
    // If the 20 readers still counted, only 10 of these 25 would fit under the cap of 30 and 15
    // would be refused.
    for (int i = 0; i < 25; ++i) later.push_back(connectTo(port()));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int refused = 0;
    for (int fd : later) {
        char byte;
        // On an accepted connection nothing has arrived, so the non-blocking recv fails and adds
        // 0.
        refused += recv(fd, &byte, 1, MSG_DONTWAIT) > 0;  // only a refusal is sent unasked
        close(fd);
    }
    // Held open until now, so that the places can only have become free because the server gave
    // them up, not because the clients left.
    for (int fd : readers) close(fd);
    EXPECT_EQ(refused, 0) << "the readers' connections were still held";
}

TEST_P(HostileClientTest, ConnectionsBeyondTheCapsAreRefusedClearly) {
    ZS_START_BACKEND({"--max-connections", "40", "--max-connections-per-address", "20"});
    // Takes over the descriptor and closes it. The status line, the retry header and the error
    // code must all be in what the server sent, although the client never asked anything.
    auto expectRefused = [&](int fd, const char* why) {
        SCOPED_TRACE(why);
        std::string answer = readUntilClosed(fd, 5);
        close(fd);
        EXPECT_NE(answer.find("HTTP/1.1 503 "), std::string::npos) << answer;
        EXPECT_NE(answer.find("Retry-After: 1\r\n"), std::string::npos) << answer;
        EXPECT_NE(answer.find("\"too_many_connections\""), std::string::npos) << answer;
    };
    // One address holds its share; the next connection from it is refused, others are served.
    std::vector<int> held;
    for (int i = 0; i < 20; ++i) held.push_back(connectTo(port(), "127.0.0.5"));
    // connect() succeeds as soon as the system has queued the connection, so the server needs a
    // moment to accept and count them.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    expectRefused(connectTo(port(), "127.0.0.5"), "the address's share is full");
    EXPECT_EQ(httpRequest(port(), "GET", "/v1/health", "").status, 200) << "other addresses are served";
    // All connections taken: everyone is refused until some close.
    for (int i = 0; i < 20; ++i) held.push_back(connectTo(port(), "127.0.0.6"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // 20 and 20 make the total of 40. The third address holds no connection yet, so only the cap
    // for the whole server can refuse it.
    expectRefused(connectTo(port(), "127.0.0.7"), "the server is full");
    for (int fd : held) close(fd);
    // Gives the server time to notice the closed connections and release their places.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(httpRequest(port(), "GET", "/v1/health", "").status, 200) << "served again once below the cap";
}

// The order of the steps matters, because the limits count per client address and every request
// here comes from the same one. Each step uses up a limit exactly before the next request is
// expected to fail.
TEST_P(HostileClientTest, LimitsAnswer429WithARetryTime) {
    ZS_START_BACKEND({"--account-limit", "3", "--login-limit", "6", "--login-failures", "3", "--recovery-limit",
                      "3", "--max-sessions", "2"});
    auto expectLimited = [&](const Answer& answer, const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(answer.status, 429);
        EXPECT_EQ(answer.code(), "too_many_requests");
        EXPECT_EQ(answer.body["error"]["status"], 429);
        // last_ belongs to the answer being checked only if no other request came in between, so
        // each call below passes its request directly as the argument.
        EXPECT_GE(std::atoi(last_.header("Retry-After").c_str()), 1);
    };
    std::string emailA = uniqueName("a") + "@example.com", emailB = uniqueName("b") + "@example.com";
    // These two accounts and the device below make the three that --account-limit allows.
    accountWithPassword(emailA, "right-pw");
    accountWithPassword(emailB, "right-pw");
    std::string device = uniqueName("device-");
    ASSERT_EQ(loginDevice(device).status, 200);
    expectLimited(loginDevice(uniqueName("device-")), "a fourth new account from one address");
    EXPECT_EQ(loginDevice(device).status, 200) << "existing accounts still log in";

    for (int i = 0; i < 3; ++i) EXPECT_EQ(loginEmail(emailA, "wrong-pw").code(), "invalid_credentials");
    // Even the right password is refused now, so the lock does not depend on what is sent.
    expectLimited(loginEmail(emailA, "right-pw"), "the account after three wrong passwords");
    EXPECT_EQ(loginEmail(emailB, "right-pw").status, 200) << "other accounts are not locked";
    EXPECT_EQ(loginEmail(emailB, "right-pw").status, 200);
    // Three wrong passwords, the locked attempt and two good logins make six, so the refused
    // attempt counts as well. Device logins do not count towards this limit, or the ones above
    // would have used it up already.
    expectLimited(loginEmail(emailB, "right-pw"), "a seventh e-mail login from one address");

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(post("/v1/account/recovery-email", {{"titleId", kTitle}, {"email", emailA}}).status, 200);
    // Uses the other e-mail, which shows that requests are counted by client address and not by
    // recipient.
    expectLimited(post("/v1/account/recovery-email", {{"titleId", kTitle}, {"email", emailB}}),
                  "a fourth recovery request from one address");

    // At most two live sessions: a third login ends the oldest.
    Answer oldest = loginDevice(device);
    Answer newer = loginDevice(device);
    Answer newest = loginDevice(device);
    ASSERT_EQ(newest.status, 200);
    EXPECT_FALSE(ticketWorks(oldest.body["sessionTicket"])) << "the oldest session ended";
    EXPECT_TRUE(ticketWorks(newer.body["sessionTicket"]));
    EXPECT_TRUE(ticketWorks(newest.body["sessionTicket"]));
}

// Compares the time of a failed login for an existing e-mail with that for an unknown one. A
// server that skipped the password hash for unknown addresses would answer them much faster and so
// reveal which ones have accounts.
TEST_P(HostileClientTest, UnknownAddressesTakeAsLongAsWrongPasswords) {
    ZS_START_BACKEND({"--login-limit", "0", "--login-failures", "0"});
    std::string email = uniqueName("t") + "@example.com";
    accountWithPassword(email, "right-pw");
    std::vector<double> known, unknown;
    // The two kinds take turns, so a change in machine load affects both series alike. Both limits
    // are off above, since nine wrong passwords would otherwise lock the account.
    for (int i = 0; i < 9; ++i) {
        auto started = Clock::now();
        EXPECT_EQ(loginEmail(email, "wrong-pw").code(), "invalid_credentials");
        known.push_back(millisecondsSince(started));
        started = Clock::now();
        EXPECT_EQ(loginEmail("nobody-" + email, "wrong-pw").code(), "invalid_credentials");
        unknown.push_back(millisecondsSince(started));
    }
    // Only too fast is a failure: with a median of 50 ms for the known address, the unknown one
    // must take more than 20 ms.
    EXPECT_GT(median(unknown), 0.4 * median(known))
        << "unknown " << median(unknown) << " ms, known " << median(known) << " ms";
}

TEST_P(HostileClientTest, HashingNeitherPrecedesTheCodeCheckNorStarvesCheapRequests) {
    ZS_START_BACKEND({"--hashes", "2", "--login-limit", "0", "--login-failures", "0", "--recovery-limit", "0"});
    std::string email = uniqueName("h") + "@example.com";
    Player me = accountWithPassword(email, "right-pw");
    std::vector<double> resets, logins;
    for (int i = 0; i < 9; ++i) {
        auto started = Clock::now();
        // The new password is acceptable, so the made-up code is the only reason to refuse.
        EXPECT_EQ(post("/v1/account/reset-password", {{"token", uniqueName("bogus")}, {"password", "new-password"}}).code(),
                  "invalid_token");
        resets.push_back(millisecondsSince(started));
        started = Clock::now();
        EXPECT_EQ(loginEmail(email, "wrong-pw").code(), "invalid_credentials");
        logins.push_back(millisecondsSince(started));
    }
    // With logins at 50 ms, a reset must stay below 15 ms, which leaves no room for a password
    // hash before the code is checked.
    EXPECT_LT(median(resets), 0.3 * median(logins))
        << "a bogus reset " << median(resets) << " ms, a hashed login " << median(logins) << " ms";

    // A flood of hashing requests waits on its own threads; cheap requests pass it.
    constexpr int kFlood = 96;
    // Goes down only after an answer has come back, so it holds the number of flood requests still
    // unanswered.
    std::atomic<int> floodLeft{kFlood};
    std::vector<std::thread> flood;
    for (int i = 0; i < kFlood; ++i)
        flood.emplace_back([&] {
            httpRequest(port(), "POST", "/v1/login/email",
                        Json{{"titleId", kTitle}, {"email", email}, {"password", "wrong-pw"}}.dump());
            --floodLeft;
        });
    // A head start, so the flood has reached the server before the cheap requests begin.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int cheapServed = 0;
    for (int i = 0; i < 20; ++i) cheapServed += post("/v1/title-data/get", Json::object(), me.ticket).status == 200;
    // Read before the joins, after which it would be 0 whatever the order of service had been.
    int floodLeftAfterCheap = floodLeft.load();
    for (std::thread& t : flood) t.join();
    EXPECT_EQ(cheapServed, 20);
    EXPECT_GT(floodLeftAfterCheap, 0) << "the cheap requests were done before the flood of hashing was";
}

TEST_P(HostileClientTest, ResetAndPasswordChangeEndTheOtherSessions) {
    ZS_START_BACKEND({});
    std::string device = uniqueName("device-");
    std::string email = uniqueName("s") + "@example.com";
    std::string username = uniqueName("s").substr(0, 12);
    // Two sessions of the same player: the first makes the changes and the second shows what they
    // do to the others.
    Answer first = loginDevice(device);
    Answer second = loginDevice(device);
    std::string mine = first.body["sessionTicket"], other = second.body["sessionTicket"];
    Json credentials{{"username", username}, {"email", email}, {"password", "first-pw"}};
    ASSERT_EQ(post("/v1/account/username-password", credentials, mine).status, 200);
    EXPECT_TRUE(ticketWorks(other)) << "adding a first password ends nothing";

    // A ticket alone no longer replaces the e-mail and password.
    Json takeover{{"username", username}, {"email", "thief-" + email}, {"password", "thief-pw"}};
    // Leaving out the old password and giving a wrong one have different codes, and neither may
    // change the account, which the login after them confirms.
    EXPECT_EQ(post("/v1/account/username-password", takeover, other).code(), "old_password_required");
    takeover["oldPassword"] = "guessed-pw";
    EXPECT_EQ(post("/v1/account/username-password", takeover, other).code(), "invalid_credentials");
    EXPECT_EQ(loginEmail(email, "first-pw").status, 200) << "the account keeps its e-mail and password";

    // User name and e-mail stay the same, so the new password alone must end the other session.
    Json change = credentials;
    change["password"] = "second-pw";
    change["oldPassword"] = "first-pw";
    ASSERT_EQ(post("/v1/account/username-password", change, mine).status, 200);
    EXPECT_FALSE(ticketWorks(other)) << "a password change ends the other sessions";
    EXPECT_TRUE(ticketWorks(mine)) << "but not the one that made it";

    ASSERT_EQ(post("/v1/account/recovery-email", {{"titleId", kTitle}, {"email", email}}).status, 200);
    // No mail is delivered here, so the test opens the same store itself and takes the message
    // from the outbox table. The address is random, so rows of other tests in a shared database do
    // not match.
    auto database = Database::open(target_, 1);
    std::string body;
    database->transact(TxKind::Read, [&](SqlTransaction& tx) {
        SqlRows rows = tx.query("SELECT body FROM outbox WHERE recipient = ?1", {email});
        if (!rows.empty()) body = rows[0].text(0);
    });
    auto at = body.find("Recovery code: ");
    ASSERT_NE(at, std::string::npos);
    // "Recovery code: " has 15 characters, so the code starts at at + 15, and 32 characters are
    // taken.
    ASSERT_EQ(post("/v1/account/reset-password", {{"token", body.substr(at + 15, 32)}, {"password", "third-pw"}}).status,
              200);
    // Unlike a password change, a reset is not made from a session, so there is none to spare.
    EXPECT_FALSE(ticketWorks(mine)) << "a reset ends every session";
    EXPECT_EQ(loginEmail(email, "third-pw").status, 200);
}

// Lets many writers race for the last free places. Counting the keys without regard to parallel
// writes would let several of them see room at once and together pass the limit.
TEST_P(HostileClientTest, ConcurrentUserDataUpdatesStayWithinTheKeyLimit) {
    ZS_START_BACKEND({});
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Answer login = loginDevice(uniqueName("device-"));
        std::string ticket = login.body["sessionTicket"];
        // Nine batches of ten give 90 keys. That leaves room for ten more, enough for two of the
        // sixteen writers with five keys each.
        for (int batch = 0; batch < 9; ++batch) {
            Json start = Json::object();
            for (int i = 0; i < 10; ++i) start["base" + std::to_string(batch * 10 + i)] = "v";
            ASSERT_EQ(post("/v1/user-data/update", {{"data", start}}, ticket).status, 200);
        }
        constexpr int kWriters = 16;
        std::atomic<int> accepted{0};
        // The writers spin on this until all of them exist, so their requests start as close
        // together as possible.
        std::atomic<bool> go{false};
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w)
            writers.emplace_back([&, w] {
                Json data = Json::object();
                // The names contain the writer's number, so no two writers share a key and each
                // accepted request adds exactly five.
                for (int i = 0; i < 5; ++i) data[zs::test::numbered(zs::test::numbered("w", w) + "-", i)] = "v";
                while (!go) std::this_thread::yield();
                for (int attempt = 0; attempt < 5; ++attempt) {
                    HttpAnswer raw = httpRequest(port(), "POST", "/v1/user-data/update", Json{{"data", data}}.dump(), ticket);
                    // A writer gives up after five lost races and is not counted, which the check
                    // below allows for. Any other refusal is final, as when the limit is reached.
                    if (raw.status == 409 || raw.status == 503) continue;  // a lost race: sent again
                    if (raw.status == 200) ++accepted;
                    break;
                }
            });
        go = true;
        for (std::thread& t : writers) t.join();
        Json held = postTo(port(), "/v1/user-data/get", Json::object(), ticket);
        ASSERT_TRUE(held.is_object());
        EXPECT_LE(held["data"].size(), 100u);
        // Ties the stored keys to the answers: with two accepted writers there must be exactly
        // 100. A refused write that left some keys behind, or an accepted one that was lost,
        // breaks the equation.
        EXPECT_EQ(held["data"].size(), 90u + 5u * static_cast<unsigned>(accepted.load()));
    }
}

// Forwards TCP connections to the real PostgreSQL server until cut, then refuses them: an outage
// of the store under a running backend.
class StoreLink {
public:
    StoreLink(std::string host, int port) : host_(std::move(host)), port_(port) {
        listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listenFd_, 64);
        // The address was bound with port 0, so the system chose a free port, and getsockname
        // reads back which one.
        socklen_t length = sizeof address;
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
        localPort_ = ntohs(address.sin_port);
        // Started last, because run() uses the listening socket set up above.
        thread_ = std::thread([this] { run(); });
    }
    ~StoreLink() {
        // The thread has to be told to end and then joined; destroying a thread that is still
        // joinable would end the program.
        cut();
        thread_.join();
    }
    int port() const { return localPort_; }
    // Only sets a flag, so calling it again from the destructor does no harm. run() sees it after
    // at most one quiet wait of 50 ms.
    void cut() { cut_ = true; }

private:
    void run() {
        std::vector<std::pair<int, int>> pairs;
        while (!cut_) {
            // Rebuilt in every round: the listener is entry 0, and pair k has the entries 2k + 1
            // and 2k + 2.
            std::vector<pollfd> polls{{listenFd_, POLLIN, 0}};
            for (auto [a, b] : pairs) {
                polls.push_back({a, POLLIN, 0});
                polls.push_back({b, POLLIN, 0});
            }
            if (poll(polls.data(), polls.size(), 50) <= 0) continue;
            if (polls[0].revents & POLLIN) {
                int client = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
                int server = client >= 0 ? connectTo(port_) : -1;
                // The new pair has no entry in polls yet, so it is served from the next round on.
                // Pairs are only ever appended, which keeps the positions of the others valid.
                if (server >= 0) pairs.emplace_back(client, server);
                else if (client >= 0) close(client);
            }
            char buffer[65536];
            for (std::size_t i = 1; i < polls.size(); ++i) {
                if (!(polls[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                // Entries 3 and 4 both give 1, the second pair.
                auto& pair = pairs[(i - 1) / 2];
                int from = polls[i].fd, to = from == pair.first ? pair.second : pair.first;
                ssize_t n = recv(from, buffer, sizeof buffer, 0);
                if (n <= 0 || send(to, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) {
                    // Shutting down both sides passes the end of one connection on to the other.
                    // The descriptors stay open until the loop ends, so their numbers cannot be
                    // reused while pairs still lists them.
                    shutdown(pair.first, SHUT_RDWR);
                    shutdown(pair.second, SHUT_RDWR);
                }
            }
        }
        for (auto [a, b] : pairs) {
            close(a);
            close(b);
        }
        // With the listener gone, new connections to this port are refused, which is the outage
        // the backend then sees.
        close(listenFd_);
    }

    std::string host_;
    int port_;
    int listenFd_ = -1;
    int localPort_ = 0;
    std::atomic<bool> cut_{false};
    std::thread thread_;
};

TEST_P(HostileClientTest, AStoreOutageIsLoggedAsACountOnceASecond) {
    // SQLite has no server that could go away.
    if (GetParam() != StoreKind::Postgres) GTEST_SKIP() << "an outage of a store server";
    std::string url = storeTarget(GetParam(), dir_);
    if (url.empty()) GTEST_SKIP() << "ZS_TEST_PG_URL is not set";
    // postgresql://user@host:port/db, with the address replaced by the link's.
    auto at = url.find('@'), colon = url.find(':', at), slash = url.find('/', colon);
    ASSERT_TRUE(at != std::string::npos && colon != std::string::npos && slash != std::string::npos) << url;
    StoreLink link(url.substr(at + 1, colon - at - 1), std::atoi(url.substr(colon + 1, slash - colon - 1).c_str()));
    std::string linked = url.substr(0, at + 1) + "127.0.0.1:" + std::to_string(link.port()) + url.substr(slash);
    // start() would connect straight to the store, so the process is created here with the linked
    // address. log_ must be set by hand, since logText() reads it.
    log_ = (dir_.path() / "backend.log").string();
    backend_ = std::make_unique<BackendProcess>(linked, log_);
    ASSERT_NE(port(), 0) << "zs-backend did not start; see " << log_;
    // Logging in before the outage gives the clients a valid ticket and shows that the link
    // forwards.
    Answer login = loginDevice(uniqueName("device-"));
    ASSERT_EQ(login.status, 200);
    std::string ticket = login.body["sessionTicket"];

    link.cut();
    // Longer than the link's 50 ms wait, so it has closed its connections before the clients
    // begin.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::atomic<int> failed{0};
    std::vector<std::thread> clients;
    auto until = Clock::now() + std::chrono::milliseconds(2500);
    for (int c = 0; c < 16; ++c)
        clients.emplace_back([&] {
            // Each client sends its next request as soon as the last one is answered, which gives
            // many failures in 2.5 seconds.
            while (Clock::now() < until)
                if (httpRequest(port(), "POST", "/v1/user-data/get", "{}", ticket).status == 503) ++failed;
        });
    for (std::thread& t : clients) t.join();
    // Killed before the log is read, so no line can be added while it is counted.
    backend_->kill9();
    // The log check means something only with many failures: one line for each would give more
    // than 100, against the 5 allowed below.
    EXPECT_GT(failed.load(), 100);
    std::string text = logText();
    int lines = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines += line.find("failed") != std::string::npos;
    EXPECT_LE(lines, 5) << "at most one line a second for " << failed.load() << " failures:\n" << text;
    EXPECT_NE(text.find("requests failed in the last"), std::string::npos) << text;
}

ZS_BACKEND_STORES(HostileClientTest);

}  // namespace
}  // namespace zs::backend::test
