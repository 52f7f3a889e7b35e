/*
 * Owns the scenes and takes each one from registered name to activation and unloading. load and
 * loadAsync both build a scene with activation held, then meet in activate, which removes old
 * scenes, wakes the new one and runs the callbacks. Work asked for inside a frame is queued and
 * done by endOfFrame, so scenes are not freed while the frame uses them. stepLoads moves the front
 * asynchronous load on by one step per call.
 */
#include "engine/scene/SceneManager.h"

#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneFile.h"

#include <algorithm>

namespace zs {
namespace {

constexpr const char* kPersistentSceneName = "DontDestroyOnLoad";
// An asynchronous file load builds its top-level objects over about this many frames.
constexpr size_t kAsyncBuildFrames = 8;

}  // namespace

// A scene comes from either `path` or `builder`. Loading looks at `path` first, so registering one
// kind clears the other.
struct SceneManager::Entry {
    std::string name;
    Builder builder;
    std::string path;
};

// Its fields give the stage: no `scene` means not started, `ready` false means entries are still
// being built, `ready` true means waiting for activation. It owns the scene until then, so
// scenes() and findScene do not show it.
struct SceneManager::Pending {
    std::shared_ptr<SceneLoad> op;
    std::string name;
    LoadMode mode = LoadMode::Single;
    std::unique_ptr<Scene> scene;
    std::shared_ptr<SceneFile> file;
    // Top-level entries built so far, which is also the index of the next one.
    size_t built = 0;
    bool ready = false;  // built; waiting for activation
};

SceneManager::SceneManager(Engine& engine) : engine_(engine) {}

SceneManager::~SceneManager() { destroyAll(); }

void SceneManager::registerScene(std::string name, Builder builder) {
    for (auto& e : entries_)
        if (e->name == name) {
            e->builder = std::move(builder);
            // A path left over from an earlier registration would win over the new builder.
            e->path.clear();
            return;
        }
    entries_.push_back(std::make_unique<Entry>(Entry{std::move(name), std::move(builder), {}}));
}

void SceneManager::registerSceneFile(std::string name, std::string path) {
    for (auto& e : entries_)
        if (e->name == name) {
            e->builder = nullptr;
            e->path = std::move(path);
            return;
        }
    entries_.push_back(std::make_unique<Entry>(Entry{std::move(name), nullptr, std::move(path)}));
}

const SceneManager::Entry* SceneManager::findEntry(std::string_view name) const {
    for (auto& e : entries_)
        if (e->name == name) return e.get();
    return nullptr;
}

bool SceneManager::has(std::string_view name) const { return findEntry(name) != nullptr; }

std::vector<std::string> SceneManager::names() const {
    std::vector<std::string> out;
    for (auto& e : entries_) out.push_back(e->name);
    std::sort(out.begin(), out.end());
    return out;
}

bool SceneManager::load(std::string_view name, LoadMode mode) {
    const Entry* entry = findEntry(name);
    if (!entry) {
        logError("Scene \"", name, "\" is not registered");
        return false;
    }
    // Here true means only that the load was queued. If its file cannot be read at the end of the
    // frame, the log is the only sign.
    if (engine_.inFrame()) {
        deferredLoads_.emplace_back(std::string(name), mode);
        return true;
    }
    return loadNow(*entry, mode);
}

bool SceneManager::loadNow(const Entry& entry, LoadMode mode) {
    std::shared_ptr<SceneFile> file;
    if (!entry.path.empty()) {
        // Read before a scene is made, so a failure leaves the current scenes as they were.
        file = SceneFile::read(entry.path);
        if (!file) return false;
    }
    scenes_.push_back(std::make_unique<Scene>(engine_, entry.name));
    Scene& scene = *scenes_.back();
    scene.loaded_ = false;
    // Paired with releaseActivation in activate. The hold that SceneFile::build takes nests inside
    // this one, so its release does not wake the objects early.
    scene.holdActivation();
    if (file) file->build(scene);
    else if (entry.builder) entry.builder(scene);
    activate(scene, mode);
    return true;
}

// Only queues the request; reading and building begin in stepLoads. The caller and the queue share
// the returned SceneLoad, so it stays valid after the load ends.
std::shared_ptr<SceneLoad> SceneManager::loadAsync(std::string_view name, LoadMode mode) {
    const Entry* entry = findEntry(name);
    if (!entry) {
        logError("Scene \"", name, "\" is not registered");
        return nullptr;
    }
    auto p = std::make_unique<Pending>();
    p->op = std::make_shared<SceneLoad>(std::string(name));
    p->name = std::string(name);
    p->mode = mode;
    auto op = p->op;
    pending_.push_back(std::move(p));
    return op;
}

void SceneManager::stepLoads() {
    if (pending_.empty()) return;
    Pending& p = *pending_.front();  // one load at a time, in request order
    const Entry* entry = findEntry(p.name);
    // The erase frees `p` and its half-built scene, so it comes last and callers return at once.
    // scene_ is cleared first so that the caller's handle does not point at a freed scene.
    auto fail = [&] {
        p.op->failed_ = true;
        p.op->done_ = true;
        p.op->scene_ = nullptr;
        pending_.erase(pending_.begin());
    };
    if (!entry) return fail();
    if (!p.scene) {
        p.scene = std::make_unique<Scene>(engine_, p.name);
        p.scene->loaded_ = false;
        p.scene->holdActivation();
        p.op->scene_ = p.scene.get();
        if (!entry->path.empty()) {
            p.file = SceneFile::read(entry->path);
            if (!p.file) return fail();
            // An empty file is ready at once, which also keeps the division by `total` below from
            // meeting zero.
            p.op->progress_ = p.file->rootCount() == 0 ? 0.9f : 0.1f;
            p.ready = p.file->rootCount() == 0;
        } else {
            // A builder function cannot be split, so it runs whole in this one step.
            if (entry->builder) entry->builder(*p.scene);
            p.op->progress_ = 0.9f;
            p.ready = true;
        }
        return;
    }
    if (!p.ready) {
        const size_t total = p.file->rootCount();
        // Rounds up so the work fits in at most kAsyncBuildFrames steps: 20 entries give (20 + 7)
        // / 8 = 3 per step, six steps of 3 and a last one of 2.
        const size_t chunk = std::max<size_t>(1, (total + kAsyncBuildFrames - 1) / kAsyncBuildFrames);
        const size_t count = std::min(chunk, total - p.built);
        p.file->build(*p.scene, p.built, count);
        p.built += count;
        p.ready = p.built >= total;
        // Building spans 0.1 to 0.9: with 6 of 20 entries built it is 0.1 + 0.8 * 0.3 = 0.34.
        p.op->progress_ = 0.1f + 0.8f * static_cast<float>(p.built) / static_cast<float>(total);
        if (p.ready) p.op->progress_ = 0.9f;
        return;
    }
    // The held load stays at the front, so later requests wait behind it.
    if (!p.op->allowActivation_) return;
    // Leaves the queue before activation, so hooks and callbacks can queue new loads and isLoading
    // no longer counts this one.
    std::unique_ptr<Pending> done = std::move(pending_.front());
    pending_.erase(pending_.begin());
    Scene& scene = *done->scene;
    scenes_.push_back(std::move(done->scene));
    activate(scene, done->mode);
    // Set after activate, so "scene loaded" callbacks still see 0.9 and not done, while the
    // completion callback sees 1 and done.
    done->op->progress_ = 1.f;
    done->op->done_ = true;
    if (done->op->completed_) done->op->completed_(scene);
}

// The scene must already be in scenes_ with its activation held. Old scenes go first and the
// active scene is set before the release, so waking objects find the new state.
void SceneManager::activate(Scene& scene, LoadMode mode) {
    if (mode == LoadMode::Single) {
        // Collected first because unloadNow erases from scenes_, which would break a loop over it.
        std::vector<Scene*> old;
        for (auto& s : scenes_)
            if (s.get() != &scene && s.get() != persistent_) old.push_back(s.get());
        for (Scene* s : old) unloadNow(*s);
    }
    if (mode == LoadMode::Single || !active_) active_ = &scene;
    scene.loaded_ = true;
    scene.releaseActivation();
    auto callbacks = callbacks_;  // a callback may add or remove callbacks
    for (auto& [id, cb] : callbacks) cb(scene, mode);
}

void SceneManager::unload(Scene& scene) {
    if (&scene == persistent_) {
        logError("The scene of kept objects cannot be unloaded");
        return;
    }
    if (engine_.inFrame()) deferredUnloads_.push_back(&scene);
    else unloadNow(scene);
}

void SceneManager::unloadNow(Scene& scene) {
    auto it = std::find_if(scenes_.begin(), scenes_.end(),
                           [&scene](const std::unique_ptr<Scene>& s) { return s.get() == &scene; });
    // A scene that is no longer listed, such as one queued twice, is ignored.
    if (it == scenes_.end()) return;
    // Taken off the list before it is destroyed, so hooks run by its objects do not find it
    // through the manager.
    std::unique_ptr<Scene> owned = std::move(*it);
    scenes_.erase(it);
    if (active_ == &scene) {
        active_ = nullptr;
        // The newest remaining scene takes over. The kept-objects scene is passed over, so the
        // result can be null.
        for (auto r = scenes_.rbegin(); r != scenes_.rend(); ++r)
            if (r->get() != persistent_) {
                active_ = r->get();
                break;
            }
    }
    owned.reset();  // onDisable/onDestroy of its objects, then its systems
}

// Unloads run before loads. Both queues are moved out first, so requests deferred meanwhile land
// in fresh lists and wait for the next call.
void SceneManager::endOfFrame() {
    auto unloads = std::move(deferredUnloads_);
    deferredUnloads_.clear();
    for (Scene* s : unloads) unloadNow(*s);
    auto loads = std::move(deferredLoads_);
    deferredLoads_.clear();
    // Looked up again by name, so a scene registered anew since the request loads in its new form.
    for (auto& [name, mode] : loads)
        if (const Entry* e = findEntry(name)) loadNow(*e, mode);
}

void SceneManager::destroyAll() {
    // Half-built scenes go first, then the rest from newest to oldest, each popped before it is
    // freed.
    pending_.clear();
    while (!scenes_.empty()) {
        std::unique_ptr<Scene> s = std::move(scenes_.back());
        scenes_.pop_back();
        s.reset();
    }
    active_ = nullptr;
    persistent_ = nullptr;
}

void SceneManager::setActiveScene(Scene& scene) { active_ = &scene; }

std::vector<Scene*> SceneManager::scenes() const {
    std::vector<Scene*> out;
    out.reserve(scenes_.size());
    for (auto& s : scenes_) out.push_back(s.get());
    return out;
}

Scene* SceneManager::findScene(std::string_view name) const {
    for (auto& s : scenes_)
        if (s->name() == name) return s.get();
    return nullptr;
}

// Skips activate: no activation hold, no unloading and no callbacks.
Scene& SceneManager::createScene(std::string name) {
    scenes_.push_back(std::make_unique<Scene>(engine_, std::move(name)));
    Scene& s = *scenes_.back();
    if (!active_) active_ = &s;
    return s;
}

Scene& SceneManager::persistentScene() {
    if (!persistent_) {
        scenes_.push_back(std::make_unique<Scene>(engine_, kPersistentSceneName));
        persistent_ = scenes_.back().get();
    }
    return *persistent_;
}

void SceneManager::dontDestroyOnLoad(Object& obj) {
    // The whole tree moves, since a child cannot stay under a parent in another scene.
    Object& root = obj.transform().root().object();
    Scene& kept = persistentScene();
    if (&root.scene() == &kept) return;
    root.scene().moveSubtree(root, kept);
}

int SceneManager::addSceneLoadedCallback(LoadedCallback callback) {
    int id = nextCallbackId_++;
    callbacks_.emplace_back(id, std::move(callback));
    return id;
}

void SceneManager::removeSceneLoadedCallback(int id) {
    // activate runs on a copy, so a callback removed during a round is still called in that round.
    std::erase_if(callbacks_, [id](const auto& p) { return p.first == id; });
}

}  // namespace zs
