// The engine's scenes: a registry of scenes by name (builder functions or data files), loading
// them synchronously or over frames, the active scene, objects kept across loads, and the
// "scene loaded" callbacks.
#pragma once

#include "engine/scene/SceneLoad.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zs {

class Engine;
class Object;
class Scene;
class SceneFile;

/// Single unloads every other scene (except the kept objects); Additive adds to them.
enum class LoadMode { Single, Additive };

class SceneManager {
public:
    /// Fills a fresh scene. Components added here wake (awake, onEnable) when it activates.
    using Builder = std::function<void(Scene&)>;
    using LoadedCallback = std::function<void(Scene&, LoadMode)>;

    explicit SceneManager(Engine& engine);
    ~SceneManager();

    /// Adds or replaces scene `name`.
    void registerScene(std::string name, Builder builder);
    /// Scene `name` comes from the data file at `path` (read when loaded; see SceneFile).
    void registerSceneFile(std::string name, std::string path);
    bool has(std::string_view name) const;
    /// Registered names, sorted.
    std::vector<std::string> names() const;

    /// Loads `name` now; from inside a frame the load happens at the end of that frame.
    /// False (and an error line) when the name is not registered or its data cannot be read.
    bool load(std::string_view name, LoadMode mode = LoadMode::Single);
    /// Starts loading `name` over the next frames; nullptr and an error line when unknown.
    std::shared_ptr<SceneLoad> loadAsync(std::string_view name, LoadMode mode = LoadMode::Single);
    /// Destroys `scene` and its objects (onDisable, onDestroy) now, or at the end of the frame
    /// when called inside one. The kept-objects scene cannot be unloaded.
    void unload(Scene& scene);
    bool isLoading() const { return !pending_.empty(); }

    /// The scene new objects go to by default (the last one loaded in Single mode).
    Scene* activeScene() const { return active_; }
    void setActiveScene(Scene& scene);
    /// Loaded scenes, oldest first (the kept-objects scene, once made, included).
    std::vector<Scene*> scenes() const;
    Scene* findScene(std::string_view name) const;
    /// A new empty loaded scene (tests, tools); it becomes active when there is none.
    Scene& createScene(std::string name);

    /// Moves the root of `obj` to the scene that survives loads ("DontDestroyOnLoad").
    void dontDestroyOnLoad(Object& obj);
    /// The scene of kept objects, made on first use.
    Scene& persistentScene();

    /// Called after each scene activates; returns an id for removeSceneLoadedCallback.
    int addSceneLoadedCallback(LoadedCallback callback);
    void removeSceneLoadedCallback(int id);

private:
    friend class Engine;
    struct Entry;
    struct Pending;

    const Entry* findEntry(std::string_view name) const;
    bool loadNow(const Entry& entry, LoadMode mode);
    void stepLoads();
    void activate(Scene& scene, LoadMode mode);
    void unloadNow(Scene& scene);
    void endOfFrame();
    void destroyAll();

    Engine& engine_;
    std::vector<std::unique_ptr<Entry>> entries_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    Scene* active_ = nullptr;
    Scene* persistent_ = nullptr;
    std::vector<std::unique_ptr<Pending>> pending_;
    std::vector<std::pair<std::string, LoadMode>> deferredLoads_;
    std::vector<Scene*> deferredUnloads_;
    std::vector<std::pair<int, LoadedCallback>> callbacks_;
    int nextCallbackId_ = 1;
};

}  // namespace zs
