#include "backend/PasswordHasher.h"

#include <sodium.h>

#include <semaphore>

namespace zs::backend {
namespace {

// Each hash takes 64 MiB: a burst of logins must not take the whole machine's memory.
std::counting_semaphore<4> hashSlots(4);

struct Slot {
    Slot() { hashSlots.acquire(); }
    ~Slot() { hashSlots.release(); }
};

}  // namespace

std::string PasswordHasher::hash(std::string_view password) {
    static const bool ready = sodium_init() >= 0;
    (void)ready;
    char out[crypto_pwhash_STRBYTES];
    Slot slot;
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    return out;
}

bool PasswordHasher::verify(std::string_view password, const std::string& hash) {
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
    Slot slot;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace zs::backend
