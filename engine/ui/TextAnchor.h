// Where text sits inside its rect: one of nine positions (rows upper, middle, lower).
#pragma once

namespace zs {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

/// 0 left, 0.5 centre, 1 right.
inline float textAnchorX(TextAnchor a) { return float(int(a) % 3) * 0.5f; }
/// 0 bottom, 0.5 middle, 1 top (screen y grows upward).
inline float textAnchorY(TextAnchor a) { return 1.f - float(int(a) / 3) * 0.5f; }

}  // namespace zs
