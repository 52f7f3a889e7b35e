/*
 * Does all its work in one start call: removal is scheduled, the sound is played, then bodies are
 * pushed and damage is sent. Pushing and damaging are separate passes joined by a list of handles.
 */
#include "weapons/explosionForce.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace zs {

void explosionForce::start() {
    destroy(object(), waitTime);
    if (!myaudio) myaudio = Handle<AudioSource>(getComponent<AudioSource>());
    AudioSource* audio = myaudio.get();
    if (audio && explodeSounds.size() > 1) {
        // The upper bound is excluded, so a list of three draws index 1 or 2.
        const AudioClipPtr& clip = explodeSounds[static_cast<size_t>(random().range(1, static_cast<int>(explodeSounds.size())))];
        audio->setPitch(random().range(0.9f, 1.f));
        audio->playOneShot(clip);
    }
    const Vec3 pos = transform().position();
    std::vector<Handle<Object>> hit;
    for (Collider* c : Physics(scene()).overlapSphere(pos, radius)) {
        if (RigidBody* rb = c->attachedRigidbody()) rb->addExplosionForce(power, pos, radius, 3.f);
        hit.push_back(c->object().handle());
    }
    // A "Damage" receiver may destroy objects still waiting in the list, so each handle is
    // resolved just before its message. An object with two colliders in range is listed twice and
    // gets two messages.
    for (const Handle<Object>& h : hit)
        if (Object* o = h.get()) o->sendUpwards("Damage", damage);
}

void explosionForce::describe(TypeBuilder<explosionForce>& t) {
    t.field("radius", &explosionForce::radius)
        .field("power", &explosionForce::power)
        .field("waitTime", &explosionForce::waitTime)
        .field("damage", &explosionForce::damage);
}

}  // namespace zs
