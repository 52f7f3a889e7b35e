/*
 * Drives the room client once per frame when the engine has one. Unscaled time keeps the send rate
 * independent of game speed.
 */
#include "net/NetSystem.h"

#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "net/RoomClient.h"

namespace zs {

void NetSystem::beginFrame() {
    if (RoomClient* client = engine().service<RoomClient>()) client->pump();
}

void NetSystem::endFrame() {
    if (RoomClient* client = engine().service<RoomClient>())
        client->sendStreams(engine().time().unscaledDeltaTime());
}

}  // namespace zs
