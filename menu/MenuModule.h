// The menu's component types, for scene files and the type registry.
#pragma once

namespace zs {

/// Registers MainMenu, LevelChoose, LevelStart, RoomListing, MenuCharacter, MenuLayout and
/// MenuTextField (idempotent).
void registerMenuTypes();

}  // namespace zs
