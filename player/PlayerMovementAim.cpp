// The aim target, the crosshairs and auto-fire.
#include "player/PlayerMovement.h"

#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"
#include "player/ZPlayerInput.h"

namespace zs {

namespace {

// The screen crosshair lives in screen pixels: its transform position holds them, and a
// RectTransform (anchored at the bottom-left of a screen-sized canvas) takes the same point.
void placeOnScreen(Object& o, const Vec2& pixels) {
    o.transform().setPosition(Vec3(pixels.x, pixels.y, 0.f));
    if (RectTransform* r = o.getComponent<RectTransform>()) {
        // A parent RectTransform's frame scale is divided out so the anchor still lands on the
        // given pixel: x = 960 under a scale of 1.5 is stored as 640. A scale of 0 on an axis
        // leaves that axis in raw pixels.
        Vec2 scale{1.f, 1.f};
        if (Transform* parent = o.transform().parent())
            if (RectTransform* pr = parent->object().getComponent<RectTransform>()) scale = pr->frame().scale;
        r->anchoredPosition = Vec2(scale.x != 0.f ? pixels.x / scale.x : pixels.x,
                                   scale.y != 0.f ? pixels.y / scale.y : pixels.y);
    }
}

}  // namespace

void PlayerMovement::updateAimTarget(const Vec3& pos, const Vec3& fwd) {
    Object* target = aimTarget.get();
    ZPlayerInput* in = zInput.get();
    const bool bot = in && in->isAI;
    Physics physics(scene());
    // Fallback for a ray that hits nothing. The ray itself starts 3 units further along `fwd`, so
    // colliders nearer than that don't stop the aim.
    Vec3 point = pos + 70.f * fwd;
    if (auto hit = physics.raycast(pos + 3.f * fwd, fwd, 70.f, lm)) {
        rHit = *hit;
        point = hit->point;
        if (owner_ && !bot) {
            Object* o = hit->object();
            primaryFire = o && ((playerLayer_ >= 0 && o->layer() == playerLayer_) || o->compareTag("Enemy"));
        }
    }
    if (target) {
        Transform& t = target->transform();
        // The owner's target snaps to the point, while a replica's closes a tenth of the remaining
        // gap per call: 10 units off becomes 9, then 8.1.
        t.setPosition(owner_ ? point : t.position() + (point - t.position()) * 0.1f);
        t.lookAt(pos, kVec3Up);
    }
    if (Object* c = pl_crosshair.get())
        placeOnScreen(*c, Vec2(static_cast<float>(input().screenWidth() / 2), static_cast<float>(input().screenHeight() / 2)));
}

void PlayerMovement::updateAimTargetPlatformer(const Vec3& Origin, const Vec3& pos, int32_t layer,
                                               std::string_view tag) {
    Object* target = aimTarget.get();
    if (!target) return;
    Transform& t = target->transform();
    t.setPosition(pos);
    // A miss arrives as layer -1, the same value `playerLayer_` has until it is set, so without
    // the >= 0 test a miss could count as a player.
    primaryFire = (playerLayer_ >= 0 && layer == playerLayer_) || tag == "Enemy";
    Camera* cam = mainCamera.get();
    if (cam) t.setRotation(cam->transform().rotation());
    if (Object* c = pl_crosshair.get(); c && cam) {
        Vec3 screen = cam->worldToScreenPoint(pos);
        Vec3 cur = c->transform().position();
        // Covers 90% of the gap per call, so a crosshair at x = 100 heading for 200 lands on 190.
        placeOnScreen(*c, Vec2(cur.x + (screen.x - cur.x) * 0.9f, cur.y + (screen.y - cur.y) * 0.9f));
    }
    // Size grows with distance, 0.4 at 10 units, which offsets perspective shrinking for a view
    // from near `Origin`.
    const Vec3 scale = Vec3(Distance(Origin, pos) * 0.04f);
    if (Object* c = crosshair.get()) c->transform().setLocalScale(scale);
    if (Object* l = lasercrosshair.get()) l->transform().setLocalScale(scale);
}

// Polls `primaryFire`, which the aim updates set, and turns it into presses and releases on the
// input component. The handle is resolved again after waits because the component may be gone by
// then.
Routine PlayerMovement::primaryAutoFire() {
    ZPlayerInput* in = zInput.get();
    if (!owner_ || !in || in->isAI) co_return;
    Handle<ZPlayerInput> input = zInput;
    while (true) {
        ZPlayerInput* z = input.get();
        if (!z) co_return;
        if (primaryFire) {
            z->PrimaryFire(true);
            // Slot 1 keeps the trigger held, pressing again each frame until `primaryFire` drops
            // and the else branch releases it.
            if (weaponSlot == 1) {
                co_await endOfFrame();
                continue;
            }
            // Other slots pulse, three frames pressed and two released. `primaryFire` is read
            // again only after the full cycle, so a started pulse finishes even if the target is
            // lost.
            for (int i = 0; i < 3; ++i) co_await endOfFrame();
            if (ZPlayerInput* r = input.get()) r->PrimaryFire(false);
            for (int i = 0; i < 2; ++i) co_await endOfFrame();
        } else {
            z->PrimaryFire(false);
            for (int i = 0; i < 2; ++i) co_await endOfFrame();
        }
    }
}

}  // namespace zs
