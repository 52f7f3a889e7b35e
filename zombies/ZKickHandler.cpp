#include "zombies/ZKickHandler.h"

#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
#include "zombies/ZombieManager.h"

namespace zs {

namespace {
// The sniper's code: lethal to any part, and a kick into the torso bursts the zombie.
constexpr int32_t kKickWeaponCode = 50;
}  // namespace

void ZKickHandler::describe(TypeBuilder<ZKickHandler>& t) { t.field("kickState", &ZKickHandler::kickState); }

void ZKickHandler::start() {
    Transform* p = transform().parent();
    p = p ? p->parent() : nullptr;
    p = p ? p->parent() : nullptr;
    if (p) rootBone = p->object().handle();
    if (auto* a = getComponentInParent<Animator>()) animator_ = a->handle<Animator>();
    volume_ = getComponent<Collider>() ? getComponent<Collider>()->handle<Collider>() : Handle<Collider>();
    if (Collider* v = volume_.get()) v->setEnabled(false);
}

void ZKickHandler::update() {
    // The volume strikes only while the kick plays, so walking into a zombie is no kick.
    Collider* v = volume_.get();
    const Animator* a = animator_.get();
    if (!v || !a || kickState.empty()) return;
    const bool kicking = a->isName(0, kickState);
    if (v->enabled() == kicking) return;
    v->setEnabled(kicking);
    // A volume switched off inside a zombie hears no exit of its own.
    if (!kicking) runOnce = false;
}

void ZKickHandler::onTriggerEnter(Collider& c) {
    static const int zombieLayer = Layers::defaults().nameToLayer("Water");
    if (runOnce || c.object().layer() != zombieLayer) return;
    ZombieManager* zm = c.object().getComponentInParent<ZombieManager>();
    if (!zm) return;
    const Object* leg = rootBone.get();
    const Vec3 source = leg ? leg->transform().position() : transform().position();
    zm->BulletImpact(source, c.transform().position(), c.object().handle(), kKickWeaponCode, kVec3Up);
    runOnce = true;
}

void ZKickHandler::onTriggerExit(Collider&) { runOnce = false; }

}  // namespace zs
