/*
 * Binds an animator state machine to the transforms below its object and writes the resulting pose
 * back each frame. rebind() walks the hierarchy into skeleton_ and the parallel bones_ list, then
 * hands the controller and that skeleton to machine_. animate() then runs in a fixed order:
 * machine update, pose evaluation, writing of local transforms, root motion, IK. Callbacks run
 * during the update and the IK pass and may disable the component or swap the controller, so both
 * are checked again before work continues.
 */
#include "engine/anim/Animator.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/RootMotionReceiver.h"
#include "engine/anim/TwoBoneIk.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace zs {

// ---- hooks ------------------------------------------------------------------------------------

void Animator::awake() {
    if (!bound_) rebind();
}

void Animator::onEnable() { scene().system<AnimationSystem>().add(*this); }

void Animator::onDisable() {
    if (AnimationSystem* s = scene().findSystem<AnimationSystem>()) s->remove(*this);
}

// ---- binding ----------------------------------------------------------------------------------

void Animator::buildSkeleton() {
    // Skeleton and bones_ are filled in step and share one index, which machine_, ikBone_ and the
    // pose arrays rely on. Children A (with child A1) and B give A=0 with parent -1, A1=1 with
    // parent 0, B=2 with parent -1.
    skeleton_ = Skeleton();
    bones_.clear();
    // Depth first from this object's children: parents come before their children.
    struct Walk {
        static void visit(Transform& t, int parent, Skeleton& sk, std::vector<Bone>& bones) {
            for (Transform* child : t.children()) {
                // The local transform at this moment becomes the bind pose, to which clip offsets
                // are added later.
                int index = sk.addBone(child->object().name(), parent, child->localPosition(),
                                       child->localRotation());
                bones.push_back({child->object().handle(), parent});
                visit(*child, index, sk, bones);
            }
        }
    };
    Walk::visit(transform(), -1, skeleton_, bones_);
    localPos_.assign(bones_.size(), kVec3Zero);
    localRot_.assign(bones_.size(), kQuatIdentity);
    resolveAvatar();
}

void Animator::resolveAvatar() {
    const std::string* names[2][3] = {
        {&avatar_.leftUpperArm, &avatar_.leftLowerArm, &avatar_.leftHand},
        {&avatar_.rightUpperArm, &avatar_.rightLowerArm, &avatar_.rightHand}};
    for (int side = 0; side < 2; ++side) {
        arms_[side].upper = skeleton_.find(*names[side][0]);
        arms_[side].lower = skeleton_.find(*names[side][1]);
        arms_[side].hand = skeleton_.find(*names[side][2]);
    }
    head_ = skeleton_.find(avatar_.head);
    hips_ = skeleton_.find(avatar_.hips);
    // Hips are left out because the IK pass reads them at most for a position and does not rotate
    // them.
    ikBone_.assign(bones_.size(), 0);
    for (const Chain& c : arms_)
        for (int b : {c.upper, c.lower, c.hand})
            if (b >= 0) ikBone_[b] = 1;
    if (head_ >= 0) ikBone_[head_] = 1;
}

void Animator::rebind() {
    buildSkeleton();
    bound_ = true;
    // A controller set before binding wins over the one already running. Without one, the current
    // controller is set again, because its bone indices belong to the old skeleton.
    std::shared_ptr<const AnimatorController> c = pending_ ? pending_ : machine_.controller();
    pending_.reset();
    machine_.setOwner(this);
    machine_.setController(std::move(c), &skeleton_);
    noteIkLayers();
}

void Animator::noteIkLayers() {
    ikLayers_ = false;
    if (const auto& c = machine_.controller())
        for (const AnimatorLayer& l : c->layers) ikLayers_ |= l.ikPass;
}

void Animator::setRuntimeAnimatorController(std::shared_ptr<const AnimatorController> controller) {
    // Without bones there is nothing to bind channels to, so the controller waits in pending_
    // until rebind() takes it.
    if (!bound_) {
        pending_ = std::move(controller);
        return;
    }
    machine_.setOwner(this);
    machine_.setController(std::move(controller), &skeleton_);
    noteIkLayers();
}

void Animator::setAvatar(const AnimatorAvatar& avatar) {
    avatar_ = avatar;
    resolveAvatar();
}

Transform* Animator::bone(int index) const {
    if (index < 0 || index >= int(bones_.size())) return nullptr;
    Object* o = bones_[index].object.get();
    if (!o) return nullptr;
    // A bone moved elsewhere (a severed limb, a dropped weapon) is no longer ours to pose.
    Transform* expected = bones_[index].parent < 0 ? &transform() : bone(bones_[index].parent);
    return o->transform().parent() == expected ? &o->transform() : nullptr;
}

Transform* Animator::getBoneTransform(std::string_view name) const {
    return bone(skeleton_.find(name));
}

Vec3 Animator::bodyPosition() const {
    if (Transform* h = bone(hips_)) return h->position();
    Vec3 sum = kVec3Zero;
    int n = 0;
    for (int i = 0; i < int(bones_.size()); ++i)
        if (Transform* b = bone(i)) sum += b->position(), ++n;
    return n ? sum / float(n) : transform().position();
}

// ---- per frame --------------------------------------------------------------------------------

void Animator::animate(float deltaTime) {
    if (!bound_) rebind();
    if (!machine_.bound()) return;
    // Pushed every frame, so a speed set directly on stateMachine() lasts until the next
    // animate().
    machine_.setSpeed(speed_);
    machine_.update(deltaTime);
    // A state behaviour may have switched us off or swapped the controller.
    if (!isActiveAndEnabled() || !machine_.bound()) return;

    machine_.evaluate(localPos_, localRot_);
    for (int i = 0; i < int(bones_.size()); ++i) {
        // IK bones are posed every frame too, so a solved arm goes back to its animation.
        if (!machine_.isDriven(i) && !(ikLayers_ && ikBone_[i])) continue;
        if (Transform* b = bone(i)) {
            b->setLocalPosition(localPos_[i]);
            b->setLocalRotation(localRot_[i]);
        }
    }
    // Root motion comes before IK so that world-space hand and look-at goals are solved from the
    // object's final place this frame.
    applyMotion();
    runIkPass();
}

void Animator::applyMotion() {
    Transform& t = transform();
    const Quat rot = t.rotation();
    // Turns the local delta into world space: with the object yawed 90 degrees, a step of (0,0,1)
    // becomes (1,0,0).
    deltaPosition_ = rot * machine_.rootDeltaPosition();
    const Quat localTurn = Euler(machine_.rootDeltaEuler());
    // Conjugating by rot expresses the local turn in world axes, so deltaRotation_ * rot equals
    // rot * localTurn.
    deltaRotation_ = Normalized(rot * localTurn * Inverse(rot));
    if (!applyRootMotion_) return;
    RootMotionReceiver* receiver = nullptr;
    for (const auto& c : object().components()) {
        if (c->isDestroyed() || !c->enabled()) continue;
        if ((receiver = dynamic_cast<RootMotionReceiver*>(c.get()))) break;
    }
    if (receiver) {
        receiver->applyRootMotion(deltaPosition_, deltaRotation_);
        // The rotation is read again here because the receiver has just run and may have changed
        // it.
        if (!receiver->takesRotation()) t.setRotation(Normalized(deltaRotation_ * t.rotation()));
    } else {
        t.setPositionAndRotation(t.position() + deltaPosition_, Normalized(deltaRotation_ * rot));
    }
}

void Animator::runIkPass() {
    if (!ikLayers_) return;
    // This copy keeps the layer list alive while callbacks run, and lets the check below notice a
    // swapped controller.
    const auto controller = machine_.controller();
    for (Goal& g : goals_) g.positionWeight = g.rotationWeight = 0.f;
    lookAtWeight_ = 0.f;
    for (int layer = 0; layer < int(controller->layers.size()); ++layer) {
        if (!controller->layers[layer].ikPass) continue;
        // Index loop: a callback may add components.
        for (size_t i = 0; i < object().components().size(); ++i) {
            Component* c = object().components()[i].get();
            if (!c->isDestroyed() && c->isActiveAndEnabled()) c->onAnimatorIK(layer);
        }
        // Goals set for a replaced controller or a disabled component are dropped unsolved.
        if (!isActiveAndEnabled() || machine_.controller() != controller) return;
    }
    solveHand(arms_[0], goals_[0]);
    solveHand(arms_[1], goals_[1]);
    if (lookAtWeight_ > 0.f) {
        if (Transform* head = bone(head_)) {
            const Vec3 fwd = head->forward();
            const Vec3 to = Normalized(lookAt_ - head->position());
            // A usable direction has squared length 1; a target lying on the head gives none, and
            // the head then keeps its pose.
            if (SqrMagnitude(to) > 0.5f) {
                // The weight scales the angle: a target 40 degrees off at weight 0.5 turns the
                // head by 20.
                const Quat turn = Slerp(kQuatIdentity, FromToRotation(fwd, to), lookAtWeight_);
                head->setRotation(Normalized(turn * head->rotation()));
            }
        }
    }
}

void Animator::solveHand(const Chain& chain, const Goal& goal) {
    if (goal.positionWeight <= 0.f && goal.rotationWeight <= 0.f) return;
    Transform* upper = bone(chain.upper);
    Transform* lower = bone(chain.lower);
    Transform* hand = bone(chain.hand);
    if (!upper || !lower || !hand) return;
    if (goal.positionWeight > 0.f) {
        const Vec3 a = upper->position(), b = lower->position(), c = hand->position();
        // Elbows bend down and back when the arm is straight.
        const Vec3 hint = transform().rotation() * Normalized(Vec3(0.f, -1.f, -0.5f));
        TwoBoneIkResult r = solveTwoBoneIk(a, b, c, goal.position, goal.positionWeight, hint);
        // Both world rotations are read before the upper arm turns, since turning it carries its
        // children along. The lower delta therefore applies to the rotation before the solve.
        const Quat lowerWorld = lower->rotation();
        const Quat handWorld = hand->rotation();
        upper->setRotation(Normalized(r.upperDelta * upper->rotation()));
        lower->setRotation(Normalized(r.lowerDelta * lowerWorld));
        hand->setRotation(handWorld);  // the hand keeps its animated orientation
    }
    // Runs after the position solve, so it blends from the hand's animated orientation. A rotation
    // weight alone turns the hand without moving the arm.
    if (goal.rotationWeight > 0.f)
        hand->setRotation(Slerp(hand->rotation(), goal.rotation, goal.rotationWeight));
}

// ---- registration -----------------------------------------------------------------------------

void Animator::describe(TypeBuilder<Animator>& t) {
    t.field("applyRootMotion", &Animator::applyRootMotion_);
    t.field("speed", &Animator::speed_);
}

Animator::Animator() = default;
Animator::~Animator() = default;

}  // namespace zs
