/*
 * Polls the shared trigger once per frame and turns it into a one-shot sound and a timed notice,
 * whose routine id is kept so that a newer notice can replace it.
 */
#include "hud/NoticeSounds.h"

#include "engine/audio/AudioSource.h"
#include "engine/input/Input.h"
#include "engine/scene/Object.h"

namespace zs {

void NoticeSounds::describe(TypeBuilder<NoticeSounds>& t) { t.field("noticeSeconds", &NoticeSounds::noticeSeconds); }

void NoticeSounds::start() {
    shared(engine()).headshotTrigger = false;
    if (!audioNoticer.get()) audioNoticer = Handle<AudioSource>(getComponent<AudioSource>());
}

void NoticeSounds::update() {
    if (input().getKeyDown("f8"))
        if (Object* fx = effects.get()) fx->setActive(!fx->activeSelf());
    auto& s = shared(engine());
    if (!s.headshotTrigger) return;
    // Lowered before playing, so several head kills between two updates give one sound.
    s.headshotTrigger = false;
    if (AudioSource* src = audioNoticer.get(); src && headShotClip) src->playOneShot(headShotClip);
    if (headShotNotice.get()) {
        // Otherwise the older routine would hide the new notice early.
        if (notice_) stopRoutine(notice_);
        notice_ = startRoutine(showNotice());
    }
}

Routine NoticeSounds::showNotice() {
    if (Object* o = headShotNotice.get()) o->setActive(true);
    co_await waitRealSeconds(noticeSeconds);
    if (Object* o = headShotNotice.get()) o->setActive(false);
    notice_ = {};
}

}  // namespace zs
