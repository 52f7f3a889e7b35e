// Attacks on a running zs-backend at full scale. Each attack gets a fresh backend; a
// well-behaved game client (sequential inventory and user-data reads with its own ticket) runs
// alone first and then beside the attack, and its p50/p99 are printed side by side with the
// attack's own figures.
//   backend_attacks [--seconds S] [--only NAME] [--db URL] [--backend PATH] [--legacy]
// --legacy passes no option that an earlier zs-backend would not know (to measure one).
#include "backend/Json.h"
#include "backend/Secrets.h"
#include "tests/backend/TestHttp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace zs::backend;
using namespace zs::backend::test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kTitle = "ZSURV";

// Filled in by main before any thread starts and just read afterwards, so it needs no lock.
struct Options {
    double seconds = 10;
    std::string only;
    std::string db;
    std::string program = BackendProcess::defaultProgram();
    bool legacy = false;
};
Options options;

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

Clock::time_point after(double seconds) {
    // The clock counts in whole ticks, so fractional seconds need the explicit cast.
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Takes a copy because it sorts. Of 30 values, p 0.5 picks index 15; the index is capped at the
// last value, and an empty list gives 0.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

// A connection from loopback address `source` (attackers come from other addresses than the
// well-behaved client's 127.0.0.1).
int connectTo(int port, const std::string& source, bool blocking = true) {
    // Returns a descriptor that the caller must close, or -1. Without blocking the connection may
    // still be in progress on return, which EINPROGRESS below accepts as success.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0) return -1;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
        close(fd);
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads the resident memory in kB from procfs; the 6 skips "VmRSS:" and atol skips the blanks
// after it. Gives 0 when the process is gone.
long residentKb(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Owns a running backend and the temporary directory with its log and, unless --db is given, its
// database.
struct Backend {
    std::filesystem::path dir;
    std::unique_ptr<BackendProcess> process;
    int port() const { return process->port(); }
    ~Backend() {
        // The process goes first, since it works with files in the directory that is then deleted.
        process.reset();
        std::filesystem::remove_all(dir);
    }
};

// `modern` options are left out for an earlier build.
std::unique_ptr<Backend> startBackend(const std::vector<std::string>& modern) {
    auto backend = std::make_unique<Backend>();
    // The random part keeps the directories of separate backends apart.
    backend->dir = std::filesystem::temp_directory_path() / ("zs-backend-attacks-" + Secrets::randomHex(6));
    std::filesystem::create_directories(backend->dir);
    // With --db each attack still gets its own process, but they all work on the same database.
    std::string db = options.db.empty() ? (backend->dir / "backend.db").string() : options.db;
    backend->process = std::make_unique<BackendProcess>(db, (backend->dir / "backend.log").string(),
                                                        options.legacy ? std::vector<std::string>() : modern,
                                                        options.program);
    if (backend->port() == 0) {
        std::fprintf(stderr, "zs-backend did not start; see %s\n", (backend->dir / "backend.log").c_str());
        // exit does not destroy the local Backend, so the directory stays and the log named above
        // can be read.
        std::exit(1);
    }
    return backend;
}

// Used where one address plays many clients, which these limits would otherwise answer with
// refusals instead of work.
const std::vector<std::string> kLimitsOff = {"--login-limit", "0", "--login-failures", "0", "--recovery-limit", "0",
                                             "--account-limit", "0", "--max-sessions", "0"};

// An answer that is not JSON gives a discarded value instead of an exception, so callers test
// is_object before they look inside. The HTTP status is stored just when a pointer is passed.
Json post(int port, const std::string& path, const Json& body, const std::string& ticket = {}, int* status = nullptr) {
    HttpAnswer answer = httpRequest(port, "POST", path, body.dump(), ticket);
    if (status) *status = answer.status;
    return Json::parse(answer.body, nullptr, false);
}

// The random id makes each call a new account. Returns an empty ticket when the login did not
// succeed.
std::string guestTicket(int port) {
    Json login = post(port, "/v1/login/custom-id",
                      {{"titleId", kTitle}, {"customId", "probe-" + Secrets::randomHex(8)}, {"createAccount", true}});
    return login.is_object() && login.contains("sessionTicket") ? login["sessionTicket"].get<std::string>() : "";
}

// Makes a guest account and then attaches a user name, address and password to it, so that the
// e-mail logins of the attacks have a real account to hit.
std::string accountWithPassword(int port, const std::string& email, const std::string& password) {
    std::string ticket = guestTicket(port);
    post(port, "/v1/account/username-password",
         {{"username", "u" + Secrets::randomHex(5)}, {"email", email}, {"password", password}}, ticket);
    return ticket;
}

struct ProbeResult {
    std::vector<double> ms;
    int failed = 0;
};

// The well-behaved client: one request at a time, for `seconds`.
ProbeResult probe(int port, const std::string& ticket, double seconds) {
    // Alternates the two reads, inventory on even rounds and user data on odd ones.
    ProbeResult result;
    auto end = after(seconds);
    for (int i = 0; Clock::now() < end; ++i) {
        auto started = Clock::now();
        HttpAnswer answer = httpRequest(port, "POST", i % 2 ? "/v1/user-data/get" : "/v1/inventory/get", "{}", ticket);
        // Failed requests are timed as well, so the percentiles cover every answer.
        result.ms.push_back(msSince(started));
        if (answer.status != 200) ++result.failed;
        // The pause caps the client at 50 requests a second, so 5 s yield at most 250 samples.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return result;
}

void report(const char* name, const ProbeResult& alone, const ProbeResult& attacked, const std::string& figures) {
    std::printf("%-16s client alone p50 %7.2f p99 %8.2f ms | under attack p50 %8.2f p99 %8.2f ms (%zu requests, %d "
                "failed) | %s\n",
                name, percentile(alone.ms, 0.5), percentile(alone.ms, 0.99), percentile(attacked.ms, 0.5),
                percentile(attacked.ms, 0.99), attacked.ms.size(), attacked.failed, figures.c_str());
    // Flushed at once, so finished results are visible while later attacks still run, even through
    // a pipe.
    std::fflush(stdout);
}

// Runs `attack` (which returns its figures) beside the probe; the probe first runs alone.
void measure(const char* name, Backend& backend, const std::function<std::string(std::atomic<bool>& stop)>& attack,
             double warmup = 0.5, double seconds = options.seconds) {
    // Both phases use the same ticket, so the same account is compared with itself.
    std::string ticket = guestTicket(backend.port());
    ProbeResult alone = probe(backend.port(), ticket, std::min(5.0, options.seconds));
    std::atomic<bool> stop{false};
    std::string figures;
    // The attack must return once stop is set, or end by itself; otherwise the join below would
    // wait forever. figures is written by this thread and read after the join.
    std::thread attacker([&] { figures = attack(stop); });
    // Gives the attack time to build up before the client is measured.
    std::this_thread::sleep_for(std::chrono::duration<double>(warmup));
    ProbeResult attacked = probe(backend.port(), ticket, seconds);
    // Set after the probe has finished, so a continuous attack covers the whole measurement.
    stop = true;
    attacker.join();
    report(name, alone, attacked, figures);
}

// All values are doubles, so patterns must use conversions such as %.0f even for counts. Arguments
// the pattern does not use are ignored, and text beyond 255 characters is cut.
std::string format(const char* pattern, double a, double b = 0, double c = 0, double d = 0) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b, c, d);
    return text;
}

struct Request {
    std::string path;
    Json body;
    std::string ticket;
};

// Answers of a flood by status.
struct Counts {
    // Atomic because all workers of a flood add to the same counters.
    std::atomic<long> ok{0}, unauthorized{0}, limited{0}, other{0};
    void add(int status) {
        // 400 is counted together with 401, as a refused attempt; a 503 ends up in other.
        if (status == 200) ++ok;
        else if (status == 401 || status == 400) ++unauthorized;
        else if (status == 429) ++limited;
        else ++other;
    }
};

// `threads` clients sending `next()` one after another until stopped (or `count` are sent).
void flood(int threads, int port, std::atomic<bool>& stop, Counts& counts, const std::function<Request()>& next,
           long count = -1) {
    std::atomic<long> sent{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            // Each worker draws a number before it sends, so with a count of 500 exactly the draws
            // 0 to 499 lead to a request. A negative count never touches the counter. next is
            // called from several threads at once and must allow that.
            while (!stop && (count < 0 || sent++ < count)) {
                Request request = next();
                HttpAnswer answer = httpRequest(port, "POST", request.path, request.body.dump(), request.ticket);
                counts.add(answer.status);
            }
        });
    for (auto& w : workers) w.join();
}

// Attacker `i` of many, spread over 20 addresses.
std::string attackerAddress(int i) { return "127.0.0." + std::to_string(10 + i % 20); }

// Looks without waiting. A result of 0 is an orderly close and an error other than "nothing yet"
// is a broken connection. Received data counts too, as this is used on connections that hold their
// request back.
bool closedByServer(int fd) {
    char buffer[512];
    ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    return n == 0 || (n > 0) || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

void slowClients(Backend& backend) {
    measure("slow-clients", backend, [&](std::atomic<bool>& stop) {
        // 500 clients each sending one byte of a request head every 3 s; a client that is cut
        // connects again.
        const std::string head = "POST /v1/inventory/get HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n\r\n{}";
        std::vector<int> fds;
        // A failed connection is stored as -1 and tried again in the first round below.
        for (int i = 0; i < 500; ++i) fds.push_back(connectTo(backend.port(), attackerAddress(i)));
        std::size_t at = 0;
        int cut = 0;
        auto nextByte = Clock::now();
        while (!stop) {
            if (Clock::now() >= nextByte) {
                for (std::size_t i = 0; i < fds.size(); ++i) {
                    int& fd = fds[i];
                    if (fd >= 0 && closedByServer(fd)) {
                        close(fd);
                        fd = -1;
                        ++cut;
                    }
                    // The same index gives the same source address, so a client comes back from
                    // where it was.
                    if (fd < 0) fd = connectTo(backend.port(), attackerAddress(static_cast<int>(i)));
                    // Without MSG_NOSIGNAL, writing to a connection the server has closed would
                    // end the benchmark with SIGPIPE. The position is shared by all clients: the
                    // rounds at 0, 3, 6 and 9 s send P, O, S and T.
                    if (fd >= 0) send(fd, head.data() + at % head.size(), 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                }
                ++at;
                nextByte = after(3);
            }
            // Short naps between the rounds, so that stop is noticed well before the next byte is
            // due.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        for (int fd : fds)
            if (fd >= 0) {
                // Adds the connections cut since the last round, which the loop has not counted
                // yet.
                cut += closedByServer(fd);
                close(fd);
            }
        return format("500 slow senders from 20 addresses, %.0f cut by the server (read timeout 10 s)", cut);
    }, 0.5, std::max(options.seconds, 12.0));  // past the read timeout, so that the cuts show
}

void idleClients(Backend& backend) {
    measure("idle-clients", backend, [&](std::atomic<bool>& stop) {
        std::vector<int> fds;
        // 1200 clients over 20 addresses make 60 connections for each address.
        for (int i = 0; i < 1200; ++i) fds.push_back(connectTo(backend.port(), attackerAddress(i)));
        // Counts the real connections, as some attempts may have failed and left -1.
        int opened = static_cast<int>(std::count_if(fds.begin(), fds.end(), [](int fd) { return fd >= 0; }));
        while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        int closed = 0;
        for (int fd : fds) {
            if (fd < 0) continue;
            closed += closedByServer(fd);
            close(fd);
        }
        return format("%.0f idle connections from 20 addresses, %.0f closed by the server", opened, closed);
    });
}

void connectionFlood(Backend& backend) {
    measure("connections", backend, [&](std::atomic<bool>& stop) {
        // 18,000 connections from one address opened as fast as possible and held.
        std::vector<int> fds;
        for (int i = 0; i < 18000 && !stop; ++i) {
            // Opened without blocking, so a slow accept does not hold back the next attempt.
            int fd = connectTo(backend.port(), "127.0.0.9", false);
            if (fd >= 0) fds.push_back(fd);
        }
        // Leaves the server time to answer the connections it turns away before they are counted.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        int refused = 0;
        for (int fd : fds) {
            char buffer[512];
            ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            // A refusal is recognized by the code in its status line; a connection that received
            // nothing is not counted as refused.
            if (n > 0 && std::string(buffer, static_cast<std::size_t>(n)).find(" 503 ") != std::string::npos) ++refused;
        }
        while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (int fd : fds) close(fd);
        return format("%.0f connections opened from one address, %.0f refused with 503", static_cast<double>(fds.size()),
                      refused);
    });
}

void bruteForce(Backend& backend) {
    std::string email = "victim-" + Secrets::randomHex(4) + "@example.com";
    // The account has to exist, so that the guesses are made against a real password.
    accountWithPassword(backend.port(), email, "right-password");
    measure("brute-force", backend, [&](std::atomic<bool>& stop) {
        Counts counts;
        auto started = Clock::now();
        flood(8, backend.port(), stop, counts, [&] {
            // A guess starts with "guess-" and so cannot match the real password; no login here
            // succeeds.
            return Request{"/v1/login/email", {{"titleId", kTitle}, {"email", email}, {"password", "guess-" + Secrets::randomHex(4)}}, ""};
        });
        // Measured here and not taken from the options, because the attack also runs during the
        // warm-up.
        double seconds = msSince(started) / 1000;
        return format("%.0f passwords tried (%.1f/s), %.0f refused with 429", static_cast<double>(counts.unauthorized),
                      static_cast<double>(counts.unauthorized) / seconds, static_cast<double>(counts.limited));
    });
}

void recoveryFlood(Backend& backend) {
    std::string email = "target-" + Secrets::randomHex(4) + "@example.com";
    accountWithPassword(backend.port(), email, "right-password");
    measure("recovery-flood", backend, [&](std::atomic<bool>& stop) {
        Counts counts;
        auto started = Clock::now();
        // Stops after 500 requests, so the time reported is that of the flood alone, while the
        // probe goes on for its full period.
        flood(8, backend.port(), stop, counts, [&] { return Request{"/v1/account/recovery-email", {{"titleId", kTitle}, {"email", email}}, ""}; },
              500);
        return format("500 recovery requests to one address in %.2f s: %.0f accepted, %.0f refused with 429",
                      msSince(started) / 1000, static_cast<double>(counts.ok), static_cast<double>(counts.limited));
    });
}

void accountFlood(Backend& backend) {
    measure("account-flood", backend, [&](std::atomic<bool>& stop) {
        Counts counts;
        auto started = Clock::now();
        flood(8, backend.port(), stop, counts, [&] {
            // A new random id in each request means that each 200 stands for one more account.
            return Request{"/v1/login/custom-id", {{"titleId", kTitle}, {"customId", "bot-" + Secrets::randomHex(8)}, {"createAccount", true}}, ""};
        });
        double seconds = msSince(started) / 1000;
        return format("%.0f accounts made (%.1f/s), %.0f refused with 429", static_cast<double>(counts.ok),
                      static_cast<double>(counts.ok) / seconds, static_cast<double>(counts.limited));
    });
}

// Compares how long a wrong password takes for an address with an account and for one without. A
// clear gap would tell a caller which addresses are registered. It prints its own line, as no
// client runs beside it.
void loginTiming(Backend& backend) {
    std::string email = "known-" + Secrets::randomHex(4) + "@example.com";
    accountWithPassword(backend.port(), email, "right-password");
    std::vector<double> known, unknown;
    for (int i = 0; i < 30; ++i) {
        // The two kinds alternate, so a change in machine load affects both series alike.
        auto started = Clock::now();
        post(backend.port(), "/v1/login/email", {{"titleId", kTitle}, {"email", email}, {"password", "wrong-pw"}});
        known.push_back(msSince(started));
        started = Clock::now();
        post(backend.port(), "/v1/login/email", {{"titleId", kTitle}, {"email", "nobody-" + email}, {"password", "wrong-pw"}});
        unknown.push_back(msSince(started));
    }
    std::printf("%-16s wrong password for a known address p50 %.2f ms, for an unknown address p50 %.2f ms\n", "login-timing",
                percentile(known, 0.5), percentile(unknown, 0.5));
}

void hashingFlood(Backend& backend) {
    std::string email = "flood-" + Secrets::randomHex(4) + "@example.com";
    accountWithPassword(backend.port(), email, "right-password");
    measure("hashing-flood", backend, [&](std::atomic<bool>& stop) {
        // Bogus resets and wrong logins from 64 clients at once.
        Counts resets, logins;
        auto started = Clock::now();
        // The logins run on a thread of their own so that both floods press at the same time, 32
        // clients each.
        std::thread other([&] {
            flood(32, backend.port(), stop, logins, [&] {
                return Request{"/v1/login/email", {{"titleId", kTitle}, {"email", email}, {"password", "wrong-pw"}}, ""};
            });
        });
        flood(32, backend.port(), stop, resets, [&] {
            return Request{"/v1/account/reset-password", {{"token", Secrets::randomHex(16)}, {"password", "new-password"}}, ""};
        });
        // Joined before the counters are read, and before the locals that the thread refers to go
        // away.
        other.join();
        double seconds = msSince(started) / 1000;
        // The rates count answers that were processed, so requests turned away as busy do not
        // raise them.
        return format("%.0f bogus resets/s, %.0f wrong logins/s, %.0f answered 503 busy",
                      static_cast<double>(resets.unauthorized + resets.ok) / seconds,
                      static_cast<double>(logins.unauthorized) / seconds,
                      static_cast<double>(resets.other + logins.other));
    });
}

void sessions(Backend& backend) {
    std::string device = "device-" + Secrets::randomHex(8);
    std::vector<std::string> tickets;
    for (int i = 0; i < 50; ++i) {
        // The same custom id each time, so the first login creates the account and the other 49
        // return to it.
        Json login = post(backend.port(), "/v1/login/custom-id", {{"titleId", kTitle}, {"customId", device}, {"createAccount", true}});
        tickets.push_back(login.value("sessionTicket", ""));
    }
    int live = 0;
    // Tested after all the logins are done, because a later login may end an earlier session. A
    // ticket that still gets 200 is live.
    for (const std::string& ticket : tickets) {
        int status = 0;
        post(backend.port(), "/v1/inventory/get", Json::object(), ticket, &status);
        live += status == 200;
    }
    std::printf("%-16s 50 logins of one device leave %d live sessions\n", "sessions", live);
}

// Tests whether the key limit holds when updates overlap. Nine updates of 10 keys fill 90 places,
// then 16 writers add 5 keys each, 80 in all. One after another just two of them would fit, as 90
// + 2 * 5 is 100; more than 100 held keys would mean that overlapping updates passed the limit
// together.
void userDataRace(Backend& backend) {
    std::size_t most = 0;
    for (int round = 0; round < 10; ++round) {
        std::string ticket = guestTicket(backend.port());
        for (int batch = 0; batch < 9; ++batch) {
            Json data = Json::object();
            for (int i = 0; i < 10; ++i) data["base" + std::to_string(batch * 10 + i)] = "v";
            post(backend.port(), "/v1/user-data/update", {{"data", data}}, ticket);
        }
        // The writers spin on this flag, so their requests leave as close together as possible and
        // not in the order the threads were created.
        std::atomic<bool> go{false};
        std::vector<std::thread> writers;
        for (int w = 0; w < 16; ++w)
            writers.emplace_back([&, w] {
                Json data = Json::object();
                // The writer's number is part of the key, as in w3-0, so no writer overwrites
                // another's keys and each one adds to the total.
                for (int i = 0; i < 5; ++i) data[std::string("w").append(std::to_string(w)).append("-").append(std::to_string(i))] = "v";
                while (!go) std::this_thread::yield();
                post(backend.port(), "/v1/user-data/update", {{"data", data}}, ticket);
            });
        go = true;
        for (auto& w : writers) w.join();
        Json held = post(backend.port(), "/v1/user-data/get", Json::object(), ticket);
        // The highest count of all rounds is kept, since an overlap need not happen in each of
        // them.
        if (held.is_object()) most = std::max(most, held["data"].size());
    }
    std::printf("%-16s 10 rounds of 16 concurrent writers of 5 new keys on 90: at most %zu keys held (limit 100)\n",
                "user-data-race", most);
}

void loginBurst(Backend& backend) {
    constexpr int kPlayers = 200;
    std::vector<std::string> emails;
    for (int i = 0; i < kPlayers; ++i) emails.push_back("player" + std::to_string(i) + "-" + Secrets::randomHex(4) + "@example.com");
    {
        std::vector<std::thread> setup;
        // Each thread draws the next index, so each account is made exactly once. The password
        // follows from the index, so the burst below can rebuild it.
        std::atomic<int> next{0};
        for (int t = 0; t < 16; ++t)
            setup.emplace_back([&] {
                for (int i = next++; i < kPlayers; i = next++) accountWithPassword(backend.port(), emails[static_cast<std::size_t>(i)], "password-" + std::to_string(i));
            });
        for (auto& t : setup) t.join();
    }
    // Ignores stop, because the attack ends by itself after 200 logins. There is no warm-up, so
    // the probe starts together with the attack.
    measure("login-burst", backend, [&](std::atomic<bool>&) {
        int pid = backend.process->pid();
        // Taken before the burst, so the peak can be reported as growth and not as total size.
        long before = residentKb(pid);
        std::atomic<long> peak{before};
        std::atomic<bool> done{false};
        std::thread sampler([&] {
            while (!done) {
                // Just this thread writes peak, so reading and storing it need not be one atomic
                // step.
                peak = std::max(peak.load(), residentKb(pid));
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        // Sized in advance: each player writes its own element, so no lock is needed.
        std::vector<double> ms(kPlayers);
        std::atomic<int> ok{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> players;
        for (int i = 0; i < kPlayers; ++i)
            players.emplace_back([&, i] {
                while (!go) std::this_thread::yield();
                auto started = Clock::now();
                int status = 0;
                post(backend.port(), "/v1/login/email",
                     {{"titleId", kTitle}, {"email", emails[static_cast<std::size_t>(i)]}, {"password", "password-" + std::to_string(i)}}, {}, &status);
                ms[static_cast<std::size_t>(i)] = msSince(started);
                ok += status == 200;
            });
        // The clock starts once all the player threads exist, so creating them is not part of the
        // login rate.
        auto started = Clock::now();
        go = true;
        for (auto& p : players) p.join();
        double seconds = msSince(started) / 1000;
        // The sampler is stopped after the last login, so it watches the whole burst.
        done = true;
        sampler.join();
        return format("200 at once: %.0f ok, %.1f logins/s, p50 %.0f ms, p99 %.0f ms", ok.load(), ok.load() / seconds,
                      percentile(ms, 0.5), percentile(ms, 0.99)) +
               format(", peak memory +%.0f MB", static_cast<double>(peak.load() - before) / 1024);
    }, 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the following argument and moves i past it; a missing one gives an empty string.
        // For --seconds that reads as 0 and is raised to 2.
        auto next = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (a == "--seconds") options.seconds = std::max(2.0, std::atof(next().c_str()));
        else if (a == "--only") options.only = next();
        else if (a == "--db") options.db = next();
        else if (a == "--backend") options.program = next();
        else if (a == "--legacy") options.legacy = true;
        else {
            std::fprintf(stderr, "usage: backend_attacks [--seconds S] [--only NAME] [--db URL] [--backend PATH] [--legacy]\n");
            return 2;
        }
    }
    // Raises the soft limit on open files to the hard one, since the connection attack alone holds
    // up to 18,000 sockets. This comes before the first backend starts because child processes
    // inherit the limit.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    auto wanted = [](const char* name) { return options.only.empty() || options.only == name; };
    std::printf("backend_attacks: %s, %u cores, attacks of %.0f s%s\n", options.program.c_str(),
                std::thread::hardware_concurrency(), options.seconds, options.legacy ? " (earlier build)" : "");
    // Each attack on a backend of its own with the default settings, except where one address
    // stands for many attackers (limits off: what the other defences do alone).
    if (wanted("slow-clients")) slowClients(*startBackend({}));
    // The temporary backend lives until the end of the statement, so it is stopped and its
    // directory deleted before the next attack starts.
    if (wanted("idle-clients")) idleClients(*startBackend({}));
    if (wanted("connections")) connectionFlood(*startBackend({}));
    if (wanted("brute-force")) bruteForce(*startBackend({}));
    if (wanted("recovery-flood")) recoveryFlood(*startBackend({}));
    if (wanted("account-flood")) accountFlood(*startBackend({}));
    // With the limits on, the 60 wrong logins could be refused early, and the timing would no
    // longer show the password check.
    if (wanted("login-timing")) loginTiming(*startBackend(kLimitsOff));
    if (wanted("hashing-flood")) hashingFlood(*startBackend(kLimitsOff));
    if (wanted("sessions")) sessions(*startBackend({}));
    if (wanted("user-data-race")) userDataRace(*startBackend({}));
    if (wanted("login-burst")) loginBurst(*startBackend(kLimitsOff));
    return 0;
}
