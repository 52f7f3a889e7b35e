// Password storage: Argon2id hashes in libsodium's self-describing string form (algorithm,
// cost and salt included), so the cost can rise later without breaking stored hashes.
#pragma once

#include <string>
#include <string_view>

namespace zs::backend {

class PasswordHasher {
public:
    /// A new salted Argon2id hash of `password`; empty when the system is out of memory.
    static std::string hash(std::string_view password);
    /// True when `password` matches a hash made by hash().
    static bool verify(std::string_view password, const std::string& hash);
};

}  // namespace zs::backend
