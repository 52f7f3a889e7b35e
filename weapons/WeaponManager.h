// A survivor's weapon inventory: the weapon objects it carries. Messages meant for every weapon
// (reloads relayed from the owner) go to each object of `weapons`.
#pragma once

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <vector>

namespace zs {

class Object;

class WeaponManager : public Component {
public:
    static void describe(TypeBuilder<WeaponManager>& t);

    /// One object per weapon of the weapon table, set by the survivor's template.
    std::vector<Handle<Object>> weapons;
};

}  // namespace zs
