// The component lifecycle in one place: waking (awake, onEnable), enabling and disabling,
// deactivation, starts, and the two steps of deferred destruction (hooks, then freeing).
#pragma once

namespace zs {
class Component;
class Engine;
class Object;
}  // namespace zs

namespace zs::detail {

class Lifecycle {
public:
    /// Runs awake and onEnable for the object's components that need them; queued instead
    /// while its scene holds activation.
    static void wake(Object& obj);
    /// onEnable and the frame lists (component awake, enabled, object active).
    static void enable(Component& c);
    /// onDisable and off the frame lists, if it was enabled.
    static void disable(Component& c);
    /// The object stopped being active in the hierarchy: disable its components, stop their
    /// routines, cancel their delayed calls.
    static void deactivated(Object& obj);
    /// start() for every component waiting for it (including ones enabled by other starts).
    static void runStarts(Engine& engine);
    /// Marks the subtree destroyed and queues it for the end of the frame.
    static void markDestroyed(Object& obj);
    /// onDisable, onDestroy and the scene systems' onObjectDestroyed for the subtree; the
    /// objects are freed by their scene afterwards.
    static void destroyHooks(Object& obj);
    /// Hooks, then frees a single component.
    static void destroyComponent(Component& c);
};

}  // namespace zs::detail
