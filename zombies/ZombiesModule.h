// Registration of the zombie's component types with the engine's type table.
#pragma once

namespace zs {

/// Registers every zombie component by name; safe to call more than once.
void registerZombieTypes();

}  // namespace zs
