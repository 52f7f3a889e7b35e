/*
 * Drives components through their states using flags kept on each one, setting the flag before
 * calling the game's hook so that a hook re-entering these methods finds the state already
 * changed. wake leads into enable, which puts a component on the frame lists; runStarts drains the
 * start list, and disable undoes enable. Destruction first marks a subtree and queues its root,
 * then destroyHooks runs the hooks and leaves freeMarked_ set on each object.
 */
#include "engine/scene/detail/Lifecycle.h"

#include "engine/scene/Engine.h"
#include "engine/scene/detail/FrameLists.h"
#include "engine/scene/detail/InvokeQueue.h"
#include "engine/scene/detail/RoutineScheduler.h"

#include <algorithm>

namespace zs::detail {
namespace {

// Parents come before their descendants, so destroyHooks works from the root down.
void collectSubtree(Object& obj, std::vector<Object*>& out) {
    out.push_back(&obj);
    for (Transform* child : obj.transform().children()) collectSubtree(child->object(), out);
}

}  // namespace

void Lifecycle::wake(Object& obj) {
    Scene& scene = obj.scene();
    if (scene.activationHeld()) {
        scene.pendingActivation_.push_back(obj.handle());
        return;
    }
    // Indexed, with the size read again each time, because awake and onEnable may add components
    // and so invalidate iterators.
    for (size_t i = 0; i < obj.components_.size(); ++i) {
        Component* c = obj.components_[i].get();
        if (c->destroyed_) continue;
        if (!c->awoken_) {
            c->awoken_ = true;
            c->awake();
            if (!obj.activeInHierarchy_) return;
        }
        // Checked after awake, which may itself have enabled, disabled or destroyed the component.
        if (c->enabled_ && !c->enabledCalled_ && !c->destroyed_) {
            enable(*c);
            if (!obj.activeInHierarchy_) return;
        }
    }
}

void Lifecycle::enable(Component& c) {
    if (c.enabledCalled_) return;
    c.enabledCalled_ = true;
    FrameLists& lists = *c.engine().lists_;
    const TypeInfo& type = *c.type_;
    if (type.hasUpdate) lists.add(FrameLists::Update, c, c.updateSlot_);
    if (type.hasLateUpdate) lists.add(FrameLists::Late, c, c.lateSlot_);
    if (type.hasFixedUpdate) lists.add(FrameLists::Fixed, c, c.fixedSlot_);
    // A component that has already started is not queued again when it is re-enabled.
    if (!c.started_) lists.add(FrameLists::Start, c, c.startSlot_);
    c.onEnable();
}

void Lifecycle::disable(Component& c) {
    if (!c.enabledCalled_) return;
    c.enabledCalled_ = false;
    FrameLists& lists = *c.engine().lists_;
    lists.remove(FrameLists::Update, c.updateSlot_);
    lists.remove(FrameLists::Late, c.lateSlot_);
    lists.remove(FrameLists::Fixed, c.fixedSlot_);
    lists.remove(FrameLists::Start, c.startSlot_);
    c.onDisable();
}

// Routines and delayed calls are ended even for components that were not enabled, where disable
// returns early.
void Lifecycle::deactivated(Object& obj) {
    Engine& engine = obj.engine();
    for (size_t i = 0; i < obj.components_.size(); ++i) {
        Component& c = *obj.components_[i];
        disable(c);
        engine.routines().stopAll(c);
        engine.invokes().cancel(c, 0);
    }
}

void Lifecycle::runStarts(Engine& engine) {
    FrameLists& lists = *engine.lists_;
    auto& list = lists.list(FrameLists::Start);
    // Starts may enable more components; those start in the same pass, in rounds.
    for (int round = 0; round < 64 && !list.empty(); ++round) {
        // Fixed for the round: if A's start enables B, A runs in this round and B in the next.
        // After 64 rounds, whatever is left stays listed for a later call.
        const size_t n = list.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = list[i];
            if (!c) continue;
            lists.remove(FrameLists::Start, c->startSlot_);
            c->started_ = true;
            c->start();
        }
        lists.compact(FrameLists::Start);
    }
}

// Destroying a child and then its parent queues both; the freeMarked_ check in destroyHooks keeps
// the child's hooks from running twice.
void Lifecycle::markDestroyed(Object& obj) {
    if (obj.destroyed_) return;
    std::vector<Object*> subtree;
    collectSubtree(obj, subtree);
    for (Object* o : subtree) o->destroyed_ = true;
    obj.engine().destroyQueue_.push_back(obj.handle());
}

void Lifecycle::destroyHooks(Object& obj) {
    std::vector<Object*> subtree;
    collectSubtree(obj, subtree);
    // Handles instead of pointers, since a hook can run code that makes a later object in the list
    // go away.
    std::vector<Handle<Object>> handles;
    handles.reserve(subtree.size());
    for (Object* o : subtree) handles.push_back(o->handle());
    Engine& engine = obj.engine();
    for (auto& h : handles) {
        Object* o = h.get();
        if (!o || o->freeMarked_) continue;
        o->destroyed_ = true;
        o->freeMarked_ = true;
        o->scene().hasMarked_ = true;
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            // Its hooks have already run or were never due; one marked destroyed but still awake
            // goes on.
            if (c.destroyed_ && !c.awoken_) continue;
            disable(c);
            engine.routines().stopAll(c);
            engine.invokes().cancel(c, 0);
            bool wasAwake = c.awoken_;
            c.awoken_ = false;  // onDestroy runs once
            c.destroyed_ = true;
            if (wasAwake) c.onDestroy();
        }
        for (auto& s : o->scene().systems_) s.system->onObjectDestroyed(*o);
    }
}

void Lifecycle::destroyComponent(Component& c) {
    Object& obj = c.object();
    if (obj.freeMarked_) return;  // goes with its object
    Engine& engine = obj.engine();
    disable(c);
    engine.routines().stopAll(c);
    engine.invokes().cancel(c, 0);
    if (c.awoken_) {
        c.awoken_ = false;
        c.onDestroy();
    }
    // Searched for after the hooks, which may have changed the vector. The erase frees c, so
    // nothing may use it afterwards.
    auto it = std::find_if(obj.components_.begin(), obj.components_.end(),
                           [&c](const std::unique_ptr<Component>& p) { return p.get() == &c; });
    if (it != obj.components_.end()) obj.components_.erase(it);
}

}  // namespace zs::detail
