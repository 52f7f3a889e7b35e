/*
 * Carries an explosive from its trigger to its removal. The fuse lit in start and the collision of
 * a contact exploder both go through startExplosion, whose runOnce latch admits one routine per
 * object, so later contacts change nothing. The routine waits, calls blast, and waits again before
 * destroying the object. Within blast, effect, sound and hiding come before the messages that do
 * the damage.
 */
#include "weapons/GrenadeExplosion.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "zombies/ZombieManager.h"

namespace zs {

void GrenadeExplosion::start() {
    soundSfx = Handle<AudioSource>(getComponent<AudioSource>());
    if (!contactExploder) startExplosion(kFuseSeconds);
}

void GrenadeExplosion::onCollisionEnter(const Collision&) {
    if (contactExploder) startExplosion(ignitorDelay);
}

void GrenadeExplosion::startExplosion(float delay) {
    if (runOnce) return;
    runOnce = true;
    startRoutine(explosionRoutine(delay));
}

Routine GrenadeExplosion::explosionRoutine(float delay) {
    co_await waitSeconds(delay);
    blast();
    // The audio source sits on this object, so destroying it at once would cut the sound off. A
    // fused grenade blasts 4 s after start and goes at 7 s; its effect is a separate object and
    // stays until 10 s.
    co_await waitSeconds(kLingerSeconds);
    destroy(object());
}

void GrenadeExplosion::blast() {
    const Vec3 pos = transform().position();
    if (!particleSfx.empty())
        if (Object* fx = scene().instantiate(particleSfx, pos, kQuatIdentity)) destroy(*fx, kEffectSeconds);
    if (AudioSource* s = soundSfx.get()) s->play();
    for (MeshRenderer* r : getComponentsInChildren<MeshRenderer>()) r->setEnabled(false);

    // Roots are collected first: the messages may destroy or re-parent what the query returned.
    std::vector<Handle<Object>> roots;
    for (Collider* c : Physics(scene()).overlapSphere(pos, radius, lm))
        roots.push_back(c->transform().root().object().handle());
    int killed = 0;
    for (const Handle<Object>& h : roots) {
        Object* root = h.get();
        if (!root) continue;
        ZombieManager* zm = root->getComponent<ZombieManager>();
        // A root is listed once per collider found, so isDead is read afresh on each pass: a
        // zombie listed three times that dies on the first adds one to the count.
        const bool wasDead = zm && zm->isDead;
        if (isArstrike) {
            if (zm) zm->AirstrikeExplosion(pos);
        } else {
            root->send("GrenadeExplosion", pos);
        }
        if (zm && !wasDead && zm->isDead) ++killed;
    }
    logInfo(isArstrike ? "Airstrike bomblet" : "Grenade", " exploded at ", pos.x, " ", pos.y, " ", pos.z,
            ", zombies killed: ", killed);
}

void GrenadeExplosion::describe(TypeBuilder<GrenadeExplosion>& t) {
    t.field("particleSfx", &GrenadeExplosion::particleSfx)
        .field("lm", &GrenadeExplosion::lm)
        .field("contactExploder", &GrenadeExplosion::contactExploder)
        .field("radius", &GrenadeExplosion::radius)
        .field("ignitorDelay", &GrenadeExplosion::ignitorDelay)
        .field("isArstrike", &GrenadeExplosion::isArstrike);
}

}  // namespace zs
