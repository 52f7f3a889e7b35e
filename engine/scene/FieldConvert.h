// Conversions between scene-file values and component field types. Scene files give numbers
// and number lists; fields may be Vec2/Vec3/Vec4/Quat, enums or the Value alternatives.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Value.h"

#include <optional>
#include <type_traits>
#include <vector>

namespace zs::detail {

inline std::optional<std::vector<float>> floatList(const Value& v) {
    if (auto* f = v.get<std::vector<float>>()) return *f;
    if (auto* i = v.get<std::vector<int32_t>>()) return std::vector<float>(i->begin(), i->end());
    if (auto* p = v.get<Vec3>()) return std::vector<float>{p->x, p->y, p->z};
    return std::nullopt;
}

/// The field value for `v`, or nullopt when the kinds do not fit.
template <typename M>
std::optional<M> fieldFromValue(const Value& v) {
    if constexpr (std::is_same_v<M, int32_t> || std::is_same_v<M, int64_t> ||
                  std::is_same_v<M, uint32_t>) {
        if (auto* i = v.get<int32_t>()) return static_cast<M>(*i);
        if (auto* f = v.get<float>(); f && *f == static_cast<float>(static_cast<int64_t>(*f)))
            return static_cast<M>(*f);
        return std::nullopt;
    } else if constexpr (std::is_enum_v<M>) {
        if (auto* i = v.get<int32_t>()) return static_cast<M>(*i);
        return std::nullopt;
    } else if constexpr (std::is_same_v<M, Vec2>) {
        auto l = floatList(v);
        if (l && l->size() == 2) return Vec2((*l)[0], (*l)[1]);
        return std::nullopt;
    } else if constexpr (std::is_same_v<M, Vec3>) {
        auto l = floatList(v);
        if (l && l->size() == 3) return Vec3((*l)[0], (*l)[1], (*l)[2]);
        return std::nullopt;
    } else if constexpr (std::is_same_v<M, Vec4>) {
        auto l = floatList(v);
        if (l && l->size() == 4) return Vec4((*l)[0], (*l)[1], (*l)[2], (*l)[3]);
        return std::nullopt;
    } else if constexpr (std::is_same_v<M, Quat>) {
        if (auto* q = v.get<Quat>()) return *q;
        auto l = floatList(v);
        if (l && l->size() == 3) return Euler((*l)[0], (*l)[1], (*l)[2]);  // Euler degrees
        if (l && l->size() == 4) return Normalized(Quat((*l)[3], (*l)[0], (*l)[1], (*l)[2]));
        return std::nullopt;
    } else if constexpr (std::is_same_v<M, std::vector<float>>) {
        return floatList(v);
    } else {
        return valueAs<M>(v);
    }
}

/// The field as a Value (none for kinds a Value cannot hold).
template <typename M>
Value fieldToValue(const M& m) {
    if constexpr (std::is_same_v<M, int64_t> || std::is_same_v<M, uint32_t> || std::is_enum_v<M>)
        return Value(static_cast<int32_t>(m));
    else if constexpr (std::is_same_v<M, Vec2>) return Value(std::vector<float>{m.x, m.y});
    else if constexpr (std::is_same_v<M, Vec4>) return Value(std::vector<float>{m.x, m.y, m.z, m.w});
    else if constexpr (std::is_constructible_v<Value, const M&>) return Value(m);
    else return Value();
}

}  // namespace zs::detail
