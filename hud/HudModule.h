// Registration of the HUD's component types with the engine's type table.
#pragma once

namespace zs {

/// Registers every HUD component by name; safe to call more than once.
void registerHudTypes();

}  // namespace zs
