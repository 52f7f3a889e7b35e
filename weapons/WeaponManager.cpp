/*
 * Decides which weapon a survivor holds and changes it through timed routines. The table wp and
 * the list weapons share one index, and the three slot indices point into both, a negative one
 * meaning an empty slot. The owner loads the table and sends it, a replica receives it, and both
 * then fill their slots in buildSlots. Later changes come from the button or from pick-ups. Each
 * clears the left-hand grip, waits for the animation, swaps the objects, and sets the grip again
 * after a second wait.
 */
#include "weapons/WeaponManager.h"

#include "data/Constants.h"
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
#include "net/NetView.h"
#include "player/PlayerMovement.h"
#include "player/ZPlayerInput.h"
#include "weapons/GunShootingBase.h"

#include <sstream>

namespace zs {

namespace {

// This follows the first wait of a switch: 0.6 + 0.7 = 1.3 s from the pistol, 0.7 + 0.7 = 1.4 s
// from a rifle. A swap within the slot in hand takes 0.7 + 0.3 = 1 s.
constexpr float kSettleSeconds = 0.7f;
constexpr float kPickSwapSeconds = 0.7f;
constexpr float kPickGripSeconds = 0.3f;
// The bots' choice: "rifle", "pp90", "revolver", "pistole", "desert" of the weapon table.
constexpr int kBotFirstEntry = 4;
constexpr int kBotLastEntry = 8;

std::string entryText(const WPStruct& e) {
    std::ostringstream s;
    s << "WPStruct(slot " << e.slot << ", avail " << e.avail << ", en " << e.en << ", price " << e.price
      << ", name " << e.name << ")";
    return s.str();
}

}  // namespace

void WeaponManager::describe(TypeBuilder<WeaponManager>& t) {
    t.field("pistol_ID", &WeaponManager::pistol_ID)
        .field("rifle1_ID", &WeaponManager::rifle1_ID)
        .field("rifle2_ID", &WeaponManager::rifle2_ID)
        .field("weaponNumber", &WeaponManager::weaponNumber);
    t.rpc("RPC_SetWeapons", &WeaponManager::RPC_SetWeapons);
    t.invokable("InstantiateActiveWeapon", &WeaponManager::InstantiateActiveWeapon);
}

// ---- start and the table ---------------------------------------------------------------------

void WeaponManager::fetch() {
    Object& root = transform().root().object();
    NetView* view = root.getComponent<NetView>();
    netView = Handle<NetView>(view);
    // A survivor without a NetView counts as owned, so it loads its own table.
    owner_ = !view || view->isMine();
    zInput = Handle<ZPlayerInput>(root.getComponent<ZPlayerInput>());
    animatorObj = Handle<Animator>(root.getComponentInChildren<Animator>(true));
    pm = Handle<PlayerMovement>(getComponent<PlayerMovement>());
}

void WeaponManager::start() {
    fetch();
    // A replica waits for the owner's table.
    if (!owner_) return;
    if (PrefStore* prefs = engine().service<PrefStore>()) wp = Constants::LoadWeaponsClass(*prefs, WeaponsClass());
    buildSlots();
    if (NetView* view = netView.get())
        view->rpc("RPC_SetWeapons", RpcTarget::OthersBuffered, {Value(Constants::getWeaponsB64(wp))});
    if (const ZPlayerInput* in = zInput.get(); in && in->isAI) InstantiateRandomWeapon();
}

void WeaponManager::RPC_SetWeapons(const std::string& str) {
    Log::info("RPC_SetWeapons");
    // The handles are looked up here too, so the message does not depend on start having run
    // first.
    fetch();
    // A table that does not decode leaves the default one, whose pistol is armed.
    wp = Constants::LoadWeaponsClassFromString(str, WeaponsClass());
    buildSlots();
}

void WeaponManager::buildSlots() {
    // Entries are read in rising order and the last enabled one wins its slot: if 4 and 5 are both
    // enabled for slot 1, rifle1_ID ends as 5.
    for (int32_t i = 0; i < static_cast<int32_t>(weapons.size()); ++i) ParseWeapon(i, "");
    for (const Handle<Object>& h : weapons)
        if (Object* w = h.get()) w->setActive(false);
    // All weapons are hidden at this point; this switch brings the pistol out after its first
    // wait.
    fromPistolToPistol();
}

void WeaponManager::ParseWeapon(int32_t num, std::string_view) {
    if (num < 0 || num >= static_cast<int32_t>(wp.wConf.size())) return;
    const WPStruct& e = wp.wConf[static_cast<size_t>(num)];
    // A disabled entry changes nothing, so a slot with no enabled entry keeps the index it had.
    if (!e.en) return;
    switch (e.slot) {
    case 2: rifle2_ID = num; break;
    case 1: rifle1_ID = num; break;
    case 0: pistol_ID = num; break;
    default: break;
    }
}

// ---- switching --------------------------------------------------------------------------------

void WeaponManager::update() {
    if (ZPlayerInput* in = zInput.get(); in && in->GetButtonDown("Weapon")) SwitchToNextWeapon();
}

// Cycles pistol, first rifle, second rifle and back, skipping empty slots. With rifle1_ID at -1
// and rifle2_ID at 4 the order is 0, 2, 0; with both empty nothing starts.
void WeaponManager::SwitchToNextWeapon() {
    switch (weaponNumber) {
    case 2: startSwitch(From::Rifle2, 0); break;
    case 1: startSwitch(From::Rifle1, rifle2_ID >= 0 ? 2 : 0); break;
    default:
        if (rifle1_ID >= 0) startSwitch(From::Pistol, 1);
        else if (rifle2_ID >= 0) startSwitch(From::Pistol, 2);
        break;
    }
    if (PlayerMovement* p = controller()) p->weaponSlot = weaponNumber;
}

void WeaponManager::fromPistolToPistol() { startSwitch(From::Pistol, 0); }

// Turns a pair of slots into a plan for switchRoutine. A rifle cannot switch to itself, but the
// pistol can, because buildSlots uses that to bring out the first weapon.
void WeaponManager::startSwitch(From from, int32_t to) {
    Switch s;
    s.target = to;
    int32_t off = -1;
    switch (from) {
    case From::Pistol:
        // fromPistolToPistol, fromPistolToRifle1, fromPistolToRifle2
        s.w1 = 0.6f;
        // Leaving the pistol for a rifle needs a filled slot. The pistol itself is exempt, so an
        // empty pistol slot still reaches the fallback in weaponObject.
        s.guarded = to != 0;
        s.fallbackType = to == 2 ? kFireCode : 0;
        off = 0;
        break;
    case From::Rifle1:
        // fromRifle1ToPistol, fromRifle1ToRifle2
        if (to == 1) return;
        s.w1 = 0.7f;
        s.offAfterOn = to == 0;
        s.fallbackType = to == 2 ? kFireCode : 0;
        off = 1;
        break;
    case From::Rifle2:
        // fromRifle2ToPistol, fromRifle2ToRifle1
        if (to == 2) return;
        s.w1 = 0.7f;
        s.alsoRifle1Off = to == 0;
        s.fallbackType = to == 1 ? kFireCode : 0;
        off = 2;
        break;
    }
    if (to < 0 || to > 2) return;
    if (s.guarded && slotId(to) < 0) return;
    startRoutine(switchRoutine(s, off, to));
}

int32_t WeaponManager::slotId(int32_t slot) const {
    switch (slot) {
    case 0: return pistol_ID;
    case 1: return rifle1_ID;
    case 2: return rifle2_ID;
    default: return -1;
    }
}

Routine WeaponManager::switchRoutine(Switch s, int32_t offSlot, int32_t onSlot) {
    ++switchesStarted;
    // The number changes before the waits, so a press during the animation moves on from the new
    // slot and not from the old one.
    weaponNumber = s.target;
    if (Animator* a = animatorObj.get()) a->setTrigger("SwitchWeapon");
    SetWeaponIKTransform(nullptr);
    co_await waitSeconds(s.w1);

    // The slots' indices are read now: a pick-up during the wait is what comes into hand.
    const int32_t offId = slotId(offSlot);
    const int32_t onId = slotId(onSlot);
    // From pistol to pistol both indices are the same object, so hiding must come before showing
    // or the hand would end up empty.
    if (!s.offAfterOn) setActive(offId, false);
    if (s.alsoRifle1Off) setActive(rifle1_ID, false);
    setActive(onId, true);
    if (s.offAfterOn) setActive(offId, false);
    if (Animator* a = animatorObj.get()) a->setFloat("WeaponNumber", static_cast<float>(s.target));
    co_await waitSeconds(kSettleSeconds);

    // The grip is set only after the settling time, when the new weapon has been shown.
    SetWeaponIKTransform(weaponObject(onId));
    refreshWeaponType(s.fallbackType);
}

// Brings a picked weapon into hand. For the slot already in hand it swaps the two objects
// directly; for another slot it uses an ordinary switch. A slot of -1 changes no weapon.
Routine WeaponManager::fromWeaponToWeaponWhenPick(int32_t slot, int32_t wpID, int32_t newID) {
    if (weaponNumber == slot) {
        ++switchesStarted;
        if (Animator* a = animatorObj.get()) a->setTrigger("SwitchWeapon");
        SetWeaponIKTransform(nullptr);
        co_await waitSeconds(kPickSwapSeconds);
        // Picking up the weapon already held makes wpID equal newID, and hiding first leaves it
        // visible. A wpID of -1 hides nothing.
        setActive(wpID, false);
        setActive(newID, true);
        if (Animator* a = animatorObj.get()) a->setFloat("WeaponNumber", static_cast<float>(slot));
        co_await waitSeconds(kPickGripSeconds);
        SetWeaponIKTransform(weaponObject(newID));
    } else if (slot >= 0) {
        // MSG_WeaponPicked has already stored the new index in the slot, so the switch finds the
        // picked weapon there.
        switch (weaponNumber) {
        case 1: startSwitch(From::Rifle1, slot); break;
        case 2: startSwitch(From::Rifle2, slot); break;
        default: startSwitch(From::Pistol, slot); break;
        }
    }
    if (PlayerMovement* p = controller()) p->weaponSlot = weaponNumber;
}

// ---- pick-ups and bots ------------------------------------------------------------------------

void WeaponManager::MSG_WeaponPicked(const std::string& name, int32_t number) {
    // The number and the name must both fit the table. These checks come before any write, so a
    // rejected pick-up leaves slots and flags as they were.
    if (number < 0 || number >= static_cast<int32_t>(wp.wConf.size())) {
        logError("Weapon pick-up ", name, " with number ", number, " outside the weapon table; ignored");
        return;
    }
    WPStruct& entry = wp.wConf[static_cast<size_t>(number)];
    if (name != entry.name) {
        logError("Wrong weapon name! ", name, " != ", entryText(entry));
        return;
    }
    int32_t slot = -1;
    int32_t wpID = -1;
    int32_t* slotIndex = nullptr;
    switch (entry.slot) {
    case 2: slotIndex = &rifle2_ID; break;
    case 1: slotIndex = &rifle1_ID; break;
    case 0: slotIndex = &pistol_ID; break;
    default: break;
    }
    if (slotIndex) {
        slot = entry.slot;
        wpID = *slotIndex;
        *slotIndex = number;
        // The displaced weapon loses its flags. If entries 4 and 5 share slot 1 and 5 is picked
        // while 4 is held, 4 is cleared, 5 is set and rifle1_ID becomes 5. Picking the same entry
        // again skips the clearing.
        if (wpID >= 0 && wpID < static_cast<int32_t>(wp.wConf.size()) && wpID != number) {
            wp.wConf[static_cast<size_t>(wpID)].avail = false;
            wp.wConf[static_cast<size_t>(wpID)].en = false;
        }
    }
    entry.avail = true;
    entry.en = true;
    startRoutine(fromWeaponToWeaponWhenPick(slot, wpID, number));
}

void WeaponManager::InstantiateRandomWeapon() {
    // The upper bound passed is 9, one past the last bot entry. A table too short for the drawn
    // number leaves the bot with the weapon it has.
    const int n = random().range(kBotFirstEntry, kBotLastEntry + 1);
    if (n < static_cast<int>(wp.wConf.size())) MSG_WeaponPicked(wp.wConf[static_cast<size_t>(n)].name, n);
}

void WeaponManager::InstantiateActiveWeapon() {}

void WeaponManager::SetWeaponIKTransform(Object* t) {
    PlayerMovement* p = controller();
    if (!p) return;
    // A null weapon, or one without a child named "LHandIK", clears the grip instead of keeping
    // the previous weapon's.
    Transform* grip = t ? t->transform().find("LHandIK") : nullptr;
    p->LHandIK_Weapon = grip ? grip->object().handle() : Handle<Object>();
}

// ---- helpers ------------------------------------------------------------------------------------

Object* WeaponManager::weaponObject(int32_t id) {
    if (id >= 0 && id < static_cast<int32_t>(weapons.size()))
        if (Object* w = weapons[static_cast<size_t>(id)].get()) return w;
    // Reported once per manager, since a bad index would otherwise log again at each switch. The
    // pistol slot then stands in, and the result is null if that has no object either.
    if (!warnedBadSlot_) {
        warnedBadSlot_ = true;
        logError("WeaponManager on ", transform().root().object().name(), ": weapon ", id,
                 " is outside the table or has no weapon object; the pistol slot is used");
    }
    if (pistol_ID >= 0 && pistol_ID < static_cast<int32_t>(weapons.size())) return weapons[static_cast<size_t>(pistol_ID)].get();
    return nullptr;
}

// Showing goes through the pistol fallback, hiding does not: hiding an empty slot must not put the
// pistol away.
void WeaponManager::setActive(int32_t id, bool on) {
    if (on) {
        if (Object* w = weaponObject(id)) w->setActive(true);
        return;
    }
    // An empty slot, or one without a weapon object, has nothing to put away.
    if (id >= 0 && id < static_cast<int32_t>(weapons.size()))
        if (Object* w = weapons[static_cast<size_t>(id)].get()) w->setActive(false);
}

// The type comes from the gun found under the survivor. The fallback counts only when none is
// found, and a fallback of 0 leaves the previous type in place.
void WeaponManager::refreshWeaponType(int32_t fallbackType) {
    PlayerMovement* p = controller();
    if (!p) return;
    if (auto* gun = transform().root().object().getComponentInChildren<GunShootingBase>(false)) p->weaponType = gun->weaponType;
    else if (fallbackType != 0) p->weaponType = fallbackType;
}

PlayerMovement* WeaponManager::controller() const { return pm.get(); }

}  // namespace zs
