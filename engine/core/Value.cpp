/*
 * Names, prints and compares a Value by the alternative its variant holds. Lists print through
 * writeList, which calls toString() again for mixed elements, so nested lists come out as [1, [2,
 * "a"]].
 */
#include "engine/core/Value.h"

#include <sstream>

namespace zs {
namespace {

template <typename T> void writeList(std::ostream& o, const std::vector<T>& v) {
    o << "[";
    for (size_t i = 0; i < v.size(); ++i) {
        if (i) o << ", ";
        if constexpr (std::is_same_v<T, std::string>) o << '"' << v[i] << '"';
        else if constexpr (std::is_same_v<T, bool>) o << (v[i] ? "true" : "false");
        else if constexpr (std::is_same_v<T, Value>) o << v[i].toString();
        else o << v[i];
    }
    o << "]";
}

}  // namespace

const char* Value::typeName() const {
    static constexpr const char* kNames[] = {"none",   "bool",     "int",    "float",  "string",
                                             "Vec3",   "Quat",     "Object", "int[]",  "float[]",
                                             "bool[]", "string[]", "Vec3[]", "Quat[]", "list"};
    // Checks the count only: the names must also stand in the order of ValueData's alternatives,
    // since index() picks them.
    static_assert(std::size(kNames) == std::variant_size_v<ValueData>);
    return kNames[index()];
}

std::string Value::toString() const {
    std::ostringstream o;
    std::visit(
        [&o](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            // Strings must be matched before the size() test, which they also pass; writeList
            // takes only vectors.
            if constexpr (std::is_same_v<T, std::monostate>) o << "none";
            else if constexpr (std::is_same_v<T, bool>) o << (x ? "true" : "false");
            else if constexpr (std::is_same_v<T, std::string>) o << '"' << x << '"';
            else if constexpr (std::is_same_v<T, Handle<Object>>)
                o << "object#" << x.index() << "." << x.generation();
            else if constexpr (std::is_same_v<T, Vec3>) o << x;
            else if constexpr (std::is_same_v<T, Quat>) o << x;
            else if constexpr (requires { x.size(); }) writeList(o, x);
            else o << x;
        },
        static_cast<const ValueData&>(*this));
    return o.str();
}

bool Value::operator==(const Value& other) const {
    // The casts select the variant's own comparison; without them this operator would call itself.
    // Different alternatives are unequal, so int 1 is not float 1.0, and lists compare element by
    // element through this operator.
    return static_cast<const ValueData&>(*this) == static_cast<const ValueData&>(other);
}

}  // namespace zs
