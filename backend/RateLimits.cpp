/*
 * Keeps one time per key instead of a list of events, and each counted event moves it on by one
 * interval. take() checks and counts under a single lock, which both Locked methods need held.
 * giveBack() moves the time back.
 */
#include "backend/RateLimits.h"

#include <algorithm>

namespace zs::backend {
namespace {

// Keys whose count has run out are dropped once the table holds this many.
constexpr std::size_t kPruneAt = 100000;

int64_t intervalMs(const RateLimit& limit) { return std::max<int64_t>(1, limit.windowSeconds * 1000 / limit.count); }

}  // namespace

bool RateLimiter::allowsLocked(const std::string& key, const RateLimit& limit, int64_t nowMs,
                               int64_t* retryAfterSeconds) {
    if (limit.count <= 0) return true;
    auto it = fullUntil_.find(key);
    int64_t until = it == fullUntil_.end() ? nowMs : std::max(it->second, nowMs);
    // With 30 events in 60 s the interval is 2000 ms: after 30 at once, excess is 60000 + 2000 -
    // 60000 = 2000, a wait of 2 s.
    int64_t excess = until + intervalMs(limit) - nowMs - limit.windowSeconds * 1000;
    if (excess <= 0) return true;
    if (retryAfterSeconds) *retryAfterSeconds = std::max<int64_t>(1, (excess + 999) / 1000);
    return false;
}

void RateLimiter::countLocked(const std::string& key, const RateLimit& limit, int64_t nowMs) {
    if (limit.count <= 0) return;
    // Dropped entries are no later than now, which allowsLocked() treats like a missing key.
    if (fullUntil_.size() >= kPruneAt)
        std::erase_if(fullUntil_, [nowMs](const auto& entry) { return entry.second <= nowMs; });
    int64_t& until = fullUntil_[key];
    until = std::max(until, nowMs) + intervalMs(limit);
}

bool RateLimiter::take(const std::string& key, const RateLimit& limit, int64_t nowMs, int64_t* retryAfterSeconds) {
    std::lock_guard lock(mutex_);
    if (!allowsLocked(key, limit, nowMs, retryAfterSeconds)) return false;
    countLocked(key, limit, nowMs);
    return true;
}

void RateLimiter::giveBack(const std::string& key, const RateLimit& limit) {
    if (limit.count <= 0) return;
    std::lock_guard lock(mutex_);
    auto it = fullUntil_.find(key);
    if (it != fullUntil_.end()) it->second -= intervalMs(limit);
}

}  // namespace zs::backend
