#include "net/ValueConvert.h"

namespace zs {

std::optional<NetValue> toNetValue(const Value& value, std::string& why) {
    return std::visit(
        [&](const auto& v) -> std::optional<NetValue> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Handle<Object>>) {
                why = "an object handle cannot be sent (send the object's view id)";
                return std::nullopt;
            } else {
                return NetValue(v);
            }
        },
        static_cast<const ValueData&>(value));
}

std::optional<Value> toValue(const NetValue& value, std::string& why) {
    return std::visit(
        [&](const auto& v) -> std::optional<Value> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, NetArray>) {
                why = "a mixed array has no handler argument type";
                return std::nullopt;
            } else {
                return Value(v);
            }
        },
        static_cast<const NetValueData&>(value));
}

}  // namespace zs
