// The game's backend client reading answers: a stand-in backend on loopback answers every request
// with the input (a status byte picks the HTTP status, the rest is the body), and the real
// client logs in and makes a request, as the game does. Every answer must end in exactly one
// callback: a success with a JSON object, or a failure the game can show.
#include "backend/client/BackendClient.h"
#include "engine/core/Log.h"

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

using namespace zs::backend;

namespace {

struct StandIn {
    httplib::Server http;
    std::thread thread;
    int port = 0;
    std::mutex mutex;
    int status = 200;
    std::string body;

    StandIn() {
        http.Post(".*", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            res.status = status;
            res.set_content(body, "application/json");
        });
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
        while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

StandIn& standIn() {
    static StandIn* s = new StandIn;  // lives as long as the process; libFuzzer exits without unwinding
    return *s;
}

constexpr int kStatuses[] = {200, 200, 200, 400, 401, 403, 404, 409, 429, 500, 503, 302};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zs::Log::setQuiet(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    StandIn& s = standIn();
    {
        std::lock_guard lock(s.mutex);
        s.status = kStatuses[data[0] % (sizeof kStatuses / sizeof kStatuses[0])];
        s.body.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    }
    BackendClient client("http://127.0.0.1:" + std::to_string(s.port), 5.0, 1);
    int answers = 0;
    auto ok = [&](const Json& result) {
        if (!result.is_object()) std::abort();
        ++answers;
    };
    auto failed = [&](const BackendError& error) {
        if (error.code.empty() || error.message.empty() || error.report().empty()) std::abort();
        ++answers;
    };
    client.loginWithCustomId("zsurvive", "fuzz-device", true, "", ok, failed);
    client.getUserData({"PlayerData"}, ok, failed);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (client.pending() > 0 && std::chrono::steady_clock::now() < deadline) {
        client.pump();
        if (client.pending() > 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    if (answers != 2) std::abort();  // an answer that never reached the game
    return 0;
}
