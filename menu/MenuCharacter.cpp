/*
 * Dresses the menu figure by switching objects on and off: the pieces stay in the scene, and a
 * call activates the chosen ones and swaps their shared material. Outfit and weapon are chosen
 * independently of each other.
 */
#include "menu/MenuCharacter.h"

#include "engine/core/Log.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Object.h"

namespace zs {

void MenuCharacter::describe(TypeBuilder<MenuCharacter>& t) {
    t.invokable("showWeapon", &MenuCharacter::showWeapon);
}

void MenuCharacter::dress(int32_t skin, int32_t colour) {
    if (skin < 0 || static_cast<size_t>(skin) >= outfits.size()) {
        if (!outfits.empty()) logWarning("Outfit ", skin, " is not one of the menu character's; wearing outfit 0");
        skin = 0;
    }
    outfit_ = skin;
    for (size_t o = 0; o < outfits.size(); ++o) {
        for (const Piece& p : outfits[o]) {
            Object* obj = p.object.get();
            if (!obj) continue;
            obj->setActive(o == static_cast<size_t>(skin));
            if (p.group < 0 || static_cast<size_t>(p.group) >= colours.size()) continue;
            const std::vector<MaterialPtr>& group = colours[static_cast<size_t>(p.group)];
            if (group.empty()) continue;
            // The colour is checked against each piece's own group, so colour 3 picks material 3
            // in a group of five but material 0 in a group of two.
            const size_t c = colour >= 0 && static_cast<size_t>(colour) < group.size() ? static_cast<size_t>(colour) : 0;
            if (auto* r = obj->getComponent<MeshRenderer>()) r->setSharedMaterial(group[c]);
        }
    }
}

void MenuCharacter::showWeapon(int32_t num) {
    // With five weapons, number 7 becomes -1, which matches no index, so the loop hides them all.
    weapon_ = num >= 0 && static_cast<size_t>(num) < weapons.size() ? num : -1;
    for (size_t i = 0; i < weapons.size(); ++i)
        if (Object* w = weapons[i].get()) w->setActive(static_cast<int32_t>(i) == weapon_);
}

}  // namespace zs
