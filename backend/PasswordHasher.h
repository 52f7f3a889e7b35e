// Password storage: Argon2id hashes in libsodium's self-describing string form (algorithm,
// cost and salt included), so the cost can change without breaking stored hashes: a hash made
// with other costs still verifies and needsRehash() tells the login to store a new one.
#pragma once

#include <string>
#include <string_view>

namespace zs::backend {

class PasswordHasher {
public:
    /// Argon2id costs of new hashes: 19 MiB, two passes, one lane (the interactive-login
    /// setting of current password-storage guidance). Each hash runs on one core.
    static constexpr unsigned long long kOpsLimit = 2;
    static constexpr std::size_t kMemLimitBytes = 19u * 1024u * 1024u;

    /// A new salted Argon2id hash of `password`; empty when the system is out of memory.
    static std::string hash(std::string_view password);
    /// True when `password` matches a hash made by hash() (with any costs).
    static bool verify(std::string_view password, const std::string& hash);
    /// Spends the work of one verify() on a password nobody has, so that an unknown account
    /// answers as slowly as a wrong password; always false.
    static bool verifyNobody(std::string_view password);
    /// True when `hash` was made with other costs than new hashes get.
    static bool needsRehash(const std::string& hash);
};

}  // namespace zs::backend
