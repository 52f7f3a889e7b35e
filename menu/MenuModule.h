// The menu's component types, for scene files and the type registry.
#pragma once

namespace zs {

/// Registers MainMenu, LevelChoose, LevelStart, RoomListing, MenuCharacter and MenuLayout
/// (idempotent).
void registerMenuTypes();

}  // namespace zs
