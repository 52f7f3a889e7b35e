#include "weapons/WeaponManager.h"

namespace zs {

// Scene files cannot name object lists yet, so the survivor's template fills `weapons` in code.
void WeaponManager::describe(TypeBuilder<WeaponManager>&) {}

}  // namespace zs
