/*
 * Plays one track at a time on a source that start() creates, and polls the keys each frame. Every
 * track change goes through PlayTrack, which keeps lastRnd in step with the clip, so the random
 * draw and the next and previous keys work from the same index. stopTrigger is shared state that
 * update() turns into a single fade routine.
 */
#include "hud/MusicPlayer.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/scene/Object.h"

namespace zs {

void MusicPlayer::describe(TypeBuilder<MusicPlayer>& t) {
    t.field("lastRnd", &MusicPlayer::lastRnd);
    t.invokable("PlayTrack", &MusicPlayer::PlayTrack);
}

void MusicPlayer::start() {
    shared(engine()).stopTrigger = false;
    auto& src = object().addComponent<AudioSource>();
    src.playOnAwake = false;
    src.loop = true;
    src.spatialBlend = 0.f;
    src.setVolume(0.2f);
    musicSource = src.handle<AudioSource>();
    PlayRandom();
}

void MusicPlayer::PlayRandom() {
    if (musics.empty()) {
        logWarning("MusicPlayer on \"", object().name(), "\" has no tracks");
        return;
    }
    int32_t n = int32_t(musics.size());
    int32_t pick = 0;
    if (n > 1) {
        // Redraws until the track differs; with one track this would never end, hence the n > 1
        // test.
        do pick = random().range(0, n);
        while (pick == lastRnd);
    }
    PlayTrack(pick);
}

void MusicPlayer::PlayTrack(int32_t index) {
    AudioSource* src = musicSource.get();
    if (!src || musics.empty()) return;
    int32_t n = int32_t(musics.size());
    // C++ % keeps the sign, so n is added before the second one: with 5 tracks, -1 gives 4 and 5
    // gives 0.
    lastRnd = ((index % n) + n) % n;
    src->stop();
    src->clip = musics[size_t(lastRnd)];
    src->play();
}

void MusicPlayer::update() {
    AudioSource* src = musicSource.get();
    if (!src) return;
    const Input& in = input();
    float volume = src->volume();
    // While a text field has the keyboard the letters go into it.
    if (!in.typing()) {
        if (in.getKeyDown("=")) volume += 0.1f;
        if (in.getKeyDown("-")) volume -= 0.1f;
        if (in.getKeyDown("m")) PlayTrack(lastRnd + 1);
        if (in.getKeyDown("n")) PlayTrack(lastRnd - 1);
    }
    src->setVolume(Clamp01(volume));
    auto& s = shared(engine());
    if (s.stopTrigger) {
        // Lowered even during a fade, so a repeated request does not start a second routine.
        s.stopTrigger = false;
        if (!fading_) startRoutine(fadeOut());
    }
}

Routine MusicPlayer::fadeOut() {
    fading_ = true;
    for (;;) {
        co_await nextFixedStep();
        AudioSource* src = musicSource.get();
        if (!src || src->volume() <= 0.02f) break;
        src->setVolume(src->volume() - 0.02f);
    }
    fading_ = false;
}

}  // namespace zs
