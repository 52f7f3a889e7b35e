/*
 * Keeps an object's active state, its components and the messages sent to it by name. A change of
 * activity or a newly attached component goes to detail::Lifecycle, which runs component hooks.
 * The public send calls only choose targets; deliver() filters them and dispatch() looks up
 * handlers. Hooks and handlers may alter the hierarchy or component list meanwhile, so these loops
 * hold handles or indices and check again before use.
 */
#include "engine/scene/Object.h"

#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/detail/Lifecycle.h"

#include <atomic>

namespace zs {

namespace {

// Starts at 1, so no object gets serial 0; the atomic keeps serials distinct across threads.
uint64_t nextSerial() {
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

}  // namespace

Object::Object(Scene& scene, std::string name)
    : scene_(&scene), serial_(nextSerial()), name_(std::move(name)), transform_(*this) {
    ++scene.engine().liveObjects_;
}

Object::~Object() {
    components_.clear();  // while the object is still whole: components reach it in teardown
    --scene_->engine().liveObjects_;
}

Engine& Object::engine() const { return scene_->engine(); }

void Object::setLayer(int layer) {
    if (layer < 0 || layer >= kLayerCount) {
        logError("Layer of \"", name_, "\" must be between 0 and 31 inclusive (got ", layer, ")");
        return;
    }
    layer_ = layer;
}

void Object::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    Transform* parent = transform_.parent();
    // Under an inactive parent only the own flag changes; it takes effect once the parent becomes
    // active.
    updateActiveInHierarchy(parent ? parent->object().activeInHierarchy_ : true);
}

void Object::updateActiveInHierarchy(bool parentActive) {
    const bool now = parentActive && activeSelf_;
    // Children depend only on this result, so if it is unchanged the whole branch can be skipped.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (now) detail::Lifecycle::wake(*this);
    else detail::Lifecycle::deactivated(*this);
    // Hooks may re-parent or destroy children: walk a snapshot of handles.
    std::vector<Handle<Object>> children;
    children.reserve(transform_.children().size());
    for (Transform* c : transform_.children()) children.push_back(c->object().handle());
    // Passes the member, not `now`, because a hook may have switched this object again.
    for (auto& h : children)
        if (Object* c = h.get(); c && c->transform_.parent() == &transform_)
            c->updateActiveInHierarchy(activeInHierarchy_);
}

Component& Object::attach(std::unique_ptr<Component> component, const TypeInfo& type) {
    Component& c = *component;
    // Owner and type must be set before wake(), whose hooks may use them.
    c.object_ = this;
    c.type_ = &type;
    ++engine().liveComponents_;
    components_.push_back(std::move(component));
    if (activeInHierarchy_ && !destroyed_) detail::Lifecycle::wake(*this);
    return c;
}

Component* Object::addComponent(std::string_view typeName) {
    const TypeInfo* type = TypeRegistry::find(typeName);
    if (!type) {
        logError("Unknown component type \"", typeName, "\" on \"", name_, "\"");
        return nullptr;
    }
    if (!type->create) {
        logError("Component type \"", typeName, "\" cannot be created by name (no default constructor)");
        return nullptr;
    }
    return &attach(type->create(), *type);
}

void Object::dispatch(NameId message, const Value& arg, int& found, int& handled) {
    // Handlers may add components (the vector may grow): index, and stop at the first count.
    const size_t n = components_.size();
    for (size_t i = 0; i < n && i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->isDestroyed()) continue;
        const CallableInfo* handler = c->typeInfo().message(message);
        if (!handler) continue;
        // Counted before the call, so a handler that refuses the argument type is still a
        // receiver: found 1, handled 0 logs the mismatch but not "no receiver", and deliver()
        // returns false.
        ++found;
        if (handler->call(*c, arg)) ++handled;
        else
            logError("Message \"", Name::textOf(message), "\" to \"", name_, "\" (", c->typeName(),
                     ") expects ", handler->argType, ", got ", arg.typeName());
    }
}

bool Object::deliver(const std::vector<Handle<Object>>& targets, Name message, const Value& arg,
                     Receiver receiver) {
    int found = 0, handled = 0;
    for (auto& h : targets) {
        Object* o = h.get();
        // Checked at each target's turn, because an earlier handler may have freed, destroyed or
        // deactivated it.
        if (!o || !o->activeInHierarchy_ || o->destroyed_) continue;
        o->dispatch(message.id(), arg, found, handled);
    }
    if (found == 0 && receiver == Receiver::Required)
        logError("Message \"", message.text(), "\" sent to \"", name_, "\" has no receiver");
    return handled > 0;
}

bool Object::send(Name message, const Value& arg, Receiver receiver) {
    return deliver({handle()}, message, arg, receiver);
}

bool Object::sendUpwards(Name message, const Value& arg, Receiver receiver) {
    std::vector<Handle<Object>> chain;
    // The chain is fixed before any handler runs, so re-parenting meanwhile does not redirect the
    // message.
    for (Transform* t = &transform_; t; t = t->parent()) chain.push_back(t->object().handle());
    return deliver(chain, message, arg, receiver);
}

bool Object::broadcast(Name message, const Value& arg, Receiver receiver) {
    std::vector<Handle<Object>> all;
    std::vector<Object*> stack{this};
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        if (!o->activeInHierarchy_) continue;
        all.push_back(o->handle());
        auto& kids = o->transform_.children();
        // Pushed in reverse so the first child is popped first: A with children B and C, and D
        // under B, gives A, B, D, C.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->object());
    }
    return deliver(all, message, arg, receiver);
}

}  // namespace zs
