// Background sound of a place: every so often (a random wait between minInterval and
// maxInterval seconds) plays one variant of the clip family `clipBase` ("zombie_idle" ->
// zombie_idle_0, _1, ...) on the object's AudioSource, which it adds when there is none.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <string>

namespace zs {

class AmbientSound : public Component {
public:
    /// Fields "clipBase", "minInterval", "maxInterval", "volume", "spatialBlend".
    static void describe(TypeBuilder<AmbientSound>& t);
    void start() override;
    void update() override;

    std::string clipBase;
    float minInterval = 4.f;
    float maxInterval = 9.f;
    float volume = 0.8f;
    /// 0: heard the same everywhere; 1: from the object's place.
    float spatialBlend = 1.f;

    /// One-shots started so far.
    int played() const { return played_; }

private:
    float wait_ = 0.f;
    int played_ = 0;
};

}  // namespace zs
