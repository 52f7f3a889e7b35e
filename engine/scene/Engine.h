// One game instance (one peer): clock, random source, scenes, templates, input, per-frame
// systems and services. Several may live in one process (tests run peers side by side), so
// nothing here is global. runFrame drives one frame in the engine's frame order:
//   clock; engine systems' beginFrame (scripted input, network, scene load steps); starts;
//   fixed steps (fixed updates, scene systems' fixedStep, routines waiting for the fixed step);
//   starts; updates; routines waiting for seconds, real seconds, the next frame or a routine;
//   delayed calls; late updates; scene systems' animate; render (scene systems, then engine
//   systems); routines waiting for the end of frame; deferred destruction and scene loads;
//   engine systems' endFrame; input edges cleared.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/EngineSystem.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Templates.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace zs {

class Component;
class Object;
class Scene;
namespace detail {
class RoutineScheduler;
class InvokeQueue;
class FrameLists;
class Lifecycle;
}  // namespace detail

struct EngineSettings {
    /// Seed of random(); the same seed with fixed frame steps repeats a run.
    uint64_t seed = 1;
    /// Scaled seconds per fixed step.
    float fixedDeltaTime = Time::kDefaultFixedDeltaTime;
};

class Engine {
public:
    explicit Engine(EngineSettings settings = {});
    /// Unloads every scene (components get onDisable/onDestroy), then drops systems and
    /// services in reverse order of addition.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Random& random() { return random_; }
    SceneManager& scenes() { return *scenes_; }
    Templates& templates() { return templates_; }
    Input& input() { return input_; }
    const Input& input() const { return input_; }

    // ---- frames ---------------------------------------------------------------------------
    /// Runs one frame that took `realSeconds` of wall time.
    void runFrame(float realSeconds);
    /// Runs `count` frames of `realSeconds` each (tests, fixed-step runs).
    void runFrames(int count, float realSeconds = 1.f / 60.f);
    /// Inside runFrame (loads and unloads are deferred to its end then).
    bool inFrame() const { return inFrame_; }
    /// Asks the program to end after this frame (the menu's quit, scripted runs).
    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // ---- searching every loaded scene -------------------------------------------------------
    /// As Scene::find, over all loaded scenes in load order.
    Object* find(std::string_view nameOrPath) const;
    Object* findWithTag(std::string_view tag) const;
    std::vector<Object*> findObjectsWithTag(std::string_view tag) const;
    template <typename T> std::vector<T*> findObjectsOfType(bool includeInactive = false) const;
    template <typename T> T* findObjectOfType(bool includeInactive = false) const;

    // ---- services and systems ---------------------------------------------------------------
    /// The service of type T (renderer, audio device, room client, backend client, preference
    /// store ...), or nullptr when none was set.
    template <typename T> T* service() const;
    /// Sets (or replaces) the T service and returns it.
    template <typename T> T& setService(std::unique_ptr<T> service);
    /// The peer's one block of class-wide game state T (default-constructed on first use):
    /// values the game shares between every object of one peer, kept per engine so that
    /// several peers in one process never see each other's.
    template <typename T> T& shared();
    /// Adds an engine system built from (Engine&, args...).
    template <typename T, typename... Args> T& addSystem(Args&&... args);
    /// The first system of type T, or nullptr.
    template <typename T> T* findSystem() const;

    /// Objects and components alive in this engine (freed ones not counted); tests check 0
    /// after unloading.
    int64_t liveObjectCount() const { return liveObjects_; }
    int64_t liveComponentCount() const { return liveComponents_; }

    /// Internal: the routine and delayed-call queues.
    detail::RoutineScheduler& routines() { return *routines_; }
    detail::InvokeQueue& invokes() { return *invokes_; }

private:
    friend class Object;
    friend class Component;
    friend class Scene;
    friend class SceneManager;
    friend class detail::Lifecycle;

    void flushDestroyed();
    template <typename Fn> void forEachScene(Fn fn);
    void addSystemEntry(std::unique_ptr<EngineSystem> system);
    void setServiceEntry(std::type_index type, std::shared_ptr<void> service);
    void* findService(std::type_index type) const;

    Time time_;
    Random random_;
    Input input_;
    Templates templates_;
    std::unique_ptr<detail::RoutineScheduler> routines_;
    std::unique_ptr<detail::InvokeQueue> invokes_;
    std::unique_ptr<detail::FrameLists> lists_;
    struct DelayedDestroy {
        Handle<Object> object;
        double due;
    };
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<Handle<Object>> destroyQueue_;
    std::vector<Handle<Component>> componentDestroyQueue_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;
    struct ServiceEntry {
        std::type_index type;
        std::shared_ptr<void> service;
    };
    std::vector<ServiceEntry> services_;
    std::unique_ptr<SceneManager> scenes_;
    int64_t liveObjects_ = 0;
    int64_t liveComponents_ = 0;
    bool inFrame_ = false;
    bool quitRequested_ = false;
};

}  // namespace zs

#include "engine/scene/Scene.h"

namespace zs {

template <typename T> std::vector<T*> Engine::findObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    for (Scene* s : scenes_->scenes())
        for (T* c : s->findObjectsOfType<T>(includeInactive)) out.push_back(c);
    return out;
}

template <typename T> T* Engine::findObjectOfType(bool includeInactive) const {
    for (Scene* s : scenes_->scenes())
        if (T* c = s->findObjectOfType<T>(includeInactive)) return c;
    return nullptr;
}

template <typename T> T* Engine::service() const { return static_cast<T*>(findService(typeid(T))); }

template <typename T> T& Engine::setService(std::unique_ptr<T> service) {
    T& ref = *service;
    setServiceEntry(typeid(T), std::shared_ptr<void>(std::move(service)));
    return ref;
}

template <typename T> T& Engine::shared() {
    if (T* existing = service<T>()) return *existing;
    return setService(std::make_unique<T>());
}

template <typename T, typename... Args> T& Engine::addSystem(Args&&... args) {
    static_assert(std::is_base_of_v<EngineSystem, T>, "engine systems derive from EngineSystem");
    auto owned = std::make_unique<T>(*this, std::forward<Args>(args)...);
    T& ref = *owned;
    addSystemEntry(std::move(owned));
    return ref;
}

template <typename T> T* Engine::findSystem() const {
    for (auto& s : systems_)
        if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
}

}  // namespace zs
