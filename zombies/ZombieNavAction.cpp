/*
 * Splits the steering over two timed routines and a frame update that talk through member fields.
 * The search routine picks `player`; the sight routine measures it, chooses a goal and calls
 * navToPoint, which sets the agent's destination and stores a heading in the compass object;
 * update eases the body toward that heading. start comes first, since the rest reads the handles
 * and ray mask it fills. Once the manager reports death, both routines end for good.
 */
#include "zombies/ZombieNavAction.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "zombies/ZombieManager.h"

#include <algorithm>
#include <cmath>

namespace zs {

namespace {
constexpr float kSearchPeriod = 3.f;
constexpr float kSightPeriod = 0.5f;
// Closer than this a survivor is always noticed, walls or not.
constexpr float kHearingDistance = 50.f;
constexpr float kSightDistance = 100.f;
// The eyes see a little behind the shoulders.
constexpr float kSightCone = -0.2f;
constexpr float kFleeStep = 5.f;
constexpr float kShotPlaceReached = 16.f;  // squared: closer than 4 units
constexpr float kNoPlayer = 999.f;
}  // namespace

void ZombieNavAction::describe(TypeBuilder<ZombieNavAction>& t) {
    t.field("forwardSource", &ZombieNavAction::forwardSource);
    t.field("ragdoll_root", &ZombieNavAction::ragdoll_root);
    t.field("navCompass", &ZombieNavAction::navCompass);
}

void ZombieNavAction::start() {
    pathToShootTriggered = false;
    bornTime = time().time();
    // On the zombie's root next to the manager, or somewhere below it.
    ZombieManager* manager = getComponentInParent<ZombieManager>();
    if (!manager) manager = transform().root().object().getComponentInChildren<ZombieManager>(true);
    zm = manager ? manager->handle<ZombieManager>() : Handle<ZombieManager>();
    if (Object* root = ragdoll_root.get()) {
        if (auto* a = root->getComponent<Animator>()) anim = a->handle<Animator>();
        if (auto* agent = root->getComponent<NavAgent>()) navAgent = agent->handle<NavAgent>();
    }
    // Off until sightRoutine turns it on a second later; navToPoint gives no destination to a
    // disabled agent.
    if (NavAgent* agent = navAgent.get()) agent->setEnabled(false);
    const Layers& layers = Physics(scene()).layers();
    const uint32_t hidden = (1u << layers.nameToLayer("Water")) | (1u << Layers::kIgnoreRaycast);
    // Flips bits 0 to 30, so the ray meets those layers except the two hidden ones. If the hidden
    // bits were 2 and 4, 0x14 would give 0x7FFFFFEB.
    lmask = hidden ^ 0x7FFFFFFFu;
    playerLayer = layers.nameToLayer("Player");
    distanceToPlayer = kNoPlayer;
    startRoutine(sightRoutine());
    startRoutine(searchRoutine());
}

bool ZombieNavAction::zombieDead() const {
    const ZombieManager* m = zm.get();
    return m && m->isDead;
}

void ZombieNavAction::update() {
    if (zombieDead()) return;
    Object* root = ragdoll_root.get();
    Object* compass = navCompass.get();
    if (compass && root) compass->transform().setPosition(root->transform().position());
    if (ZombieManager* m = zm.get()) m->SetDistance(distanceToPlayer, player);
    if (compass && root) {
        Transform& rt = root->transform();
        // The cap keeps a long frame from turning past the compass: 0.02 s gives 0.04 of the
        // remaining turn, 0.5 s or more gives all of it.
        const float t = std::min(2.f * time().deltaTime(), 1.f);
        rt.setRotation(Lerp(rt.rotation(), compass->transform().rotation(), t));
    }
}

// Goes down through the first tagged child at each level; an object without one is returned
// itself.
Object& ZombieNavAction::movingPlayer(Object& tagged) {
    Object* o = &tagged;
    for (bool deeper = true; deeper;) {
        deeper = false;
        for (Transform* child : o->transform().children())
            if (child->object().compareTag("Player")) {
                o = &child->object();
                deeper = true;
                break;
            }
    }
    return *o;
}

Routine ZombieNavAction::searchRoutine() {
    for (;;) {
        // Waiting first leaves `player` unset for about 3 s after start, and the sight loop idles
        // meanwhile. Pointers are fetched after the wait because objects may be gone by then.
        co_await waitSeconds(kSearchPeriod);
        if (zombieDead()) co_return;
        Object* root = ragdoll_root.get();
        if (!root) continue;
        const Vec3 from = root->transform().position();
        allPlayers.clear();
        float best = kNoPlayer;
        Handle<Object> nearest;
        for (Object* tagged : engine().findObjectsWithTag("Player")) {
            Object* p = &movingPlayer(*tagged);
            if (p != tagged) continue;  // its moving part is in the list as well
            allPlayers.push_back(p->handle());
            const float d = Distance(from, p->transform().position());
            if (d < best) {
                best = d;
                nearest = p->handle();
            }
        }
        if (nearest) player = nearest;
    }
}

Routine ZombieNavAction::sightRoutine() {
    co_await waitSeconds(1.f);
    // A zombie killed in its first second lies as a ragdoll: its agent must stay off, or it
    // would pin the body to the path.
    if (zombieDead()) co_return;
    if (NavAgent* agent = navAgent.get()) agent->setEnabled(true);
    for (;;) {
        if (zombieDead()) co_return;
        Object* target = player.get();
        Object* eye = forwardSource.get();
        Object* root = ragdoll_root.get();
        if (!target || !eye || !root) {
            // Without this wait the loop would spin without ever yielding.
            co_await waitSeconds(kSightPeriod);
            continue;
        }
        lookAtPlayer(*eye, *root, *target);
        co_await waitSeconds(kSightPeriod);
    }
}

void ZombieNavAction::lookAtPlayer(Object& eye, Object& root, Object& target) {
    Shared& s = shared(engine());
    const Vec3 eyePos = eye.transform().position();
    const Vec3 playerPos = target.transform().position();
    const Vec3 toPlayer = playerPos - eyePos;
    dirToPlayer = SqrMagnitude(toPlayer) < 0.00001f * 0.00001f ? kVec3Zero : Normalized(toPlayer);
    // A cosine, not an angle: 1 is straight ahead, -1 behind. seesPlayer reads it with the
    // direction and distance, so all three are set first.
    visionAngle = Dot(eye.transform().forward(), dirToPlayer);
    distanceToPlayer = Distance(root.transform().position(), playerPos);

    if (s.isFear) {
        navToPoint(eyePos - kFleeStep * dirToPlayer);
        s.lastShootPlace = playerPos;
        return;
    }
    if (seesPlayer(eyePos)) {
        if (!chasing_) logInfo("Zombie ", transform().root().object().name(), " chases ", target.name());
        chasing_ = true;
        navToPoint(playerPos);
        // Zombies still answering a shot now head for where the player was last seen; the shot
        // time is left alone, so idle ones are not roused.
        s.lastShootPlace = playerPos;
        return;
    }
    chasing_ = false;
    // bornTime doubles as the time of the last shot dealt with: born at 10, a zombie ignores a
    // shot from 4 but answers one from 12. Repeating this at each look lets a newer place redirect
    // it midway.
    if (bornTime < s.lastShootTime) {
        navToPoint(s.lastShootPlace);
        pathToShootTriggered = true;
    }
    checkStopCondition();
}

bool ZombieNavAction::seesPlayer(const Vec3& eyePos) {
    if (distanceToPlayer < kHearingDistance) return true;
    // The cone ends about 101 degrees off forward. Inside it, from 50 to 100 units, the first
    // thing the ray hits must be on the player's layer, so a wall hides the player.
    if (distanceToPlayer >= kSightDistance || visionAngle <= kSightCone) return false;
    auto hit = Physics(scene()).raycast(eyePos, dirToPlayer, kSightDistance, lmask);
    if (!hit) return false;
    hitInfo = *hit;
    const Object* o = hit->object();
    return o && o->layer() == playerLayer;
}

void ZombieNavAction::navToPoint(const Vec3& pos, bool bypass) {
    if (bypass) return;
    NavAgent* agent = navAgent.get();
    Object* root = ragdoll_root.get();
    if (agent && root) {
        // Read before the new destination is set, so the heading follows the path already under
        // way. A zero vector has no direction, and q then keeps the earlier heading.
        lookVector = Normalized(agent->steeringTarget() - root->transform().position());
        if (lookVector != kVec3Zero) q = LookRotation(lookVector, kVec3Up);
    }
    euler = Vec3(0.f, EulerAngles(q).y, 0.f);
    q = Euler(euler);
    if (Object* compass = navCompass.get()) compass->transform().setRotation(q);
    if (agent && agent->isActiveAndEnabled()) agent->setDestination(pos);
    if (Animator* a = anim.get()) {
        // The first destination wakes the zombie up.
        if (!a->getBool("IsAware")) a->setBool("IsAware", true);
        a->setFloat("Speed", 1.f);
    }
}

void ZombieNavAction::checkStopCondition() {
    Shared& s = shared(engine());
    Animator* a = anim.get();
    if (pathToShootTriggered) {
        NavAgent* agent = navAgent.get();
        const Object* root = ragdoll_root.get();
        if (agent && root && SqrMagnitude(agent->destination() - root->transform().position()) < kShotPlaceReached) {
            pathToShootTriggered = false;
            // Marks the shot as handled, so the next look reaches the standing branch below unless
            // a newer shot or the player turns up.
            bornTime = s.lastShootTime;
            if (agent->isActiveAndEnabled()) agent->resetPath();
            if (a) a->setFloat("Speed", 0.f);
        }
        return;
    }
    // This can move bornTime back, say from 10 to 4 when the last shot was at 4, yet 4 < 4 still
    // fails and only a later shot passes.
    bornTime = s.lastShootTime;
    // Standing means standing: the last destination is dropped too.
    if (NavAgent* agent = navAgent.get(); agent && agent->isActiveAndEnabled()) agent->resetPath();
    if (a) {
        a->setBool("IsAware", false);
        a->setFloat("Speed", 0.f);
    }
}

}  // namespace zs
