// Pumps an engine's room client: receives and delivers at the start of each frame, sends
// object streams at its end.
#pragma once

#include "engine/scene/EngineSystem.h"

namespace zs {

class NetSystem : public EngineSystem {
public:
    using EngineSystem::EngineSystem;
    void beginFrame() override;
    void endFrame() override;
};

}  // namespace zs
