/*
 * Gives an object its network identity and answers who owns it. The id comes either from assign,
 * for objects given one at run time, or from the scene's viewId. Awake and assign can both
 * register the view with the room client, and registered_ keeps that to one registration, which
 * onDestroy undoes. Ownership, calls and the observed components all build on that identity.
 */
#include "net/NetView.h"

#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "net/NetObserved.h"
#include "net/RoomClient.h"

namespace zs {

void NetView::describe(TypeBuilder<NetView>& t) { t.field("viewId", &NetView::viewId); }

RoomClient* NetView::client() const { return engine().service<RoomClient>(); }

void NetView::awake() {
    RoomClient* c = client();
    if (!c) return;
    // Identity comes first: the object's other components may ask isMine() in their awake.
    c->adoptPendingView(*this);
    // An adopted id wins; the scene's viewId is used only when none was assigned. It must stay
    // below kIdsPerActor, the range ownerActor treats as the master's.
    if (id_ == 0 && viewId > 0) {
        if (viewId >= kIdsPerActor) {
            logError("NetView on ", object().name(), ": viewId ", viewId, " must be below ", kIdsPerActor);
            return;
        }
        id_ = viewId;
    }
    if (id_ != 0 && !registered_) registered_ = c->registerView(*this);
}

void NetView::onDestroy() {
    if (!registered_) return;
    if (RoomClient* c = client()) c->unregisterView(*this);
    registered_ = false;
}

int32_t NetView::id() const {
    // Asked before this view's own awake (by a component added ahead of it): take the
    // identity of the object being created now.
    if (id_ == 0 && viewId == 0)
        if (RoomClient* c = client()) c->adoptPendingView(const_cast<NetView&>(*this));
    return id_ != 0 ? id_ : viewId;
}

int32_t NetView::ownerActor() const {
    int32_t i = id();
    // Scene ids belong to whoever is master now, looked up on each call, so ownership follows a
    // change of master. Other ids keep the owner given to assign.
    if (i > 0 && i < kIdsPerActor) {
        RoomClient* c = client();
        return c ? c->masterActor() : 0;
    }
    return owner_;
}

bool NetView::isMine() const {
    RoomClient* c = client();
    // Without a client or in offline mode this device owns everything.
    if (!c || c->offlineMode()) return true;
    int32_t owner = ownerActor();
    // Owner 0 means nobody, so it must not match a local actor number that is also 0.
    return owner != 0 && owner == c->localActor();
}

bool NetView::rpc(std::string_view name, RpcTarget target, const std::vector<Value>& args) {
    RoomClient* c = client();
    if (!c) {
        logError("RPC ", name, " on ", object().name(), ": no room client in this engine");
        return false;
    }
    return c->rpc(*this, name, target, args);
}

void NetView::observe(Component& component) {
    // Checking here is what lets observed() push its cast result without a null test.
    if (!dynamic_cast<NetObserved*>(&component)) {
        logError("NetView on ", object().name(), ": a component that is not NetObserved cannot be observed");
        return;
    }
    observed_.push_back(component.handle<Component>());
}

std::vector<NetObserved*> NetView::observed() const {
    std::vector<NetObserved*> out;
    // With no explicit list, the object's NetObserved components are taken in component order.
    // Otherwise the order of the observe calls decides, and it must be the same on owner and
    // replicas because stream values carry no names.
    if (observed_.empty()) {
        for (const auto& c : object().components())
            if (!c->isDestroyed())
                if (auto* o = dynamic_cast<NetObserved*>(c.get())) out.push_back(o);
        return out;
    }
    for (const auto& h : observed_)
        if (Component* c = h.get(); c && !c->isDestroyed()) out.push_back(dynamic_cast<NetObserved*>(c));
    return out;
}

void NetView::assign(int32_t id, int32_t owner, uint8_t group, NetArray data) {
    id_ = id;
    owner_ = owner;
    group_ = group;
    data_ = std::move(data);
    // Registration comes last, once id, owner and group are in place for the client to read.
    if (!registered_)
        if (RoomClient* c = client()) registered_ = c->registerView(*this);
}

}  // namespace zs
