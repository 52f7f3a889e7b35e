/*
 * Owns a scene's objects from creation to release and runs its systems in a sorted list. Lookups
 * scan objects_ from the front, so the order of that list decides which match wins. Building from
 * a template holds activation until the tree is complete, then wakes what was queued. Destruction
 * has two stages: hooks run through detail::Lifecycle first, and freeMarked() later unlinks and
 * releases the marked objects.
 */
#include "engine/scene/Scene.h"

#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/detail/Lifecycle.h"

#include <algorithm>

namespace zs {

Scene::Scene(Engine& engine, std::string name) : engine_(engine), name_(std::move(name)) {}

Scene::~Scene() {
    // Objects go while the systems still exist, so component teardown can still reach them.
    destroyAll();
    while (!systems_.empty()) systems_.pop_back();  // newest first
}

Object& Scene::createObject(std::string name, Transform* parent) {
    objects_.push_back(std::make_unique<Object>(*this, std::move(name)));
    Object& obj = *objects_.back();
    if (parent) {
        // A parent from another scene is refused, but the caller still gets a valid object, left
        // as a root.
        if (&parent->object().scene() != this)
            logError("createObject: parent \"", parent->object().name(), "\" is in another scene");
        else
            obj.transform().setParent(parent, false);
    }
    return obj;
}

Object* Scene::instantiate(std::string_view templateName) {
    const Templates::Builder* builder = engine_.templates().find(templateName);
    if (!builder) {
        logError("Unknown template \"", templateName, "\"");
        return nullptr;
    }
    // Holds are counted: a builder that instantiates another template takes the count from 1 to 2
    // and back to 1, so nothing wakes until the outermost release.
    holdActivation();
    Object& root = (*builder)(*this);
    releaseActivation();
    return &root;
}

Object* Scene::instantiate(std::string_view templateName, const Vec3& position, const Quat& rotation,
                           Transform* parent) {
    const Templates::Builder* builder = engine_.templates().find(templateName);
    if (!builder) {
        logError("Unknown template \"", templateName, "\"");
        return nullptr;
    }
    // Awake runs after placing, so components see where they were put.
    holdActivation();
    Object& root = (*builder)(*this);
    // Parent first: the position and rotation are world values, so they must be applied under the
    // final parent.
    if (parent) root.transform().setParent(parent, false);
    root.transform().setPositionAndRotation(position, rotation);
    releaseActivation();
    return &root;
}

void Scene::destroy(Object& obj, float delay) {
    if (delay > 0.f) {
        // Queued by handle, so an object freed earlier leaves only a null entry. At time 12 a
        // delay of 2.5 falls due at 14.5; zero or negative delays skip the queue.
        engine_.delayedDestroys_.push_back({obj.handle(), static_cast<double>(engine_.time().time()) + delay});
        return;
    }
    detail::Lifecycle::markDestroyed(obj);
}

Object* Scene::find(std::string_view nameOrPath) const {
    if (nameOrPath.empty()) return nullptr;
    const bool absolute = nameOrPath.front() == '/';
    if (absolute) nameOrPath.remove_prefix(1);
    // "/Root/Child/Leaf" gives first "Root" and rest "Child/Leaf". Without the leading slash,
    // `first` may match an object at any depth. "Root/" leaves rest empty and yields Root itself.
    const size_t slash = nameOrPath.find('/');
    const std::string_view first = nameOrPath.substr(0, slash);
    const std::string_view rest =
        slash == std::string_view::npos ? std::string_view() : nameOrPath.substr(slash + 1);
    for (auto& o : objects_) {
        if (o->isDestroyed() || o->name() != first) continue;
        if (absolute && o->transform().parent()) continue;
        Object* found = o.get();
        if (!rest.empty()) {
            Transform* t = o->transform().find(rest);
            found = t ? &t->object() : nullptr;
        }
        // A missing or inactive result does not end the search; a later object with the same first
        // name may still match.
        if (found && found->activeInHierarchy()) return found;
    }
    return nullptr;
}

Object* Scene::findWithTag(std::string_view tag) const {
    for (auto& o : objects_)
        if (!o->isDestroyed() && o->activeInHierarchy() && o->compareTag(tag)) return o.get();
    return nullptr;
}

std::vector<Object*> Scene::findObjectsWithTag(std::string_view tag) const {
    std::vector<Object*> out;
    for (auto& o : objects_)
        if (!o->isDestroyed() && o->activeInHierarchy() && o->compareTag(tag)) out.push_back(o.get());
    return out;
}

std::vector<Object*> Scene::rootObjects() const {
    std::vector<Object*> out;
    for (auto& o : objects_)
        if (!o->transform().parent() && !o->isDestroyed()) out.push_back(o.get());
    return out;
}

void Scene::runSystemsFixed(float dt) {
    // Indexed, with the size read again each pass, because a step may add a system and reallocate
    // the list. The two loops below do the same.
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->fixedStep(dt);
}

void Scene::runSystemsAnimate(float dt) {
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->animate(dt);
}

void Scene::runSystemsRender() {
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->render();
}

void Scene::releaseActivation() {
    // A release without a matching hold is ignored, so the count never goes below zero.
    if (activationHold_ == 0 || --activationHold_ > 0) return;
    // Wakes what was built while held, in creation order; objects made by these hooks wake
    // as they are made.
    while (!pendingActivation_.empty()) {
        std::vector<Handle<Object>> pending;
        // Emptying the member first lets hooks queue more objects without disturbing this loop;
        // the outer loop then picks them up.
        pending.swap(pendingActivation_);
        for (auto& h : pending)
            if (Object* o = h.get(); o && o->activeInHierarchy() && !o->isDestroyed())
                detail::Lifecycle::wake(*o);
    }
}

void Scene::freeMarked() {
    if (!hasMarked_) return;
    hasMarked_ = false;
    for (auto& o : objects_) {
        if (!o->freeMarked_) continue;
        Transform* parent = o->transform().parent();
        // Only the top of a marked branch is detached. If A stays while B and its child C are
        // marked, B leaves A's child list, which would otherwise point to freed memory, and C
        // stays linked to B.
        if (parent && !parent->object().freeMarked_) parent->detachChild(&o->transform());
    }
    // Erase from the list first, then free, so destructors see a consistent scene.
    std::vector<std::unique_ptr<Object>> doomed;
    // The stable partition keeps the survivors in their order, on which find() and rootObjects()
    // depend.
    auto keep = std::stable_partition(objects_.begin(), objects_.end(),
                                      [](const std::unique_ptr<Object>& o) { return !o->freeMarked_; });
    for (auto it = keep; it != objects_.end(); ++it) doomed.push_back(std::move(*it));
    objects_.erase(keep, objects_.end());
    doomed.clear();
}

void Scene::destroyAll() {
    // onDestroy may create objects; go round until nothing is left unmarked.
    for (int round = 0; round < 16; ++round) {
        bool any = false;
        for (size_t i = 0; i < objects_.size(); ++i) {
            Object& o = *objects_[i];
            // Only roots are handed over here; children are left to the call on their root.
            if (o.freeMarked_ || o.transform().parent()) continue;
            any = true;
            detail::Lifecycle::destroyHooks(o);
        }
        if (!any) break;
    }
    for (auto& o : objects_) o->freeMarked_ = true;
    hasMarked_ = true;
    pendingActivation_.clear();
    freeMarked();
}

void Scene::moveSubtree(Object& root, Scene& target) {
    if (&target == this) return;
    std::vector<Object*> subtree{&root};
    // The list serves as its own queue, so parents come before their children: R with children A
    // and B, and C under A, gives R, A, B, C.
    for (size_t i = 0; i < subtree.size(); ++i)
        for (Transform* c : subtree[i]->transform().children()) subtree.push_back(&c->object());
    for (Object* o : subtree) {
        auto it = std::find_if(objects_.begin(), objects_.end(),
                               [o](const std::unique_ptr<Object>& p) { return p.get() == o; });
        if (it == objects_.end()) continue;
        // Only ownership moves; the object keeps its address, so pointers and handles to it stay
        // valid.
        target.objects_.push_back(std::move(*it));
        objects_.erase(it);
        o->scene_ = &target;
    }
}

SceneSystem* Scene::findSystemByType(std::type_index type) const {
    // Matches the exact type only: a system made as a derived class is not found by its base.
    for (auto& s : systems_)
        if (s.type == type) return s.system.get();
    return nullptr;
}

SceneSystem& Scene::addSystem(std::type_index type, std::unique_ptr<SceneSystem> system) {
    SceneSystem& ref = *system;
    const int order = ref.order();
    // Inserts before the first greater order, so equal orders stay in creation order: adding 5 to
    // 0, 5, 10 gives 0, 5, new 5, 10.
    auto pos = std::find_if(systems_.begin(), systems_.end(),
                            [order](const SystemEntry& e) { return e.system->order() > order; });
    systems_.insert(pos, SystemEntry{type, std::move(system)});
    return ref;
}

}  // namespace zs
