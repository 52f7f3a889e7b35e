/*
 * Builds the visible border of a zone once, at start, from the box on the same object. The box
 * gives a footprint at local ground level, each listed side adds stripes and posts to shared mesh
 * builders, and each builder that received geometry becomes one child object with its own
 * material. The object's name decides the colours and whether lamps are added.
 */
#include "content/ZoneMarkings.h"

#include "content/ContentLibrary.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

#include <cmath>
#include <string>

namespace zs {

namespace {

constexpr float kTapeHeight = 0.95f;
constexpr float kStripe = 0.5f;

struct Palette {
    const char* stripeA;
    const char* stripeB;
    bool lamps;
};

// The first match wins, so a name holding both "deadzone" and "barrier" gets the deadzone colours.
// A name with neither falls through to yellow and black without lamps.
Palette paletteFor(const std::string& name) {
    if (name.find("deadzone") != std::string::npos) return {"medkit_cross", "medkit", false};
    if (name.find("barrier") != std::string::npos) return {"warning_yellow", "gun_polymer", true};
    return {"warning_yellow", "gun_polymer", false};
}

}  // namespace

void ZoneMarkings::describe(TypeBuilder<ZoneMarkings>& t) { t.field("sides", &ZoneMarkings::sides); }

void ZoneMarkings::start() {
    auto* box = getComponent<BoxCollider>();
    if (!box) {
        logWarning("Zone ", object().name(), " has no box to mark");
        return;
    }
    // The scale is multiplied into the footprint here, so stripe and post sizes below are plain
    // lengths that a stretched zone doesn't distort.
    const Vec3 scale = transform().lossyScale();
    const Vec3 half = 0.5f * box->size() * scale;
    const Vec3 c = box->center() * scale;
    const Palette p = paletteFor(object().name());
    // Local corners of the footprint on the ground (the volume's object stands on it).
    struct Side {
        char key;
        Vec3 from, to;
    };
    const float x0 = c.x - half.x, x1 = c.x + half.x, z0 = c.z - half.z, z1 = c.z + half.z;
    const Side all[] = {{'n', {x0, 0.f, z1}, {x1, 0.f, z1}}, {'e', {x1, 0.f, z1}, {x1, 0.f, z0}},
                        {'s', {x1, 0.f, z0}, {x0, 0.f, z0}}, {'w', {x0, 0.f, z0}, {x0, 0.f, z1}}};
    MeshBuilder a, b, posts, lamps;
    for (const Side& s : all) {
        if (sides.find(s.key) == std::string::npos) continue;
        const Vec3 d = s.to - s.from;
        const float length = Magnitude(d);
        // A side this short is skipped because the direction below divides by its length.
        if (length < 0.01f) continue;
        const Quat along = LookRotation(d / length, kVec3Up);
        // Rounds to whole stripes and then stretches them to fill the side: 10 long gives 20 of
        // 0.5, while 0.7 gives one of 0.7.
        const int stripes = std::max(1, static_cast<int>(std::round(length / kStripe)));
        const float step = length / static_cast<float>(stripes);
        for (int i = 0; i < stripes; ++i) {
            const Vec3 mid = s.from + d * ((static_cast<float>(i) + 0.5f) / static_cast<float>(stripes));
            (i % 2 ? b : a).setTransform(TRS(mid + Vec3(0.f, kTapeHeight, 0.f), along, kVec3One)).addBox({0.02f, 0.12f, step});
        }
        // Spans between posts are at most 3 long, and the loop includes both ends: a side of 10
        // gives 4 spans of 2.5 and 5 posts.
        const int postCount = std::max(1, static_cast<int>(std::ceil(length / 3.f)));
        for (int i = 0; i <= postCount; ++i) {
            const Vec3 at = s.from + d * (static_cast<float>(i) / static_cast<float>(postCount));
            posts.setTransform(TRS(at + Vec3(0.f, 0.55f, 0.f), kQuatIdentity, kVec3One)).addCylinder(0.04f, 1.1f, 8);
            if (p.lamps) lamps.setTransform(TRS(at + Vec3(0.f, 1.15f, 0.f), kQuatIdentity, kVec3One)).addBox(Vec3(0.09f));
        }
    }
    // The volume's own rotation and position carry the marks; its scale is already in them.
    Object& marks = scene().createObject("Markings", &transform());
    // Cancels the parent's scale, which would otherwise be applied a second time. The lower bound
    // keeps a zero scale from dividing by zero.
    marks.transform().setLocalScale({1.f / std::max(scale.x, 1e-4f), 1.f / std::max(scale.y, 1e-4f), 1.f / std::max(scale.z, 1e-4f)});
    ContentLibrary& lib = ContentLibrary::of(engine());
    auto part = [&](MeshBuilder& m, const char* name, const char* material) {
        // No object is made for an empty builder, such as the lamps of a zone without them or the
        // second colour when each side has one stripe.
        if (m.vertexCount() == 0) return;
        scene().createObject(name, &marks.transform()).addComponent<MeshRenderer>(m.build(object().name() + "/" + name), lib.material(material));
    };
    part(a, "TapeA", p.stripeA);
    part(b, "TapeB", p.stripeB);
    part(posts, "Posts", "gun_polymer");
    part(lamps, "Lamps", "led");
}

}  // namespace zs
