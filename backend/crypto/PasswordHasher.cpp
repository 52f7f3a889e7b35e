/*
 * Hashes and checks passwords with libsodium's Argon2id, with a limit for the whole process on how
 * many of these computations run at once. hash() and verify() each hold a Turn while they compute,
 * so a caller may block until another one finishes. verifyNobody() spends the same kind of work on
 * a hash that belongs to no one and reports a mismatch.
 */
#include "backend/PasswordHasher.h"

#include <sodium.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zs::backend {
namespace {

// Each hash keeps one core busy and holds its memory: more at once than cores only adds memory
// and makes every one of them slower.
struct Turns {
    std::mutex mutex;
    std::condition_variable freed;
    // hardware_concurrency() may return 0 when the count is unknown; without the floor of 1 every
    // hash would wait forever.
    int limit = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    int running = 0;
};

Turns& turns() {
    static Turns shared;
    return shared;
}

struct Turn {
    Turn() {
        Turns& t = turns();
        std::unique_lock lock(t.mutex);
        t.freed.wait(lock, [&] { return t.running < t.limit; });
        ++t.running;
    }
    ~Turn() {
        Turns& t = turns();
        {
            std::lock_guard lock(t.mutex);
            --t.running;
        }
        t.freed.notify_one();
    }
};

bool ready() {
    // sodium_init() returns 1 when it was already initialised, so only a negative result is a
    // failure.
    static const bool initialised = sodium_init() >= 0;
    return initialised;
}

}  // namespace

std::string PasswordHasher::hash(std::string_view password) {
    if (!ready()) return {};
    char out[crypto_pwhash_STRBYTES];
    Turn turn;
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), kOpsLimit, kMemLimitBytes,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    return out;
}

bool PasswordHasher::verify(std::string_view password, const std::string& hash) {
    if (!ready() || hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
    Turn turn;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

bool PasswordHasher::verifyNobody(std::string_view password) {
    // Made once with the current costs from a random password that is then forgotten.
    static const std::string nobody = [] {
        char secret[33];
        if (ready()) randombytes_buf(secret, sizeof secret - 1);
        secret[32] = '\0';
        // Turns each byte into a letter, so no zero byte can end the string before index 32.
        for (int i = 0; i < 32; ++i) secret[i] = static_cast<char>('a' + (static_cast<unsigned char>(secret[i]) % 26));
        return hash(secret);
    }();
    verify(password, nobody);
    return false;
}

bool PasswordHasher::needsRehash(const std::string& hash) {
    if (!ready() || hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
    return crypto_pwhash_str_needs_rehash(hash.c_str(), kOpsLimit, kMemLimitBytes) != 0;
}

void PasswordHasher::setConcurrency(int hashes) {
    Turns& t = turns();
    {
        std::lock_guard lock(t.mutex);
        t.limit = std::max(1, hashes);
    }
    // A raised limit may admit several waiters, so all of them must check again.
    t.freed.notify_all();
}

}  // namespace zs::backend
