// The progress of one asynchronous scene load: 0 to 0.9 while the scene is built over frames,
// then it waits at 0.9 until activation is allowed; activation wakes its objects, fires the
// "scene loaded" callbacks and brings progress to 1.
#pragma once

#include <functional>
#include <string>

namespace zs {

class Scene;

class SceneLoad {
public:
    explicit SceneLoad(std::string sceneName) : sceneName_(std::move(sceneName)) {}

    const std::string& sceneName() const { return sceneName_; }
    /// 0..0.9 while loading, 0.9 while activation is held, 1 when done.
    float progress() const { return progress_; }
    /// Activated (or failed).
    bool isDone() const { return done_; }
    /// The scene data could not be read; the old scenes stay.
    bool failed() const { return failed_; }
    /// True by default; set false to hold the finished load at 0.9 (a loading screen).
    bool allowSceneActivation() const { return allowActivation_; }
    void setAllowSceneActivation(bool allow) { allowActivation_ = allow; }
    /// The scene being loaded (not awake before activation); nullptr before the first step
    /// and after a failure.
    Scene* scene() const { return scene_; }
    /// Called once at activation, after the "scene loaded" callbacks.
    void onCompleted(std::function<void(Scene&)> callback) { completed_ = std::move(callback); }

private:
    friend class SceneManager;
    std::string sceneName_;
    float progress_ = 0.f;
    bool done_ = false;
    bool failed_ = false;
    bool allowActivation_ = true;
    Scene* scene_ = nullptr;
    std::function<void(Scene&)> completed_;
};

}  // namespace zs
