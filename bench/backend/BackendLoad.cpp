// Many concurrent game clients against one backend: a mix of record reads and writes, currency
// changes and leaderboard reads, each client waiting for its answer before the next request
// (one connection per request, as the game's client does). Prints requests per second and
// latency percentiles for SQLite and, with --pg URL or ZS_TEST_PG_URL, for PostgreSQL.
//   backend_load [--clients 200] [--seconds 10] [--threads N] [--pg URL] [--sqlite-only]
#include "backend/BackendServer.h"
#include "backend/Json.h"
#include "backend/Secrets.h"
#include "engine/core/Log.h"
#include "tests/backend/TestHttp.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

using namespace zs::backend;
using Clock = std::chrono::steady_clock;

namespace {

// main fills Options from the command line, calls run once for SQLite and again for PostgreSQL
// when wanted, and passes each Result to report. run starts a server inside this process, logs all
// clients in with a small pool of threads, then lets one thread per client loose at a shared flag
// and merges their tallies after joining them. The order matters: the tickets and the end time
// must be written before the flag is set, because the client threads read both without a lock.
struct Options {
    int clients = 200;
    double seconds = 10;
    // Goes only into the server's config; the number of client threads comes from clients.
    int threads = 0;
    std::string pg;
    bool sqliteOnly = false;
};

// Serves as one client's private tally and as the merged total. Only the total has seconds filled
// in, with the measured time, which runs past the requested time until the last request is
// answered.
struct Result {
    long requests = 0;
    long failures = 0;
    double seconds = 0;
    std::vector<double> latenciesMs;
};

// Returns text, not a Json value, so the update request carries it as one string with its quotes
// escaped inside the outer JSON.
std::string record() {
    // About the size of the game's player record.
    Json skins = Json::array(), events = Json::array();
    for (int i = 0; i < 8; ++i) skins.push_back({{"Skins", i == 0}, {"NameSkins", "OUTFIT " + std::to_string(i)}, {"PriceSkins", 100 * i}});
    for (int i = 0; i < 10; ++i) events.push_back({{"Events", 0}, {"NameEvent", "EVENT " + std::to_string(i)}, {"RewardEvent", 50 * i}});
    return Json::array({{{"Version", "1.5"}, {"Exp", 10}, {"AdventureKill", 250}, {"MultiplayerKill", 40},
                         {"Dataskins", skins}, {"Dataevent", events}}}).dump();
}

Result run(const std::string& database, const Options& options) {
    TitleConfig title;
    title.titleId = "ZSBENCH";
    // 1,000,000 GM covers more than 333,000 subtractions of 3 even with no additions, so the load
    // itself does not run a player short.
    title.startingBalances = {{"GM", 1000000}, {"TK", 1000}};
    title.statistics = {"zombie-kill"};
    BackendServerConfig config;
    config.database = database;
    config.title = title;
    config.threads = options.threads;
    // 200 clients from one address: the limits meant for the open internet would refuse them.
    config.limits = RateLimits::unlimited();
    std::string error;
    auto server = BackendServer::start(config, &error);
    if (!server) {
        std::fprintf(stderr, "cannot start the backend: %s\n", error.c_str());
        std::exit(1);
    }
    int port = server->port();
    const std::string body = record();

    // Sized up front so that each setup thread can write its own element without a lock; growing
    // the vector there would race.
    std::vector<std::string> tickets(static_cast<std::size_t>(options.clients));
    {
        std::vector<std::thread> setup;
        std::atomic<int> next{0};
        for (int t = 0; t < 16; ++t)
            setup.emplace_back([&] {
                // The atomic counter hands out each index once. Each of the 16 threads stops at
                // its first index past the end, so with 200 clients the counter finishes at 216.
                for (int i = next++; i < options.clients; i = next++) {
                    // The random suffix gives each client a new account on every run, even when
                    // the database still holds accounts from an earlier one.
                    auto login = zs::backend::test::httpRequest(
                        port, "POST", "/v1/login/custom-id",
                        Json{{"titleId", "ZSBENCH"}, {"customId", "bench-" + Secrets::randomHex(8)}, {"createAccount", true}}.dump());
                    std::string ticket = Json::parse(login.body)["sessionTicket"];
                    // Gives the leaderboard reads scores to rank. Client 71 gets 497 and client 72
                    // wraps round to 4; the first 500 clients all get different values.
                    zs::backend::test::httpRequest(port, "POST", "/v1/statistics/update",
                                                   Json{{"statistics", {{{"name", "zombie-kill"}, {"value", i * 7 % 500}}}}}.dump(), ticket);
                    tickets[static_cast<std::size_t>(i)] = ticket;
                }
            });
        for (auto& t : setup) t.join();
    }

    std::atomic<bool> go{false};
    std::vector<Result> perClient(static_cast<std::size_t>(options.clients));
    std::vector<std::thread> clients;
    Clock::time_point end;
    for (int c = 0; c < options.clients; ++c)
        clients.emplace_back([&, c] {
            // A fixed seed per client repeats the same sequence of picks in every run, so both
            // stores face the same mix.
            std::mt19937 random(static_cast<unsigned>(c) * 7919u + 1);
            Result& mine = perClient[static_cast<std::size_t>(c)];
            const std::string& ticket = tickets[static_cast<std::size_t>(c)];
            while (!go) std::this_thread::yield();
            // The deadline is checked only between requests, so one already begun is finished and
            // counted.
            while (Clock::now() < end) {
                int pick = static_cast<int>(random() % 100);
                std::string path, request;
                // The bounds are cumulative: 35% record reads, 25% record writes, 15% additions,
                // 10% subtractions, 8% top and 7% around. A pick of 80 passes the first three
                // tests and becomes a subtraction.
                if (pick < 35) { path = "/v1/user-data/get"; request = R"({"keys":["PlayerData"]})"; }
                else if (pick < 60) { path = "/v1/user-data/update"; request = Json{{"data", {{"PlayerData", body}}}}.dump(); }
                else if (pick < 75) { path = "/v1/currency/add"; request = R"({"currency":"GM","amount":5})"; }
                else if (pick < 85) { path = "/v1/currency/subtract"; request = R"({"currency":"GM","amount":3})"; }
                else if (pick < 93) { path = "/v1/leaderboard/top"; request = R"({"statistic":"zombie-kill","maxResults":10})"; }
                else { path = "/v1/leaderboard/around"; request = R"({"statistic":"zombie-kill","maxResults":1})"; }
                // Taken after the request text is built, so encoding the record does not count as
                // latency.
                auto started = Clock::now();
                auto answer = zs::backend::test::httpRequest(port, "POST", path, request, ticket);
                mine.latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
                ++mine.requests;
                // A failed request also stays in the request count and the latencies, so a high
                // failure count makes the other figures misleading.
                if (answer.status != 200) ++mine.failures;
            }
        });
    auto started = Clock::now();
    end = started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
    go = true;
    for (auto& t : clients) t.join();
    Result total;
    total.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    for (Result& r : perClient) {
        total.requests += r.requests;
        total.failures += r.failures;
        total.latenciesMs.insert(total.latenciesMs.end(), r.latenciesMs.begin(), r.latenciesMs.end());
    }
    server->stop();
    return total;
}

// Reorders the caller's values, since nth_element places just the wanted one instead of sorting
// them all. With 200 values and p 0.50 the index is 100, the 101st smallest; the min keeps p = 1
// inside the vector, and no values give 0.
double percentile(std::vector<double>& values, double p) {
    if (values.empty()) return 0;
    std::size_t index = std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<long>(index), values.end());
    return values[index];
}

// Takes its own Result because percentile reorders the latencies; the second call does not mind
// the order left by the first.
void report(const char* store, Result result, const Options& options) {
    double p50 = percentile(result.latenciesMs, 0.50);
    double p99 = percentile(result.latenciesMs, 0.99);
    std::printf("%-10s clients %d  cores %u  requests %ld  failed %ld  %.0f req/s  p50 %.2f ms  p99 %.2f ms\n", store,
                options.clients, std::thread::hardware_concurrency(), result.requests, result.failures,
                static_cast<double>(result.requests) / result.seconds, p50, p99);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // Read before the arguments, so --pg overrides the environment.
    if (const char* url = std::getenv("ZS_TEST_PG_URL")) options.pg = url;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Steps i past the value it returns. A missing value gives an empty string, so a trailing
        // --clients ends up as 1 and a trailing --pg clears the URL.
        auto next = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (a == "--clients") options.clients = std::max(1, std::atoi(next().c_str()));
        else if (a == "--seconds") options.seconds = std::max(1.0, std::atof(next().c_str()));
        else if (a == "--threads") options.threads = std::atoi(next().c_str());
        else if (a == "--pg") options.pg = next();
        else if (a == "--sqlite-only") options.sqliteOnly = true;
        else {
            std::fprintf(stderr, "usage: backend_load [--clients N] [--seconds S] [--threads N] [--pg URL] [--sqlite-only]\n");
            return 2;
        }
    }
    zs::Log::setQuiet(true);
    auto dir = std::filesystem::temp_directory_path() / ("zs-backend-load-" + Secrets::randomHex(6));
    std::filesystem::create_directories(dir);
    report("sqlite", run((dir / "load.db").string(), options), options);
    // Must follow run, which stops its server before returning, because the database file lives in
    // this directory.
    std::filesystem::remove_all(dir);
    if (!options.sqliteOnly && !options.pg.empty()) report("postgresql", run(options.pg, options), options);
    else if (!options.sqliteOnly) std::printf("postgresql skipped: pass --pg URL or set ZS_TEST_PG_URL\n");
    return 0;
}
