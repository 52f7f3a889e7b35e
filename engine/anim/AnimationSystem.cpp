/*
 * Keeps a list of animator handles and runs the active ones once per animate call. During a pass
 * the slots never move: remove blanks its slot and add appends beyond the counted range. Blank
 * slots are erased once the pass ends.
 */
#include "engine/anim/AnimationSystem.h"

#include "engine/anim/Animator.h"

#include <algorithm>

namespace zs {

void AnimationSystem::add(Animator& animator) {
    Handle<Animator> h(&animator);
    if (std::find(animators_.begin(), animators_.end(), h) == animators_.end()) animators_.push_back(h);
}

void AnimationSystem::remove(Animator& animator) {
    auto it = std::find(animators_.begin(), animators_.end(), Handle<Animator>(&animator));
    if (it == animators_.end()) return;
    // With A, B, C in the list, if B at index 1 removes A, erasing would shift C to index 1 and
    // the loop would skip it.
    if (running_) {
        *it = Handle<Animator>();  // a hole, compacted after the pass
        holes_ = true;
    } else {
        animators_.erase(it);
    }
}

int AnimationSystem::animatorCount() const {
    return int(std::count_if(animators_.begin(), animators_.end(),
                             [](const Handle<Animator>& h) { return h.get() != nullptr; }));
}

void AnimationSystem::animate(float dt) {
    running_ = true;
    const size_t n = animators_.size();  // those added during the pass wait for the next frame
    // Indexing survives a reallocation caused by add, which would invalidate iterators.
    for (size_t i = 0; i < n; ++i) {
        Animator* a = animators_[i].get();
        if (!a) {
            holes_ = true;
            continue;
        }
        if (a->isActiveAndEnabled()) a->animate(dt);
    }
    running_ = false;
    if (holes_) {
        std::erase_if(animators_, [](const Handle<Animator>& h) { return h.get() == nullptr; });
        holes_ = false;
    }
}

}  // namespace zs
