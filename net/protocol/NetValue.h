// A typed value as it travels between peers: the arguments of messages, the entries of object
// streams and the custom properties of rooms. Arrays may hold mixed values (one level of nesting
// per array) so a message can carry, say, a position, a rotation and a signature as one argument.
#pragma once

#include "engine/core/Math.h"

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zs {

struct NetValue;
/// A list of mixed values.
using NetArray = std::vector<NetValue>;

/// The alternatives a value may hold; the order is the wire tag order (see NetValueType).
using NetValueData = std::variant<std::monostate, bool, int32_t, float, std::string, Vec3, Quat,
                                  std::vector<int32_t>, std::vector<float>, std::vector<bool>,
                                  std::vector<std::string>, std::vector<Vec3>, std::vector<Quat>,
                                  NetArray>;

/// Wire tags; equal to the variant index of the matching alternative.
enum class NetValueType : uint8_t {
    Null, Bool, Int, Float, String, Vector3, Quaternion,
    IntArray, FloatArray, BoolArray, StringArray, Vector3Array, QuaternionArray, Array,
    Count
};

struct NetValue : NetValueData {
    using NetValueData::NetValueData;
    using NetValueData::operator=;
    NetValue() = default;
    /// String literals become strings, not bools.
    NetValue(const char* text) : NetValueData(std::string(text)) {}

    NetValueType type() const { return static_cast<NetValueType>(index()); }
    bool isNull() const { return index() == 0; }
    template <typename T> bool is() const { return std::holds_alternative<T>(*this); }
    /// The held value, or nullptr when it holds another type.
    template <typename T> const T* get() const { return std::get_if<T>(this); }

    /// Readable form for logs and the command-line client: 3, 1.5, "text", (1, 2, 3), [1, 2].
    std::string toString() const;
    bool operator==(const NetValue& other) const;
};

/// Custom properties of a room, in the order they were set.
using NetProperties = std::vector<std::pair<std::string, NetValue>>;

/// The value of `key`, or nullptr.
const NetValue* findProperty(const NetProperties& props, const std::string& key);
/// Sets or adds `key`; a null value removes it.
void setProperty(NetProperties& props, const std::string& key, NetValue value);

/// Name of a value type for messages ("int", "string", ...).
const char* netValueTypeName(NetValueType type);

}  // namespace zs
