// The survivor shown in the menu: its outfit pieces (one list per outfit, each piece with its
// colour group), the colours each group can wear, and one weapon model per weapon of the
// table held in its hands. The scene builds the figure and fills these lists.
#pragma once

#include "engine/core/Handle.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <cstdint>
#include <vector>

namespace zs {

class Object;

class MenuCharacter : public Component {
public:
    struct Piece {
        Handle<Object> object;
        int group = 0;
    };

    static void describe(TypeBuilder<MenuCharacter>& t);

    std::vector<std::vector<Piece>> outfits;
    /// By colour group, then colour number.
    std::vector<std::vector<MaterialPtr>> colours;
    /// By weapon number.
    std::vector<Handle<Object>> weapons;

    /// Shows outfit `skin` (others hidden) in colour `colour`; numbers outside the lists
    /// fall back to 0.
    void dress(int32_t skin, int32_t colour);
    /// Shows the model of weapon `num` alone; a number outside the list shows none.
    void showWeapon(int32_t num);
    int32_t outfit() const { return outfit_; }
    int32_t weapon() const { return weapon_; }

private:
    int32_t outfit_ = 0;
    int32_t weapon_ = -1;
};

}  // namespace zs
