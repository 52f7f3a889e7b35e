// One weapon of the weapon table: its carrying slot, whether the player owns and arms it, its
// price in gems and its name (the same name as the weapon object and its pick-up).
#pragma once

#include <cstdint>
#include <string>

namespace zs {

struct WPStruct {
    WPStruct() = default;
    /// Fills slot, avail, en, price and name, in that order.
    WPStruct(int32_t sl, bool av, bool e, int32_t pr, std::string nam)
        : slot(sl), avail(av), en(e), price(pr), name(std::move(nam)) {}

    bool operator==(const WPStruct&) const = default;

    /// 0 pistol slot, 1 first rifle slot, 2 second rifle slot.
    int32_t slot = 0;
    /// The player owns the weapon.
    bool avail = false;
    /// The weapon is armed: chosen to be carried in its slot.
    bool en = false;
    /// Price in gems.
    int32_t price = 0;
    std::string name;
};

}  // namespace zs
