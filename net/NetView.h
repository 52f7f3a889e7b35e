// Makes an object networked: its id in the room, its owner, and the observed components that
// the owner streams to the replicas. Messages to the object's components go through rpc().
// Scene objects carry a fixed `viewId` (1 .. 999999, a scene setting) and belong to the room's
// master; objects made by RoomClient::instantiate get an id from their creator's block.
#pragma once

#include "engine/core/Value.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"
#include "net/protocol/Packet.h"
#include "net/protocol/ProtocolLimits.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace zs {

class NetObserved;
class RoomClient;

class NetView : public Component {
public:
    /// Scene setting: the id of a view placed by a level (0 for instantiated objects).
    int32_t viewId = 0;

    static void describe(TypeBuilder<NetView>& t);
    void awake() override;
    void onDestroy() override;

    /// The id in the room (0 until assigned).
    int32_t id() const;
    /// Actor number of the owner; scene views report the current master.
    int32_t ownerActor() const;
    /// This peer owns the object and runs its decisions (offline: always).
    bool isMine() const;
    /// Placed by the level rather than instantiated.
    bool isSceneView() const { return id() > 0 && id() < kIdsPerActor; }
    /// The group given at creation.
    uint8_t group() const { return group_; }
    /// The data given at creation (empty for scene views).
    const NetArray& instantiationData() const { return data_; }

    /// Sends `name` with `args` to this object's components on the peers of `target`.
    /// False (with a logged reason) when not in a room or an argument cannot travel.
    bool rpc(std::string_view name, RpcTarget target, const std::vector<Value>& args = {});

    /// Components streamed, in order. Empty means every NetObserved component of the object,
    /// in the order they were added.
    void observe(Component& component);
    std::vector<NetObserved*> observed() const;

    /// Set by the room client when it creates or adopts the object.
    void assign(int32_t id, int32_t owner, uint8_t group, NetArray data);

private:
    RoomClient* client() const;

    int32_t id_ = 0;
    int32_t owner_ = 0;
    uint8_t group_ = 0;
    NetArray data_;
    bool registered_ = false;
    std::vector<Handle<Component>> observed_;
};

}  // namespace zs
