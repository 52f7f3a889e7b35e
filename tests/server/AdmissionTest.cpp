// Admission control's rules on a made-up timeline of passes: which share of busy time closes
// the server to newcomers, which paces them, and that it opens again once calm.
#include "server/Admission.h"

#include <gtest/gtest.h>

namespace zs {
namespace {

/// Passes of `work` seconds every millisecond for `seconds`, from `start`; returns the end.
double runPasses(Admission& a, double start, double seconds, double work) {
    double t = start;
    for (; t < start + seconds; t += 0.001) a.notePass(t, work);
    return t;
}

TEST(Admission, BusyShareClosesOrPacesAndCalmReopens) {
    struct Case {
        const char* what;
        double work;  ///< CPU seconds per 1 ms pass
        bool closed;  ///< a newcomer is refused even with few admitted lately
    };
    // Half the time busy already gives running rooms a p99 past 5 ms: closed.
    const Case cases[] = {{"idle", 0.0001, false}, {"a third busy", 0.00033, false}, {"half busy", 0.0005, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Admission a(0.0025);
        double t = runPasses(a, 0, 1.0, c.work);
        EXPECT_EQ(!a.refusal(t, 400).empty(), c.closed);
    }
    // A third busy: paced to an eighth of the players carried per second (and always a few).
    Admission paced(0.0025);
    double t = runPasses(paced, 0, 1.0, 0.00033);
    int admitted = 0;
    for (; admitted < 100 && paced.refusal(t, 400).empty(); ++admitted) paced.noteAdmitted(t);
    EXPECT_EQ(admitted, 50);
    // One pass past the budget closes at once; a calm second later, newcomers are taken again.
    Admission spike(0.0025);
    spike.notePass(0.5, 0.003);
    EXPECT_FALSE(spike.refusal(0.5).empty());
    t = runPasses(spike, 0.5, 1.6, 0.0001);
    EXPECT_TRUE(spike.refusal(t).empty());
}

}  // namespace
}  // namespace zs
