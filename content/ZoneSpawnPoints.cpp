/*
 * When enabled, copies the place and rotation of this object's children onto the children of the
 * level's PlayerSpawn. It logs a warning and changes nothing if either the own points or the
 * PlayerSpawn is absent.
 */
#include "content/ZoneSpawnPoints.h"

#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "session/PlayerSpawn.h"

namespace zs {

void ZoneSpawnPoints::describe(TypeBuilder<ZoneSpawnPoints>&) {}

void ZoneSpawnPoints::onEnable() {
    Transform& own = transform();
    if (own.childCount() == 0) {
        logWarning("Zone ", object().name(), " has no spawn points of its own");
        return;
    }
    PlayerSpawn* spawn = scene().findObjectOfType<PlayerSpawn>(true);
    if (!spawn) {
        logWarning("Zone ", object().name(), ": the level has no session to take its spawn points");
        return;
    }
    // The session reads a point's place when it answers a request, so moving them is enough.
    Transform& session = spawn->transform();
    // With 5 session points and 2 own ones the order is 0, 1, 0, 1, 0; own points beyond the
    // session's count go unused. The early return above keeps the modulo from dividing by zero.
    for (int i = 0; i < session.childCount(); ++i) {
        const Transform& point = *own.child(i % own.childCount());
        session.child(i)->setPosition(point.position());
        session.child(i)->setRotation(point.rotation());
    }
}

}  // namespace zs
