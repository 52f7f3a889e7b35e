// The table of component types: for each, its name, factory, settable fields, and what may be
// called on it by name (object messages, RPCs, delayed calls). Built once per type from its
// describe(); names are interned so dispatch compares ids. Types are static facts of the
// program, so this table is process-wide; it holds no game state.
#pragma once

#include "engine/core/Name.h"
#include "engine/core/Value.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace zs {

class Component;
class Object;
template <typename T> class TypeBuilder;

/// A scene/template-settable field of a component type.
struct FieldInfo {
    std::string name;
    const char* typeName = "";
    /// False when the value does not fit the field.
    std::function<bool(Component&, const Value&)> set;
    std::function<Value(const Component&)> get;
};

/// A member callable by name with at most one argument (messages, delayed calls).
struct CallableInfo {
    NameId id = 0;
    /// Parameter type name ("none" for a handler without one).
    const char* argType = "none";
    /// False when the argument does not fit the parameter (nothing was called then).
    std::function<bool(Component&, const Value&)> call;
};

/// A network-callable member with any number of arguments.
struct RpcInfo {
    NameId id = 0;
    std::vector<const char*> argTypes;
    /// False when the arguments do not fit (count or types); nothing was called then.
    std::function<bool(Component&, const std::vector<Value>&)> call;
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    /// Null for types without a default constructor (they cannot come from scene files).
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<CallableInfo> messages;
    std::vector<RpcInfo> rpcs;
    std::vector<CallableInfo> invokables;
    /// Which per-frame hooks the type overrides; others are never called.
    bool hasUpdate = false;
    bool hasLateUpdate = false;
    bool hasFixedUpdate = false;

    const FieldInfo* field(std::string_view fieldName) const;
    const CallableInfo* message(NameId id) const;
    const RpcInfo* rpc(NameId id) const;
    const CallableInfo* invokable(NameId id) const;
};

class TypeRegistry {
public:
    /// The entry of T, built on first use from T::describe(TypeBuilder<T>&) when T has one.
    template <typename T> static const TypeInfo& of();
    /// Makes T creatable by `name` (scene files, templates by name); the default name is the
    /// class name without namespaces. Call from a game folder's registerXxxTypes().
    template <typename T> static const TypeInfo& registerType(std::string_view name = {});

    /// The type registered under `name`, or nullptr.
    static const TypeInfo* find(std::string_view name);
    /// A new component of the named type; nullptr when unknown or not default-constructible.
    static std::unique_ptr<Component> create(std::string_view name);

    /// Whether some type registered `name` with t.rpc (the network's allow-list).
    static bool isRpc(Name name);
    /// Calls RPC `name` with `args` on every component of `target` that registered it.
    /// Returns whether any handled it; argument mismatches are error lines naming RPC and
    /// receiver. Not filtered by active/enabled: a remote call reaches sleeping objects too.
    static bool dispatchRpc(Object& target, Name name, const std::vector<Value>& args);
    /// Calls a one-argument operation by name on the components of `target`: invokables first,
    /// then message handlers (on-screen controls and scripted input use this). Returns whether
    /// anything ran.
    static bool callOperation(Object& target, Name name, const Value& arg);
    /// Sets a field by name; an error line (and false) for an unknown field or a value that
    /// does not fit.
    static bool setField(Component& component, std::string_view field, const Value& value);

private:
    template <typename T> static const TypeInfo& build();
    static TypeInfo& newEntry(std::type_index type, std::string name);
    static void addName(const TypeInfo& info, std::string_view name);
    /// Records the finished entry's RPC names for isRpc.
    static void finish(const TypeInfo& info);
    static std::string defaultName(const char* mangled);
};

}  // namespace zs

#include "engine/scene/TypeBuilder.h"

namespace zs {

template <typename T> const TypeInfo& TypeRegistry::of() {
    static const TypeInfo& info = build<T>();
    return info;
}

template <typename T> const TypeInfo& TypeRegistry::registerType(std::string_view name) {
    const TypeInfo& info = of<T>();
    addName(info, name.empty() ? std::string_view(info.name) : name);
    return info;
}

template <typename T> const TypeInfo& TypeRegistry::build() {
    TypeInfo& info = newEntry(typeid(T), defaultName(typeid(T).name()));
    if constexpr (std::is_default_constructible_v<T>)
        info.create = [] { return std::unique_ptr<Component>(new T()); };
    // A hook counts as overridden when &T::hook is not Component's own.
    info.hasUpdate = !std::is_same_v<decltype(&T::update), void (Component::*)()>;
    info.hasLateUpdate = !std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>;
    info.hasFixedUpdate = !std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>;
    if constexpr (requires(TypeBuilder<T>& b) { T::describe(b); }) {
        TypeBuilder<T> builder(info);
        T::describe(builder);
    }
    finish(info);
    return info;
}

template <typename T>
template <typename Base>
    requires std::is_base_of_v<Base, T>
TypeBuilder<T>& TypeBuilder<T>::inherit() {
    const TypeInfo& base = TypeRegistry::of<Base>();
    info_.fields.insert(info_.fields.end(), base.fields.begin(), base.fields.end());
    info_.messages.insert(info_.messages.end(), base.messages.begin(), base.messages.end());
    info_.rpcs.insert(info_.rpcs.end(), base.rpcs.begin(), base.rpcs.end());
    info_.invokables.insert(info_.invokables.end(), base.invokables.begin(), base.invokables.end());
    return *this;
}

}  // namespace zs
