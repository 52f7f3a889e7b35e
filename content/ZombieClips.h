// The zombies' procedural clips and animator controllers. Every kind has three variants (a
// shamble, a limp and a lurch) over the same states and parameters:
//
//   parameters  "IsAware" (bool), "Speed" (float), "Sprint" (bool), "Attack" (bool),
//               "AttackType" (float: 0, 1, 2), "crowing" (bool: legless crawl), "hitRandom"
//               (float: -1 or 0), "hitFlag" (trigger: flinch), "FireAttack" (trigger),
//               "FireVariation" (float: 0 or 1), "Burning" (bool, raised by the burning states),
//               "Dead" (trigger: the death clip)
//   states      "Idle", "Walk", "Sprint", "Attack0".."Attack2", "HitA", "HitB", "Crawl",
//               "CrawlAttack", "BurnA", "BurnB", "Death"
//
// Walking, sprinting, crawling, the attacks' lunge and the burning stagger carry root motion;
// ZombieLocomotion hands its pace to the navigation agent, which walks the body along its path.
// The death state's event drops the zombie's loot on its owner (ZombieManager::GiveLut).
#pragma once

#include "content/ZombieLook.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/RootMotionReceiver.h"
#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <memory>
#include <vector>

namespace zs {

class NavAgent;

class ZombieClips {
public:
    static constexpr int kVariantCount = 3;
    /// Ground speeds of a kind's clips at playback speed 1, units per second.
    struct Pace {
        float walk, sprint, crawl, lunge;
    };
    static Pace pace(ZombieKind kind);
    /// The kind's controller variants (built once, shared by every zombie of the kind).
    static const std::vector<std::shared_ptr<const AnimatorController>>& variants(ZombieKind kind);
    /// Normalised time of the death clip at which the loot drops.
    static constexpr float kLootEventTime = 0.35f;
};

/// On the animated body root: takes the animator's root motion. While the navigation agent
/// drives the body it gets the clip's pace as its speed (so feet and path agree); without an
/// agent on the mesh the motion moves the body itself.
class ZombieLocomotion : public Component, public RootMotionReceiver {
public:
    static void describe(TypeBuilder<ZombieLocomotion>& t);
    void awake() override;
    void applyRootMotion(const Vec3& deltaPosition, const Quat& deltaRotation) override;

    Handle<NavAgent> navAgent;
};

}  // namespace zs
