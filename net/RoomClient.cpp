/*
 * Drives a peer's life in a room: service packets and locally made ones join the queue `inbound_`,
 * and pump() hands them to handle(), which updates the room state before telling game code.
 * Outgoing calls go to the connection online; offline they change the state directly or push the
 * packet the service would have sent. Networked objects are found by id through `views_`, which
 * serves RPCs, destruction and streams alike. Most room calls need inRoom() to be true first, and
 * sendStreams() sends the state of objects this peer owns at a limited rate.
 */
#include "net/RoomClient.h"

#include "engine/core/Log.h"
#include "engine/core/Name.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Engine.h"
#include "engine/scene/TypeRegistry.h"
#include "net/NetObserved.h"
#include "net/NetStream.h"
#include "net/NetSystem.h"
#include "net/NetView.h"
#include "net/ValueConvert.h"

#include <algorithm>
#include <iterator>

namespace zs {

// The NetSystem is added only if the engine has none, so installing twice does not pump the client
// twice in a frame.
RoomClient& RoomClient::install(Engine& engine, Settings settings) {
    RoomClient& client = engine.setService(std::make_unique<RoomClient>(engine, std::move(settings)));
    if (!engine.findSystem<NetSystem>()) engine.addSystem<NetSystem>();
    return client;
}

RoomClient::RoomClient(Engine& engine, Settings settings) : engine_(engine), settings_(std::move(settings)) {}

// Closes the connection without queuing an event, so listeners get no onDisconnected from
// destruction.
RoomClient::~RoomClient() {
    if (connection_.state() != RoomConnection::State::Disconnected) connection_.disconnect();
}

// ---- connection ----------------------------------------------------------------------------

bool RoomClient::connectUsingSettings() {
    // Offline there is nothing to dial: a Welcome goes into the queue, and onConnectedToMaster
    // comes from handle() as it would online, not from inside this call.
    if (offline_) {
        Packet welcome;
        welcome.type = PacketType::Welcome;
        pushLocal(welcome);
        return true;
    }
    // A connection that is up or still being made counts as success; the settings are read only
    // when a new one starts, so later changes to them wait for the next connect.
    if (connection_.state() != RoomConnection::State::Disconnected) return true;
    RoomConnection::Settings s;
    s.host = settings_.host;
    s.port = settings_.port;
    s.gameVersion = settings_.gameVersion;
    s.playerName = settings_.playerName;
    return connection_.connect(s);
}

// Does nothing offline; setOfflineMode(false) ends that mode. The room state is gone when this
// returns, while onDisconnected waits its turn in the queue behind packets that arrived earlier.
void RoomClient::disconnect() {
    if (offline_ || connection_.state() == RoomConnection::State::Disconnected) return;
    connection_.disconnect();
    clearRoom();
    inLobby_ = false;
    inbound_.push_back({{}, true, "disconnected by this client"});
}

bool RoomClient::connected() const { return offline_ ? offlineConnected_ : connection_.connected(); }

// Setting the mode it already has changes nothing, so the current room survives. A real switch
// drops the room in both directions. Switching off queues no event and leaves the client
// unconnected until connectUsingSettings() is called.
void RoomClient::setOfflineMode(bool offline) {
    if (offline == offline_) return;
    clearRoom();
    inLobby_ = false;
    if (offline) {
        if (connection_.state() != RoomConnection::State::Disconnected) connection_.disconnect();
        offline_ = true;
        offlineConnected_ = true;
        Packet welcome;
        welcome.type = PacketType::Welcome;
        pushLocal(welcome);
    } else {
        offline_ = false;
        offlineConnected_ = false;
    }
}

// Local packets take the same queue as received ones, so they keep their order and are held during
// a level load too.
void RoomClient::pushLocal(Packet packet) { inbound_.push_back({std::move(packet), false, {}}); }

bool RoomClient::needRoom(const char* what) const {
    if (inRoom()) return true;
    logWarning(what, " needs a room");
    return false;
}

// ---- lobby and rooms -------------------------------------------------------------------------

bool RoomClient::joinLobby() {
    // Offline, the two packets lead to onJoinedLobby and then onRoomListUpdate with an empty list,
    // since a local room is never listed.
    if (!offline_) return connection_.joinLobby();
    Packet joined;
    joined.type = PacketType::LobbyJoined;
    pushLocal(joined);
    Packet list;
    list.type = PacketType::RoomList;
    pushLocal(list);
    return true;
}

bool RoomClient::createRoom(const std::string& name, const RoomOptions& options) {
    if (!offline_) {
        RoomConnection::RoomOptions o;
        o.maxPlayers = options.maxPlayers;
        o.open = options.isOpen;
        o.visible = options.isVisible;
        o.props = options.customRoomProperties;
        o.lobbyKeys = options.customRoomPropertiesForLobby;
        return connection_.createRoom(name, o);
    }
    // This check covers the offline case; online the decision is left to the connection, and a
    // refusal by the service comes back as CreateFailed.
    if (inRoom()) {
        logWarning("creating room ", name, " refused: already in room ", room_->name);
        return false;
    }
    // The local room: this device is its only player and its master.
    Packet joined;
    joined.type = PacketType::RoomJoined;
    joined.created = true;
    joined.name = name;
    joined.actor = 1;
    joined.master = 1;
    joined.maxPlayers = options.maxPlayers;
    joined.open = options.isOpen;
    joined.visible = options.isVisible;
    joined.props = options.customRoomProperties;
    joined.players = {{1, settings_.playerName}};
    // The state is set before the packet is delivered, so inRoom() is true as soon as createRoom()
    // returns and the caller can instantiate objects at once. The queued RoomJoined then serves
    // only to run the callbacks.
    room_ = RoomState{name, options.maxPlayers, options.isOpen, options.isVisible, options.customRoomProperties};
    localActor_ = masterActor_ = 1;
    players_ = {{1, settings_.playerName, true, true}};
    pushLocal(joined);
    return true;
}

bool RoomClient::joinRoom(const std::string& name) {
    // Offline no other room exists to join, so one is made with default options; onCreatedRoom
    // therefore runs before onJoinedRoom here as well.
    if (offline_) return createRoom(name);
    return connection_.joinRoom(name);
}

bool RoomClient::joinRandomRoom() {
    if (offline_) return createRoom("offline room");
    return connection_.joinRandom();
}

// If the connection refuses to leave, the room state stays as it was. The LeftRoom packet that
// triggers onLeftRoom comes from the service online and from this method offline.
bool RoomClient::leaveRoom() {
    if (!needRoom("leaving a room")) return false;
    if (!offline_ && !connection_.leaveRoom()) return false;
    // Forgotten at once, so a level loaded right after never believes it is still in the room.
    clearRoom();
    if (offline_) {
        Packet left;
        left.type = PacketType::LeftRoom;
        pushLocal(left);
    }
    return true;
}

bool RoomClient::setRoomOpen(bool open) {
    if (!needRoom("setting the room open")) return false;
    room_->open = open;
    // Both flags travel together, so the one that did not change is sent with its current value.
    return offline_ || connection_.setRoomFlags(room_->open, room_->visible);
}

bool RoomClient::setRoomVisible(bool visible) {
    if (!needRoom("setting the room visible")) return false;
    room_->visible = visible;
    return offline_ || connection_.setRoomFlags(room_->open, room_->visible);
}

// Online the local copy is not touched here: currentRoom() shows the new values once RoomUpdated
// arrives. Offline they are merged at once, key by key, and keys not in `props` keep their values.
bool RoomClient::setRoomProperties(const NetProperties& props) {
    if (!needRoom("setting room properties")) return false;
    if (!offline_) return connection_.setRoomProps(props);
    for (const auto& [k, v] : props) setProperty(room_->props, k, v);
    return true;
}

// Resets what belongs to one stay in a room. `views_` is left alone, because views placed by a
// level outlive the room, and so are the queued messages.
void RoomClient::clearRoom() {
    room_.reset();
    players_.clear();
    localActor_ = masterActor_ = 0;
    nextObject_ = 1;
}

// The local and master flags are worked out from `localActor_` and `masterActor_` on each call,
// not read from `players_`, whose stored flags go stale when the master changes. An actor not in
// the list gives an entry with an empty name.
NetPlayer RoomClient::player(int32_t actor) const {
    for (const auto& p : players_)
        if (p.actor == actor) return {p.actor, p.name, p.actor == localActor_, p.actor == masterActor_};
    return {actor, std::string(), actor == localActor_, actor == masterActor_};
}

std::vector<NetPlayer> RoomClient::players() const {
    std::vector<NetPlayer> out;
    for (const auto& p : players_) out.push_back(player(p.actor));
    return out;
}

// ---- objects and messages --------------------------------------------------------------------

Object* RoomClient::spawn(std::string_view templateName, const Vec3& pos, const Quat& rot, PendingView view) {
    Scene* scene = engine_.scenes().activeScene();
    if (!scene) {
        logError("networked creation of ", templateName, ": no active scene");
        return nullptr;
    }
    // Set before the object is built, so that a NetView coming to life inside instantiate() can
    // already claim its id and owner through adoptPendingView().
    pendingView_ = std::move(view);
    Object* obj = scene->instantiate(templateName, pos, rot);
    if (obj && pendingView_ && !obj->getComponent<NetView>()) obj->addComponent<NetView>();
    // A view that claimed the identity during construction has emptied `pendingView_`, and this
    // step is skipped. Otherwise, as for a view just added to a template that had none, it is
    // assigned here.
    if (obj && pendingView_)
        if (NetView* v = obj->getComponent<NetView>()) adoptPendingView(*v);
    // Clears what nobody claimed, for example after a failed creation; the next view to ask would
    // otherwise take over this object's id.
    pendingView_.reset();
    return obj;
}

// The identity is taken out before assign() runs, so it goes to one view at most; a second view
// asking during the same creation gets nothing.
void RoomClient::adoptPendingView(NetView& view) {
    if (!pendingView_) return;
    PendingView p = std::move(*pendingView_);
    pendingView_.reset();
    view.assign(p.id, p.owner, p.group, std::move(p.data));
}

Object* RoomClient::instantiate(std::string_view templateName, const Vec3& position, const Quat& rotation,
                                uint8_t group, NetArray data) {
    if (!needRoom("networked creation")) return nullptr;
    // The counter stops at kIdsPerActor - 1, because one step further would land in the id block
    // of the next actor.
    if (nextObject_ >= kIdsPerActor) {
        logError("networked creation of ", templateName, ": this peer used up its object ids");
        return nullptr;
    }
    if (!engine_.templates().has(templateName)) {
        logError("networked creation: no template named ", templateName);
        return nullptr;
    }
    // Each actor numbers its objects in a block of its own, so peers need not agree on ids: the
    // third object of actor 2 gets 2 * kIdsPerActor + 3. Actor numbers from 1 up keep these ids
    // above those of scene views. A number is used up even if the creation then fails.
    int32_t id = localActor_ * kIdsPerActor + nextObject_++;
    Object* obj = spawn(templateName, position, rotation, {id, localActor_, group, data});
    if (obj && !offline_) connection_.instantiate(id, std::string(templateName), position, rotation, group, data);
    return obj;
}

void RoomClient::destroy(Object& object) {
    NetView* view = object.getComponent<NetView>();
    int32_t id = view ? view->id() : 0;
    // Without an id or outside a room the object is purely local: no ownership is checked and
    // nothing is sent.
    if (id != 0 && inRoom()) {
        if (!view->isMine() && !isMasterClient()) {
            logWarning("cannot destroy ", object.name(), ": it belongs to player ", view->ownerActor());
            return;
        }
        if (!offline_) connection_.destroy(id);
    }
    // The id is freed before the object goes, so messages for it that are still queued find no
    // view.
    if (view) unregisterView(*view);
    object.scene().destroy(object);
}

bool RoomClient::rpc(NetView& view, std::string_view name, RpcTarget target, const std::vector<Value>& args) {
    if (!inRoom()) {
        logWarning("RPC ", name, " on ", view.object().name(), " needs a room");
        return false;
    }
    int32_t id = view.id();
    if (id == 0) {
        logError("RPC ", name, " on ", view.object().name(), ": the view has no id");
        return false;
    }
    // All arguments are converted before anything is sent, so one that cannot travel cancels the
    // whole call. The log counts from 1: `args[0]` is reported as argument 1.
    NetArray netArgs;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string why;
        auto v = toNetValue(args[i], why);
        if (!v) {
            logError("RPC ", name, " argument ", i + 1, ": ", why);
            return false;
        }
        netArgs.push_back(std::move(*v));
    }
    if (!offline_) return connection_.rpc(id, std::string(name), target, netArgs);
    // Offline the room is this device alone: targets that include it come back through the
    // queue, Others reach nobody.
    if (target == RpcTarget::Others || target == RpcTarget::OthersBuffered) return true;
    // The handler runs from pump(), not inside rpc(), and sees this peer as rpcSender(). The
    // arguments pass through the network form and back just as they would online.
    Packet event;
    event.type = PacketType::RpcEvent;
    event.actor = localActor_;
    event.objectId = id;
    event.name = std::string(name);
    event.args = std::move(netArgs);
    pushLocal(std::move(event));
    return true;
}

// `views_` holds handles, so an entry can remain after its view is gone; callers get nullptr for
// that as for an unknown id and must check.
NetView* RoomClient::findView(int32_t id) const {
    auto it = views_.find(id);
    return it == views_.end() ? nullptr : it->second.get();
}

// The first live view keeps an id and a second one is refused. Registering the same view again is
// harmless, and an entry whose view is gone is overwritten. A view without an id is turned away
// without a log line, as it may get one later.
bool RoomClient::registerView(NetView& view) {
    int32_t id = view.id();
    if (id == 0) return false;
    if (NetView* other = findView(id); other && other != &view) {
        logError("two networked objects with id ", id, ": ", other->object().name(), " and ", view.object().name());
        return false;
    }
    views_[id] = view.handle<NetView>();
    return true;
}

void RoomClient::unregisterView(NetView& view) {
    auto it = views_.find(view.id());
    // The entry is erased only if it is this view's own or empty. A duplicate that registerView()
    // refused must not remove the rightful holder of the id when it goes away.
    if (it != views_.end() && (it->second.get() == &view || !it->second.get())) views_.erase(it);
}

// ---- receiving ---------------------------------------------------------------------------------

template <typename F> void RoomClient::notify(F&& call, Scene* only) {
    // Works on copies, because callbacks may add or remove listeners and create objects while the
    // loops run. A listener removed by an earlier callback is skipped, as it may already be
    // destroyed; one added meanwhile waits for the next event.
    std::vector<RoomCallbacks*> listeners = listeners_;
    std::vector<std::pair<Handle<Component>, RoomCallbacks*>> components;
    // Collects components from all loaded scenes, or from `only` if given. Disabled ones are
    // collected too, since an earlier callback may enable them before their turn.
    for (Scene* scene : engine_.scenes().scenes()) {
        if (only && scene != only) continue;
        for (const auto& obj : scene->objects()) {
            if (obj->isDestroyed()) continue;
            for (const auto& c : obj->components())
                if (auto* cb = dynamic_cast<RoomCallbacks*>(c.get())) components.emplace_back(c->handle<Component>(), cb);
        }
    }
    for (RoomCallbacks* l : listeners)
        if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) call(*l);
    // A callback may destroy or disable others; each is checked right before its call.
    for (auto& [handle, cb] : components)
        if (Component* c = handle.get(); c && c->isActiveAndEnabled()) call(*cb);
}

// Adding a listener twice has no effect, so it gets each event once. The client keeps a bare
// pointer and does not own it.
void RoomClient::addListener(RoomCallbacks* listener) {
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
}

void RoomClient::removeListener(RoomCallbacks* listener) { std::erase(listeners_, listener); }

std::shared_ptr<SceneLoad> RoomClient::loadLevel(std::string_view sceneName) {
    auto load = engine_.scenes().loadAsync(sceneName);
    // If the load cannot start, the queue keeps running; holding it would leave no finished load
    // to release it.
    if (!load) return nullptr;
    level_ = load;
    queueRunning_ = false;
    return load;
}

// The order matters: packets are received first, then a finished level is dealt with, then the
// queue is emptied. The check for a held join thus also sees packets that arrived in this very
// frame.
void RoomClient::pump() {
    if (!offline_) {
        RoomConnection::Event ev;
        while (connection_.poll(ev, 0)) {
            // A lost connection is queued behind the packets received before it, so game code sees
            // those first.
            if (ev.kind == RoomConnection::Event::Kind::Disconnected)
                inbound_.push_back({{}, true, ev.reason});
            else
                inbound_.push_back({std::move(ev.packet), false, {}});
        }
    }
    if (level_ && level_->isDone()) {
        // `level_` is emptied before any callback runs, so an onJoinedRoom that calls loadLevel()
        // again can store its own load here and hold the queue anew. A failed load also reopens
        // the queue, or messages would be held for good.
        auto load = std::move(level_);
        level_.reset();
        queueRunning_ = true;
        // The level missed a join that happened before it was there: tell its components now,
        // unless the join is among the held messages (they reach everyone below).
        bool joinHeld = std::any_of(inbound_.begin(), inbound_.end(),
                                    [](const Inbound& in) { return !in.disconnected && in.packet.type == PacketType::RoomJoined; });
        if (!load->failed() && load->scene() && inRoom() && !joinHeld)
            notify([](RoomCallbacks& cb) { cb.onJoinedRoom(); }, load->scene());
    }
    // `queueRunning_` is read again before each message, so a handler that calls loadLevel() stops
    // delivery right after its own message. Each message is moved out before it is handled because
    // handlers may push new ones, which are delivered in this same loop.
    while (queueRunning_ && !inbound_.empty()) {
        Inbound in = std::move(inbound_.front());
        inbound_.pop_front();
        handle(in);
    }
}

// Replaces the state with the service's account of the room. Object numbering starts over, since
// the ids are built on the actor number given for this stay.
void RoomClient::enterRoom(const Packet& p) {
    room_ = RoomState{p.name, p.maxPlayers, p.open, p.visible, p.props};
    localActor_ = p.actor;
    masterActor_ = p.master;
    players_.clear();
    for (const auto& pl : p.players) players_.push_back({pl.actor, pl.name, pl.actor == p.actor, pl.actor == p.master});
    inLobby_ = false;
    nextObject_ = 1;
}

// The first switch takes messages that make sense without a room, the second those that need one.
// State is changed before notify(), so callbacks that query the client see the new situation.
void RoomClient::handle(Inbound& in) {
    if (in.disconnected) {
        clearRoom();
        inLobby_ = false;
        roomList_.clear();
        roomListParts_.clear();
        logInfo("room service disconnected: ", in.reason);
        notify([&](RoomCallbacks& cb) { cb.onDisconnected(in.reason); });
        return;
    }
    Packet& p = in.packet;
    switch (p.type) {
        case PacketType::Welcome: notify([](RoomCallbacks& cb) { cb.onConnectedToMaster(); }); return;
        case PacketType::LobbyJoined:
            inLobby_ = true;
            notify([](RoomCallbacks& cb) { cb.onJoinedLobby(); });
            return;
        case PacketType::RoomListPart:
            // A long list comes in parts; the RoomList that follows completes it.
            std::move(p.rooms.begin(), p.rooms.end(), std::back_inserter(roomListParts_));
            return;
        case PacketType::RoomList:
            // With parts of 50 and 50 rooms and a closing RoomList of 20, listeners get a single
            // update with 120. The parts are emptied for the next list.
            roomList_ = std::move(roomListParts_);
            roomListParts_.clear();
            std::move(p.rooms.begin(), p.rooms.end(), std::back_inserter(roomList_));
            notify([this](RoomCallbacks& cb) { cb.onRoomListUpdate(roomList_); });
            return;
        case PacketType::RoomJoined:
            // Offline, createRoom() has already set the state. Entering again would reset
            // `nextObject_` and hand out ids already given to objects made since, and would undo
            // property changes.
            if (!offline_) enterRoom(p);
            if (p.created) notify([](RoomCallbacks& cb) { cb.onCreatedRoom(); });
            notify([](RoomCallbacks& cb) { cb.onJoinedRoom(); });
            return;
        case PacketType::CreateFailed:
            logWarning("room creation failed: ", p.text);
            notify([&](RoomCallbacks& cb) { cb.onCreateRoomFailed(p.text); });
            return;
        case PacketType::JoinFailed:
            logWarning("joining a room failed: ", p.text);
            notify([&](RoomCallbacks& cb) { cb.onJoinRoomFailed(p.text); });
            return;
        case PacketType::LeftRoom: notify([](RoomCallbacks& cb) { cb.onLeftRoom(); }); return;
        case PacketType::Notice: logWarning("room service: ", p.text); return;
        default: break;
    }
    // The rest belongs to a room; what trails a leave is dropped.
    if (!inRoom()) return;
    switch (p.type) {
        case PacketType::PlayerEntered:
            for (const auto& pl : p.players) {
                // Added to the list first, because player() looks the name up there.
                players_.push_back({pl.actor, pl.name, false, false});
                NetPlayer entered = player(pl.actor);
                notify([&](RoomCallbacks& cb) { cb.onPlayerEntered(entered); });
            }
            return;
        case PacketType::PlayerLeft: {
            // Read before the entry is erased; afterwards player() would return an empty name.
            NetPlayer left = player(p.actor);
            std::erase_if(players_, [&](const NetPlayer& pl) { return pl.actor == p.actor; });
            notify([&](RoomCallbacks& cb) { cb.onPlayerLeft(left); });
            return;
        }
        case PacketType::MasterChanged: {
            // Set before player() is called, so the callback receives a player already marked as
            // master.
            masterActor_ = p.master;
            NetPlayer master = player(p.master);
            notify([&](RoomCallbacks& cb) { cb.onMasterClientSwitched(master); });
            return;
        }
        case PacketType::RoomUpdated:
            room_->open = p.open;
            room_->visible = p.visible;
            // The packet carries the full set of properties, which replaces the local one instead
            // of being merged into it.
            room_->props = std::move(p.props);
            return;
        case PacketType::RpcEvent: handleRpc(p); return;
        case PacketType::InstantiateEvent: handleInstantiate(p); return;
        case PacketType::DestroyEvent:
            if (NetView* view = findView(p.objectId)) {
                unregisterView(*view);
                view->object().scene().destroy(view->object());
            }
            return;
        case PacketType::StreamEvent: handleStream(p); return;
        default: return;
    }
}

void RoomClient::handleRpc(const Packet& p) {
    NetView* view = findView(p.objectId);
    if (!view) {
        logWarning("RPC ", p.name, " for object ", p.objectId, ", which does not exist here; dropped");
        return;
    }
    // Only names some type registered as network-callable run; looking up does not intern.
    if (Name::lookup(p.name) == 0 || !TypeRegistry::isRpc(Name(p.name))) {
        logWarning("RPC ", p.name, " from player ", p.actor, " is not network-callable; dropped");
        return;
    }
    // One argument that cannot be converted drops the whole call, so a handler never runs with a
    // partial list.
    std::vector<Value> args;
    for (size_t i = 0; i < p.args.size(); ++i) {
        std::string why;
        auto v = toValue(p.args[i], why);
        if (!v) {
            logWarning("RPC ", p.name, " argument ", i + 1, ": ", why, "; dropped");
            return;
        }
        args.push_back(std::move(*v));
    }
    // Valid only while the handlers run; code that needs the sender later must copy it.
    rpcSender_ = p.actor;
    Object& target = view->object();
    if (!TypeRegistry::dispatchRpc(target, Name(p.name), args))
        logWarning("RPC ", p.name, ": no component of ", target.name(), " handles it");
    rpcSender_ = 0;
}

void RoomClient::handleInstantiate(const Packet& p) {
    // An id that already has a view here is ignored, so a repeated creation message does not build
    // the object twice.
    if (findView(p.objectId)) return;
    if (!spawn(p.name, p.pos, p.rot, {p.objectId, p.actor, p.group, p.args}))
        logWarning("networked creation of ", p.name, " by player ", p.actor, " failed here");
}

void RoomClient::handleStream(const Packet& p) {
    for (const auto& entry : p.streams) {
        NetView* view = findView(entry.objectId);
        // The owner's state is authoritative, so entries for objects this peer owns are skipped,
        // as are those for objects it does not have.
        if (!view || view->isMine()) continue;
        NetStream stream(entry.data);
        // The components read one after another from the same stream, so each must take exactly
        // the values its counterpart wrote, and both peers must observe the same components in the
        // same order. Every entry has its own stream, which keeps a misread from spilling into the
        // next object.
        for (NetObserved* o : view->observed()) o->readStream(stream);
    }
}

// ---- sending streams ---------------------------------------------------------------------------

void RoomClient::sendStreams(float unscaledDeltaTime) {
    // A send rate of zero or less turns streaming off and also guards the division below.
    if (offline_ || !inRoom() || !connection_.connected() || settings_.sendRate <= 0) return;
    const float interval = 1.f / settings_.sendRate;
    streamClock_ += unscaledDeltaTime;
    if (streamClock_ < interval) return;
    // One send per interval; a long frame does not make up for the sends it skipped.
    streamClock_ = std::min(streamClock_ - interval, interval);
    std::vector<StreamEntry> entries;
    std::vector<int32_t> ids;
    // The ids are copied first because writeStream() runs game code that may create or destroy
    // views, which would upset a loop over `views_`. Sorting gives a steady order, which the hash
    // map does not, and findView() then skips views that have gone meanwhile.
    for (const auto& [id, handle] : views_) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    for (int32_t id : ids) {
        NetView* view = findView(id);
        if (!view || !view->isMine() || !view->object().activeInHierarchy()) continue;
        auto observed = view->observed();
        if (observed.empty()) continue;
        NetStream stream;
        for (NetObserved* o : observed) o->writeStream(stream);
        if (stream.values().empty()) continue;
        entries.push_back({id, stream.take()});
        // Large sets are split: 300 entries go out as 128, 128 and 44. With exactly 128 the list
        // is empty afterwards and no second message follows.
        if (entries.size() == 128) {
            connection_.stream(entries);
            entries.clear();
        }
    }
    if (!entries.empty()) connection_.stream(entries);
    connection_.flush();
}

}  // namespace zs
