/*
 * Plays randomly picked variants of one clip family at random intervals; start() provides the
 * audio source and the first delay, and update() counts the delay down and draws the next.
 */
#include "content/AmbientSound.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/core/Random.h"
#include "engine/scene/Engine.h"

namespace zs {

void AmbientSound::describe(TypeBuilder<AmbientSound>& t) {
    t.field("clipBase", &AmbientSound::clipBase);
    t.field("minInterval", &AmbientSound::minInterval);
    t.field("maxInterval", &AmbientSound::maxInterval);
    t.field("volume", &AmbientSound::volume);
    t.field("spatialBlend", &AmbientSound::spatialBlend);
}

void AmbientSound::start() {
    // A source already on the object keeps its own settings.
    if (!getComponent<AudioSource>()) {
        auto& source = object().addComponent<AudioSource>();
        source.playOnAwake = false;
        source.spatialBlend = spatialBlend;
        source.minDistance = 2.f;
        source.maxDistance = 40.f;
    }
    wait_ = random().range(0.5f, std::max(0.5f, minInterval));
}

void AmbientSound::update() {
    wait_ -= time().deltaTime();
    if (wait_ > 0.f) return;
    // Drawn before the checks below, so a missing source or clip is looked for again after a whole
    // interval, not every frame. A maxInterval below minInterval is raised to it.
    wait_ = random().range(minInterval, std::max(minInterval, maxInterval));
    auto* source = getComponent<AudioSource>();
    auto* clips = engine().service<ClipLibrary>();
    if (!source || !clips || !clips->contains(clipBase + "_0")) return;
    const auto variants = clips->variants(clipBase);
    if (variants.empty()) return;
    source->playOneShot(variants[static_cast<size_t>(random().range(0, static_cast<int>(variants.size())))], volume);
    ++played_;
}

}  // namespace zs
