/*
 * Shows one map panel at a time and remembers the choice in the preferences. start(), the two step
 * buttons and outside callers all go through SelectMap, which hides every panel, shows one and
 * saves.
 */
#include "menu/LevelChoose.h"

#include "data/PrefKeys.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "menu/MainMenu.h"

#include <algorithm>

namespace zs {

void LevelChoose::describe(TypeBuilder<LevelChoose>& t) {
    t.invokable("SelectMap", &LevelChoose::SelectMap)
        .invokable("NextMap", &LevelChoose::NextMap)
        .invokable("PreviousMap", &LevelChoose::PreviousMap);
}

void LevelChoose::start() {
    const PrefStore* prefs = engine().service<PrefStore>();
    SelectMap(prefs ? keys::lastMap.read(*prefs) : 0);
}

void LevelChoose::SelectMap(int32_t num) {
    for (const Handle<Object>& m : maps)
        if (Object* o = m.get()) o->setActive(false);
    // A stored number past the panels (a map whose scene is missing) shows the nearest one.
    if (!maps.empty()) {
        // With 3 panels, 7 shows panel 2. An empty list is excluded above because the upper bound
        // would be -1, below the lower one.
        shown_ = std::clamp(num, 0, static_cast<int32_t>(maps.size()) - 1);
        if (Object* o = maps[static_cast<size_t>(shown_)].get()) o->setActive(true);
    }
    if (PrefStore* prefs = engine().service<PrefStore>()) {
        // Stores num rather than shown_, so a choice past the panels is kept.
        keys::lastMap.write(*prefs, std::clamp(num, 0, kMaxStoredMap));
        prefs->save();
    }
}

void LevelChoose::NextMap() {
    if (maps.empty()) return;
    MainMenu::playClick(engine());
    SelectMap((shown_ + 1) % static_cast<int32_t>(maps.size()));
}

void LevelChoose::PreviousMap() {
    if (maps.empty()) return;
    MainMenu::playClick(engine());
    const int32_t n = static_cast<int32_t>(maps.size());
    // Adding n avoids a negative remainder: from 0 of 3 it gives 2.
    SelectMap((shown_ + n - 1) % n);
}

}  // namespace zs
