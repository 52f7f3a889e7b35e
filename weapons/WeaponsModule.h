// Registers the weapons' component types by name (templates, level files and the network use
// the names). Safe to call more than once.
#pragma once

namespace zs {

void registerWeaponTypes();

}  // namespace zs
