/*
 * Maps the name of a touch phase to its enum value by a linear search through a fixed table.
 */
#include "engine/input/Touch.h"

#include <cstring>

namespace zs {

// The match is exact, including case: "Began" fails, and out is then left unchanged.
bool parseTouchPhase(const char* text, TouchPhase& out) {
    struct Entry {
        const char* name;
        TouchPhase phase;
    };
    static constexpr Entry kPhases[] = {{"began", TouchPhase::Began},         {"moved", TouchPhase::Moved},
                                        {"stationary", TouchPhase::Stationary}, {"ended", TouchPhase::Ended},
                                        {"canceled", TouchPhase::Canceled},     {"cancelled", TouchPhase::Canceled}};
    for (const Entry& e : kPhases)
        if (std::strcmp(text, e.name) == 0) {
            out = e.phase;
            return true;
        }
    return false;
}

}  // namespace zs
