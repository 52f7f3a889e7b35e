// Registers the perk bar's component type by name (templates and the network use it). Safe to
// call more than once.
#pragma once

namespace zs {

void registerPerkTypes();

}  // namespace zs
