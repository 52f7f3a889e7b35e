/*
 * Runs a shared controller for one object: setController turns names into indices, update advances
 * time and picks transitions, and evaluate blends clips into a local pose. Each layer holds a
 * current state and, during a fade, a next state, both with times counted in clip lengths;
 * transitions, play and the cross-fade calls all change state through startFade. Behaviour
 * callbacks can replace the controller in mid-update, which rebuilds layers_, so generation_ is
 * compared after them before layer references are used again. Call update before evaluate in a
 * frame, since evaluate reads the times and fade progress that update leaves.
 */
#include "engine/anim/AnimatorStateMachine.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>

namespace zs {

namespace {

// Poses are held as offsets from the bind pose, so identity and zero mean that a bone rests in its
// bind pose.
void resetOffsets(std::vector<Quat>& rot, std::vector<Vec3>& pos) {
    std::fill(rot.begin(), rot.end(), kQuatIdentity);
    std::fill(pos.begin(), pos.end(), kVec3Zero);
}

// Normalised lerp along the shorter arc; bone offsets are small so this matches slerp closely.
Quat nlerp(const Quat& a, const Quat& b, float t) {
    // q and -q are the same rotation; flipping the sign when the dot product is negative makes the
    // blend take the short way round.
    Quat bb = glm::dot(a, b) < 0.f ? -b : b;
    Quat q = a * (1.f - t) + bb * t;
    float len = glm::length(q);
    // A blend that nearly cancels out has no direction to normalise, so the first input is
    // returned instead of dividing by almost zero.
    return len > kEpsilon ? q / len : a;
}

}  // namespace

// ---- binding ----------------------------------------------------------------------------------

void AnimatorStateMachine::bindTransitions(const std::vector<AnimatorTransition>& defs,
                                           const Layer& layer, std::vector<Transition>& out) {
    // Needs params_ and all of the layer's states to be filled already, as it stores indices into
    // both. A transition that cannot be resolved is logged and left out, and the rest still bind.
    for (const AnimatorTransition& def : defs) {
        Transition t;
        // Points into the controller's own data, which controller_ keeps alive for as long as
        // these transitions exist.
        t.def = &def;
        t.destination = findState(layer, animatorHash(def.destination));
        if (t.destination < 0) {
            logWarning("Animator: transition to missing state \"", def.destination, "\" in \"",
                       controller_->name, "\" ignored");
            continue;
        }
        if (def.conditions.empty() && !def.hasExitTime) {
            logWarning("Animator: transition to \"", def.destination, "\" in \"",
                       controller_->name, "\" has neither conditions nor exit time; ignored");
            continue;
        }
        bool ok = true;
        for (const AnimatorCondition& c : def.conditions) {
            int32_t h = animatorHash(c.parameter);
            auto it = std::find_if(params_.begin(), params_.end(),
                                   [h](const Param& p) { return p.hash == h; });
            if (it == params_.end()) {
                logWarning("Animator: transition to \"", def.destination, "\" in \"",
                           controller_->name, "\" tests missing parameter \"", c.parameter,
                           "\"; ignored");
                // One missing parameter drops the whole transition. Keeping it with fewer
                // conditions would let it fire more readily than its definition says.
                ok = false;
                break;
            }
            t.conditions.push_back({c.mode, int(it - params_.begin()), c.threshold});
        }
        if (ok) out.push_back(std::move(t));
    }
}

void AnimatorStateMachine::setController(std::shared_ptr<const AnimatorController> controller,
                                         const Skeleton* skeleton) {
    // Tells a running update or startFade that its layer references are no longer valid.
    ++generation_;
    controller_ = std::move(controller);
    skeleton_ = skeleton;
    params_.clear();
    layers_.clear();
    driven_.clear();
    rootDeltaPos_ = kVec3Zero;
    rootDeltaEuler_ = kVec3Zero;
    // With a null controller, the parameters, layers, driven flags and root motion have already
    // been emptied above.
    if (!controller_) return;

    int bones = skeleton_ ? skeleton_->boneCount() : 0;
    driven_.assign(bones, 0);
    // The blend buffers are sized here and indexed by bone in evaluate, so a skeleton whose bone
    // count changes must be passed to setController again.
    for (auto* v : {&rotA_, &rotB_, &rotOut_}) v->assign(bones, kQuatIdentity);
    for (auto* v : {&posA_, &posB_, &posOut_}) v->assign(bones, kVec3Zero);

    // Parameters come first because states and conditions below look up indices into params_.
    for (const AnimatorParameter& p : controller_->parameters) {
        Param rt;
        rt.hash = animatorHash(p.name);
        rt.type = p.type;
        rt.f = p.defaultFloat;
        rt.i = p.defaultInt;
        rt.b = p.defaultBool;
        params_.push_back(rt);
    }

    layers_.resize(controller_->layers.size());
    for (size_t li = 0; li < controller_->layers.size(); ++li) {
        const AnimatorLayer& def = controller_->layers[li];
        Layer& layer = layers_[li];
        layer.blending = def.blending;
        // The base layer is fixed at full weight whatever its definition says; the others are
        // clamped to 0..1.
        layer.weight = li == 0 ? 1.f : Clamp01(def.defaultWeight);
        for (const AnimatorState& sd : def.states) {
            State s;
            s.def = &sd;
            s.hash = animatorHash(sd.name);
            auto paramIndex = [&](const std::string& name) {
                // An empty or unknown name gives -1, which stateSpeed and update treat as no
                // parameter.
                int found = -1;
                if (name.empty()) return found;
                int32_t h = animatorHash(name);
                for (size_t p = 0; p < params_.size(); ++p)
                    if (params_[p].hash == h) found = int(p);
                return found;
            };
            s.speedParam = paramIndex(sd.speedParameter);
            s.yawParam = paramIndex(sd.rootYawParameter);
            if (sd.clip) {
                // Times are divided by this length, so a clip of practically zero length counts as
                // one second.
                s.length = sd.clip->length > kEpsilon ? sd.clip->length : 1.f;
                s.loop = sd.clip->loop;
                for (size_t c = 0; c < sd.clip->channels.size(); ++c) {
                    int bone = skeleton_ ? skeleton_->find(sd.clip->channels[c].bone) : -1;
                    // Channels for bones this skeleton lacks are skipped, so a clip can play on a
                    // character that has only some of its bones.
                    if (bone < 0 || !sd.clip->channels[c].sample) continue;
                    s.channels.emplace_back(bone, int(c));
                    // Marked if any state on any layer animates the bone, not just the current
                    // one. The bone is then written every frame and returns to its bind pose when
                    // the playing state leaves it alone.
                    driven_[bone] = 1;
                }
            }
            layer.states.push_back(std::move(s));
        }
        // A second pass over the states, because a transition may lead to a state defined later in
        // the list.
        for (size_t si = 0; si < def.states.size(); ++si)
            bindTransitions(def.states[si].transitions, layer, layer.states[si].transitions);
        bindTransitions(def.anyStateTransitions, layer, layer.any);

        // Without mask names every bone weighs 1. Otherwise all start at 0 and each named root
        // switches on its part of the skeleton, so several roots add up.
        layer.mask.assign(bones, def.mask.empty() ? 1.f : 0.f);
        for (const std::string& root : def.mask) {
            int r = skeleton_ ? skeleton_->find(root) : -1;
            if (r < 0) {
                logWarning("Animator: mask of layer \"", def.name, "\" names missing bone \"",
                           root, "\"");
                continue;
            }
            for (int b = 0; b < bones; ++b)
                if (skeleton_->isDescendant(b, r)) layer.mask[b] = 1.f;
        }
        layer.current = def.defaultState.empty() ? (layer.states.empty() ? -1 : 0)
                                                 : findState(layer, animatorHash(def.defaultState));
        // A default state name that is not found falls back to the first state; current stays -1
        // only on a layer without states.
        if (layer.current < 0 && !layer.states.empty()) layer.current = 0;
    }
}

// ---- parameters -------------------------------------------------------------------------------

AnimatorStateMachine::Param* AnimatorStateMachine::findParam(int32_t hash, std::string_view name) {
    for (Param& p : params_)
        if (p.hash == hash) return &p;
    // The name is used for the log line alone. Callers that hold just a hash leave it empty and
    // the hash is logged instead.
    warnMissing(hash, name, "parameter");
    return nullptr;
}

const AnimatorStateMachine::Param* AnimatorStateMachine::findParam(int32_t hash,
                                                                   std::string_view name) const {
    // The cast lets both overloads share one search; that search changes no parameter.
    return const_cast<AnimatorStateMachine*>(this)->findParam(hash, name);
}

void AnimatorStateMachine::warnMissing(int32_t hash, std::string_view name, const char* what) const {
    // Game code sets parameters every frame; one line per missing name is enough.
    if (std::find(warned_.begin(), warned_.end(), hash) != warned_.end()) return;
    warned_.push_back(hash);
    const std::string controller = controller_ ? controller_->name : std::string("no controller");
    if (name.empty())
        logWarning("Animator: ", what, " with hash ", hash, " does not exist in \"", controller, "\"");
    else
        logWarning("Animator: ", what, " \"", name, "\" does not exist in \"", controller, "\"");
}

bool AnimatorStateMachine::hasParameter(std::string_view name) const {
    int32_t h = animatorHash(name);
    // Searches directly instead of through findParam, so asking about an absent parameter logs
    // nothing.
    return std::any_of(params_.begin(), params_.end(), [h](const Param& p) { return p.hash == h; });
}

namespace {

template <typename P>
void assignFloat(P* p, float value) {
    if (!p) return;
    p->f = value;
    // Clears the speed left by earlier damped calls, so the next damped call starts from rest at
    // this value.
    p->velocity = 0.f;
}

template <typename P>
void dampFloat(P* p, float value, float dampTime, float deltaTime) {
    // The velocity is carried in the parameter between calls, which is why damping needs one call
    // per frame with that frame's time step.
    if (p) p->f = SmoothDamp(p->f, value, p->velocity, dampTime, deltaTime);
}

}  // namespace

void AnimatorStateMachine::setFloat(int32_t hash, float value) { assignFloat(findParam(hash), value); }
void AnimatorStateMachine::setFloat(std::string_view name, float value) {
    assignFloat(findParam(animatorHash(name), name), value);
}
void AnimatorStateMachine::setFloat(int32_t hash, float value, float dampTime, float deltaTime) {
    dampFloat(findParam(hash), value, dampTime, deltaTime);
}
void AnimatorStateMachine::setFloat(std::string_view name, float value, float dampTime,
                                    float deltaTime) {
    dampFloat(findParam(animatorHash(name), name), value, dampTime, deltaTime);
}
float AnimatorStateMachine::getFloat(int32_t hash) const {
    const Param* p = findParam(hash);
    return p ? p->f : 0.f;
}
float AnimatorStateMachine::getFloat(std::string_view name) const {
    const Param* p = findParam(animatorHash(name), name);
    return p ? p->f : 0.f;
}
void AnimatorStateMachine::setInteger(int32_t hash, int value) {
    // Each parameter has separate float, int and bool fields and no setter converts between them;
    // conditionsHold picks the field to read by parameter type and condition mode.
    if (Param* p = findParam(hash)) p->i = value;
}
void AnimatorStateMachine::setInteger(std::string_view name, int value) {
    if (Param* p = findParam(animatorHash(name), name)) p->i = value;
}
int AnimatorStateMachine::getInteger(int32_t hash) const {
    const Param* p = findParam(hash);
    return p ? p->i : 0;
}
int AnimatorStateMachine::getInteger(std::string_view name) const {
    const Param* p = findParam(animatorHash(name), name);
    return p ? p->i : 0;
}
void AnimatorStateMachine::setBool(int32_t hash, bool value) {
    if (Param* p = findParam(hash)) p->b = value;
}
void AnimatorStateMachine::setBool(std::string_view name, bool value) {
    if (Param* p = findParam(animatorHash(name), name)) p->b = value;
}
bool AnimatorStateMachine::getBool(int32_t hash) const {
    const Param* p = findParam(hash);
    return p && p->b;
}
bool AnimatorStateMachine::getBool(std::string_view name) const {
    const Param* p = findParam(animatorHash(name), name);
    return p && p->b;
}

// ---- layers and states ------------------------------------------------------------------------

int AnimatorStateMachine::layerIndex(std::string_view name) const {
    if (!controller_) return -1;
    for (size_t i = 0; i < controller_->layers.size(); ++i)
        if (controller_->layers[i].name == name) return int(i);
    return -1;
}

float AnimatorStateMachine::layerWeight(int layer) const {
    return layer >= 0 && layer < layerCount() ? layers_[layer].weight : 0.f;
}

void AnimatorStateMachine::setLayerWeight(int layer, float weight) {
    // Layer 0 is refused together with out-of-range indices, which keeps the base layer at weight
    // 1.
    if (layer <= 0 || layer >= layerCount()) return;
    layers_[layer].weight = Clamp01(weight);
}

int AnimatorStateMachine::findState(const Layer& layer, int32_t hash) const {
    for (size_t i = 0; i < layer.states.size(); ++i)
        if (layer.states[i].hash == hash) return int(i);
    return -1;
}

bool AnimatorStateMachine::resolve(int32_t stateHash, std::string_view name, int& layer,
                                   int& state) const {
    // On entry, layer is a request; on success, it holds the layer found. An index past the end is
    // treated like -1 and searches every layer, while a valid index searches that layer alone.
    if (layer >= layerCount()) layer = -1;
    if (layer >= 0) {
        state = findState(layers_[layer], stateHash);
    } else {
        // Setting layer ends the loop, so the lowest layer that has the state wins.
        for (int li = 0; li < layerCount() && layer < 0; ++li) {
            state = findState(layers_[li], stateHash);
            if (state >= 0) layer = li;
        }
    }
    if (layer >= 0 && state >= 0) return true;
    warnMissing(stateHash, name, "state");
    return false;
}

float AnimatorStateMachine::stateSpeed(const State& s) const {
    // Combines the state's own speed, the global speed and the optional parameter: 1.5 * 2 * 0.5
    // gives 1.5. A negative result plays backwards.
    float v = s.def->speed * speed_;
    if (s.speedParam >= 0) v *= params_[s.speedParam].f;
    return v;
}

AnimatorStateInfo AnimatorStateMachine::info(const Layer& layer, int state, float time) const {
    AnimatorStateInfo out;
    if (state < 0) return out;
    const State& s = layer.states[state];
    out.nameHash = s.hash;
    out.normalizedTime = time;
    out.length = s.length;
    // The global speed_ is left out here, unlike in stateSpeed, so pausing the animator does not
    // change the speed reported for a state.
    out.speed = s.def->speed * (s.speedParam >= 0 ? params_[s.speedParam].f : 1.f);
    out.loop = s.loop;
    return out;
}

AnimatorStateInfo AnimatorStateMachine::currentStateInfo(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    const Layer& l = layers_[layer];
    return info(l, l.current, l.time);
}

AnimatorStateInfo AnimatorStateMachine::nextStateInfo(int layer) const {
    if (layer < 0 || layer >= layerCount() || !layers_[layer].inTransition) return {};
    const Layer& l = layers_[layer];
    return info(l, l.next, l.nextTime);
}

bool AnimatorStateMachine::isInTransition(int layer) const {
    return layer >= 0 && layer < layerCount() && layers_[layer].inTransition;
}

bool AnimatorStateMachine::isName(int layer, std::string_view state) const {
    if (layer < 0 || layer >= layerCount() || layers_[layer].current < 0) return false;
    return layers_[layer].states[layers_[layer].current].hash == animatorHash(state);
}

// The state and time are passed in because callers have already moved the layer on. A callback
// that queries the machine then sees the new state as current.
void AnimatorStateMachine::exitState(int layerIndex, int state, float time) {
    if (!owner_ || state < 0) return;
    const Layer& l = layers_[layerIndex];
    const State& s = l.states[state];
    if (s.def->behaviours.empty()) return;
    AnimatorStateInfo si = info(l, state, time);
    for (const auto& b : s.def->behaviours)
        if (b) b->onStateExit(*owner_, si, layerIndex);
}

void AnimatorStateMachine::startFade(int layerIndex, int destination, float seconds, float offset) {
    // Taken before any callback so that a controller swapped inside onStateExit can be noticed
    // below.
    unsigned gen = generation_;
    Layer& l = layers_[layerIndex];
    if (l.inTransition) {
        // A new fade cuts the running one short: the state faded to becomes the source.
        int old = l.current;
        float oldTime = l.time;
        l.current = l.next;
        l.time = l.prevTime = l.nextTime;
        l.inTransition = false;
        exitState(layerIndex, old, oldTime);
        // After a swap, l refers to a layer that no longer exists, and destination is an index
        // into the old state list.
        if (gen != generation_) return;
    }
    // Without a duration the switch is immediate. It also keeps fadeDuration above zero for the
    // divisions in update and evaluate.
    if (seconds <= 0.f) {
        int old = l.current;
        float oldTime = l.time;
        l.current = destination;
        l.time = l.prevTime = offset;
        // Last on purpose: nothing touches the layer after the callback, so no generation check is
        // needed here.
        exitState(layerIndex, old, oldTime);
        return;
    }
    l.next = destination;
    l.nextTime = offset;
    l.fadeElapsed = 0.f;
    l.fadeDuration = seconds;
    l.inTransition = true;
}

bool AnimatorStateMachine::play(int32_t stateHash, int layer, float normalizedTime) {
    return playImpl(stateHash, {}, layer, normalizedTime);
}
bool AnimatorStateMachine::play(std::string_view state, int layer, float normalizedTime) {
    return playImpl(animatorHash(state), state, layer, normalizedTime);
}
bool AnimatorStateMachine::crossFade(int32_t stateHash, float normalizedDuration, int layer,
                                     float normalizedTimeOffset) {
    return crossFadeImpl(stateHash, {}, normalizedDuration, layer, normalizedTimeOffset);
}
bool AnimatorStateMachine::crossFade(std::string_view state, float normalizedDuration, int layer,
                                     float normalizedTimeOffset) {
    return crossFadeImpl(animatorHash(state), state, normalizedDuration, layer, normalizedTimeOffset);
}
bool AnimatorStateMachine::crossFadeInFixedTime(int32_t stateHash, float seconds, int layer,
                                                float fixedTimeOffset) {
    return crossFadeFixedImpl(stateHash, {}, seconds, layer, fixedTimeOffset);
}
bool AnimatorStateMachine::crossFadeInFixedTime(std::string_view state, float seconds, int layer,
                                                float fixedTimeOffset) {
    return crossFadeFixedImpl(animatorHash(state), state, seconds, layer, fixedTimeOffset);
}

bool AnimatorStateMachine::playImpl(int32_t stateHash, std::string_view name, int layer,
                                    float normalizedTime) {
    int state = -1;
    if (!resolve(stateHash, name, layer, state)) return false;
    Layer& l = layers_[layer];
    // Keeping time applies when the state is already playing by itself; entering it from another
    // state or from a fade starts it at 0.
    if (normalizedTime == kKeepTime) normalizedTime = (l.current == state && !l.inTransition) ? l.time : 0.f;
    // Dropping the running fade first makes startFade exit the state that was current instead of
    // promoting the one being faded to.
    l.inTransition = false;
    startFade(layer, state, 0.f, normalizedTime);
    return true;
}

bool AnimatorStateMachine::crossFadeImpl(int32_t stateHash, std::string_view name,
                                         float normalizedDuration, int layer,
                                         float normalizedTimeOffset) {
    int state = -1;
    if (!resolve(stateHash, name, layer, state)) return false;
    const Layer& l = layers_[layer];
    // The duration is a fraction of the current state's length: 0.25 of a 2 second state fades
    // over 0.5 seconds.
    float sourceLength = l.current >= 0 ? l.states[l.current].length : 1.f;
    // Lets game code repeat the same request every frame without restarting the fade.
    if (l.inTransition && l.next == state) return true;  // already on its way there
    startFade(layer, state, normalizedDuration * sourceLength,
              normalizedTimeOffset == kKeepTime ? 0.f : normalizedTimeOffset);
    return true;
}

bool AnimatorStateMachine::crossFadeFixedImpl(int32_t stateHash, std::string_view name,
                                              float seconds, int layer, float fixedTimeOffset) {
    int state = -1;
    if (!resolve(stateHash, name, layer, state)) return false;
    const Layer& l = layers_[layer];
    if (l.inTransition && l.next == state) return true;
    // Converts the offset from seconds to clip lengths: 0.5 seconds into a 2 second state is 0.25.
    startFade(layer, state, seconds, fixedTimeOffset / l.states[state].length);
    return true;
}

// ---- update -----------------------------------------------------------------------------------

bool AnimatorStateMachine::conditionsHold(const Transition& t) const {
    // An empty list holds, so a transition with just an exit time depends on exitTimePassed alone.
    for (const Condition& c : t.conditions) {
        const Param& p = params_[c.param];
        float v = p.type == AnimatorParameterType::Int ? float(p.i) : p.f;
        bool ok = false;
        switch (c.mode) {
        case ConditionMode::If: ok = p.b; break;
        case ConditionMode::IfNot: ok = !p.b; break;
        case ConditionMode::Greater: ok = v > c.threshold; break;
        case ConditionMode::Less: ok = v < c.threshold; break;
        case ConditionMode::Equals: ok = v == c.threshold; break;
        case ConditionMode::NotEqual: ok = v != c.threshold; break;
        }
        if (!ok) return false;
    }
    return true;
}

bool AnimatorStateMachine::exitTimePassed(const Layer& l, const Transition& t) const {
    if (!t.def->hasExitTime) return true;
    float e = t.def->exitTime;
    // From 1 upward this is a plain threshold that stays true afterwards, so conditions may come
    // true later than the exit time.
    if (e >= 1.f) return l.time >= e;
    // Below 1 the exit point comes round once per loop.
    return std::floor(l.prevTime - e) < std::floor(l.time - e);
}

void AnimatorStateMachine::fire(int layerIndex, const Transition& t) {
    // Triggers are cleared before startFade runs exit callbacks, so one set again inside a
    // callback survives. Layers update in order, so a trigger used up here is already clear for
    // the layers after this one.
    for (const Condition& c : t.conditions)
        if (params_[c.param].type == AnimatorParameterType::Trigger) params_[c.param].b = false;
    const Layer& l = layers_[layerIndex];
    // Read before startFade changes the current state, because a relative duration is measured in
    // source lengths.
    float sourceLength = l.current >= 0 ? l.states[l.current].length : 1.f;
    float seconds = t.def->fixedDuration ? t.def->duration : t.def->duration * sourceLength;
    startFade(layerIndex, t.destination, seconds, t.def->offset);
}

void AnimatorStateMachine::update(float deltaTime) {
    rootDeltaPos_ = kVec3Zero;
    rootDeltaEuler_ = kVec3Zero;
    if (!controller_) return;
    const unsigned gen = generation_;
    for (int li = 0; li < layerCount(); ++li) {
        Layer& l = layers_[li];
        if (l.current < 0) continue;

        const State& cur = l.states[l.current];
        float spdA = stateSpeed(cur);
        l.prevTime = l.time;
        // Time is counted in clip lengths and is not wrapped: 2.25 means a quarter into the third
        // loop. exitTimePassed needs this running count.
        l.time += deltaTime * spdA / cur.length;
        float spdB = 0.f;
        if (l.inTransition) {
            spdB = stateSpeed(l.states[l.next]);
            l.nextTime += deltaTime * spdB / l.states[l.next].length;
            // Fades follow the global speed but not the state speeds. The absolute value lets them
            // finish during reverse playback too, and a speed of 0 halts them.
            l.fadeElapsed += deltaTime * std::fabs(speed_);
        }

        // Root motion comes from the base layer alone; upper layers change the pose without moving
        // the object.
        if (li == 0) {
            float w = l.inTransition ? Clamp01(l.fadeElapsed / l.fadeDuration) : 0.f;
            auto add = [&](const State& s, float spd, float time, float weight) {
                if (!s.def->clip || weight <= 0.f) return;
                // Subtracting the step gives the time at the start of this update. A one-shot
                // going from 0.95 to 1.05 still moves for this whole step and stops with the next
                // one.
                if (!s.loop && time - deltaTime * spd / s.length >= 1.f) return;  // clip has ended
                Vec3 v = s.def->clip->rootVelocity;
                if (s.yawParam >= 0) v = AngleAxis(params_[s.yawParam].f, kVec3Up) * v;
                // During a fade the two weights add up to 1: at w = 0.25, a walk at 2 units per
                // second and an idle at 0 give 1.5 units per second.
                rootDeltaPos_ += v * (spd * deltaTime * weight);
                rootDeltaEuler_ += s.def->clip->rootAngularVelocity * (spd * deltaTime * weight);
            };
            add(cur, spdA, l.time, 1.f - w);
            if (l.inTransition) add(l.states[l.next], spdB, l.nextTime, w);
        }

        // Runs after root motion, so the last step of the fade is still credited to the two states
        // that were blending.
        if (l.inTransition && l.fadeElapsed >= l.fadeDuration) {
            int old = l.current;
            float oldTime = l.time;
            l.current = l.next;
            l.time = l.nextTime;
            // Rebuilds where the new state stood before this update, so an exit point crossed in
            // the same step still counts. At 0.52 after a step of 0.04, prevTime is 0.48 and an
            // exit time of 0.5 passes.
            l.prevTime = l.nextTime - deltaTime * spdB / l.states[l.current].length;
            l.inTransition = false;
            exitState(li, old, oldTime);
            if (gen != generation_) return;
        }

        // Transitions wait until a fade is over; play and the cross-fade calls can interrupt it
        // sooner. Any-state transitions are tried before the state's own, and within a list the
        // first match wins.
        if (!l.inTransition) {
            const Transition* chosen = nullptr;
            for (const Transition& t : l.any) {
                if (t.destination == l.current && !t.def->canTransitionToSelf) continue;
                if (conditionsHold(t) && exitTimePassed(l, t)) {
                    chosen = &t;
                    break;
                }
            }
            if (!chosen) {
                for (const Transition& t : l.states[l.current].transitions) {
                    if (conditionsHold(t) && exitTimePassed(l, t)) {
                        chosen = &t;
                        break;
                    }
                }
            }
            if (chosen) {
                fire(li, *chosen);
                if (gen != generation_) return;
            }
        }

        if (owner_) {
            for (int pass = 0; pass < 2; ++pass) {
                // Evaluated anew for the second pass, so a fade started by a callback in the first
                // pass already updates its destination here.
                int s = pass == 0 ? l.current : (l.inTransition ? l.next : -1);
                if (s < 0) continue;
                const State& st = l.states[s];
                if (st.def->behaviours.empty()) continue;
                AnimatorStateInfo si = info(l, s, pass == 0 ? l.time : l.nextTime);
                for (const auto& b : st.def->behaviours) {
                    if (b) b->onStateUpdate(*owner_, si, li);
                    // Checked after every callback, since the behaviour list and the layer may
                    // belong to a controller that has just been replaced.
                    if (gen != generation_) return;
                }
            }
        }
    }
}

// ---- pose -------------------------------------------------------------------------------------

void AnimatorStateMachine::sample(const State& s, float time, std::vector<Quat>& rot,
                                  std::vector<Vec3>& pos) const {
    // Bones without a channel in this clip keep a zero offset and so contribute their bind pose.
    resetOffsets(rot, pos);
    if (!s.def->clip) return;
    // Looping states use the fractional part, so 2.25 and -0.75 both sample at 0.25. Others hold
    // their first or last pose outside 0..1.
    float t = s.loop ? time - std::floor(time) : Clamp01(time);
    const auto& channels = s.def->clip->channels;
    for (const auto& [bone, ch] : s.channels) {
        BoneOffset o = channels[ch].sample(t);
        rot[bone] = o.rotation;
        pos[bone] = o.position;
    }
}

void AnimatorStateMachine::evaluate(std::vector<Vec3>& localPos, std::vector<Quat>& localRot) {
    if (!skeleton_) return;
    const int bones = skeleton_->boneCount();
    localPos.resize(bones);
    localRot.resize(bones);
    // Gives the bind pose as the result when the base layer has no state to play.
    resetOffsets(rotOut_, posOut_);
    for (int li = 0; li < layerCount(); ++li) {
        const Layer& l = layers_[li];
        float weight = li == 0 ? 1.f : l.weight;
        // A layer at weight 0 is skipped here, but update still advances it and lets it fire
        // transitions.
        if (l.current < 0 || weight <= 0.f) continue;
        sample(l.states[l.current], l.time, rotA_, posA_);
        if (l.inTransition) {
            sample(l.states[l.next], l.nextTime, rotB_, posB_);
            // The same ratio that update uses for root motion, so the pose and the movement blend
            // together.
            float w = Clamp01(l.fadeElapsed / l.fadeDuration);
            for (int b = 0; b < bones; ++b) {
                rotA_[b] = nlerp(rotA_[b], rotB_[b], w);
                posA_[b] = LerpUnclamped(posA_[b], posB_[b], w);
            }
        }
        // The base layer is copied whole, without its mask or blending mode, and the layers above
        // build on it.
        if (li == 0) {
            rotOut_ = rotA_;
            posOut_ = posA_;
            continue;
        }
        for (int b = 0; b < bones; ++b) {
            float w = weight * l.mask[b];
            if (w <= 0.f) continue;
            // Override pulls towards this layer's pose even for masked bones its clip does not
            // animate; at full weight those go to the bind pose.
            if (l.blending == LayerBlending::Override) {
                rotOut_[b] = nlerp(rotOut_[b], rotA_[b], w);
                posOut_[b] = LerpUnclamped(posOut_[b], posA_[b], w);
            } else {
                // Additive scales the offset from identity and applies it on top of the pose so
                // far: an offset of 20 degrees at weight 0.5 adds about 10.
                rotOut_[b] = rotOut_[b] * nlerp(kQuatIdentity, rotA_[b], w);
                posOut_[b] += posA_[b] * w;
            }
        }
    }
    for (int b = 0; b < bones; ++b) {
        // The bind pose goes in last, after all layers have blended as pure offsets. With the bind
        // rotation on the left, the offset turns the bone about its own bind axes.
        localRot[b] = skeleton_->bindRotation(b) * rotOut_[b];
        localPos[b] = skeleton_->bindPosition(b) + posOut_[b];
    }
}

}  // namespace zs
