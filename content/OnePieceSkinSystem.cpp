/*
 * Keeps one entry per enabled skin; the pointers are not owned, so a skin must be removed before
 * it is destroyed.
 */
#include "content/OnePieceSkinSystem.h"

#include "content/OnePieceSkin.h"

#include <algorithm>

namespace zs {

void OnePieceSkinSystem::render() {
    for (OnePieceSkin* s : skins_)
        if (s->isActiveAndEnabled()) s->follow();
}

void OnePieceSkinSystem::add(OnePieceSkin& skin) {
    if (std::find(skins_.begin(), skins_.end(), &skin) == skins_.end()) skins_.push_back(&skin);
}

void OnePieceSkinSystem::remove(OnePieceSkin& skin) { std::erase(skins_, &skin); }

}  // namespace zs
