// Limits on how often one client address or one account may do an expensive or abusable thing
// (log in by password, ask for recovery, create an account), and the limiter that keeps count.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zs::backend {

/// At most `count` events in any `windowSeconds`, spread evenly once the burst is used; a count
/// of 0 means no limit.
struct RateLimit {
    int count = 0;
    int64_t windowSeconds = 60;
};

struct RateLimits {
    RateLimit emailLoginsPerAddress{30, 60};
    /// Wrong passwords for one e-mail address; beyond it the account's logins wait.
    RateLimit loginFailuresPerAccount{10, 15 * 60};
    /// Recovery messages and password resets asked from one address.
    RateLimit recoveryPerAddress{10, 3600};
    /// Recovery messages sent to one e-mail address.
    RateLimit recoveryPerAccount{3, 3600};
    RateLimit accountsPerAddress{60, 3600};
    /// Live sessions of one player; a new login ends the oldest beyond it.
    int sessionsPerPlayer = 5;

    /// Every limit off (load measurements from one address).
    static RateLimits unlimited() {
        RateLimits none;
        for (RateLimit* limit : {&none.emailLoginsPerAddress, &none.loginFailuresPerAccount, &none.recoveryPerAddress,
                                 &none.recoveryPerAccount, &none.accountsPerAddress})
            limit->count = 0;
        none.sessionsPerPlayer = 0;
        return none;
    }
};

/// Thread-safe counts per key (generic cell rate: each event moves the key's "full" time on by
/// window / count).
class RateLimiter {
public:
    /// Counts one event for `key` when it fits; otherwise false with the seconds to wait.
    bool take(const std::string& key, const RateLimit& limit, int64_t nowMs, int64_t* retryAfterSeconds);
    /// Gives back one event that take() counted (it turned out not to count: a right password).
    void giveBack(const std::string& key, const RateLimit& limit);

private:
    bool allowsLocked(const std::string& key, const RateLimit& limit, int64_t nowMs, int64_t* retryAfterSeconds);
    void countLocked(const std::string& key, const RateLimit& limit, int64_t nowMs);

    std::mutex mutex_;
    std::unordered_map<std::string, int64_t> fullUntil_;  ///< ms; the key is clear at or before now
};

}  // namespace zs::backend
