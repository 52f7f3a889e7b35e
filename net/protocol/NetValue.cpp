/*
 * Gives typed values their text form, equality and type names, and keeps property lists as small
 * ordered maps. Printing visits the held alternative and recurses through mixed arrays, with one
 * string stream passed down to collect the text. Property lookup and update are linear scans that
 * compare keys exactly.
 */
#include "net/protocol/NetValue.h"

#include <algorithm>
#include <sstream>

namespace zs {
namespace {

// Default stream formatting keeps six significant digits, so 1.0f prints as 1 and the text may not
// give back the exact float.
void writeFloat(std::ostringstream& out, float f) { out << f; }
void writeVec3(std::ostringstream& out, const Vec3& v) {
    out << '(' << v.x << ", " << v.y << ", " << v.z << ')';
}
void writeQuat(std::ostringstream& out, const Quat& q) {
    out << '(' << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ')';
}

void write(std::ostringstream& out, const NetValue& value);

template <typename T, typename F>
void writeList(std::ostringstream& out, const std::vector<T>& items, F each) {
    out << '[';
    for (size_t i = 0; i < items.size(); ++i) {
        // The separator goes before every item but the first, so an empty list prints as [].
        if (i) out << ", ";
        each(out, items[i]);
    }
    out << ']';
}

// Strings are put between quotes as they are, with no escaping, so the result is meant for
// reading, not for parsing back.
void write(std::ostringstream& out, const NetValue& value) {
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) out << "null";
            else if constexpr (std::is_same_v<T, bool>) out << (v ? "true" : "false");
            else if constexpr (std::is_same_v<T, int32_t>) out << v;
            else if constexpr (std::is_same_v<T, float>) writeFloat(out, v);
            else if constexpr (std::is_same_v<T, std::string>) out << '"' << v << '"';
            else if constexpr (std::is_same_v<T, Vec3>) writeVec3(out, v);
            else if constexpr (std::is_same_v<T, Quat>) writeQuat(out, v);
            else if constexpr (std::is_same_v<T, std::vector<int32_t>>)
                writeList(out, v, [](auto& o, int32_t i) { o << i; });
            else if constexpr (std::is_same_v<T, std::vector<float>>)
                writeList(out, v, [](auto& o, float f) { writeFloat(o, f); });
            else if constexpr (std::is_same_v<T, std::vector<bool>>) {
                out << '[';
                for (size_t i = 0; i < v.size(); ++i) out << (i ? ", " : "") << (v[i] ? "true" : "false");
                out << ']';
            } else if constexpr (std::is_same_v<T, std::vector<std::string>>)
                writeList(out, v, [](auto& o, const std::string& s) { o << '"' << s << '"'; });
            else if constexpr (std::is_same_v<T, std::vector<Vec3>>)
                writeList(out, v, [](auto& o, const Vec3& x) { writeVec3(o, x); });
            else if constexpr (std::is_same_v<T, std::vector<Quat>>)
                writeList(out, v, [](auto& o, const Quat& x) { writeQuat(o, x); });
            else writeList(out, v, [](auto& o, const NetValue& x) { write(o, x); });
        },
        static_cast<const NetValueData&>(value));
}

}  // namespace

std::string NetValue::toString() const {
    std::ostringstream out;
    write(out, *this);
    return out.str();
}

bool NetValue::operator==(const NetValue& other) const {
    // The casts select the variant's own comparison; without them == would call this operator
    // again without end. Types must match before contents are compared, so int 1 and float 1.0
    // differ, while two nulls are equal.
    return static_cast<const NetValueData&>(*this) == static_cast<const NetValueData&>(other);
}

// Returns the first match. The pointer refers into props, so adding or removing entries can leave
// it dangling.
const NetValue* findProperty(const NetProperties& props, const std::string& key) {
    for (const auto& [k, v] : props)
        if (k == key) return &v;
    return nullptr;
}

// Replacing keeps the entry's place and a new key goes to the end. From a=1, b=2, setting a to 3
// gives a=3, b=2, and then setting a to null leaves b=2.
void setProperty(NetProperties& props, const std::string& key, NetValue value) {
    auto it = std::find_if(props.begin(), props.end(), [&](const auto& p) { return p.first == key; });
    if (value.isNull()) {
        // Removing a key that is not there does nothing, and no null entry is stored for it.
        if (it != props.end()) props.erase(it);
    } else if (it != props.end()) {
        it->second = std::move(value);
    } else {
        props.emplace_back(key, std::move(value));
    }
}

const char* netValueTypeName(NetValueType type) {
    // The position is the enum value, so a new type needs its name at the same index. The 14 names
    // cover 0 to 13; Count and above give "unknown".
    static const char* const kNames[] = {"null",        "bool",         "int",           "float",
                                         "string",      "vector3",      "quaternion",    "int[]",
                                         "float[]",     "bool[]",       "string[]",      "vector3[]",
                                         "quaternion[]", "array"};
    auto i = static_cast<size_t>(type);
    return i < std::size(kNames) ? kNames[i] : "unknown";
}

}  // namespace zs
