// The base of everything attached to an object: lifecycle and engine hooks, access to the
// object, its scene and engine, routines, delayed calls by name and destruction.
//
// Lifecycle: awake (once, when the object is first active in the hierarchy), onEnable (each
// time it becomes active and enabled), start (once, before its first update or fixed update),
// fixedUpdate / update / lateUpdate (every fixed step / frame while active and enabled),
// onDisable, onDestroy. Frame order: fixed steps (fixed updates, fixed-step systems such as
// physics with its trigger and collision hooks, routines waiting for the fixed step), then
// updates, routines waiting for seconds or the next frame, delayed calls, late updates,
// animation, rendering, routines waiting for the end of frame, then deferred destruction.
//
// Register what may be called by name in a static describe function:
//   static void describe(TypeBuilder<AmmoPouch>& t) {
//       t.field("capacity", &AmmoPouch::capacity);
//       t.handles("MSG_AmmoPicked", &AmmoPouch::onAmmoPicked);   // void onAmmoPicked(int)
//       t.rpc("RPC_SetSkin", &AmmoPouch::RPC_SetSkin);
//       t.invokable("Reload", &AmmoPouch::Reload);
//   }
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Name.h"
#include "engine/core/Routine.h"
#include "engine/core/Value.h"

#include <string>
#include <vector>

namespace zs {

class Collider;   // engine/physics
class Collision;  // engine/physics
class Engine;
class Input;
class Object;
class Random;
class Scene;
class Time;
class Transform;
struct TypeInfo;
namespace detail {
class RoutineScheduler;
class InvokeQueue;
class FrameLists;
class Lifecycle;
}  // namespace detail

class Component : public HandleTarget {
public:
    Component();
    ~Component() override;

    // ---- lifecycle hooks (override what you need) -----------------------------------------
    /// Once, when the object first becomes active in the hierarchy (at once for components
    /// added to an active object; at activation for scenes and templates being built).
    virtual void awake() {}
    /// Each time the component becomes active and enabled.
    virtual void onEnable() {}
    /// Once, before the first update or fixed update.
    virtual void start() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    /// Once per fixed step (time().deltaTime() is the fixed step there).
    virtual void fixedUpdate() {}
    /// When it stops being active and enabled (also before onDestroy).
    virtual void onDisable() {}
    /// When destroyed (object destroyed, component destroyed, scene unloaded), after
    /// onDisable; only for components that were awake.
    virtual void onDestroy() {}

    // ---- engine hooks ---------------------------------------------------------------------
    /// Physics, delivered after the physics step (never inside it).
    virtual void onTriggerEnter(Collider& other) {}
    virtual void onTriggerStay(Collider& other) {}
    virtual void onTriggerExit(Collider& other) {}
    virtual void onCollisionEnter(const Collision& collision) {}
    virtual void onCollisionStay(const Collision& collision) {}
    virtual void onCollisionExit(const Collision& collision) {}
    /// Animation's IK pass, per animator layer.
    virtual void onAnimatorIK(int layer) {}
    /// A renderer of this object became visible / invisible to some camera.
    virtual void onBecameVisible() {}
    virtual void onBecameInvisible() {}
    /// A particle of a system hit this object (or this system's particle hit `other`).
    virtual void onParticleCollision(Object& other) {}

    // ---- where it lives -------------------------------------------------------------------
    Object& object() const { return *object_; }
    Transform& transform() const;
    Scene& scene() const;
    Engine& engine() const;
    /// Shortcuts to the engine's services.
    Time& time() const;
    Random& random() const;
    Input& input() const;

    bool enabled() const { return enabled_; }
    /// Disabling stops its updates (not its routines) and calls onDisable; enabling calls
    /// onEnable when the object is active.
    void setEnabled(bool enabled);
    /// Enabled, object active in the hierarchy and not being destroyed.
    bool isActiveAndEnabled() const;
    /// Being destroyed (destroy called on it or its object); gone at the end of the frame.
    bool isDestroyed() const { return destroyed_; }

    /// A handle to this component as T (T must be this component's type or a base of it).
    template <typename T = Component>
    Handle<T> handle() const { return Handle<T>::fromRaw(handleIndex(), handleGeneration()); }
    /// The registered type: name, fields, messages, RPCs, invokables.
    const TypeInfo& typeInfo() const { return *type_; }
    const std::string& typeName() const;

    // ---- components of the same object (forwarded) -----------------------------------------
    template <typename T> T* getComponent() const;
    template <typename T> std::vector<T*> getComponents() const;
    template <typename T> T* getComponentInChildren(bool includeInactive = false) const;
    template <typename T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    template <typename T> T* getComponentInParent() const;
    bool compareTag(std::string_view tag) const;

    // ---- routines -------------------------------------------------------------------------
    /// Runs `routine` up to its first wait at once, then from the frame loop. Returns a null id
    /// (and destroys the routine) when this component is not active in the hierarchy or is
    /// being destroyed, or when the routine finished before its first wait.
    RoutineId startRoutine(Routine routine);
    void stopRoutine(RoutineId id);
    /// Stops every routine this component started.
    void stopAllRoutines();

    // ---- delayed calls by name (registered with t.invokable) -----------------------------
    /// Calls `name` on this component after `seconds` of scaled time; skipped if the component
    /// is gone or not active and enabled by then. Unknown names are an error line.
    void invoke(Name name, float seconds);
    /// First after `seconds`, then every `rate` seconds (rate <= 0: once).
    void invokeRepeating(Name name, float seconds, float rate);
    /// Cancels the pending calls of `name` on this component (all of them without a name).
    void cancelInvoke(Name name);
    void cancelInvoke();
    bool isInvoking(Name name) const;
    bool isInvoking() const;

    // ---- destruction ----------------------------------------------------------------------
    /// Destroys `obj` (with its children) at the end of this frame or after `delay` seconds.
    void destroy(Object& obj, float delay = 0.f) const;
    /// Destroys a single component at the end of this frame (onDisable, onDestroy at once).
    void destroy(Component& component) const;

private:
    friend class Object;
    friend class Scene;
    friend class Engine;
    friend class detail::RoutineScheduler;
    friend class detail::InvokeQueue;
    friend class detail::FrameLists;
    friend class detail::Lifecycle;

    Object* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // onEnable ran without a matching onDisable
    bool destroyed_ = false;
    // Positions in the scene's update lists (-1 when not listed), for O(1) removal.
    int32_t updateSlot_ = -1;
    int32_t lateSlot_ = -1;
    int32_t fixedSlot_ = -1;
    int32_t startSlot_ = -1;
    uint32_t routineCount_ = 0;  // routines alive, so deactivation skips the scan when none
    uint32_t invokeCount_ = 0;   // pending delayed calls, same reason
};

}  // namespace zs

#include "engine/scene/Object.h"
