// The level's background music: a random track of `musics` on a looping 2D source at volume 0.2.
// Keys: "=" and "-" change the volume by 0.1, "M" and "N" step to the next and previous track.
// When the peer's stopTrigger is set (the HUD does at the end of a level) the music fades out:
// 0.02 of volume per physics step while it is above 0.02.
#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/TypeBuilder.h"

#include <cstdint>
#include <vector>

namespace zs {

class AudioSource;

class MusicPlayer : public Component {
public:
    /// One block per peer.
    struct Shared {
        /// A request to fade the music out; cleared when a player starts or begins the fade.
        bool stopTrigger = false;
    };
    static Shared& shared(Engine& e) { return e.shared<Shared>(); }

    static void describe(TypeBuilder<MusicPlayer>& t);

    /// Clears stopTrigger, adds musicSource and plays a random track.
    void start() override;
    void update() override;

    /// The tracks (template data).
    std::vector<AudioClipPtr> musics;
    /// The source added at start.
    Handle<AudioSource> musicSource;
    /// Index of the current track.
    int32_t lastRnd = 0;

    /// Draws a track other than lastRnd (the only one, for a list of one) and plays it.
    void PlayRandom();
    /// Plays track `index` (wrapped into the list) and makes it lastRnd.
    void PlayTrack(int32_t index);
    /// Whether the fade-out is under way.
    bool fading() const { return fading_; }

private:
    Routine fadeOut();
    bool fading_ = false;
};

}  // namespace zs
