// A loaded level (or the menu, or the objects kept across loads): owns its objects, runs their
// components' per-frame hooks in the engine's frame order, keeps deferred destruction and its
// per-scene systems. Made and unloaded through the engine's SceneManager.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneSystem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace zs {

class Component;
class Engine;
namespace detail {
class Lifecycle;
}

class Scene {
public:
    Scene(Engine& engine, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    Engine& engine() const { return engine_; }
    /// False while an asynchronous load is still building it (its objects are not awake yet).
    bool isLoaded() const { return loaded_; }

    // ---- objects --------------------------------------------------------------------------
    /// A new active object at the origin, under `parent` (which must be in this scene).
    Object& createObject(std::string name = "Object", Transform* parent = nullptr);
    /// Builds template `templateName` and places its root at `position`/`rotation` (world),
    /// under `parent` if given; awake/onEnable run after placing. nullptr and an error line
    /// when no such template is registered.
    Object* instantiate(std::string_view templateName, const Vec3& position, const Quat& rotation = kQuatIdentity,
                        Transform* parent = nullptr);
    /// Builds template `templateName` where its builder placed it.
    Object* instantiate(std::string_view templateName);
    /// Marks `obj` and its children destroyed at the end of this frame (onDisable and
    /// onDestroy then), or after `delay` seconds of scaled time. Handles go null when freed.
    void destroy(Object& obj, float delay = 0.f);

    /// First active object named `name`, or reached by the path "Root/Child/Leaf"; nullptr.
    Object* find(std::string_view nameOrPath) const;
    /// First active object with `tag`, nullptr if none.
    Object* findWithTag(std::string_view tag) const;
    std::vector<Object*> findObjectsWithTag(std::string_view tag) const;
    /// Components of type T on this scene's objects (active ones unless asked otherwise).
    template <typename T> std::vector<T*> findObjectsOfType(bool includeInactive = false) const;
    template <typename T> T* findObjectOfType(bool includeInactive = false) const;
    /// Objects without a parent, in creation order.
    std::vector<Object*> rootObjects() const;
    /// Every object of this scene (destroyed ones until the frame ends), in creation order.
    const std::vector<std::unique_ptr<Object>>& objects() const { return objects_; }
    size_t objectCount() const { return objects_.size(); }

    // ---- systems --------------------------------------------------------------------------
    /// The scene's T, made from Scene& on first use.
    template <typename T> T& system();
    /// The scene's T if it was made, else nullptr.
    template <typename T> T* findSystem() const;

private:
    friend class Object;
    friend class Component;
    friend class Transform;
    friend class SceneManager;
    friend class Engine;
    friend class detail::Lifecycle;
    friend class SceneFile;

    // Frame phases of this scene's systems, called by the engine in order.
    void runSystemsFixed(float dt);
    void runSystemsAnimate(float dt);
    void runSystemsRender();
    // Activation: while held, new components wait for awake/onEnable (scene building).
    void holdActivation() { ++activationHold_; }
    void releaseActivation();
    bool activationHeld() const { return activationHold_ > 0; }
    /// Frees objects marked for freeing (after their hooks ran).
    void freeMarked();
    /// Destroys every object now (unload, engine shutdown).
    void destroyAll();
    /// Moves the subtree of `root` (a root object) to `target`.
    void moveSubtree(Object& root, Scene& target);
    SceneSystem* findSystemByType(std::type_index type) const;
    SceneSystem& addSystem(std::type_index type, std::unique_ptr<SceneSystem> system);

    Engine& engine_;
    std::string name_;
    bool loaded_ = true;
    int activationHold_ = 0;
    bool hasMarked_ = false;
    std::vector<std::unique_ptr<Object>> objects_;
    std::vector<Handle<Object>> pendingActivation_;
    struct SystemEntry {
        std::type_index type;
        std::unique_ptr<SceneSystem> system;
    };
    std::vector<SystemEntry> systems_;
};

template <typename T> std::vector<T*> Scene::findObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    for (auto& o : objects_) {
        if (o->isDestroyed() || (!includeInactive && !o->activeInHierarchy())) continue;
        for (T* c : o->getComponents<T>()) out.push_back(c);
    }
    return out;
}

template <typename T> T* Scene::findObjectOfType(bool includeInactive) const {
    for (auto& o : objects_) {
        if (o->isDestroyed() || (!includeInactive && !o->activeInHierarchy())) continue;
        if (T* c = o->getComponent<T>()) return c;
    }
    return nullptr;
}

template <typename T> T& Scene::system() {
    static_assert(std::is_base_of_v<SceneSystem, T>, "scene systems derive from SceneSystem");
    if (SceneSystem* s = findSystemByType(typeid(T))) return static_cast<T&>(*s);
    return static_cast<T&>(addSystem(typeid(T), std::make_unique<T>(*this)));
}

template <typename T> T* Scene::findSystem() const {
    return static_cast<T*>(findSystemByType(typeid(T)));
}

}  // namespace zs
