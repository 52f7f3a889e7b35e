// The one small argument type of object messages, delayed calls, scene fields and each argument
// of an RPC. A handler's parameter type fixes what it accepts (see valueAs).
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace zs {

class Object;
struct Value;
/// A list of mixed values (a peer message may carry, say, a position, a rotation and a number
/// as one argument).
using ValueList = std::vector<Value>;

using ValueData = std::variant<std::monostate, bool, int32_t, float, std::string, Vec3, Quat,
                               Handle<Object>, std::vector<int32_t>, std::vector<float>,
                               std::vector<bool>, std::vector<std::string>, std::vector<Vec3>,
                               std::vector<Quat>, ValueList>;

struct Value : ValueData {
    using ValueData::ValueData;
    using ValueData::operator=;
    Value() = default;
    /// Literals: "text" is a string (not a bool), 1.5 is a float.
    Value(const char* text) : ValueData(std::string(text)) {}
    Value(double v) : ValueData(static_cast<float>(v)) {}
    Value(const ValueData& data) : ValueData(data) {}
    Value(ValueData&& data) : ValueData(std::move(data)) {}

    bool isNone() const { return index() == 0; }
    template <typename T> bool is() const { return std::holds_alternative<T>(*this); }
    /// The held value, or nullptr when it holds another type.
    template <typename T> const T* get() const { return std::get_if<T>(this); }
    /// "int", "float", "string", "Vec3", ... of the held alternative.
    const char* typeName() const;
    /// Readable form for logs: 3, 1.5, "text", (1, 2, 3).
    std::string toString() const;
    bool operator==(const Value& other) const;
};

/// Name of the type a handler parameter of type T expects, for error lines.
template <typename T> const char* valueTypeName();

/// Converts to a handler's parameter type: the exact alternative, an int where a float is
/// expected, or the Value itself. nullopt on any other mismatch.
template <typename T>
std::optional<std::decay_t<T>> valueAs(const Value& v) {
    using D = std::decay_t<T>;
    if constexpr (std::is_same_v<D, Value>) {
        return v;
    } else if constexpr (std::is_same_v<D, float>) {
        if (auto* f = v.get<float>()) return *f;
        if (auto* i = v.get<int32_t>()) return static_cast<float>(*i);
        return std::nullopt;
    } else if constexpr (std::is_same_v<D, double>) {
        if (auto* f = v.get<float>()) return static_cast<double>(*f);
        if (auto* i = v.get<int32_t>()) return static_cast<double>(*i);
        return std::nullopt;
    } else if constexpr (std::is_enum_v<D>) {
        if (auto* i = v.get<int32_t>()) return static_cast<D>(*i);
        return std::nullopt;
    } else {
        if (auto* x = v.get<D>()) return *x;
        return std::nullopt;
    }
}

template <typename T> const char* valueTypeName() {
    using D = std::decay_t<T>;
    if constexpr (std::is_same_v<D, Value>) return "any";
    else if constexpr (std::is_same_v<D, bool>) return "bool";
    else if constexpr (std::is_same_v<D, int32_t> || std::is_enum_v<D>) return "int";
    else if constexpr (std::is_same_v<D, float> || std::is_same_v<D, double>) return "float";
    else if constexpr (std::is_same_v<D, std::string>) return "string";
    else if constexpr (std::is_same_v<D, Vec3>) return "Vec3";
    else if constexpr (std::is_same_v<D, Quat>) return "Quat";
    else if constexpr (std::is_same_v<D, Vec2>) return "Vec2";
    else if constexpr (std::is_same_v<D, Vec4>) return "Vec4";
    else if constexpr (std::is_same_v<D, Handle<Object>>) return "Object";
    else if constexpr (std::is_same_v<D, std::vector<int32_t>>) return "int[]";
    else if constexpr (std::is_same_v<D, std::vector<float>>) return "float[]";
    else if constexpr (std::is_same_v<D, std::vector<bool>>) return "bool[]";
    else if constexpr (std::is_same_v<D, std::vector<std::string>>) return "string[]";
    else if constexpr (std::is_same_v<D, std::vector<Vec3>>) return "Vec3[]";
    else if constexpr (std::is_same_v<D, std::vector<Quat>>) return "Quat[]";
    else if constexpr (std::is_same_v<D, ValueList>) return "list";
    else return "unsupported";
}

}  // namespace zs
