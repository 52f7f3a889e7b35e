// What a component type's describe() fills in: fields settable from scene files and templates,
// object messages, network-callable RPCs and delayed-call names. See Component.h for an example.
#pragma once

#include "engine/core/Name.h"
#include "engine/core/Value.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/scene/FieldConvert.h"

#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace zs {

template <typename T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    /// A field settable by name from scene files: bool, int, float, string, Vec2/3/4, Quat
    /// (Euler degrees or x, y, z, w in files), enums (as int), and the Value alternatives.
    template <typename C, typename M>
        requires std::is_base_of_v<C, T>
    TypeBuilder& field(std::string_view name, M C::*member) {
        FieldInfo f;
        f.name = std::string(name);
        f.typeName = valueTypeName<M>();
        f.set = [member](Component& c, const Value& v) {
            auto x = detail::fieldFromValue<M>(v);
            if (!x) return false;
            static_cast<T&>(c).*member = std::move(*x);
            return true;
        };
        f.get = [member](const Component& c) {
            return detail::fieldToValue<M>(static_cast<const T&>(c).*member);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    /// An object message: `fn` takes nothing (any argument is ignored) or one parameter that
    /// the message's Value must fit (see valueAs).
    template <typename C, typename R, typename... A>
        requires std::is_base_of_v<C, T>
    TypeBuilder& handles(Name message, R (C::*fn)(A...)) {
        info_.messages.push_back(callable(message, fn));
        return *this;
    }
    /// A delayed-call or on-screen operation name (same rules as handles).
    template <typename C, typename R, typename... A>
        requires std::is_base_of_v<C, T>
    TypeBuilder& invokable(Name name, R (C::*fn)(A...)) {
        info_.invokables.push_back(callable(name, fn));
        return *this;
    }
    /// A network-callable member: any number of parameters, each fitting one Value.
    template <typename C, typename R, typename... A>
        requires std::is_base_of_v<C, T>
    TypeBuilder& rpc(Name name, R (C::*fn)(A...)) {
        RpcInfo r;
        r.id = name.id();
        r.argTypes = {valueTypeName<A>()...};
        r.call = [fn](Component& c, const std::vector<Value>& args) {
            if (args.size() != sizeof...(A)) return false;
            return callWith(static_cast<T&>(c), fn, args, std::index_sequence_for<A...>{});
        };
        info_.rpcs.push_back(std::move(r));
        return *this;
    }
    /// Copies what `Base` registered (call first in a derived type's describe()).
    template <typename Base>
        requires std::is_base_of_v<Base, T>
    TypeBuilder& inherit();

private:
    template <typename C, typename R, typename... A>
    static CallableInfo callable(Name name, R (C::*fn)(A...)) {
        static_assert(sizeof...(A) <= 1, "message handlers take at most one argument");
        CallableInfo info;
        info.id = name.id();
        if constexpr (sizeof...(A) == 0) {
            info.call = [fn](Component& c, const Value&) {
                (static_cast<T&>(c).*fn)();
                return true;
            };
        } else {
            using P = std::tuple_element_t<0, std::tuple<A...>>;
            info.argType = valueTypeName<P>();
            info.call = [fn](Component& c, const Value& v) {
                auto x = valueAs<P>(v);
                if (!x) return false;
                (static_cast<T&>(c).*fn)(*x);
                return true;
            };
        }
        return info;
    }

    template <typename C, typename R, typename... A, size_t... I>
    static bool callWith(T& obj, R (C::*fn)(A...), const std::vector<Value>& args,
                         std::index_sequence<I...>) {
        std::tuple<std::optional<std::decay_t<A>>...> converted{valueAs<A>(args[I])...};
        if (!(std::get<I>(converted).has_value() && ... && true)) return false;
        (obj.*fn)(std::move(*std::get<I>(converted))...);
        return true;
    }

    TypeInfo& info_;
};

/// The name the design's examples use for the same builder.
template <typename T> using ComponentType = TypeBuilder<T>;

}  // namespace zs
