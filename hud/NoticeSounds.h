// The notice sounds: the damage model raises the peer's headshotTrigger when a hit blows a head
// off, and the notice player plays its head-shot clip once for it (showing headShotNotice, when
// set, for a moment) and lowers it. F8 shows or hides the effects object.
#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/TypeBuilder.h"

namespace zs {

class AudioSource;
class Object;

class NoticeSounds : public Component {
public:
    struct Shared {
        /// Set by head kills; cleared when a notice player starts and when it plays the notice.
        bool headshotTrigger = false;
    };
    static Shared& shared(Engine& e) { return e.shared<Shared>(); }

    static void describe(TypeBuilder<NoticeSounds>& t);

    /// Clears headshotTrigger and finds audioNoticer (the AudioSource of this object).
    void start() override;
    /// F8 toggles `effects`; a raised trigger plays headShotClip once.
    void update() override;

    /// Shown or hidden by F8 (may be empty).
    Handle<Object> effects;
    Handle<AudioSource> audioNoticer;
    AudioClipPtr headShotClip;
    /// Shown for noticeSeconds of real time when the head-shot notice plays (may be empty).
    Handle<Object> headShotNotice;
    float noticeSeconds = 0.8f;

private:
    Routine showNotice();
    RoutineId notice_;
};

}  // namespace zs
