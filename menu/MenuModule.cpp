/*
 * Ties the menu's component classes to the names they are looked up by. The strings are keys
 * independent of the C++ names, so changing one breaks data that still uses the old name, while
 * renaming a class does not.
 */
#include "menu/MenuModule.h"

#include "engine/scene/TypeRegistry.h"
#include "menu/LevelChoose.h"
#include "menu/LevelStart.h"
#include "menu/MainMenu.h"
#include "menu/MenuCharacter.h"
#include "menu/MenuLayout.h"
#include "menu/MenuTextField.h"
#include "menu/RoomListing.h"

namespace zs {

void registerMenuTypes() {
    TypeRegistry::registerType<MainMenu>("MainMenu");
    TypeRegistry::registerType<LevelChoose>("LevelChoose");
    TypeRegistry::registerType<LevelStart>("LevelStart");
    TypeRegistry::registerType<RoomListing>("RoomListing");
    TypeRegistry::registerType<MenuCharacter>("MenuCharacter");
    TypeRegistry::registerType<MenuLayout>("MenuLayout");
    TypeRegistry::registerType<MenuTextField>("MenuTextField");
}

}  // namespace zs
