/*
 * Drives one peer's frame and owns what the phases share: the clock, update lists, routine and
 * delayed-call queues, systems, services and scenes. Each phase walks a list by index up to the
 * length it had at the start, then compacts it, so hooks may add or remove components while it
 * runs. Destruction is only queued during the phases and carried out near the end of the frame,
 * hooks first and memory afterwards.
 */
#include "engine/scene/Engine.h"

#include "engine/scene/detail/FrameLists.h"
#include "engine/scene/detail/InvokeQueue.h"
#include "engine/scene/detail/Lifecycle.h"
#include "engine/scene/detail/RoutineScheduler.h"

#include <algorithm>

namespace zs {

// The scheduler and the call queue are both built on time_, which is declared before them and so
// outlives them.
Engine::Engine(EngineSettings settings)
    : random_(settings.seed),
      routines_(std::make_unique<detail::RoutineScheduler>(time_)),
      invokes_(std::make_unique<detail::InvokeQueue>(time_)),
      lists_(std::make_unique<detail::FrameLists>()),
      scenes_(std::make_unique<SceneManager>(*this)) {
    time_.setFixedDeltaTime(settings.fixedDeltaTime);
}

// Component destructors reach back into the lists and queues, so the scenes must go while those
// members still exist. Popping from the back fixes the order in which entries are destroyed, which
// clear() would not promise.
Engine::~Engine() {
    scenes_->destroyAll();  // components first: they may still use systems and services
    while (!systems_.empty()) systems_.pop_back();
    while (!services_.empty()) services_.pop_back();
}

template <typename Fn> void Engine::forEachScene(Fn fn) {
    // Scenes loaded during the frame join at its end; unloads are deferred, so pointers hold.
    for (Scene* s : scenes_->scenes())
        if (s->isLoaded()) fn(*s);
}

void Engine::runFrame(float realSeconds) {
    inFrame_ = true;
    const int fixedSteps = time_.beginFrame(realSeconds);
    routines_->beginFrame();
    scenes_->stepLoads();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->beginFrame();

    detail::Lifecycle::runStarts(*this);
    auto& fixedList = lists_->list(detail::FrameLists::Fixed);
    for (int step = 0; step < fixedSteps; ++step) {
        time_.beginFixedStep();
        // Repeated in every step so that a component created in one step has had its start before
        // the next step's fixedUpdate.
        detail::Lifecycle::runStarts(*this);
        // The length is taken once: a component added by a fixedUpdate waits for the next step.
        // Entries can turn null during the loop and are dropped by compact afterwards, which keeps
        // the indices steady meanwhile.
        const size_t n = fixedList.size();
        for (size_t i = 0; i < n; ++i)
            if (Component* c = fixedList[i]; c && c->started_) c->fixedUpdate();
        lists_->compact(detail::FrameLists::Fixed);
        const float dt = time_.fixedDeltaTime();
        forEachScene([dt](Scene& s) { s.runSystemsFixed(dt); });
        routines_->runFixedStep();
        time_.endFixedStep();
    }

    detail::Lifecycle::runStarts(*this);
    auto& updateList = lists_->list(detail::FrameLists::Update);
    for (size_t i = 0, n = updateList.size(); i < n; ++i)
        if (Component* c = updateList[i]; c && c->started_) c->update();
    lists_->compact(detail::FrameLists::Update);

    routines_->runUpdatePhase();
    invokes_->run();

    auto& lateList = lists_->list(detail::FrameLists::Late);
    for (size_t i = 0, n = lateList.size(); i < n; ++i)
        if (Component* c = lateList[i]; c && c->started_) c->lateUpdate();
    lists_->compact(detail::FrameLists::Late);

    const float dt = time_.deltaTime();
    forEachScene([dt](Scene& s) { s.runSystemsAnimate(dt); });
    forEachScene([](Scene& s) { s.runSystemsRender(); });
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->render();

    routines_->runEndOfFrame();
    flushDestroyed();
    // Loads and unloads are put off while inFrame_ is set, so it is lowered for endOfFrame to
    // carry them out, then raised again for the remaining clean-up.
    inFrame_ = false;
    scenes_->endOfFrame();
    inFrame_ = true;
    routines_->compact();
    invokes_->compact();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->endFrame();
    input_.endFrame();
    inFrame_ = false;
}

void Engine::runFrames(int count, float realSeconds) {
    for (int i = 0; i < count; ++i) runFrame(realSeconds);
}

void Engine::flushDestroyed() {
    const double now = static_cast<double>(time_.time());
    // Erasing moves the next entry into slot i, so i advances only when an entry is kept.
    for (size_t i = 0; i < delayedDestroys_.size();) {
        if (delayedDestroys_[i].due <= now) {
            Handle<Object> h = delayedDestroys_[i].object;
            delayedDestroys_.erase(delayedDestroys_.begin() + static_cast<std::ptrdiff_t>(i));
            if (Object* o = h.get()) detail::Lifecycle::markDestroyed(*o);
        } else {
            ++i;
        }
    }
    // onDestroy may destroy more; bounded rounds keep a faulty cycle from hanging the loop.
    for (int round = 0; round < 64 && (!destroyQueue_.empty() || !componentDestroyQueue_.empty()); ++round) {
        // Hooks may push onto the queue while it is being handled. Swapping it into a local vector
        // keeps this loop's iterators valid and leaves new entries for the next round; what
        // remains after 64 rounds stays queued for the next frame.
        std::vector<Handle<Component>> components;
        components.swap(componentDestroyQueue_);
        for (auto& h : components)
            if (Component* c = h.get()) detail::Lifecycle::destroyComponent(*c);
        std::vector<Handle<Object>> objects;
        objects.swap(destroyQueue_);
        for (auto& h : objects)
            if (Object* o = h.get(); o && !o->freeMarked_) detail::Lifecycle::destroyHooks(*o);
    }
    // Memory is released only after every round of hooks, so the raw pointers they use stay valid
    // until then.
    for (Scene* s : scenes_->scenes()) s->freeMarked();
}

Object* Engine::find(std::string_view nameOrPath) const {
    for (Scene* s : scenes_->scenes())
        if (Object* o = s->find(nameOrPath)) return o;
    return nullptr;
}

Object* Engine::findWithTag(std::string_view tag) const {
    for (Scene* s : scenes_->scenes())
        if (Object* o = s->findWithTag(tag)) return o;
    return nullptr;
}

std::vector<Object*> Engine::findObjectsWithTag(std::string_view tag) const {
    std::vector<Object*> out;
    for (Scene* s : scenes_->scenes())
        for (Object* o : s->findObjectsWithTag(tag)) out.push_back(o);
    return out;
}

void Engine::addSystemEntry(std::unique_ptr<EngineSystem> system) {
    // Inserts before the first system with a higher order, so equal orders keep their order of
    // addition. With 0 and 10 present, a 5 goes between them and another 10 goes last.
    const int order = system->order();
    auto pos = std::find_if(systems_.begin(), systems_.end(),
                            [order](const std::unique_ptr<EngineSystem>& s) { return s->order() > order; });
    systems_.insert(pos, std::move(system));
}

void Engine::setServiceEntry(std::type_index type, std::shared_ptr<void> service) {
    for (auto& e : services_)
        if (e.type == type) {
            // Replacing drops the engine's hold on the old service, so pointers fetched earlier
            // through service() may dangle.
            e.service = std::move(service);
            return;
        }
    services_.push_back({type, std::move(service)});
}

// Matches the exact type used in setService: a service stored under a derived type is not found
// through its base. That match is also what makes the cast back from void* in service() valid.
void* Engine::findService(std::type_index type) const {
    for (auto& e : services_)
        if (e.type == type) return e.service.get();
    return nullptr;
}

}  // namespace zs
