// The notice sounds' per-peer triggers: the damage model raises one, the notice player plays its
// sound once and lowers it.
#pragma once

#include "engine/scene/Engine.h"

namespace zs {

class NoticeSounds {
public:
    struct Shared {
        bool headshotTrigger = false;
    };
    static Shared& shared(Engine& e) { return e.shared<Shared>(); }
};

}  // namespace zs
