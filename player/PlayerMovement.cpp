/*
 * Runs the survivor's controller: start resolves handles, settings and the camera type, and each
 * lateUpdate does a movement step and then a camera step, both chosen by camType. On the owner the
 * movement step reads input and measures the aim; on a replica it eases the body toward the pose
 * that readStream left in syncData. Both movement steps drive the animator and end in finishStep.
 * The grenade and hit coroutines stop walking through isBusy and a zeroed inputMagnitude. The
 * stream methods do nothing until start has set isReady, and must handle the same values in the
 * same order.
 */
#include "player/PlayerMovement.h"

#include "data/Constants.h"
#include "data/PrefKeys.h"
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Vignette.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "hud/HUDProcessing.h"
#include "net/NetView.h"
#include "net/RoomClient.h"
#include "player/ZPlayerInput.h"
#include "weapons/GunShootingBase.h"
#include "weapons/WeaponManager.h"

#include <cmath>

namespace zs {

namespace {

// The upper-body layer of the survivor's state machine.
constexpr int kUpperBodyLayer = 1;

// Streamed poses lie within this many metres of the origin on each axis: level files hold no
// geometry beyond it, so a pose past it comes from a damaged or hostile packet.
constexpr float kMaxStreamedCoordinate = 10000.f;

// Yaw of the rotation that turns world forward onto `v`, in (-180, 180].
float yawOf(const Vec3& v) {
    // Going through 0..360 and back makes the range half open: -90 becomes 270 and returns as -90,
    // while -180 becomes 180 and stays there.
    float a = std::atan2(v.x, v.z) * kRad2Deg;
    if (a < 0.f) a += 360.f;
    if (a >= 360.f) a -= 360.f;
    return a > 180.f ? a - 360.f : a;
}

}  // namespace

void PlayerMovement::describe(TypeBuilder<PlayerMovement>& t) {
    t.field("animatorObj", &PlayerMovement::animatorObj)
        .field("gimbalPivot", &PlayerMovement::gimbalPivot)
        .field("cameraHolder", &PlayerMovement::cameraHolder)
        .field("camAimingOffset", &PlayerMovement::camAimingOffset)
        .field("commonRaycaster", &PlayerMovement::commonRaycaster)
        .field("meleeCam", &PlayerMovement::meleeCam)
        .field("LHandIK", &PlayerMovement::LHandIK)
        .field("RHandIK", &PlayerMovement::RHandIK)
        .field("camDefTPSLocalPos", &PlayerMovement::camDefTPSLocalPos)
        .field("camDefSideLocalPos", &PlayerMovement::camDefSideLocalPos)
        .field("aimTarget", &PlayerMovement::aimTarget)
        .field("crosshair", &PlayerMovement::crosshair)
        .field("pl_crosshair", &PlayerMovement::pl_crosshair)
        .field("lasercrosshair", &PlayerMovement::lasercrosshair)
        .field("lm", &PlayerMovement::lm)
        .field("grenade", &PlayerMovement::grenade)
        .field("grenadeSpawnPoint", &PlayerMovement::grenadeSpawnPoint)
        .field("camType", &PlayerMovement::camType)
        .field("AutoFire", &PlayerMovement::AutoFire)
        .field("weaponType", &PlayerMovement::weaponType)
        .field("weaponSlot", &PlayerMovement::weaponSlot)
        .field("LHandIK_Weapon", &PlayerMovement::LHandIK_Weapon)
        .field("currentAimingFOV", &PlayerMovement::currentAimingFOV)
        .field("currentAimingOffset", &PlayerMovement::currentAimingOffset)
        .field("vignetteAmount", &PlayerMovement::vignetteAmount)
        .field("lookForwardVector", &PlayerMovement::lookForwardVector)
        .field("grenadeCount", &PlayerMovement::grenadeCount)
        .field("horizontalClamp", &PlayerMovement::horizontalClamp)
        .field("sfxInProgress", &PlayerMovement::sfxInProgress)
        .field("rotationX", &PlayerMovement::rotationX)
        .field("rotationY", &PlayerMovement::rotationY);
    // Messages are found by these names, so the string here has to match the one outfitRoutine
    // passes to the view.
    t.rpc("RPC_SetSkin", &PlayerMovement::RPC_SetSkin);
    t.rpc("RPC_Reloading", &PlayerMovement::RPC_Reloading);
    t.invokable("SensitivityXChanged", &PlayerMovement::SensitivityXChanged)
        .invokable("SensitivityYChanged", &PlayerMovement::SensitivityYChanged)
        .invokable("InvertYChanged", &PlayerMovement::InvertYChanged)
        .invokable("AutoFireChanged", &PlayerMovement::AutoFireChanged)
        .invokable("SwitchCamera", &PlayerMovement::SwitchCamera)
        .invokable("toGrenadeThrow", &PlayerMovement::toGrenadeThrow);
}

PrefStore* PlayerMovement::prefs() const { return engine().service<PrefStore>(); }

Transform* PlayerMovement::body() const {
    Object* o = animatorObj.get();
    return o ? &o->transform() : nullptr;
}

void PlayerMovement::setLayer1Weight(float w) {
    if (Animator* a = anim.get()) a->setLayerWeight(kUpperBodyLayer, w);
}

// ---- start ------------------------------------------------------------------------------------

void PlayerMovement::start() {
    PrefStore* store = prefs();
    sensitivityX = store ? keys::SensX.read(*store) : keys::SensX.def;
    sensitivityY = store ? keys::SensY.read(*store) : keys::SensY.def;
    invertY = store ? keys::InvertY.read(*store) : keys::InvertY.def;

    NetView* view = getComponent<NetView>();
    netView = Handle<NetView>(view);
    // Without a NetView the survivor is its own owner, so the input-driven path also runs with no
    // network object.
    owner_ = !view || view->isMine();
    ZPlayerInput* in = getComponent<ZPlayerInput>();
    zInput = Handle<ZPlayerInput>(in);
    hud = Handle<HUDProcessing>(getComponentInChildren<HUDProcessing>(true));
    const bool bot = in && in->isAI;
    rotationX = 0.f;
    Camera* cam = Camera::main(scene());
    mainCamera = Handle<Camera>(cam);
    Object* bodyObj = animatorObj.get();
    Animator* a = bodyObj ? bodyObj->getComponent<Animator>() : nullptr;
    anim = Handle<Animator>(a);
    // Replicas follow the owner's stream; their animations must not move the body as well.
    if (a && !owner_) a->setApplyRootMotion(false);

    Physics physics(scene());
    playerLayer_ = physics.layers().nameToLayer("Player");

    Transform* b = body();
    if (Object* pivot = gimbalPivot.get(); pivot && b) pivot->transform().setPosition(b->position() + 1.4f * kVec3Up);
    setLayer1Weight(1.f);

    if (cam) {
        Vignette* v = cam->object().getComponent<Vignette>();
        pp = Handle<Vignette>(v);
        if (v) vigSettings = {v->enabled(), v->intensity()};
    }

    lookRightVector = Euler(0.f, 90.f, 0.f) * lookForwardVector;

    if (!owner_ || bot)
        for (const Handle<Object>& h : multiplayerTurnOffObj)
            if (Object* o = h.get()) o->setActive(false);

    if (AutoFire) startRoutine(primaryAutoFire());

    const int32_t frags = store ? keys::totalFrags.read(*store) : keys::totalFrags.def;
    // One extra grenade for each full 500 frags; the integer division drops the rest, so 1250
    // frags give 8 + 2 = 10.
    grenadeCount = 8 + frags / 500;
    if (HUDProcessing* h = hud.get()) h->i_currentGrenades = grenadeCount;

    if (Object* c = crosshair.get()) c->setActive(false);

    // Exclusive or flips these three bits: a layer that lm contains is taken out, and one that it
    // lacks is put in.
    lmAnticlip = lm ^ physics.layers().mask({"Player", "Water", "Enemy"});

    if (camType == CamType::side) {
        if (Object* c = crosshair.get()) c->setActive(false);
        mousePos = Vec3(input().screenWidth() * 0.5f, input().screenHeight() * 0.5f, 0.f);
        // Touch controls only where there is a touch screen: a desktop keeps keyboard and mouse
        // in the side view too.
        if (in) in->isTouch = input().touchSupported();
    }

    const std::string mapName = store ? keys::locationName.read(*store) : std::string(keys::locationName.def);
    const int32_t sector = store ? keys::locationNum.read(*store) : keys::locationNum.def;
    // A level with no entry in the table reads as false and gets the side view.
    if (Constants::fpsCam.valueOr(Constants::locationKey(mapName, sector), false))
        SwitchCamera();
    else
        camType = CamType::side;

    placeFirstFrameCamera();

    // Only the owner chooses an outfit; replicas are dressed by the RPC_SetSkin message it sends.
    if (owner_) startRoutine(outfitRoutine());
    // Set last, because the stream methods test it and use the handles resolved above.
    isReady = true;
}

// Places the camera from the pivot along world axes, not the pivot's own: 4 back and 1.3 to the
// right, each scaled by scrollZoom, and 0.3 up. Without a camera or a pivot nothing moves.
void PlayerMovement::placeFirstFrameCamera() {
    Camera* cam = mainCamera.get();
    Object* pivot = gimbalPivot.get();
    if (!cam || !pivot) return;
    cam->transform().setPosition(pivot->transform().position() - 4.f * scrollZoom.x * kVec3Forward +
                                 1.3f * scrollZoom.y * kVec3Right + 0.3f * kVec3Up);
}

// ---- per frame --------------------------------------------------------------------------------

void PlayerMovement::lateUpdate() {
    ZPlayerInput* in = zInput.get();
    const bool bot = in && in->isAI;
    // Movement goes first, so the camera step sees the body and pivot where this frame put them.
    switch (camType) {
        case CamType::fps:
        case CamType::tps:
            UpdateOriginal(in, bot);
            ThirdPersonCamera(bot);
            break;
        case CamType::side:
            UpdatePlatformer(in, bot);
            PlatformerCamera(in, bot);
            break;
        case CamType::melee:
            UpdatePlatformer(in, bot);
            MeleeCamera();
            break;
    }
}

// Turns the owner's input into look angles, axes and the movement plane, which the rest of the
// step reads from the members. A bot skips the mouse part and keeps its look angles, but its axes
// and melee button are read like a human's.
void PlayerMovement::GetAxes(ZPlayerInput& in, bool bot) {
    if (!bot) {
        rotationX += in.GetAxis("Mouse X") * sensitivityX;
        rotationY += in.GetAxis("Mouse Y") * sensitivityY * invertY;
    }
    if (camType != CamType::fps) {
        // A single wrap per frame: 365 becomes 5 and -370 becomes -10. It comes before the clamps
        // so that they judge the wrapped angle. The fps type skips both.
        for (float* r : {&rotationX, &rotationY}) {
            if (*r < -360.f) *r += 360.f;
            if (*r > 360.f) *r -= 360.f;
        }
        rotationY = Clamp(rotationY, minimumY, maximumY);
        rotationX = Clamp(rotationX, minimumX, maximumX);
    }
    xyQuaternion = Euler(rotationY, rotationX, 0.f);

    if (input().getKeyDown("page up")) SwitchCamera();

    if (in.GetButtonDown("Melee")) {
        if (camType != CamType::tps) {
            Transform* b = body();
            Object* target = aimTarget.get();
            if (b && target) {
                // The target is looked at from the body's own height, so the body turns about the
                // vertical and does not lean.
                Vec3 p = target->transform().position();
                b->lookAt(Vec3(p.x, b->position().y, p.z));
            }
            rotationX = 0.f;
        }
        if (Animator* a = anim.get()) a->setTrigger("IsMelee");
    }

    // horizontalClamp limits only the positive direction; the negative one can always reach -1.
    horizontal = Clamp(in.GetAxis("Horizontal"), -1.f, horizontalClamp);
    vertical = in.GetAxis("Vertical");
    scroll = in.GetAxis("Mouse ScrollWheel");
    // Normalising removes how far the stick is pushed: (0.3, 0, 0.4) becomes (0.6, 0, 0.8). The
    // length taken from it later therefore tells moving from standing, while horizontal and
    // vertical keep the deflection for the animator.
    inputPlane = Normalized(Vec3(horizontal, 0.f, vertical));
}

void PlayerMovement::aimAngles(Transform& b) {
    // Angle gives no sign, so the dot product with the body's right side supplies it: negative
    // means the look direction lies to the left.
    HorAimAngle = Angle(lookFwdXZ, b.forward());
    if (Dot(lookFwdXZ, b.right()) < 0.f) HorAimAngle = -HorAimAngle;
    // The clamp keeps a dot product that rounding pushed just past 1 from making asin return NaN.
    // A look vector whose upward part is 0.5 gives 30 degrees.
    VerAimAngle = std::asin(Clamp(Dot(lookFwd, kVec3Up), -1.f, 1.f)) * kRad2Deg;
}

// Moves a replica a tenth of the remaining way on each call, which hides the gaps between packets.
// A body 1 metre behind a still goal is about 0.35 metres behind after ten frames.
void PlayerMovement::followStream(Transform& b) {
    Vec3 p = b.position();
    const Vec3 eased = p + (syncData.pos - p) * 0.1f;
    const Quat turned = Lerp(b.rotation(), syncData.qu, 0.1f);
    const bool finite = std::isfinite(eased.x) && std::isfinite(eased.y) && std::isfinite(eased.z) &&
                        std::isfinite(turned.x) && std::isfinite(turned.y) && std::isfinite(turned.z) &&
                        std::isfinite(turned.w);
    // A body that is somewhere absurd (pushed there before, or by physics) takes the streamed
    // pose, which readStream has checked, rather than handing non-finite values on.
    if (finite) b.setPositionAndRotation(eased, turned);
    else b.setPositionAndRotation(syncData.pos, syncData.qu);
}

void PlayerMovement::setMoveFloats(Animator* a, float dt, bool tps, float extra) {
    // Computed before the animator test because writeStream sends it and the callers use it, with
    // or without an animator.
    moveStartAngle = yawOf(inputPlane);
    if (!a) return;
    a->setFloat("Horizontal", aimingWalkGain * horizontal, 0.15f, dt);
    // The lane assist enters only through extra, so it bends the animation's forward motion
    // without changing the vertical value that is streamed.
    a->setFloat("Vertical", aimingWalkGain * vertical + extra, 0.15f, dt);
    a->setFloat("InputAngle", moveStartAngle, 0.15f, dt);
    a->setFloat("InputMagnitude", inputMagnitude);
    if (tps) a->setFloat("WalkStartAngle", moveStartAngle);
}

void PlayerMovement::UpdateOriginal(ZPlayerInput* in, bool bot) {
    Transform* b = body();
    if (!b) return;
    Animator* a = anim.get();
    const float dt = time().deltaTime();

    // The owner measures its aim here. A replica has no input to read and goes on with the angles,
    // axes and plane that the last accepted packet stored.
    if (owner_) {
        if (in) GetAxes(*in, bot);
        aimAngles(*b);
    } else {
        followStream(*b);
    }
    if (a) {
        a->setFloat("HorAimAngle", HorAimAngle, 0.15f, dt);
        a->setFloat("HorAimAngleFake", HorAimAngle, 0.15f, dt);
        a->setFloat("VerAimAngle", VerAimAngle, 0.05f, dt);
    }
    if (Object* pivot = gimbalPivot.get()) {
        pivot->transform().setPosition(b->position() + 1.4f * kVec3Up);
        // A replica that has not heard from its owner yet has no look rotation to take.
        if (glm::dot(xyQuaternion, xyQuaternion) > 0.f) pivot->transform().setLocalRotation(xyQuaternion);
    }
    // While a throw or a hit reaction runs, the zero that its coroutine wrote must survive, or the
    // owner's keys would start the walk again.
    if (!isBusy) inputMagnitude = Magnitude(inputPlane);
    setMoveFloats(a, dt, true, 0.f);

    if (inputMagnitude < 0.5f) {
        if (a) a->setBool("IsStopRU", true);
    } else {
        if (a) a->setBool("IsStopRU", false);
        // Only the owner turns the body toward the camera's heading; a replica already got its
        // rotation from followStream. The heading is flattened first so that looking up or down
        // does not tilt the body.
        if (owner_) {
            if (Object* holder = cameraHolder.get()) {
                Vec3 f = holder->transform().forward();
                f.y = 0.f;
                b->setRotation(Lerp(b->rotation(), LookRotation(f, kVec3Up), 0.1f));
            }
        }
        if (a) a->setFloat("WalkStopAngle", moveStartAngle);
    }

    finishStep(in, bot, *b, a, true);
}

void PlayerMovement::UpdatePlatformer(ZPlayerInput* in, bool bot) {
    Transform* b = body();
    if (!b) return;
    Animator* a = anim.get();
    const float dt = time().deltaTime();
    const float laneZ = b->localPosition().z;

    if (owner_) {
        if (in) GetAxes(*in, bot);
        aimAngles(*b);
        if (bot) HorAimAngle = VerAimAngle = 0.f;
    } else {
        followStream(*b);
    }

    // Lane assist: the side view keeps the body near the lane's centre line (local z 0).
    float extra = 0.f;
    // The correction points back to the centre line, is capped at 1 and vanishes within half a
    // unit of it. At z 2 with horizontal 0.8, c is -1 and extra is -0.8; at z 0.4, c counts as 0.
    // It scales with sideways input, so a standing survivor does not drift.
    if (std::fabs(horizontal) >= 0.2f) {
        float c = Clamp(-laneZ, -1.f, 1.f);
        if (std::fabs(c) < 0.5f) c = 0.f;
        extra = c * std::fabs(horizontal);
    }
    // Past 3 units from the centre line only input leading back to it counts. The plane is changed
    // along with the axis because the step's angle and magnitude come from the plane.
    if (laneZ > 3.f) {
        vertical = Clamp(vertical, -1.f, 0.f);
        inputPlane.z = vertical;
    }
    if (laneZ < -3.f) {
        vertical = Clamp(vertical, 0.f, 1.f);
        inputPlane.z = vertical;
    }
    // Cutting z can shorten the plane. At z 3.5 an input of (0.71, 0, 0.71) becomes (0.71, 0, 0),
    // and this restores it to (1, 0, 0) so that the magnitude still reads as full movement.
    inputPlane = Normalized(inputPlane);

    if (a) {
        a->setFloat("HorAimAngle", HorAimAngle, 0.15f, dt);
        a->setFloat("VerAimAngle", VerAimAngle, 0.05f, dt);
    }
    if (Object* pivot = gimbalPivot.get()) pivot->transform().setPosition(b->position() + 1.4f * kVec3Up);
    if (!isBusy) inputMagnitude = Magnitude(inputPlane);
    // The side view turns the body toward the fixed lookForwardVector instead of the camera's
    // heading, and the turn's speed follows the movement's magnitude.
    if (inputMagnitude > 0.1f)
        b->setRotation(Lerp(b->rotation(), LookRotation(lookForwardVector, kVec3Up), inputMagnitude * 0.1f));
    setMoveFloats(a, dt, false, extra);

    if (inputMagnitude < 0.5f) {
        if (a) a->setBool("IsStopRU", true);
    } else if (a) {
        a->setBool("IsStopRU", false);
        a->setFloat("WalkStopAngle", moveStartAngle);
        a->setFloat("WalkStartAngle", moveStartAngle);
    }

    finishStep(in, bot, *b, a, false);
}

// The end both movement steps share: sprint, the grenade button, ground and the aiming zoom.
void PlayerMovement::finishStep(ZPlayerInput* in, bool bot, Transform& b, Animator* a, bool rig) {
    if (owner_) {
        if (in) SprintHandler(*in, a);
    } else {
        // The two flags go in by value, which matters because the callee clears the members before
        // it looks at its arguments.
        SprintHandlerMultiplayer(lastSprintDown_, lastSprintUp_, a);
    }
    if (in && in->GetButtonDown("Fire3")) toGrenadeThrow();
    if (!bot) groundDetect(b, a);
    if (owner_ && !bot && in) aimingZoom(*in, rig);
}

void PlayerMovement::SprintHandler(ZPlayerInput& in, Animator* a) {
    // Key edges are ignored while falling, even a release. That does not leave shooting blocked,
    // since groundDetect lifts forbidShoot itself when a fall begins.
    if (isFallingTrig) return;
    auto& shoot = GunShootingBase::shared(engine());
    if (in.GetButtonDown("Sprint") && inputMagnitude > 0.5f) {
        if (a) {
            a->resetTrigger("SprintEnd");
            a->crossFadeInFixedTime("SprintLoop", 0.3f);
        }
        shoot.forbidShoot = true;
        // The edge stays set until writeStream has sent it, so a press between two packets is not
        // lost.
        syncData.sprintDown = true;
    }
    // The release is not tied to the movement's magnitude, unlike the press, so a survivor who
    // stopped first can still end the sprint and shoot again.
    if (in.GetButtonUp("Sprint")) {
        if (a) a->setTrigger("SprintEnd");
        shoot.forbidShoot = false;
        syncData.sprintUp = true;
    }
}

void PlayerMovement::SprintHandlerMultiplayer(bool buttonDown, bool buttonUp, Animator* a) {
    // Each received edge is played once, however many frames pass before the next packet.
    lastSprintDown_ = lastSprintUp_ = false;
    // Edges that arrive while the replica is nearly standing are dropped, not kept for later,
    // because the members were cleared above.
    if (inputMagnitude <= 0.5f || !a) return;
    if (buttonDown) {
        a->resetTrigger("SprintEnd");
        a->crossFadeInFixedTime("SprintLoop", 0.3f);
    }
    if (buttonUp) a->setTrigger("SprintEnd");
}

bool PlayerMovement::isOwnCollider(const Collider& c) const {
    // Walks from the collider up through its parents, so colliders on the body, the weapons or any
    // other descendant count as the survivor's own.
    for (const Transform* t = &c.transform(); t; t = t->parent())
        if (t == &transform()) return true;
    return false;
}

void PlayerMovement::groundDetect(Transform& b, Animator* a) {
    // The survivor's own capsule sits inside the probe and is on a layer `lm` sees (the aim
    // rays need "Player"), so the survivor's own colliders never count as ground.
    Physics physics(scene());
    bool grounded = false;
    // The sphere's centre is 0.1 above the body's origin and its radius is 0.5, so ground is found
    // down to 0.4 below the origin. Small steps and slopes therefore do not count as a fall.
    for (Collider* c : physics.overlapSphere(b.position() + 0.1f * kVec3Up, 0.5f, lm, QueryTriggers::Ignore)) {
        if (!isOwnCollider(*c)) {
            grounded = true;
            break;
        }
    }
    if (grounded) {
        if (a) a->setBool("IsFalling", false);
        // The flag makes the branch below run once per fall; clearing it on contact arms it for
        // the next one.
        isFallingTrig = false;
    } else if (!isFallingTrig) {
        Log::info("falling");
        if (a) {
            a->setBool("IsFalling", true);
            a->crossFadeInFixedTime("Rifle_FallingLoop", 0.2f);
            a->resetTrigger("SprintEnd");
        }
        isFallingTrig = true;
        GunShootingBase::shared(engine()).forbidShoot = false;
    }
}

// ---- grenade and hit --------------------------------------------------------------------------

void PlayerMovement::toGrenadeThrow() {
    // The busy test keeps a second press from starting another throw, or spending another grenade,
    // before the first coroutine has ended.
    if (isBusy || grenadeCount <= 0) return;
    startRoutine(grenadeRoutine());
}

Routine PlayerMovement::grenadeRoutine() {
    isBusy = true;
    grenadeCount -= 1;
    if (HUDProcessing* h = hud.get()) h->i_currentGrenades = grenadeCount;
    // The upper body lets go of the weapon in nine steps before the throw animation.
    for (int step = 1; step <= 9; ++step) {
        co_await waitSeconds(0.01f);
        // The weight runs 0.9, 0.8 and so on to 0.1; the line after the loop sets an exact 0.
        setLayer1Weight(1.f - 0.1f * static_cast<float>(step));
    }
    setLayer1Weight(0.f);
    inputMagnitude = 0.f;
    // The target point is fixed here, before the 0.6 second wind-up, so moving the aim during the
    // animation does not bend the throw. The spawn point is read after the wait, when the hand has
    // moved.
    Vec3 throwPoint = aimTarget ? aimTarget->transform().position() : kVec3Zero;
    if (Animator* a = anim.get()) a->setBool("IsGrenade", true);
    co_await waitSeconds(0.6f);

    if (Animator* a = anim.get()) a->setBool("IsGrenade", false);
    Vec3 from = grenadeSpawnPoint ? grenadeSpawnPoint->transform().position() : transform().position();
    if (Object* g = scene().instantiate(grenade, from, kQuatIdentity)) {
        g->transform().lookAt(throwPoint, kVec3Up);
        Vec3 d = throwPoint - from;
        // When the two points coincide there is no direction to divide out, so the grenade gets no
        // push instead of NaN.
        Vec3 dir = Magnitude(d) > 1e-5f ? d / Magnitude(d) : kVec3Zero;
        RigidBody* rb = g->getComponent<RigidBody>();
        if (!rb) rb = g->getComponentInChildren<RigidBody>();
        // As an impulse this gives a launch speed of 15 divided by the body's mass, so a heavier
        // grenade flies slower.
        if (rb) rb->addForce(15.f * dir, ForceMode::Impulse);
    }
    co_await waitSeconds(0.5f);
    setLayer1Weight(1.f);
    isBusy = false;
}

void PlayerMovement::toGetHit(Handle<Object> source, float health) { startRoutine(hitRoutine(source, health)); }

// Plays the reaction to a blow, then turns to the attacker and strikes back if health was above
// zero. That health is the value passed in when the blow landed, not the one after the wait.
Routine PlayerMovement::hitRoutine(Handle<Object> source, float health) {
    isBusy = true;
    inputMagnitude = 0.f;
    if (Animator* a = anim.get()) {
        a->setBool("IsGrenade", false);
        a->setBool("IsHit1", true);
    }
    co_await waitSeconds(0.5f);
    if (Animator* a = anim.get()) a->setBool("IsHit1", false);
    isBusy = false;
    // Resolved only after the wait, because the attacker may be gone by then; in that case there
    // is neither a turn nor a counter-blow.
    if (Object* s = source.get()) {
        if (Transform* b = body()) b->lookAt(s->transform().position(), kVec3Up);
        if (health > 0.f)
            if (Animator* a = anim.get()) a->setTrigger("IsMelee");
    }
}

// ---- outfit, reload relay, settings -----------------------------------------------------------

Routine PlayerMovement::outfitRoutine() {
    for (int i = 0; i < 5; ++i) co_await endOfFrame();
    ZPlayerInput* in = zInput.get();
    // The player record's outfit and colour join here once the account exists; until then a
    // survivor wears outfit 0 in colour 0, and a bot a random outfit.
    int32_t skin = 0;
    int32_t colour = 0;
    if (in && in->isAI) skin = random().range(0, 8);
    NetView* view = netView.get();
    RoomClient* client = engine().service<RoomClient>();
    // With no room, view or client there is nobody to send to, so the same method is called
    // directly and the survivor is still dressed.
    if (view && client && client->inRoom())
        view->rpc("RPC_SetSkin", RpcTarget::AllBuffered, {skin, colour});
    else
        RPC_SetSkin(skin, colour);
}

void PlayerMovement::RPC_SetSkin(int32_t num, int32_t numcolor) {
    logInfo("Outfit: ", num);
    logInfo("Colour: ", numcolor);
    // Hiding comes before showing, so an object listed in both tables ends up visible. An outfit
    // number outside the list leaves these objects hidden and shows nothing.
    for (const colorGame& c : otCharMat)
        for (const Handle<Object>& h : c.outfitChars)
            if (Object* o = h.get()) o->setActive(false);
    if (num >= 0 && num < static_cast<int32_t>(otCharacters.size())) {
        for (const Handle<Object>& h : otCharacters[static_cast<size_t>(num)].outfitPlayer)
            if (Object* o = h.get()) o->setActive(true);
    } else if (!otCharacters.empty()) {
        logWarning("Outfit ", num, " is not in the survivor's outfit list");
    }
    otColorChanged(numcolor);
}

void PlayerMovement::otColorChanged(int32_t col) {
    for (const colorGame& c : otCharMat) {
        // Each set has its own list of colours, so the index is checked per set: one that is too
        // short keeps its material while the others still change.
        if (col < 0 || col >= static_cast<int32_t>(c.outfitColors.size())) {
            if (!c.outfitColors.empty()) logWarning("Colour ", col, " is not in the survivor's colour list");
            continue;
        }
        const MaterialPtr& m = c.outfitColors[static_cast<size_t>(col)];
        for (const Handle<Object>& h : c.outfitChars) {
            Object* o = h.get();
            if (!o) continue;
            MeshRenderer* r = o->getComponent<MeshRenderer>();
            if (!r) r = o->getComponentInChildren<MeshRenderer>(true);
            if (r) r->setSharedMaterial(m);
        }
    }
}

// Passes a reload on to the weapons as an object message, so this class needs no knowledge of
// their types. The number that comes with the message is not used.
void PlayerMovement::RPC_Reloading(int32_t) {
    Log::info("RPC_Reloading");
    WeaponManager* wm = getComponent<WeaponManager>();
    if (!wm) {
        logError("RPC_Reloading on ", object().name(), ": the survivor has no WeaponManager");
        return;
    }
    for (const Handle<Object>& h : wm->weapons)
        if (Object* w = h.get()) w->send("MSG_Reloading");
}

// The new value applies at once and is saved at once. Without a preference store it lasts only as
// long as this component.
void PlayerMovement::SensitivityXChanged(float val) {
    sensitivityX = val;
    if (PrefStore* s = prefs()) {
        keys::SensX.write(*s, val);
        s->save();
    }
}

void PlayerMovement::SensitivityYChanged(float val) {
    sensitivityY = val;
    if (PrefStore* s = prefs()) {
        keys::SensY.write(*s, val);
        s->save();
    }
}

void PlayerMovement::InvertYChanged(bool val) {
    // Kept as a factor, not a flag: GetAxes multiplies the vertical mouse movement by it.
    const float stored = val ? 1.f : -1.f;
    invertY = stored;
    if (PrefStore* s = prefs()) {
        keys::InvertY.write(*s, stored);
        s->save();
        // The live value ends up as what the store returns; without a store the factor set above
        // stays.
        invertY = keys::InvertY.read(*s, keys::kInvertYAfterOwnWrite);
    }
}

void PlayerMovement::AutoFireChanged(bool val) { AutoFire = val; }

// ---- object stream ----------------------------------------------------------------------------

void PlayerMovement::writeStream(NetStream& s) {
    if (!isReady) return;
    if (Transform* b = body()) {
        syncData.pos = b->position();
        syncData.qu = b->rotation();
    }
    if (Object* holder = cameraHolder.get()) {
        syncData.campos = holder->transform().position();
        syncData.camqu = holder->transform().rotation();
    }
    // The order and types from here on are the packet's format. readStream takes the values in the
    // same sequence, so a change here needs the same change there.
    s.send(syncData.pos);
    s.send(syncData.qu);
    s.send(syncData.campos);
    s.send(syncData.camqu);
    s.send(inputMagnitude);
    s.send(HorAimAngle);
    s.send(VerAimAngle);
    s.send(horizontal);
    s.send(vertical);
    s.send(inputPlane);
    s.send(xyQuaternion);
    s.send(moveStartAngle);
    s.send(syncData.sprintDown);
    s.send(syncData.sprintUp);
    // Cleared once sent, so one key press travels in a single packet and is not replayed by the
    // next.
    syncData.sprintDown = false;
    syncData.sprintUp = false;
}

// Works in three stages: receive into locals, check and normalise them, then store. The members
// are not touched before the checks have passed, so a rejected packet cannot leave half of its
// values behind.
void PlayerMovement::readStream(NetStream& s) {
    if (!isReady) return;
    SyncData in;
    float magnitude = 0.f, horAim = 0.f, verAim = 0.f, h = 0.f, v = 0.f, startAngle = 0.f;
    Vec3 plane{0.f};
    Quat look{0.f, 0.f, 0.f, 0.f};
    // The chain stops at the first value that cannot be received; what follows keeps its initial
    // value and the packet is rejected as a whole.
    const bool complete = s.receive(in.pos) && s.receive(in.qu) && s.receive(in.campos) && s.receive(in.camqu) &&
                          s.receive(magnitude) && s.receive(horAim) && s.receive(verAim) && s.receive(h) &&
                          s.receive(v) && s.receive(plane) && s.receive(look) && s.receive(startAngle) &&
                          s.receive(in.sprintDown) && s.receive(in.sprintUp);
    // Poses lie within the level: no level reaches past the level files' extent, and easing
    // between two poses inside it never overflows.
    auto bounded = [](const Vec3& x) {
        // Comparisons with NaN are false, so this also rejects NaN and infinity without a separate
        // test.
        return std::fabs(x.x) <= kMaxStreamedCoordinate && std::fabs(x.y) <= kMaxStreamedCoordinate &&
               std::fabs(x.z) <= kMaxStreamedCoordinate;
    };
    auto finiteQ = [](const Quat& q) {
        return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
    };
    // A quaternion close to zero length has no direction to normalise. The look rotation is only
    // tested for finite values, because all zero is valid there.
    auto rotation = [&](const Quat& q) { return finiteQ(q) && glm::dot(q, q) > 1e-6f; };
    const bool sane = complete && bounded(in.pos) && bounded(in.campos) && std::isfinite(plane.x) &&
                      std::isfinite(plane.y) && std::isfinite(plane.z) && rotation(in.qu) && rotation(in.camqu) &&
                      finiteQ(look) && std::isfinite(magnitude) && std::isfinite(horAim) && std::isfinite(verAim) &&
                      std::isfinite(h) && std::isfinite(v) && std::isfinite(startAngle);
    if (!sane) {
        // A packet of another build or a hostile peer: keep the last good pose.
        if (!warnedBadStream_) logWarning("Survivor stream of ", object().name(), " dropped: malformed values");
        warnedBadStream_ = true;
        return;
    }
    // Large finite components overflow a float's squares: those are normalised in double.
    auto unit = [](const Quat& q) {
        // A component of 1e20 is finite but its square, 1e40, exceeds a float's largest value of
        // about 3.4e38; a double holds it easily.
        if (std::isfinite(glm::dot(q, q))) return Normalized(q);
        const double n = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
        return Quat(float(q.w / n), float(q.x / n), float(q.y / n), float(q.z / n));
    };
    in.qu = unit(in.qu);
    in.camqu = unit(in.camqu);
    // No look rotation yet stays all zero (the pivot then keeps its own).
    if (look.x != 0.f || look.y != 0.f || look.z != 0.f || look.w != 0.f) look = unit(look);
    // Axis values as the owner's input gives them, angles as the aim measures them.
    h = Clamp(h, -1.f, 1.f);
    v = Clamp(v, -1.f, 1.f);
    magnitude = Clamp(magnitude, 0.f, 1.f);
    const float longest = std::max({std::fabs(plane.x), std::fabs(plane.y), std::fabs(plane.z)});
    // For example (3, 0, 4) is divided by 4 to (0.75, 0, 1), whose length of 1.25 then brings it
    // to (0.6, 0, 0.8). Planes no longer than 1 pass unchanged.
    if (longest > 1.f) plane /= longest;  // scaled first: a huge vector's length overflows
    if (Magnitude(plane) > 1.f) plane = Normalized(plane);
    horAim = Clamp(horAim, -180.f, 180.f);
    verAim = Clamp(verAim, -90.f, 90.f);
    startAngle = Clamp(startAngle, -180.f, 180.f);
    // From here followStream eases toward the new pose on the coming frames; the body itself is
    // not moved now.
    syncData = in;
    inputMagnitude = magnitude;
    HorAimAngle = horAim;
    VerAimAngle = verAim;
    horizontal = h;
    vertical = v;
    inputPlane = plane;
    xyQuaternion = look;
    moveStartAngle = startAngle;
    // Edges are only ever raised here and are lowered when played, so a second packet without the
    // edge, arriving before the next frame, does not erase it.
    if (in.sprintDown) lastSprintDown_ = true;
    if (in.sprintUp) lastSprintUp_ = true;
    // Unlike the body, the camera holder jumps straight to the streamed pose.
    if (Object* holder = cameraHolder.get())
        holder->transform().setPositionAndRotation(syncData.campos, syncData.camqu);
}

}  // namespace zs
