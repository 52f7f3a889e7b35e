/*
 * Mirrors the scene's colliders, rigid bodies, joints and characters into a physics world and
 * carries the results back. Each fixed step pushes transforms changed by code into the world,
 * builds waiting joints, moves the characters, steps, writes body poses back and then calls the
 * hooks. Stored transform versions tell a change made by code from one this system wrote itself,
 * so each write here must record the new version. World objects carry their component's address as
 * user data, so an id must be checked before that address is used.
 */
#include "engine/physics/PhysicsSystem.h"

#include "engine/core/Log.h"
#include "engine/physics/CharacterBody.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

#include <algorithm>

namespace zs {

namespace {

// Recomputing a pose relative to its body leaves rounding noise; offsets up to this size do not
// count as a move.
constexpr float kPoseEpsilon = 1e-5f;

/// The objects that hear a collider's hooks: its own, and the one carrying its body.
int hookTargets(Collider& c, Object* out[2]) {
    // The second slot is filled only when the body sits on another object; otherwise one object
    // would hear the same hook twice.
    out[0] = &c.object();
    RigidBody* rb = c.attachedRigidbody();
    if (rb && &rb->object() != out[0]) {
        out[1] = &rb->object();
        return 2;
    }
    return 1;
}

/// Calls `hook` on every live component of the objects carrying `receiver`. Components are
/// taken by handle first: a hook may add, disable or destroy components and colliders.
template <typename Hook>
void deliver(Collider& receiver, Hook&& hook) {
    Object* targets[2];
    int n = hookTargets(receiver, targets);
    // Handles of both objects are taken before the first hook runs, since a hook on one may
    // destroy the other.
    std::vector<Handle<Object>> objects;
    for (int i = 0; i < n; ++i) objects.push_back(targets[i]->handle());
    for (const Handle<Object>& ho : objects) {
        Object* o = ho.get();
        if (!o || !o->activeInHierarchy() || o->isDestroyed()) continue;
        std::vector<Handle<Component>> components;
        for (const auto& c : o->components())
            if (!c->isDestroyed()) components.push_back(c->handle());
        for (const Handle<Component>& hc : components) {
            Component* c = hc.get();
            if (!c || c->isDestroyed()) continue;
            // A hook returns false once the collider it reports is gone; that ends the delivery
            // for the second object too.
            if (!hook(*c)) return;
        }
    }
}

}  // namespace

PhysicsSystem::PhysicsSystem(Scene& scene) : SceneSystem(scene) {}

PhysicsSystem::~PhysicsSystem() {
    logInfo("Physics of scene \"", scene().name(), "\" closed: ", world_.bodyCount(),
            " bodies, ", world_.shapeCount(), " shapes, ", world_.jointCount(),
            " joints still alive");
    // Components that outlive the system must not reach into the freed world.
    for (Collider* c : colliders_) {
        c->shape_ = {};
        c->ownBody_ = {};
    }
    for (RigidBody* b : bodies_) b->body_ = {};
    for (ConfigurableJoint* j : joints_) j->joint_ = {};
}

Collider* PhysicsSystem::colliderOf(ShapeId shape) const {
    // The id is tested first, because the address kept with a removed shape may belong to a
    // destroyed collider.
    if (!world_.isValid(shape)) return nullptr;
    return reinterpret_cast<Collider*>(world_.shapeUserData(shape));
}

// ---- colliders --------------------------------------------------------------------------------

ShapeDef PhysicsSystem::placedDef(const Collider& c, const RigidBody* body) const {
    // The scale goes into the shape's size and offset here, as the body's own pose holds only
    // position and rotation.
    const Transform& t = c.transform();
    ShapeDef def = c.shapeDef(t.lossyScale());
    def.trigger = c.isTrigger();
    def.layer = c.object().layer();
    def.userData = reinterpret_cast<uint64_t>(&c);
    if (body) {
        const Transform& bt = body->transform();
        Quat inv = Inverse(bt.rotation());
        // World centre brought into the body's frame: with an unrotated body at (10, 0, 0), a
        // centre at (10, 2, 0) becomes (0, 2, 0).
        def.center = inv * (t.transformPoint(c.center()) - bt.position());
        def.rotation = Normalized(inv * t.rotation());
    } else {
        // The collider's own body stands at the object's position, so only scale is left to apply:
        // centre (0, 1, 0) at scale 2 becomes (0, 2, 0).
        def.center = c.center() * t.lossyScale();
        def.rotation = kQuatIdentity;
    }
    return def;
}

void PhysicsSystem::attach(Collider& c) {
    // A second call changes nothing; moving to another body takes a detach first.
    if (c.shape_) return;
    if (c.shapeDef({1.f, 1.f, 1.f}).type == ShapeType::Mesh && !c.shapeDef({1.f, 1.f, 1.f}).mesh)
        return;  // a mesh collider without its mesh yet
    Transform& t = c.transform();
    RigidBody* rb = nullptr;
    // Climbs from the object to the root and stops at the first body already in the world. A
    // RigidBody not yet added is passed over; addBody attaches the colliders below it again when
    // it arrives.
    if (!c.ownsBody())
        for (Transform* p = &t; p && !rb; p = p->parent())
            for (RigidBody* candidate : p->object().getComponents<RigidBody>())
                if (candidate->body_ && world_.isValid(candidate->body_)) {
                    rb = candidate;
                    break;
                }
    ShapeDef def = placedDef(c, rb);
    BodyId body;
    if (rb) {
        body = rb->body_;
        c.body_ = Handle<RigidBody>(rb);
    } else {
        // Static geometry keeps the object's rotation on its body; the character stays upright.
        c.ownBody_ = world_.createBody({.type = c.ownsBody() ? BodyType::Kinematic : BodyType::Static,
                                        .position = t.position(),
                                        .rotation = c.ownsBody() ? kQuatIdentity : t.rotation(),
                                        .userData = reinterpret_cast<uint64_t>(&c)});
        body = c.ownBody_;
    }
    c.shape_ = world_.addShape(body, def);
    // Remembered so that syncBeforeStep reacts only to changes made after this point.
    c.layer_ = def.layer;
    c.version_ = t.version();
    // When the world refuses the shape, the body made just for it must go too, or it would stay
    // behind empty.
    if (!c.shape_ && c.ownBody_) {
        world_.destroyBody(c.ownBody_);
        c.ownBody_ = {};
    }
}

void PhysicsSystem::detach(Collider& c, bool tellOthers) {
    if (!c.shape_) return;
    ShapeId gone = c.shape_;
    std::vector<TriggerEvent> pairs;
    // The overlaps have to be read while the shape still exists; after removeShape its id is void.
    if (tellOthers) pairs = world_.triggerPairsOf(gone);
    world_.removeShape(gone);
    // All links are cleared before any hook runs, so a hook already sees this collider out of the
    // world and a nested detach returns at once.
    c.shape_ = {};
    if (c.ownBody_) world_.destroyBody(c.ownBody_);
    c.ownBody_ = {};
    c.body_ = {};
    // The other side of each overlap hears one exit now, while this collider still exists.
    Handle<Collider> self(&c);
    for (const TriggerEvent& p : pairs) {
        // The leaving shape can be on either side of the pair, so the opposite one is picked.
        Collider* other = colliderOf(p.trigger == gone ? p.other : p.trigger);
        // An earlier exit hook may have removed the other collider or destroyed this one.
        if (!other || !self.get()) continue;
        deliver(*other, [&](Component& comp) {
            if (!self.get()) return false;
            comp.onTriggerExit(c);
            return true;
        });
    }
}

void PhysicsSystem::addCollider(Collider& c) {
    if (std::find(colliders_.begin(), colliders_.end(), &c) == colliders_.end())
        colliders_.push_back(&c);
    // A collider that attach turns down, such as a mesh without data, stays listed, so
    // reattachUnder can try it again.
    attach(c);
}

void PhysicsSystem::removeCollider(Collider& c) {
    // Taken off the list before the exit hooks run, so a reattachUnder started by one of them does
    // not bring it back.
    std::erase(colliders_, &c);
    detach(c, true);
}

void PhysicsSystem::forgetCollider(Collider& c) {
    std::erase(colliders_, &c);
    detach(c, false);
}

void PhysicsSystem::refreshCollider(Collider& c) {
    if (!c.shape_) return;
    // Replaces the geometry under the same shape id, relative to the body it already has.
    world_.setShapeGeometry(c.shape_, placedDef(c, c.body_.get()));
    c.version_ = c.transform().version();
}

void PhysicsSystem::reattachUnder(Object& root) {
    std::vector<Collider*> under;
    for (Collider* c : colliders_)
        if (&c->object() == &root || c->transform().isChildOf(root.transform()))
            under.push_back(c);
    // Detaching first lets attach search again for the nearest body, which may be a new one or one
    // farther up.
    for (Collider* c : under) {
        detach(*c, true);
        if (c->isActiveAndEnabled()) attach(*c);
    }
}

// ---- bodies and joints ------------------------------------------------------------------------

void PhysicsSystem::addBody(RigidBody& b) {
    if (std::find(bodies_.begin(), bodies_.end(), &b) == bodies_.end()) bodies_.push_back(&b);
    if (!world_.isValid(b.body_)) {
        Transform& t = b.transform();
        b.body_ = world_.createBody({.type = b.isKinematic_ ? BodyType::Kinematic : BodyType::Dynamic,
                                     .position = t.position(),
                                     .rotation = t.rotation(),
                                     .mass = b.mass_,
                                     .drag = b.drag_,
                                     .angularDrag = b.angularDrag_,
                                     .maxAngularVelocity = b.maxAngularVelocity_,
                                     .useGravity = b.useGravity_,
                                     .freezeRotation = b.freezeRotation_,
                                     .userData = reinterpret_cast<uint64_t>(&b)});
        // The body was created at this pose, so the next sync must not take it for a move.
        b.version_ = t.version();
    }
    // Colliders enabled earlier may hang on static bodies or on an ancestor's body. This has to
    // follow the creation above, as attach accepts only bodies that exist in the world.
    reattachUnder(b.object());
}

void PhysicsSystem::removeBody(RigidBody& b) {
    std::erase(bodies_, &b);
    if (!b.body_) return;
    std::vector<Collider*> carried;
    for (Collider* c : colliders_)
        if (c->body_.get() == &b) carried.push_back(c);
    // Shapes leave before their body does, so their overlaps can still be read and reported.
    for (Collider* c : carried) detach(*c, true);
    world_.destroyBody(b.body_);
    // With the id cleared, the search in attach passes over this body.
    b.body_ = {};
    // Colliders that stay enabled fall back to a parent's body or to static geometry.
    for (Collider* c : carried)
        if (c->isActiveAndEnabled()) attach(*c);
}

void PhysicsSystem::addJoint(ConfigurableJoint& j) {
    if (std::find(joints_.begin(), joints_.end(), &j) == joints_.end()) joints_.push_back(&j);
    // The joint itself is made by buildJoints, so it does not matter whether the joint or its
    // bodies are enabled first.
    j.dirty_ = true;
}

void PhysicsSystem::removeJoint(ConfigurableJoint& j) {
    std::erase(joints_, &j);
    world_.destroyJoint(j.joint_);
    j.joint_ = {};
    // Forgetting the old bodies leaves nothing stale to compare with if the joint is enabled
    // again.
    j.builtBody_ = j.builtConnected_ = {};
}

void PhysicsSystem::buildJoints() {
    for (ConfigurableJoint* j : joints_) {
        if (j->broken_) continue;
        RigidBody* rb = j->getComponent<RigidBody>();
        BodyId a = rb && world_.isValid(rb->body_) ? rb->body_ : BodyId{};
        RigidBody* other = j->connected_.get();
        if (!other && !j->connected_.isNull()) j->connected_ = {};  // gone: hold to the world
        BodyId b = other && world_.isValid(other->body_) ? other->body_ : BodyId{};
        // An empty b normally means the world. If a connected RigidBody exists but is not in the
        // world yet, the joint must wait, or it would pin this body to the world instead.
        bool waiting = !a || (other && !b);
        if (waiting) {
            if (world_.isValid(j->joint_)) world_.destroyJoint(j->joint_);
            j->joint_ = {};
            continue;
        }
        // A different body on this side needs a whole new joint; a different connected body is
        // swapped in place further down.
        if (!world_.isValid(j->joint_) || j->builtBody_ != a) {
            world_.destroyJoint(j->joint_);
            JointDef def = j->jointDef();
            def.body = a;
            def.connectedBody = b;
            j->joint_ = world_.createJoint(def);
            j->builtBody_ = a;
            j->builtConnected_ = b;
            // jointDef has just read the current settings, so nothing is left to send.
            j->dirty_ = false;
            continue;
        }
        if (j->builtConnected_ != b) {
            world_.setJointConnectedBody(j->joint_, b);
            j->builtConnected_ = b;
        }
        if (j->dirty_) {
            world_.setJointLimits(j->joint_, j->jointDef());
            j->dirty_ = false;
        }
    }
}

void PhysicsSystem::addCharacter(CharacterBody& c) {
    if (std::find(characters_.begin(), characters_.end(), &c) == characters_.end())
        characters_.push_back(&c);
}

void PhysicsSystem::removeCharacter(CharacterBody& c) { std::erase(characters_, &c); }

CharacterMoveResult PhysicsSystem::moveCharacter(CharacterBody& c, const Vec3& delta) {
    Transform& t = c.transform();
    // Out of the world there is nothing to sweep: the position comes back unchanged with all three
    // flags false.
    if (!c.ownBody_) return {t.position(), false, false, false};
    // A version other than the stored one means code moved the object since the last move, so the
    // body jumps there before sweeping on.
    if (t.version() != c.version_) world_.teleport(c.ownBody_, t.position(), kQuatIdentity);
    CharacterMoveResult r = world_.moveCharacter(
        c.ownBody_, delta,
        {.skinWidth = c.skinWidth, .slopeLimit = c.slopeLimit, .stepOffset = c.stepOffset});
    t.setPosition(r.position);
    // Setting the position changes the version; recording it keeps the next call from seeing this
    // move as an outside one.
    c.version_ = t.version();
    return r;
}

// ---- the step ---------------------------------------------------------------------------------

void PhysicsSystem::syncBeforeStep(float dt) {
    for (Collider* c : colliders_) {
        if (!c->shape_) continue;
        Object& o = c->object();
        if (o.layer() != c->layer_) {
            world_.setShapeLayer(c->shape_, o.layer());
            c->layer_ = o.layer();
        }
        Transform& t = o.transform();
        // A character's version_ is left as it is, because moveCharacter compares it to find moves
        // made by code.
        if (t.version() == c->version_ || c->ownsBody()) continue;
        c->version_ = t.version();
        if (c->ownBody_) {
            world_.setTransform(c->ownBody_, t.position(), t.rotation());  // static geometry moved
        } else if (RigidBody* rb = c->body_.get(); rb && &rb->object() != &o) {
            // A collider on a child object: refresh its place on the body if it moved there.
            ShapeDef def = placedDef(*c, rb);
            // A new version alone proves little, as the child also moves with its parent. If both
            // shift by 5 the centre on the body is unchanged and the geometry stays.
            const ShapeDef* now = world_.shapeDef(c->shape_);
            if (now && (Distance(now->center, def.center) > kPoseEpsilon ||
                        Angle(now->rotation, def.rotation) > 0.01f))
                world_.setShapeGeometry(c->shape_, def);
        }
    }
    for (RigidBody* b : bodies_) {
        Transform& t = b->transform();
        // Poses set by writeBack carry their recorded version, so only bodies moved from elsewhere
        // get past this test.
        if (!b->body_ || t.version() == b->version_) continue;
        b->version_ = t.version();
        // Kinematic bodies follow with the velocity of the move; a dynamic one moved by code
        // jumps there, keeping its velocity.
        world_.setTransform(b->body_, t.position(), t.rotation());
    }
    // Joints are built after the bodies have been placed, and before the step that must obey them.
    buildJoints();
    // Handles let the loop skip a character that an earlier one's move destroyed, and the list may
    // change meanwhile.
    std::vector<Handle<CharacterBody>> characters;
    for (CharacterBody* c : characters_) characters.push_back(Handle<CharacterBody>(c));
    for (const Handle<CharacterBody>& h : characters)
        if (CharacterBody* c = h.get(); c && c->isActiveAndEnabled()) c->fixedStepMove(dt);
}

void PhysicsSystem::writeBack() {
    // Parents first, so a child body's pose is not moved again by its parent's.
    auto depth = [](const RigidBody* b) {
        // A root object has depth 0, its child 1, and so on.
        int d = 0;
        for (const Transform* p = b->transform().parent(); p; p = p->parent()) ++d;
        return d;
    };
    // The depth is worked out once per body rather than in each comparison. Done child first, a
    // child set to 5 would end at 6 when its parent then moved by 1.
    std::vector<std::pair<int, RigidBody*>> order;
    order.reserve(bodies_.size());
    // Sleeping bodies did not move; leaving their objects alone keeps renderers' caches.
    for (RigidBody* b : bodies_)
        if (b->body_ && !b->isKinematic_ && !world_.isSleeping(b->body_))
            order.emplace_back(depth(b), b);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    for (auto& [d, b] : order) {
        Transform& t = b->transform();
        t.setPositionAndRotation(world_.position(b->body_), world_.rotation(b->body_));
        // Without this the next syncBeforeStep would push the simulated pose back as a move made
        // by code.
        b->version_ = t.version();
    }
    // Colliders carried along moved with their bodies; they are where the world has them.
    for (Collider* c : colliders_)
        if (c->body_.get()) c->version_ = c->transform().version();
}

void PhysicsSystem::deliverJointBreaks() {
    std::vector<JointBreakEvent> breaks = world_.jointBreakEvents();
    for (const JointBreakEvent& e : breaks) {
        // Looked up by id each time, since an earlier callback may have removed this joint from
        // the list.
        auto it = std::find_if(joints_.begin(), joints_.end(),
                               [&](ConfigurableJoint* j) { return j->joint_ == e.joint; });
        if (it == joints_.end()) continue;
        ConfigurableJoint& j = **it;
        Handle<ConfigurableJoint> alive(&j);
        // The joint stays listed until its component is destroyed; this flag keeps buildJoints
        // from making it anew.
        j.broken_ = true;
        j.joint_ = {};
        if (j.onBreak) {
            // The copy keeps the function alive even if it replaces onBreak or destroys the joint
            // while running.
            auto callback = j.onBreak;
            callback(e.force);
        }
        // Both the callback and the message may destroy the joint, so the handle is asked again
        // after each.
        if (ConfigurableJoint* still = alive.get()) {
            still->object().send("OnJointBreak", Value(e.force));
            if (ConfigurableJoint* last = alive.get(); last && !last->isDestroyed())
                last->destroy(*last);
        }
    }
}

void PhysicsSystem::deliverTriggers() {
    // A local list, because hooks can change the world while the events are being handed out.
    std::vector<TriggerEvent> events = world_.triggerEvents();
    for (const TriggerEvent& e : events) {
        // Each event is told twice with the roles swapped: first to the trigger, then to the
        // collider that overlaps it.
        for (int side = 0; side < 2; ++side) {
            // Either side may have left the world in an earlier hook; then the event is void.
            Collider* receiver = colliderOf(side == 0 ? e.trigger : e.other);
            Collider* other = colliderOf(side == 0 ? e.other : e.trigger);
            if (!receiver || !other) break;
            ShapeId otherShape = side == 0 ? e.other : e.trigger;
            deliver(*receiver, [&](Component& comp) {
                // The id is tested before each component's call; once the shape is gone, the
                // reference to the other collider may be dangling.
                if (!world_.isValid(otherShape)) return false;
                switch (e.phase) {
                case PairPhase::Enter: comp.onTriggerEnter(*other); break;
                case PairPhase::Stay: comp.onTriggerStay(*other); break;
                case PairPhase::Exit: comp.onTriggerExit(*other); break;
                }
                return true;
            });
        }
    }
}

void PhysicsSystem::deliverContacts() {
    std::vector<ContactEvent> events = world_.contactEvents();
    for (const ContactEvent& e : events) {
        for (int side = 0; side < 2; ++side) {
            Collider* receiver = colliderOf(side == 0 ? e.a : e.b);
            Collider* other = colliderOf(side == 0 ? e.b : e.a);
            if (!receiver || !other) break;
            ShapeId otherShape = side == 0 ? e.b : e.a;
            // Seen from b the vectors turn round: a relative velocity of (0, -3, 0) for a is (0,
            // 3, 0) for b, and so are impulse and normals.
            float sign = side == 0 ? 1.f : -1.f;  // event values are seen from a
            // Built once per side and shared by all components hearing this event, so it lives
            // only until deliver returns.
            Collision collision;
            collision.collider = other;
            collision.rigidbody = other->attachedRigidbody();
            collision.relativeVelocity = e.relativeVelocity * sign;
            collision.impulse = e.impulse * sign;
            for (const PhysicsContactPoint& p : e.points)
                collision.contacts.push_back({p.point, p.normal * sign, p.separation});
            deliver(*receiver, [&](Component& comp) {
                if (!world_.isValid(otherShape)) return false;
                if (e.phase == PairPhase::Exit)
                    comp.onCollisionExit(collision);
                else
                    comp.onCollisionEnter(collision);
                return true;
            });
        }
    }
}

// The order matters: changes made by code must enter the world before it steps, and poses must be
// written back before the event hooks, which then find objects where the step left them.
void PhysicsSystem::fixedStep(float dt) {
    syncBeforeStep(dt);
    world_.step(dt);
    writeBack();
    deliverJointBreaks();
    deliverTriggers();
    deliverContacts();
}

}  // namespace zs
