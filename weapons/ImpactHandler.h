// Where a bullet ray ends up. Every firearm hands each ray to the impact handler on its weapon
// object: a zombie part ("Enemy") goes to that zombie's damage model, a survivor (layer
// "Player") to its health, and anything else shows the effect and plays the sound of its
// surface (its MaterialType marker; unmarked geometry counts as dirt).
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/TypeBuilder.h"
#include "weapons/MaterialType.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zs {

class AudioClip;
class Object;

/// One surface's effect.
struct ImpactInfo {
    int32_t MaterialType = 0;
    /// Effect template name.
    std::string ImpactEffect;
};

class ImpactHandler : public Component {
public:
    /// One block per peer: set while the fire-bullets perk runs.
    struct Shared {
        bool fireBullets = false;
    };
    static Shared& shared(Engine& e) { return e.shared<Shared>(); }

    /// Position in `effects` of the fallback (dirt) entry.
    static constexpr size_t kFallbackEntry = 7;

    static void describe(TypeBuilder<ImpactHandler>& t);
    void start() override;

    /// One bullet ray's result (every ray of every firearm; nothing happens when `isHit` is false).
    void BulletImpactCaller(const Vec3& hitSource, const Vec3& hitPoint, Handle<Object> hitTarget, int32_t weaponType,
                            const Vec3& hitNormal, bool isHit);
    /// A world impact: the optional extra effect and the surface's effect.
    void ImpactCreator(Object* target, const Vec3& position, const Vec3& normal);
    /// The effect template of `target`'s surface; plays the surface's sound at `pos` (none for a
    /// material without an entry).
    std::string GetImpactEffect(Object* target, const Vec3& pos);
    /// A random clip of the surface's list, as a one-shot sound at `pos`.
    void PlaySound(MaterialTypeEnum mtype, const Vec3& pos);

    // ---- template fields --------------------------------------------------------------------
    std::vector<ImpactInfo> effects;
    /// Effect templates: at every impact while fire bullets run; optional extra at world
    /// impacts; optional at zombie impacts. Empty for none.
    std::string fireBulletEffect, bulletExplosion, bulletBodyExplosion;
    std::vector<std::shared_ptr<const AudioClip>> metalImpact, concreteImpact, mudImpact, rockImpact, woodImpact;
    /// The "Player" layer's number (found at start).
    int32_t playerLayer = -1;

private:
    void spawn(const std::string& effect, const Vec3& at, const Vec3& normal, float life);
    const std::string& fallbackEffect() const;
    /// The survivor holding this weapon is played on this peer (always so offline).
    bool shooterIsMine() const;
};

}  // namespace zs
