/*
 * Makes random tokens and fixed-size digests of tokens with libsodium, both returned as lower-case
 * hex text.
 */
#include "backend/Secrets.h"

#include <sodium.h>

#include <vector>

namespace zs::backend {
namespace {

std::string hex(const unsigned char* data, std::size_t size) {
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, size);
    // sodium_bin2hex also writes a terminating zero: 16 bytes need 33 characters, and 32 remain
    // after this.
    out.pop_back();
    return out;
}

void ensureInitialised() {
    static const bool ready = sodium_init() >= 0;
    (void)ready;
}

}  // namespace

std::string Secrets::randomHex(std::size_t bytes) {
    ensureInitialised();
    std::vector<unsigned char> buffer(bytes);
    randombytes_buf(buffer.data(), buffer.size());
    return hex(buffer.data(), buffer.size());
}

std::string Secrets::tokenHash(std::string_view token) {
    ensureInitialised();
    unsigned char digest[crypto_generichash_BYTES];
    // No key is used, so the same token gives the same digest each time and can be matched by it.
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()),
                       token.size(), nullptr, 0);
    return hex(digest, sizeof digest);
}

}  // namespace zs::backend
