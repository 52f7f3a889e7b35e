// A survivor's weapon inventory: one child object per weapon of the weapon table (in table
// order), three slots filled from the table (pistol, rifle 1, rifle 2), the animated hand-over
// between them, weapons picked up into their slot, and the table told to the other peers. It
// keeps the controller informed of the slot, the weapon code and the left-hand grip.
//
// Switching has no busy lock: a "Weapon" press during a hand-over starts the next one from the
// slot already recorded, and both run to their end. A slot whose index is outside the table or
// names no weapon object falls back to the pistol slot (logged once per survivor).
#pragma once

#include "data/WeaponsClass.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zs {

class Animator;
class NetView;
class Object;
class PlayerMovement;
class ZPlayerInput;

class WeaponManager : public Component {
public:
    /// Weapon code handed to the controller while the weapon in hand is no firearm.
    static constexpr int32_t kFireCode = 666;
    /// Seconds from the hand-over's new weapon to the left hand's grip on it.
    static constexpr float kGripDelay = 0.7f;

    static void describe(TypeBuilder<WeaponManager>& t);
    void start() override;
    void update() override;

    /// The next slot in the cycle pistol, rifle 1, rifle 2, skipping empty slots.
    void SwitchToNextWeapon();
    /// Takes table entry `number` into its slot (pick-ups and bots). Refused with an error line
    /// when `name` is not that entry's name.
    void MSG_WeaponPicked(const std::string& name, int32_t number);
    /// A bot's weapon: one of the entries 4 to 8.
    void InstantiateRandomWeapon();
    /// Called by the death handling; the inventory keeps what it holds.
    void InstantiateActiveWeapon();
    /// The controller's grip: child "LHandIK" of `t`, none for none.
    void SetWeaponIKTransform(Object* t);
    /// Stores `num` as its slot's index when table entry `num` is armed (`tag` is not read).
    void ParseWeapon(int32_t num, std::string_view tag);
    /// Peer message: the owner's weapon table in its text form (buffered for later joiners).
    void RPC_SetWeapons(const std::string& str);

    // ---- slots ------------------------------------------------------------------------------
    int32_t pistol_ID = 0;
    int32_t rifle1_ID = -1;
    int32_t rifle2_ID = -1;
    /// Slot in hand: 0, 1 or 2.
    int32_t weaponNumber = 0;
    /// One object per weapon-table entry, in table order; set by the survivor's template.
    std::vector<Handle<Object>> weapons;
    Handle<Animator> animatorObj;
    Handle<ZPlayerInput> zInput;
    Handle<NetView> netView;
    WeaponsClass wp;
    Handle<PlayerMovement> pm;

    /// Hand-overs started (the pick-up swap in place counts too).
    int32_t switchesStarted = 0;

private:
    /// One hand-over between two slots.
    struct Switch {
        int32_t target = 0;
        float w1 = 0.6f;
        /// Guard: stop before anything changes when the target slot is empty.
        bool guarded = false;
        /// The weapon code when no firearm is found in hand afterwards (0 keeps the old one).
        int32_t fallbackType = 0;
        /// Rifle 1 is switched off only after the pistol is on.
        bool offAfterOn = false;
        /// Also switch off rifle 1 (leaving rifle 2 for the pistol).
        bool alsoRifle1Off = false;
    };
    enum class From { Pistol, Rifle1, Rifle2 };

    void fetch();
    void buildSlots();
    void startSwitch(From from, int32_t to);
    Routine switchRoutine(Switch s, int32_t offId, int32_t onId);
    Routine fromWeaponToWeaponWhenPick(int32_t slot, int32_t wpID, int32_t newID);
    void fromPistolToPistol();
    int32_t slotId(int32_t slot) const;
    /// The weapon object of table index `id`; the pistol slot's for a bad index (logged once).
    Object* weaponObject(int32_t id);
    void setActive(int32_t id, bool on);
    void refreshWeaponType(int32_t fallbackType);
    PlayerMovement* controller() const;

    bool owner_ = true;
    bool warnedBadSlot_ = false;
};

}  // namespace zs
