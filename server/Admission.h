// Admission control of the room service: when the server falls behind, the rooms that already
// run keep their latency and new rooms and joins are refused with a reason the client shows.
// Falling behind means a pass (the handling of one tick's events, from the socket read to the
// flush, in CPU time of the server's thread) took longer than its budget, or passes filled more
// of the last window than its rooms' latency allows. New rooms only show their cost once their
// players send, so while the server is moderately busy, admissions
// per second are also held to a share of the players it already carries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace zs {

class Admission {
public:
    /// Window over which the busy share is measured, and how long the server stays closed to
    /// newcomers after the last sign of overload.
    static constexpr double kWindow = 0.25;
    static constexpr double kHold = 1.0;
    /// Busy share of a window that counts as overload, and above which admissions are paced.
    /// Messages wait for the pass in progress and then their own, so a server busy more than
    /// about 40 % of the time already gives its rooms a p99 past 5 ms.
    static constexpr double kMaxBusy = 0.4;
    static constexpr double kPacedBusy = 0.2;

    explicit Admission(double passBudgetSeconds) : budget_(passBudgetSeconds) {}

    /// A pass with events ended at `now` after `seconds` of work (CPU time).
    void notePass(double now, double seconds);
    /// A pass without events ended at `now`.
    void noteIdle(double now) { roll(now); }
    /// A peer entered a room at `now`.
    void noteAdmitted(double now);
    /// Why a new room or join is refused at `now` with `peers` connected, or "" to admit it.
    std::string refusal(double now, size_t peers = 0);

    uint64_t refusals() const { return refusals_; }
    double busyShare() const { return busyShare_; }

private:
    void roll(double now);
    void overloaded(double now, const std::string& why);

    double budget_;
    double windowStart_ = -1, windowBusy_ = 0, busyShare_ = 0;
    double closedUntil_ = -1;
    bool closed_ = false;
    std::deque<double> admitted_;
    uint64_t refusals_ = 0, refusalsWhileClosed_ = 0;
};

}  // namespace zs
