/*
 * Treats blips as a ring buffer: each new bearing overwrites the slot at next_, then all slots are
 * shaded by age.
 */
#include "hud/RadarScope.h"

#include "engine/scene/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "hud/radarProcessing.h"

namespace zs {

void RadarScope::lateUpdate() {
    radarProcessing* r = radar.get();
    if (!r || blips.empty()) return;
    RectTransform* beam = r->radar.get();
    RectTransform* marker = r->marker.get();
    // One blip per sweep step: frames without a step leave the trace as it is.
    if (!beam || !marker || r->peleng == lastPeleng_) return;
    lastPeleng_ = r->peleng;
    const Vec3 at = beam->transform().localRotation() * Vec3(0.f, marker->anchoredPosition.y * scale, 0.f);
    if (Image* img = blips[next_].get())
        if (auto* rt = img->getComponent<RectTransform>()) rt->anchoredPosition = {at.x, at.y};
    const size_t n = blips.size();
    for (size_t age = 0; age < n; ++age) {
        // Walks back from the newest; adding n keeps the unsigned index from wrapping. With n = 4
        // and next_ = 1 the order is 1, 0, 3, 2, with alpha falling from 1 to about 0.36.
        Image* img = blips[(next_ + n - age) % n].get();
        if (!img) continue;
        img->color.a = 1.f - 0.85f * float(age) / float(n);
    }
    next_ = (next_ + 1) % n;
}

}  // namespace zs
