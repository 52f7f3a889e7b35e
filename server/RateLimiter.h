// Token bucket for one peer's messages or bytes: `rate` per second on average, bursts of
// `burst` (one second's worth unless told otherwise). Time comes from the caller so the server reads the clock once per batch.
#pragma once

#include <algorithm>
#include <cstdint>

namespace zs {

class RateLimiter {
public:
    explicit RateLimiter(double rate = 500, double burst = 0)
        : rate_(rate), burst_(burst > 0 ? burst : rate), tokens_(burst_) {}

    /// Takes `cost` tokens at `nowSeconds`; false (taking none) when the peer is over its rate.
    bool take(double nowSeconds, double cost = 1) {
        if (last_ >= 0) tokens_ = std::min(burst_, tokens_ + (nowSeconds - last_) * rate_);
        last_ = nowSeconds;
        if (tokens_ < cost) return false;
        tokens_ -= cost;
        return true;
    }

private:
    double rate_;
    double burst_;
    double tokens_;
    double last_ = -1;
};

}  // namespace zs
