// Random identifiers and the one-way form in which tickets and recovery codes are stored, so a
// copy of the store gives no working ticket.
#pragma once

#include <string>
#include <string_view>

namespace zs::backend {

class Secrets {
public:
    /// `bytes` random bytes from the system's generator as lowercase hex.
    static std::string randomHex(std::size_t bytes);
    /// A keyless 256-bit hash of a secret token, as hex.
    static std::string tokenHash(std::string_view token);
};

}  // namespace zs::backend
