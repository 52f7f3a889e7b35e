/*
 * Computes the visible part of a rect as a flat triangle list. Horizontal and vertical fills
 * shrink the rect along one axis and emit a single quad. Radial fills collect angles along the
 * sweep, sort them, and join neighbouring border points to the centre as a fan.
 */
#include "engine/ui/ImageFill.h"

#include <algorithm>
#include <cmath>

namespace zs {

namespace {
void quad(std::vector<Vec2>& out, Vec2 lo, Vec2 hi) {
    out.insert(out.end(), {lo, {hi.x, lo.y}, hi, lo, hi, {lo.x, hi.y}});
}

// Where a ray from the centre at `degrees` leaves the rect.
Vec2 borderPoint(const UiRect& r, float degrees) {
    float a = degrees * kDeg2Rad;
    Vec2 d{std::cos(a), std::sin(a)};
    float hw = r.width * 0.5f, hh = r.height * 0.5f;
    // Distance along the ray to the vertical edges, and below it to the horizontal ones; the
    // nearer one is the exit. A ray parallel to a pair of edges gets a huge distance instead of a
    // division by zero. For a 200 by 100 rect at 0 degrees, tx is 100 and wins.
    float tx = std::fabs(d.x) > 1e-7f ? hw / std::fabs(d.x) : 1e30f;
    float ty = std::fabs(d.y) > 1e-7f ? hh / std::fabs(d.y) : 1e30f;
    return r.center() + d * std::min(tx, ty);
}
}  // namespace

std::vector<Vec2> fillTriangles(const UiRect& r, FillMethod method, int origin, float amount, bool clockwise) {
    std::vector<Vec2> out;
    // NaN and infinity count as empty, since clamp would let NaN through.
    amount = std::isfinite(amount) ? std::clamp(amount, 0.f, 1.f) : 0.f;
    if (amount <= 0.f || r.width <= 0.f || r.height <= 0.f) return out;
    Vec2 lo = r.min(), hi = r.max();
    if (method == FillMethod::Horizontal) {
        float w = r.width * amount;
        if (origin == int(FillOrigin::Right)) quad(out, {hi.x - w, lo.y}, hi);
        else quad(out, lo, {lo.x + w, hi.y});
        return out;
    }
    if (method == FillMethod::Vertical) {
        float h = r.height * amount;
        if (origin == int(FillOrigin::Top)) quad(out, {lo.x, hi.y - h}, hi);
        else quad(out, lo, {hi.x, lo.y + h});
        return out;
    }
    if (amount >= 1.f) {
        quad(out, lo, hi);
        return out;
    }
    static constexpr float kStartDegrees[] = {-90.f, 0.f, 90.f, 180.f};
    // The clamp keeps an out-of-range origin from indexing past the table.
    float start = kStartDegrees[std::clamp(origin, 0, 3)];
    float sweep = 360.f * amount * (clockwise ? -1.f : 1.f);
    // Sample the sweep finely and add the corners it passes, so every fan triangle has both
    // outer points on one edge and the covered area is exact.
    std::vector<float> angles;
    // One step per 5 degrees at most: an amount of 0.25 sweeps 90 degrees in 18 steps.
    const int steps = std::max(2, int(std::ceil(std::fabs(sweep) / 5.f)));
    for (int i = 0; i <= steps; ++i) angles.push_back(start + sweep * float(i) / float(steps));
    float cornerBase = std::atan2(r.height, r.width) * kRad2Deg;
    for (float c : {cornerBase, 180.f - cornerBase, 180.f + cornerBase, 360.f - cornerBase}) {
        // The sweep can run below 0 or beyond 360 degrees, so each corner is tried at whole-turn
        // offsets. In a square, a clockwise half from -90 ends at -270 and picks up the corners at
        // -135 and -225.
        for (float k = -720.f; k <= 720.f; k += 360.f) {
            float a = c + k;
            float lo2 = std::min(start, start + sweep), hi2 = std::max(start, start + sweep);
            if (a > lo2 && a < hi2) angles.push_back(a);
        }
    }
    // Corners were appended after the samples; the fan needs neighbours in angular order.
    std::sort(angles.begin(), angles.end());
    Vec2 c = r.center();
    for (size_t i = 0; i + 1 < angles.size(); ++i) {
        out.insert(out.end(), {c, borderPoint(r, angles[i]), borderPoint(r, angles[i + 1])});
    }
    return out;
}

float trianglesArea(const std::vector<Vec2>& t) {
    float area = 0.f;
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        Vec2 a = t[i + 1] - t[i], b = t[i + 2] - t[i];
        area += std::fabs(a.x * b.y - a.y * b.x) * 0.5f;
    }
    return area;
}

}  // namespace zs
