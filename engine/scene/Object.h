// A scene object: a name, a tag, a layer, an active flag, a transform in the scene's hierarchy
// and the components that give it behaviour. The scene owns it; keep a Handle<Object>, not a
// pointer, across frames.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Name.h"
#include "engine/core/Value.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeRegistry.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zs {

class Engine;
class Scene;
namespace detail {
class Lifecycle;
}

/// Whether a message must find at least one handler (none found: an error line, never a crash).
enum class Receiver { Optional, Required };

class Object : public HandleTarget {
public:
    static constexpr int kLayerCount = 32;

    /// Made by Scene::createObject; the scene owns it.
    Object(Scene& scene, std::string name);
    ~Object() override;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    /// "Untagged" by default.
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    /// 0..31; other values are refused with an error line.
    int layer() const { return layer_; }
    void setLayer(int layer);

    /// Its own flag.
    bool activeSelf() const { return activeSelf_; }
    /// Its own flag and every ancestor's.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Deactivating disables its components and its children's (onDisable), stops their
    /// routines and cancels their delayed calls; activating enables them again (awake first
    /// for components that never ran it).
    void setActive(bool active);
    /// destroy() was called on it or an ancestor; it is freed at the end of the frame.
    bool isDestroyed() const { return destroyed_; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene& scene() const { return *scene_; }
    /// Rises with every object made in this process: orders objects as they were created.
    uint64_t creationSerial() const { return serial_; }
    Engine& engine() const;
    Handle<Object> handle() const { return Handle<Object>(this); }

    // ---- components -----------------------------------------------------------------------
    /// Adds a T built from `args`; awake and onEnable run at once when the object is active.
    template <typename T, typename... Args>
    T& addComponent(Args&&... args);
    /// Adds a component by its registered type name (scene files); nullptr and an error line
    /// when the name is unknown or the type has no default constructor.
    Component* addComponent(std::string_view typeName);
    /// First component that is a T (or derives from it), nullptr if none.
    template <typename T> T* getComponent() const;
    template <typename T> std::vector<T*> getComponents() const;
    /// This object's and then its descendants' (depth first), active ones only unless asked.
    template <typename T> T* getComponentInChildren(bool includeInactive = false) const;
    template <typename T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    /// This object's and then its ancestors'.
    template <typename T> T* getComponentInParent() const;
    template <typename T> std::vector<T*> getComponentsInParent() const;
    /// Components in the order they were added (destroyed ones stay listed until the frame
    /// ends, with isDestroyed() set).
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // ---- messages by name -----------------------------------------------------------------
    /// Calls the handler of `message` on every component of this object that registered it
    /// (enabled or not; nothing when the object is inactive). A handler whose parameter type
    /// does not match `arg` is an error line naming message and receiver.
    /// Returns whether some handler ran.
    bool send(Name message, const Value& arg = {}, Receiver receiver = Receiver::Optional);
    /// This object, then each ancestor.
    bool sendUpwards(Name message, const Value& arg = {}, Receiver receiver = Receiver::Optional);
    /// This object and every active descendant.
    bool broadcast(Name message, const Value& arg = {}, Receiver receiver = Receiver::Optional);

private:
    friend class Scene;
    friend class Component;
    friend class Transform;
    friend class Engine;
    friend class SceneFile;
    friend class detail::Lifecycle;

    template <typename T> static void collectInChildren(const Object& o, bool includeInactive,
                                                       std::vector<T*>& out, bool firstOnly);
    Component& attach(std::unique_ptr<Component> component, const TypeInfo& type);
    /// Calls `message` on this object's components; counts receivers found and handled.
    void dispatch(NameId message, const Value& arg, int& found, int& handled);
    bool deliver(const std::vector<Handle<Object>>& targets, Name message, const Value& arg,
                 Receiver receiver);
    void updateActiveInHierarchy(bool parentActive);

    Scene* scene_;
    uint64_t serial_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyed_ = false;
    bool freeMarked_ = false;  // hooks ran; freed by the scene's next freeMarked()
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

// ---- templates ---------------------------------------------------------------------------

template <typename T, typename... Args>
T& Object::addComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from zs::Component");
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    attach(std::move(owned), TypeRegistry::of<T>());
    return ref;
}

template <typename T> T* Object::getComponent() const {
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->isDestroyed()) return t;
    return nullptr;
}

template <typename T> std::vector<T*> Object::getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->isDestroyed()) out.push_back(t);
    return out;
}

template <typename T>
void Object::collectInChildren(const Object& o, bool includeInactive, std::vector<T*>& out,
                               bool firstOnly) {
    if (!includeInactive && !o.activeInHierarchy_) return;
    for (auto& c : o.components_) {
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->isDestroyed()) {
            out.push_back(t);
            if (firstOnly) return;
        }
    }
    for (Transform* child : o.transform_.children()) {
        collectInChildren<T>(child->object(), includeInactive, out, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}

template <typename T> T* Object::getComponentInChildren(bool includeInactive) const {
    std::vector<T*> out;
    collectInChildren<T>(*this, includeInactive, out, true);
    return out.empty() ? nullptr : out.front();
}

template <typename T> std::vector<T*> Object::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    collectInChildren<T>(*this, includeInactive, out, false);
    return out;
}

template <typename T> T* Object::getComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (T* c = t->object().getComponent<T>()) return c;
    return nullptr;
}

template <typename T> std::vector<T*> Object::getComponentsInParent() const {
    std::vector<T*> out;
    for (const Transform* t = &transform_; t; t = t->parent())
        for (T* c : t->object().getComponents<T>()) out.push_back(c);
    return out;
}

template <typename T> T* Component::getComponent() const { return object_->getComponent<T>(); }
template <typename T> std::vector<T*> Component::getComponents() const {
    return object_->getComponents<T>();
}
template <typename T> T* Component::getComponentInChildren(bool includeInactive) const {
    return object_->getComponentInChildren<T>(includeInactive);
}
template <typename T>
std::vector<T*> Component::getComponentsInChildren(bool includeInactive) const {
    return object_->getComponentsInChildren<T>(includeInactive);
}
template <typename T> T* Component::getComponentInParent() const {
    return object_->getComponentInParent<T>();
}

}  // namespace zs
