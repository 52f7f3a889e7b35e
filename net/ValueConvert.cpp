/*
 * Converts values in both directions by visiting the held type and rebuilding lists item by item
 * through recursion. One item that fails makes the whole conversion fail, so a caller never gets a
 * shortened list, and the reason set at the innermost failure is passed up unchanged.
 */
#include "net/ValueConvert.h"

#include "net/protocol/ProtocolLimits.h"

namespace zs {
namespace {

// `depth`: lists around this value; the wire refuses (and drops the sender of) anything deeper.
std::optional<NetValue> convert(const Value& value, std::string& why, int depth) {
    return std::visit(
        [&](const auto& v) -> std::optional<NetValue> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Handle<Object>>) {
                why = "an object handle cannot be sent (send the object's view id)";
                return std::nullopt;
            } else if constexpr (std::is_same_v<T, ValueList>) {
                // The outermost value has depth 0. If the limit were 3, lists at depths 0 and 1
                // would pass, and one at depth 2 would be refused because 2 + 1 reaches it, even
                // when empty.
                if (depth + 1 >= kMaxValueDepth) {
                    why = "lists nested deeper than a message carries";
                    return std::nullopt;
                }
                NetArray out;
                out.reserve(v.size());
                for (const Value& item : v) {
                    auto n = convert(item, why, depth + 1);
                    if (!n) return std::nullopt;
                    out.push_back(std::move(*n));
                }
                return NetValue(std::move(out));
            } else {
                return NetValue(v);
            }
        },
        static_cast<const ValueData&>(value));
}

}  // namespace

std::optional<NetValue> toNetValue(const Value& value, std::string& why) { return convert(value, why, 0); }

// Takes no depth, so recursion goes as deep as the given value is nested. Anything but a list is
// passed directly to Value's constructor.
std::optional<Value> toValue(const NetValue& value, std::string& why) {
    return std::visit(
        [&](const auto& v) -> std::optional<Value> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, NetArray>) {
                ValueList out;
                out.reserve(v.size());
                for (const NetValue& item : v) {
                    auto x = toValue(item, why);
                    if (!x) return std::nullopt;
                    out.push_back(std::move(*x));
                }
                return Value(std::move(out));
            } else {
                return Value(v);
            }
        },
        static_cast<const NetValueData&>(value));
}

}  // namespace zs
