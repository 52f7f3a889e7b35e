// Registration of the survivor's component types with the engine's type table.
#pragma once

namespace zs {

/// Registers every survivor component by name; safe to call more than once.
void registerPlayerTypes();

}  // namespace zs
