// Decides where a zombie walks: every 3 s the nearest player, every 0.5 s a look for it (seen
// when near, or in sight), then straight at it, to the place of the last shot, away from it
// under fear, or nowhere. Each frame turns the body toward the path and reports the distance to
// ZombieManager::SetDistance. Runs on every peer.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/physics/RaycastHit.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/TypeBuilder.h"

#include <cstdint>
#include <vector>

namespace zs {

class Animator;
class NavAgent;
class Object;
class ZombieManager;

class ZombieNavAction : public Component {
public:
    /// One block per peer, shared by every zombie: written by the weapons and the fear perk.
    struct Shared {
        Vec3 lastShootPlace{0.f};
        float lastShootTime = 0.f;
        bool isFear = false;
    };
    static Shared& shared(Engine& e) { return e.shared<Shared>(); }

    static void describe(TypeBuilder<ZombieNavAction>& t);
    void start() override;
    void update() override;

    /// The part of a survivor tagged "Player" that moves: a tagged holder whose child is tagged
    /// too (the survivor's root, left at its spawn point) stands for that child.
    static Object& movingPlayer(Object& tagged);

    /// Steers to `pos` (with `bypass` true it does nothing).
    void navToPoint(const Vec3& pos, bool bypass = false);
    void checkStopCondition();

    // ---- template fields -------------------------------------------------------------------
    Handle<Object> forwardSource;
    Handle<Object> ragdoll_root;
    Handle<Object> navCompass;

    // ---- state -------------------------------------------------------------------------------
    Handle<NavAgent> navAgent;
    Handle<Animator> anim;
    Handle<Object> player;
    std::vector<Handle<Object>> allPlayers;
    Handle<ZombieManager> zm;
    float distanceToPlayer = 999.f;
    float visionAngle = 0.f;
    uint32_t lmask = 0;
    Vec3 dirToPlayer{0.f};
    float bornTime = 0.f;
    bool pathToShootTriggered = false;
    RaycastHit hitInfo;
    Vec3 euler{0.f};
    Quat q = kQuatIdentity;
    Vec3 lookVector{0.f};
    int playerLayer = 0;

private:
    Routine searchRoutine();
    Routine sightRoutine();
    /// One look at the chased player: flee, chase, walk to the last shot or stand.
    void lookAtPlayer(Object& eye, Object& root, Object& target);
    bool seesPlayer(const Vec3& eyePos);
    bool zombieDead() const;

    bool chasing_ = false;  // the last look saw the player (logged when it starts)
};

}  // namespace zs
