// The survivor's three touch trackers: the movement stick (L), the look pad (R) and the zoom
// strip between them (C). Each follows one finger from the moment it lands in its zone.
#pragma once

#include "engine/core/Math.h"

#include <cstdint>

namespace zs {

class TouchMovement {
public:
    /// One tracker: the finger it follows and where its motion is measured from.
    struct Mtouch {
        /// Finger id of the followed touch; -1 when free.
        int32_t fID = -1;
        /// Screen point (pixels from the bottom-left) the tracked motion is measured from.
        Vec2 begin{0.f, 0.f};
        /// Where the last followed touch ended.
        Vec2 end{0.f, 0.f};
        /// Current offset of the finger.
        Vec2 delta{0.f, 0.f};
        /// Real seconds since start-up when the followed touch began.
        float tStamp = 0.f;
        /// Real seconds since start-up when the previous followed touch ended. Starts far in
        /// the past so the first touch of a session is never taken for a double tap.
        float lastEnded = -1.0e6f;

        /// Starts following `finger`, which landed at `position` at real time `now`.
        void follow(int32_t finger, const Vec2& position, float now) {
            fID = finger;
            begin = position;
            delta = {0.f, 0.f};
            tStamp = now;
        }
        /// Stops following the current finger.
        void release() { fID = -1; }
        bool held() const { return fID >= 0; }
    };

    /// Movement stick (left zone).
    Mtouch L;
    /// Look pad (right zone).
    Mtouch R;
    /// Zoom strip (middle zone).
    Mtouch C;
};

using Mtouch = TouchMovement::Mtouch;

}  // namespace zs
