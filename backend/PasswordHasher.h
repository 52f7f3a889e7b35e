// Password storage: Argon2id hashes in libsodium's self-describing string form (algorithm,
// cost and salt included), so the cost can change without breaking stored hashes: a hash made
// with other costs still verifies and needsRehash() tells the login to store a new one.
#pragma once

#include <string>
#include <string_view>

namespace zs::backend {

class PasswordHasher {
public:
    /// Argon2id costs of new hashes: 7 MiB, five passes, one lane, one of the equal-strength
    /// settings current password-storage guidance gives for logins (19 MiB with two passes is
    /// another). Of those it runs best many at once: hashing is bound by memory bandwidth, and
    /// a core's hash at 7 MiB keeps more of its work in cache (on 15 cores 269 hashes a second
    /// against 105 at 19 MiB, and a seventh of the memory).
    static constexpr unsigned long long kOpsLimit = 5;
    static constexpr std::size_t kMemLimitBytes = 7u * 1024u * 1024u;

    /// A new salted Argon2id hash of `password`; empty when the system is out of memory.
    static std::string hash(std::string_view password);
    /// True when `password` matches a hash made by hash() (with any costs).
    static bool verify(std::string_view password, const std::string& hash);
    /// Spends the work of one verify() on a password nobody has, so that an unknown account
    /// answers as slowly as a wrong password; always false.
    static bool verifyNobody(std::string_view password);
    /// True when `hash` was made with other costs than new hashes get.
    static bool needsRehash(const std::string& hash);
    /// Hashes (and verifications) that run at once in this process; more wait for a turn. The
    /// default is one per core.
    static void setConcurrency(int hashes);
};

}  // namespace zs::backend
