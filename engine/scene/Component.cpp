/*
 * Links a component to the engine that runs it: service lookups, routines, delayed calls and
 * destruction all go through the owning object to its engine. Until object_ is set, the routine,
 * delayed-call and enabling methods do nothing or only record a flag, whereas the plain accessors
 * dereference it and need an attached component. Destruction is in two stages, a flag and a queued
 * handle first, then the destructor, which takes the component out of the engine's lists and
 * queues.
 */
#include "engine/scene/Component.h"

#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/detail/FrameLists.h"
#include "engine/scene/detail/InvokeQueue.h"
#include "engine/scene/detail/Lifecycle.h"
#include "engine/scene/detail/RoutineScheduler.h"

namespace zs {

Component::Component() = default;

Component::~Component() {
    if (!object_) return;  // never attached
    Engine& e = object_->engine();
    detail::FrameLists& lists = *e.lists_;
    // The lists and queues refer to this component, so it has to leave them before its memory
    // goes.
    lists.remove(detail::FrameLists::Update, updateSlot_);
    lists.remove(detail::FrameLists::Late, lateSlot_);
    lists.remove(detail::FrameLists::Fixed, fixedSlot_);
    lists.remove(detail::FrameLists::Start, startSlot_);
    e.routines().stopAll(*this);
    e.invokes().cancel(*this, 0);
    --e.liveComponents_;
}

Transform& Component::transform() const { return object_->transform(); }
Scene& Component::scene() const { return object_->scene(); }
Engine& Component::engine() const { return object_->engine(); }
Time& Component::time() const { return engine().time(); }
Random& Component::random() const { return engine().random(); }
Input& Component::input() const { return engine().input(); }
const std::string& Component::typeName() const { return type_->name; }
bool Component::compareTag(std::string_view tag) const { return object_->compareTag(tag); }

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!object_) return;
    if (enabled) {
        // Before awake, only the flag is stored; onEnable has to wait until the component is awake
        // and its object active.
        if (awoken_ && object_->activeInHierarchy() && !destroyed_) detail::Lifecycle::enable(*this);
    } else {
        detail::Lifecycle::disable(*this);
    }
}

bool Component::isActiveAndEnabled() const {
    return object_ && enabled_ && !destroyed_ && object_->activeInHierarchy();
}

RoutineId Component::startRoutine(Routine routine) {
    // Checks the object's activity but not enabled_, so a disabled component can still start
    // routines.
    if (!object_ || !object_->activeInHierarchy() || destroyed_) {
        logError("Routine not started: \"", object_ ? object_->name() : std::string("?"),
                 "\" is inactive or destroyed (", type_ ? type_->name : std::string("?"), ")");
        return {};
    }
    return engine().routines().start(*this, std::move(routine));
}

void Component::stopRoutine(RoutineId id) {
    if (object_) engine().routines().stop(id);
}

void Component::stopAllRoutines() {
    if (object_) engine().routines().stopAll(*this);
}

void Component::invoke(Name name, float seconds) { invokeRepeating(name, seconds, 0.f); }

void Component::invokeRepeating(Name name, float seconds, float rate) {
    if (!object_) return;
    // Checking the name now reports a typing mistake at the call, not seconds later when the delay
    // runs out.
    if (!type_->invokable(name.id())) {
        logError("Invoke: \"", name.text(), "\" is not an invokable of ", type_->name);
        return;
    }
    engine().invokes().add(*this, name.id(), seconds, rate);
}

void Component::cancelInvoke(Name name) {
    // Id 0 means every name to the queue, as in the overload below, so an empty name is turned
    // away here.
    if (object_ && !name.empty()) engine().invokes().cancel(*this, name.id());
}

void Component::cancelInvoke() {
    if (object_) engine().invokes().cancel(*this, 0);
}

bool Component::isInvoking(Name name) const {
    return object_ && !name.empty() && engine().invokes().pending(*this, name.id());
}

bool Component::isInvoking() const { return object_ && engine().invokes().pending(*this, 0); }

void Component::destroy(Object& obj, float delay) const { obj.scene().destroy(obj, delay); }

void Component::destroy(Component& component) const {
    if (!component.object_ || component.destroyed_) return;
    // The flag takes effect at once and makes a second destroy do nothing; Engine::flushDestroyed
    // later resolves the handle.
    component.destroyed_ = true;
    component.engine().componentDestroyQueue_.push_back(component.handle());
}

}  // namespace zs
