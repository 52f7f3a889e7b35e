/*
 * Builds the survivor's animations in code: a clip maps bone names to functions that turn
 * normalised time, 0 to 1, into an offset from the bind pose. The helpers at the top make
 * rotations, key curves and the shared rifle hold, and the clip methods combine them. Apart from
 * locomotion, which makes a new clip per call, each method builds its clips once and hands the
 * same objects to every caller, so a change made to one shows everywhere. Upper-body clips that
 * start from the rifle hold must agree with its angles, while recoil and reload contain changes
 * from zero instead.
 */
#include "content/SurvivorClips.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace zs {

namespace {

// One full cycle in radians as t runs from 0 to 1. Looping clips use whole multiples of it, so
// their last frame meets their first. The bone angles themselves are in degrees.
constexpr float kTwoPi = 6.2831853f;
// Half a cycle: a sine over it starts at 0, peaks at 1 and returns to 0.
constexpr float kHalfTurn = 3.14159265f;

// Rotations about the bone's own axes; the rig's bones are unrotated in the bind pose, so x
// swings a hanging limb (negative: forward), z spreads it (positive: toward +x), y twists.
Quat pitchQ(float d) { return AngleAxis(d, kVec3Right); }
Quat rollQ(float d) { return AngleAxis(d, kVec3Forward); }
// Positive turns toward +x, the body's right.
Quat yawQ(float d) { return AngleAxis(d, kVec3Up); }
// Turns the bone without moving it; only the hips channels below also give a position.
BoneOffset rot(const Quat& q) { return {q, kVec3Zero}; }
BoneOffset pitch(float d) { return rot(pitchQ(d)); }

float smooth(float x) {
    x = Clamp01(x);
    return x * x * (3.f - 2.f * x);
}

// Piecewise smooth curve through (time, value) keys in increasing time; flat outside them.
float curve(float t, std::initializer_list<Vec2> keys) {
    // The first key is read straight away, so the list needs at least one.
    const Vec2* prev = keys.begin();
    if (t <= prev->x) return prev->y;
    for (const Vec2* k = keys.begin() + 1; k != keys.end(); ++k) {
        // Here t is already past prev->x, so the divisor is above zero; two keys at one time would
        // make a jump. With keys (0, -20) and (0.32, 150), t = 0.16 is halfway and gives 65.
        if (t <= k->x) return prev->y + (k->y - prev->y) * smooth((t - prev->x) / (k->x - prev->x));
        prev = k;
    }
    // Past the last key its value holds, which lets a curve finish before its clip does.
    return prev->y;
}

// A quick rise and slower fall over a one-shot's length.
float flinch(float t) { return std::sin(kHalfTurn * std::sqrt(Clamp01(t))); }

// Channels see normalised time, so changing `length` retimes a whole clip without touching its
// keys.
std::shared_ptr<AnimationClip> make(const char* name, float length, bool loop) {
    auto c = std::make_shared<AnimationClip>();
    c->name = name;
    c->length = length;
    c->loop = loop;
    return c;
}

// The rifle hold: both hands close in front of the chest, the right palm turned so a weapon
// gripped in it points along the body's forward, the left hand under it.
Quat holdRightShoulder() { return pitchQ(-30.f) * rollQ(14.f); }
// The right factor acts first: the arm is spread by 25 degrees, then swung 50 forward.
Quat holdLeftShoulder() { return pitchQ(-50.f) * rollQ(25.f); }
// These four are shared with upperHit and weaponSwitch, which have to meet the hold without a
// jump.
constexpr float kHoldRightElbow = -100.f;
constexpr float kHoldRightPalm = 128.f;
constexpr float kHoldLeftElbow = -60.f;
constexpr float kHoldLeftPalm = 90.f;

// The hands stay put apart from a slight sway of the left shoulder; the movement comes mostly from
// the torso and head, one whole sine per loop.
void addHold(AnimationClip& c, float torsoPitch) {
    c.channel("upTorso", [torsoPitch](float t) { return pitch(torsoPitch + 1.2f * std::sin(kTwoPi * t)); });
    // The 4 degrees of pitch are also the resting value of the head in upperHit and weaponSwitch.
    c.channel("head", [](float t) { return rot(pitchQ(4.f) * yawQ(2.f * std::sin(kTwoPi * t))); });
    c.channel("rightShoulder", [](float) { return rot(holdRightShoulder()); });
    c.channel("rightElbow", [](float) { return pitch(kHoldRightElbow); });
    c.channel("rightArm", [](float) { return rot(kQuatIdentity); });
    c.channel("rightPalm", [](float) { return pitch(kHoldRightPalm); });
    c.channel("leftShoulder", [](float t) { return rot(holdLeftShoulder() * pitchQ(0.8f * std::sin(kTwoPi * t))); });
    c.channel("leftElbow", [](float) { return pitch(kHoldLeftElbow); });
    c.channel("leftArm", [](float) { return rot(kQuatIdentity); });
    c.channel("leftPalm", [](float) { return pitch(kHoldLeftPalm); });
}

}  // namespace

// The static is initialised by calling the lambda on first use; later calls just copy the pointer.
SurvivorClips::ClipPtr SurvivorClips::idle() {
    static const ClipPtr clip = [] {
        auto c = make("Rifle_Idle", 3.f, true);
        // Feet apart, knees soft, weight shifting slowly.
        c->channel("hips", [](float t) {
            // The hips sway 0.01 to either side and stay 0.015 low, to go with the bent knees.
            return BoneOffset{yawQ(2.f * std::sin(kTwoPi * t)), {0.01f * std::sin(kTwoPi * t), -0.015f, 0.f}};
        });
        c->channel("lowTorso", [](float t) { return pitch(2.f + 1.f * std::sin(kTwoPi * t)); });
        c->channel("upTorso", [](float t) { return pitch(2.f + 1.5f * std::sin(kTwoPi * t)); });
        c->channel("head", [](float t) { return rot(yawQ(6.f * std::sin(kTwoPi * t))); });
        // The left leg stands 6 degrees forward and the right 3 back, each spread 5 outward.
        // Outward is negative roll on the left and positive on the right.
        c->channel("leftUpLeg", [](float) { return rot(pitchQ(-6.f) * rollQ(-5.f)); });
        c->channel("rightUpLeg", [](float) { return rot(pitchQ(3.f) * rollQ(5.f)); });
        c->channel("leftLeg", [](float) { return pitch(9.f); });
        c->channel("rightLeg", [](float) { return pitch(6.f); });
        // The arms drift in opposite phase, so one goes forward as the other goes back.
        c->channel("leftShoulder", [](float t) { return rot(rollQ(-5.f) * pitchQ(2.f * std::sin(kTwoPi * t))); });
        c->channel("rightShoulder", [](float t) { return rot(rollQ(5.f) * pitchQ(-2.f * std::sin(kTwoPi * t))); });
        c->channel("leftElbow", [](float) { return pitch(-10.f); });
        c->channel("rightElbow", [](float) { return pitch(-10.f); });
        return c;
    }();
    return clip;
}

// Makes a new clip on each call, since name, direction and gait all vary; a caller that wants to
// share one has to keep it. Only the direction of (dirX, dirZ) counts, not its length.
SurvivorClips::ClipPtr SurvivorClips::locomotion(const std::string& name, float dirX, float dirZ, bool run) {
    auto c = std::make_shared<AnimationClip>();
    c->name = name;
    c->loop = true;
    const Vec3 d = Normalized(Vec3(dirX, 0.f, dirZ));
    const float speed = run ? kRunSpeed : kWalkSpeed;
    // Ground covered per cycle is speed times length, so changing either without the leg swing
    // alters how well the feet match the ground.
    c->length = run ? 0.72f : 1.f;
    c->rootVelocity = d * speed;
    // Sideways strides are shorter so the legs do not cross through each other.
    const float lateral = std::fabs(d.x);
    // Running straight ahead swings the legs 40 degrees, straight sideways 40 * 0.7 = 28; walking
    // gives 25 and 17.5.
    const float swing = (run ? 40.f : 25.f) * (1.f - 0.3f * lateral);
    const float knee = run ? 70.f : 38.f;
    const float bob = run ? 0.045f : 0.025f;
    const float lean = run ? 9.f : 3.f;
    const float armSwing = run ? 35.f : 20.f;
    // Axis that swings a hanging leg toward d.
    const Vec3 axis = Normalized(Vec3(d.z, 0.f, -d.x));
    // Signed by the forward part of the direction: 6 going ahead, 0 going sideways, -6 going
    // backward, so the twist reverses together with the legs.
    const float hipTwist = 6.f * d.z;

    // At t = 0.25 the left leg is furthest toward the direction of travel and the right furthest
    // from it. For straight ahead the axis is +x, which makes this a plain pitch; for a step to
    // the right it is -z, which swings the leg toward +x.
    c->channel("leftUpLeg", [axis, swing](float t) { return rot(AngleAxis(-swing * std::sin(kTwoPi * t), axis)); });
    c->channel("rightUpLeg", [axis, swing](float t) { return rot(AngleAxis(swing * std::sin(kTwoPi * t), axis)); });
    // Knees fold while the leg swings through, nearly straight at contact.
    c->channel("leftLeg", [knee](float t) { return pitch(6.f + knee * std::max(0.f, std::cos(kTwoPi * t))); });
    // Half a cycle after the left: the right knee is most bent at t = 0.5, when its thigh passes
    // the vertical on its way toward the direction of travel. In a run that is 6 + 70 = 76
    // degrees.
    c->channel("rightLeg", [knee](float t) { return pitch(6.f + knee * std::max(0.f, -std::cos(kTwoPi * t))); });
    c->channel("hips", [bob, hipTwist](float t) {
        // The bob runs twice per cycle, once for each step. Taking `bob` off keeps the hips at or
        // below their bind height: in a run they go from 0 at t = 0 to -0.09 at t = 0.25, when the
        // legs are widest apart.
        return BoneOffset{yawQ(hipTwist * std::sin(kTwoPi * t)), {0.f, bob * std::cos(2.f * kTwoPi * t) - bob, 0.f}};
    });
    c->channel("lowTorso", [axis, lean, hipTwist](float t) {
        // Leans toward the direction of travel, and turns back 0.8 of the hips' twist so that the
        // chest stays nearly steady.
        return rot(AngleAxis(lean, axis) * yawQ(-0.8f * hipTwist * std::sin(kTwoPi * t)));
    });
    c->channel("upTorso", [](float t) { return pitch(2.f + 1.f * std::sin(2.f * kTwoPi * t)); });
    // In a forward gait each arm goes back while the leg on its own side goes forward.
    c->channel("leftShoulder", [armSwing](float t) {
        return rot(pitchQ(armSwing * std::sin(kTwoPi * t)) * rollQ(-6.f));
    });
    c->channel("rightShoulder", [armSwing](float t) {
        return rot(pitchQ(-armSwing * std::sin(kTwoPi * t)) * rollQ(6.f));
    });
    // The elbow folds up to 10 degrees more while its arm is in front, which for the left is the
    // second half of the cycle: -80 at t = 0.75 in a run.
    c->channel("leftElbow", [run](float t) { return pitch((run ? -70.f : -18.f) - 10.f * std::max(0.f, -std::sin(kTwoPi * t))); });
    c->channel("rightElbow", [run](float t) { return pitch((run ? -70.f : -18.f) - 10.f * std::max(0.f, std::sin(kTwoPi * t))); });
    return c;
}

// Moves straight ahead only; SurvivorAimPose turns the hips toward the stick's direction during a
// sprint.
SurvivorClips::ClipPtr SurvivorClips::sprint() {
    static const ClipPtr clip = [] {
        auto c = make("Sprint", 0.62f, true);
        c->rootVelocity = {0.f, 0.f, kSprintSpeed};
        // The constant -8 shifts the swing forward: the thigh reaches 58 degrees in front but only
        // 42 behind.
        c->channel("leftUpLeg", [](float t) { return pitch(-50.f * std::sin(kTwoPi * t) - 8.f); });
        c->channel("rightUpLeg", [](float t) { return pitch(50.f * std::sin(kTwoPi * t) - 8.f); });
        c->channel("leftLeg", [](float t) { return pitch(10.f + 95.f * std::max(0.f, std::cos(kTwoPi * t))); });
        c->channel("rightLeg", [](float t) { return pitch(10.f + 95.f * std::max(0.f, -std::cos(kTwoPi * t))); });
        c->channel("hips", [](float t) {
            // Height runs between -0.01 and -0.13, so the hips never rise above the bind pose.
            return BoneOffset{yawQ(5.f * std::sin(kTwoPi * t)), {0.f, 0.06f * std::cos(2.f * kTwoPi * t) - 0.07f, 0.f}};
        });
        // Cancels the hips' 5 degrees of yaw in full, where locomotion cancels only 0.8 of it.
        c->channel("lowTorso", [](float t) { return rot(pitchQ(14.f) * yawQ(-5.f * std::sin(kTwoPi * t))); });
        c->channel("upTorso", [](float) { return pitch(4.f); });
        c->channel("leftShoulder", [](float t) { return rot(pitchQ(50.f * std::sin(kTwoPi * t) - 10.f) * rollQ(-8.f)); });
        c->channel("rightShoulder", [](float t) { return rot(pitchQ(-50.f * std::sin(kTwoPi * t) - 10.f) * rollQ(8.f)); });
        c->channel("leftElbow", [](float) { return pitch(-85.f); });
        c->channel("rightElbow", [](float) { return pitch(-85.f); });
        return c;
    }();
    return clip;
}

// The first call builds both directions, whichever one was asked for.
SurvivorClips::ClipPtr SurvivorClips::turnInPlace(bool right) {
    auto build = [](bool r) {
        auto c = make(r ? "Turn_R" : "Turn_L", 0.5f, true);
        // The turning itself is root motion about the vertical axis, positive to the right; the
        // channels only supply the steps.
        c->rootAngularVelocity = {0.f, r ? kTurnSpeed : -kTurnSpeed, 0.f};
        // Short steps: each foot lifts once per cycle, the leading one opening toward the turn.
        const float open = r ? 6.f : -6.f;
        // Cutting the sine off at zero gives the left leg the first half of the cycle and, with
        // the sign flipped, the right leg the second. The resting leg stays at 0 meanwhile.
        c->channel("leftUpLeg", [open](float t) { return rot(pitchQ(-14.f * std::max(0.f, std::sin(kTwoPi * t))) * rollQ(open * std::max(0.f, std::sin(kTwoPi * t)))); });
        c->channel("rightUpLeg", [open](float t) { return rot(pitchQ(-14.f * std::max(0.f, -std::sin(kTwoPi * t))) * rollQ(open * std::max(0.f, -std::sin(kTwoPi * t)))); });
        // The knee folds in time with its thigh, from 6 to 32 degrees at mid-step.
        c->channel("leftLeg", [](float t) { return pitch(6.f + 26.f * std::max(0.f, std::sin(kTwoPi * t))); });
        c->channel("rightLeg", [](float t) { return pitch(6.f + 26.f * std::max(0.f, -std::sin(kTwoPi * t))); });
        c->channel("hips", [](float t) { return BoneOffset{kQuatIdentity, {0.f, 0.012f * std::cos(2.f * kTwoPi * t) - 0.02f, 0.f}}; });
        return c;
    };
    static const ClipPtr clips[2] = {build(false), build(true)};
    return clips[right ? 1 : 0];
}

// Sets no root velocity: the clip is only the pose, and carries the body nowhere.
SurvivorClips::ClipPtr SurvivorClips::fallingLoop() {
    static const ClipPtr clip = [] {
        auto c = make("Rifle_FallingLoop", 0.8f, true);
        // The legs pedal against each other around uneven middles: -45 and -10 at t = 0.75, -25
        // and -30 at t = 0.25.
        c->channel("leftUpLeg", [](float t) { return pitch(-35.f + 10.f * std::sin(kTwoPi * t)); });
        c->channel("rightUpLeg", [](float t) { return pitch(-20.f - 10.f * std::sin(kTwoPi * t)); });
        c->channel("leftLeg", [](float t) { return pitch(55.f + 10.f * std::sin(kTwoPi * t)); });
        c->channel("rightLeg", [](float t) { return pitch(40.f - 10.f * std::sin(kTwoPi * t)); });
        c->channel("lowTorso", [](float) { return pitch(8.f); });
        // The two arms mirror each other, both 47 degrees out at t = 0.25 and 63 at t = 0.75.
        c->channel("leftShoulder", [](float t) { return rot(rollQ(-55.f + 8.f * std::sin(kTwoPi * t))); });
        c->channel("rightShoulder", [](float t) { return rot(rollQ(55.f - 8.f * std::sin(kTwoPi * t))); });
        c->channel("leftElbow", [](float) { return pitch(-25.f); });
        c->channel("rightElbow", [](float) { return pitch(-25.f); });
        c->channel("head", [](float) { return pitch(10.f); });
        return c;
    }();
    return clip;
}

SurvivorClips::ClipPtr SurvivorClips::grenadeThrow() {
    static const ClipPtr clip = [] {
        auto c = make("Grenade_Throw", 1.1f, false);
        // Normalised keys: wind-up to 0.32, release near 0.48, follow-through to the end.
        c->channel("rightShoulder", [](float t) {
            // Arm, elbow and torso all reach their forward end at 0.5, just after the release, so
            // these keys have to be moved together. The sweep from 150 to -70 takes only 0.18 of
            // the clip.
            return rot(pitchQ(curve(t, {{0.f, -20.f}, {0.32f, 150.f}, {0.5f, -70.f}, {1.f, -25.f}})) * rollQ(10.f));
        });
        c->channel("rightElbow", [](float t) { return pitch(curve(t, {{0.f, -30.f}, {0.32f, -90.f}, {0.5f, -10.f}, {1.f, -25.f}})); });
        c->channel("leftShoulder", [](float t) {
            return rot(pitchQ(curve(t, {{0.f, -10.f}, {0.3f, -80.f}, {0.55f, -20.f}, {1.f, -5.f}})) * rollQ(-8.f));
        });
        c->channel("leftElbow", [](float t) { return pitch(curve(t, {{0.f, -20.f}, {0.3f, -10.f}, {0.6f, -40.f}, {1.f, -20.f}})); });
        c->channel("upTorso", [](float t) {
            return rot(yawQ(curve(t, {{0.f, 0.f}, {0.32f, -28.f}, {0.5f, 22.f}, {1.f, 0.f}})) *
                       pitchQ(curve(t, {{0.f, 0.f}, {0.32f, -8.f}, {0.5f, 14.f}, {1.f, 2.f}})));
        });
        c->channel("lowTorso", [](float t) { return rot(yawQ(curve(t, {{0.f, 0.f}, {0.32f, -12.f}, {0.5f, 10.f}, {1.f, 0.f}}))); });
        c->channel("leftUpLeg", [](float t) { return pitch(curve(t, {{0.f, 0.f}, {0.3f, -18.f}, {1.f, -6.f}})); });
        c->channel("rightUpLeg", [](float t) { return pitch(curve(t, {{0.f, 0.f}, {0.3f, 14.f}, {1.f, 4.f}})); });
        c->channel("leftLeg", [](float t) { return pitch(curve(t, {{0.f, 5.f}, {0.3f, 18.f}, {1.f, 8.f}})); });
        // The hips sink furthest at 0.3, the same key at which the legs bend most.
        c->channel("hips", [](float t) {
            const float down = curve(t, {{0.f, 0.f}, {0.3f, 0.04f}, {1.f, 0.01f}});
            return BoneOffset{kQuatIdentity, Vec3(0.f, -down, 0.f)};
        });
        return c;
    }();
    return clip;
}

// The variant is an index into this table: 0 front, 1 left, 2 right, 3 stagger. Values outside are
// clamped, so -1 plays the front hit and 7 the stagger.
SurvivorClips::ClipPtr SurvivorClips::hit(int variant) {
    static const ClipPtr clips[4] = {
        [] {
            // In all four clips flinch peaks at t = 0.25, where the root is 0.5 and the sine 1,
            // and is back at 0 by the end, so the pose returns to where it began.
            auto c = make("Hit_Front", 0.5f, false);
            c->channel("lowTorso", [](float t) { return pitch(-16.f * flinch(t)); });
            // Forward is +z, so the hips are pushed 0.06 back, and their 4 degrees add to the
            // torso's 16.
            c->channel("hips", [](float t) { return BoneOffset{pitchQ(-4.f * flinch(t)), {0.f, -0.02f * flinch(t), -0.06f * flinch(t)}}; });
            c->channel("leftUpLeg", [](float t) { return pitch(-10.f * flinch(t)); });
            c->channel("leftLeg", [](float t) { return pitch(15.f * flinch(t)); });
            return c;
        }(),
        [] {
            auto c = make("Hit_Left", 0.5f, false);
            // The torso points up from its joint, so a negative roll tips it toward +x, the
            // reverse of what it does to a hanging limb. That is also the way the hips shift: away
            // from the left.
            c->channel("lowTorso", [](float t) { return rot(rollQ(-15.f * flinch(t)) * yawQ(12.f * flinch(t))); });
            c->channel("hips", [](float t) { return BoneOffset{kQuatIdentity, {0.05f * flinch(t), -0.02f * flinch(t), 0.f}}; });
            c->channel("rightLeg", [](float t) { return pitch(14.f * flinch(t)); });
            return c;
        }(),
        [] {
            auto c = make("Hit_Right", 0.5f, false);
            // The mirror image of the left hit, with the signs flipped and the other knee giving
            // way; changes to one belong in both.
            c->channel("lowTorso", [](float t) { return rot(rollQ(15.f * flinch(t)) * yawQ(-12.f * flinch(t))); });
            c->channel("hips", [](float t) { return BoneOffset{kQuatIdentity, {-0.05f * flinch(t), -0.02f * flinch(t), 0.f}}; });
            c->channel("leftLeg", [](float t) { return pitch(14.f * flinch(t)); });
            return c;
        }(),
        [] {
            auto c = make("Hit_Stagger", 0.5f, false);
            // Folds forward instead of back, with both knees bending and the hips sinking 0.08,
            // the deepest of the four.
            c->channel("lowTorso", [](float t) { return pitch(22.f * flinch(t)); });
            c->channel("hips", [](float t) { return BoneOffset{kQuatIdentity, {0.f, -0.08f * flinch(t), 0.03f * flinch(t)}}; });
            c->channel("leftUpLeg", [](float t) { return pitch(-22.f * flinch(t)); });
            c->channel("rightUpLeg", [](float t) { return pitch(-18.f * flinch(t)); });
            c->channel("leftLeg", [](float t) { return pitch(38.f * flinch(t)); });
            c->channel("rightLeg", [](float t) { return pitch(32.f * flinch(t)); });
            return c;
        }(),
    };
    return clips[std::clamp(variant, 0, 3)];
}

SurvivorClips::ClipPtr SurvivorClips::meleeKick() {
    static const ClipPtr clip = [] {
        auto c = make("Melee_Kick", 0.8f, false);
        // The thigh draws back to 15 degrees, then drives forward to 85 at 0.42. The knee is
        // folded to 80 on the way and nearly straight at that same key, so the two channels have
        // to be retimed as a pair.
        c->channel("rightUpLeg", [](float t) { return pitch(curve(t, {{0.f, 0.f}, {0.18f, 15.f}, {0.42f, -85.f}, {0.6f, -60.f}, {1.f, 0.f}})); });
        c->channel("rightLeg", [](float t) { return pitch(curve(t, {{0.f, 6.f}, {0.22f, 80.f}, {0.42f, 4.f}, {0.6f, 30.f}, {1.f, 6.f}})); });
        c->channel("leftLeg", [](float t) { return pitch(curve(t, {{0.f, 6.f}, {0.4f, 16.f}, {1.f, 6.f}})); });
        // Torso and hips peak at 0.42 as well: the body leans back while the hips push forward
        // into the kick.
        c->channel("lowTorso", [](float t) { return pitch(curve(t, {{0.f, 0.f}, {0.42f, -14.f}, {1.f, 0.f}})); });
        c->channel("hips", [](float t) {
            const float down = curve(t, {{0.f, 0.f}, {0.4f, 0.03f}, {1.f, 0.f}});
            const float forward = curve(t, {{0.f, 0.f}, {0.42f, 0.06f}, {1.f, 0.f}});
            return BoneOffset{kQuatIdentity, Vec3(0.f, -down, forward)};
        });
        return c;
    }();
    return clip;
}

SurvivorClips::ClipPtr SurvivorClips::death() {
    static const ClipPtr clip = [] {
        auto c = make("Death", 1.3f, false);
        // The hips tip backward and drop to the ground while the legs stay on it.
        c->channel("hips", [](float t) {
            const float fall = curve(t, {{0.f, 0.f}, {0.15f, 0.05f}, {0.7f, 1.f}});
            // A small bounce as the back meets the ground.
            const float bounce = 0.04f * std::sin(kHalfTurn * Clamp01((t - 0.7f) / 0.15f));
            // The bounce stays 0 until the fall is complete at 0.7, lifts the hips by 0.04 at
            // 0.775 and is gone at 0.85. The hips then rest at -0.82, since the fall's last key
            // holds.
            return BoneOffset{pitchQ(-82.f * fall), Vec3(0.f, -0.82f * fall + bounce, -0.45f * fall)};
        });
        c->channel("leftUpLeg", [](float t) { return pitch(curve(t, {{0.f, 0.f}, {0.3f, -25.f}, {0.75f, 72.f}})); });
        c->channel("rightUpLeg", [](float t) { return pitch(curve(t, {{0.f, 0.f}, {0.35f, -10.f}, {0.75f, 62.f}})); });
        c->channel("leftLeg", [](float t) { return pitch(curve(t, {{0.f, 5.f}, {0.3f, 40.f}, {0.8f, 14.f}})); });
        c->channel("rightLeg", [](float t) { return pitch(curve(t, {{0.f, 5.f}, {0.3f, 25.f}, {0.8f, 28.f}})); });
        c->channel("lowTorso", [](float t) { return pitch(curve(t, {{0.f, 0.f}, {0.25f, 12.f}, {0.75f, -6.f}})); });
        c->channel("upTorso", [](float t) { return rot(yawQ(curve(t, {{0.f, 0.f}, {0.7f, 14.f}}))); });
        // The first yaw key is at 0.4, so the head looks straight until then and rolls 35 degrees
        // to the side by the end.
        c->channel("head", [](float t) { return rot(pitchQ(curve(t, {{0.f, 0.f}, {0.3f, 20.f}, {0.8f, -10.f}})) * yawQ(curve(t, {{0.4f, 0.f}, {1.f, 35.f}}))); });
        // Both arms finish spreading at 0.7, together with the fall, but by different amounts: 85
        // degrees left and 70 right.
        c->channel("leftShoulder", [](float t) { return rot(rollQ(curve(t, {{0.f, -5.f}, {0.7f, -85.f}})) * pitchQ(curve(t, {{0.f, 0.f}, {0.7f, -20.f}}))); });
        c->channel("rightShoulder", [](float t) { return rot(rollQ(curve(t, {{0.f, 5.f}, {0.7f, 70.f}})) * pitchQ(curve(t, {{0.f, 0.f}, {0.7f, 25.f}}))); });
        c->channel("leftElbow", [](float t) { return pitch(curve(t, {{0.f, -10.f}, {0.7f, -35.f}})); });
        c->channel("rightElbow", [](float t) { return pitch(curve(t, {{0.f, -10.f}, {0.7f, -15.f}})); });
        return c;
    }();
    return clip;
}

SurvivorClips::ClipPtr SurvivorClips::rifleHold() {
    static const ClipPtr clip = [] {
        auto c = make("Rifle_Aim", 3.f, true);
        // The torso pitch of 3 is the value from which upperHit and weaponSwitch start and to
        // which they return.
        addHold(*c, 3.f);
        return c;
    }();
    return clip;
}

// Each channel is the hold plus a multiple of flinch, which is 0 at both ends, so the clip leaves
// and rejoins the hold smoothly. Elbows and palms stay fixed; only the shoulders, chest and head
// jolt.
SurvivorClips::ClipPtr SurvivorClips::upperHit() {
    static const ClipPtr clip = [] {
        auto c = make("Upper_Hit", 0.5f, false);
        c->channel("upTorso", [](float t) { return pitch(3.f - 14.f * flinch(t)); });
        c->channel("head", [](float t) { return pitch(4.f - 18.f * flinch(t)); });
        // Multiplied on the right, the jolt turns the arm about its own axis before the hold
        // places it.
        c->channel("rightShoulder", [](float t) { return rot(holdRightShoulder() * pitchQ(18.f * flinch(t))); });
        c->channel("rightElbow", [](float) { return pitch(kHoldRightElbow); });
        c->channel("rightPalm", [](float) { return pitch(kHoldRightPalm); });
        c->channel("leftShoulder", [](float t) { return rot(holdLeftShoulder() * pitchQ(22.f * flinch(t))); });
        c->channel("leftElbow", [](float) { return pitch(kHoldLeftElbow); });
        c->channel("leftPalm", [](float) { return pitch(kHoldLeftPalm); });
        return c;
    }();
    return clip;
}

SurvivorClips::ClipPtr SurvivorClips::weaponSwitch() {
    static const ClipPtr clip = [] {
        auto c = make("Weapon_Switch", 1.3f, false);
        // Down by 0.45 (where the weapon in hand is swapped) and back up by the end.
        c->channel("rightShoulder", [](float t) {
            // The outer keys and the roll repeat holdRightShoulder's -30 and 14 as plain numbers,
            // so a change to the hold has to be made here too. The left shoulder below does the
            // same with -50 and 25.
            return rot(pitchQ(curve(t, {{0.f, -30.f}, {0.45f, -8.f}, {0.9f, -30.f}})) * rollQ(14.f));
        });
        // All channels meet their low point at 0.45 and are back in the hold at 0.9, leaving the
        // last tenth still.
        c->channel("rightElbow", [](float t) { return pitch(curve(t, {{0.f, kHoldRightElbow}, {0.45f, -25.f}, {0.9f, kHoldRightElbow}})); });
        c->channel("rightPalm", [](float t) { return pitch(curve(t, {{0.f, kHoldRightPalm}, {0.45f, 40.f}, {0.9f, kHoldRightPalm}})); });
        c->channel("leftShoulder", [](float t) {
            return rot(pitchQ(curve(t, {{0.f, -50.f}, {0.45f, -10.f}, {0.9f, -50.f}})) * rollQ(curve(t, {{0.f, 25.f}, {0.45f, 0.f}, {0.9f, 25.f}})));
        });
        c->channel("leftElbow", [](float t) { return pitch(curve(t, {{0.f, kHoldLeftElbow}, {0.45f, -15.f}, {0.9f, kHoldLeftElbow}})); });
        c->channel("leftPalm", [](float t) { return pitch(curve(t, {{0.f, kHoldLeftPalm}, {0.45f, 0.f}, {0.9f, kHoldLeftPalm}})); });
        c->channel("upTorso", [](float t) { return pitch(curve(t, {{0.f, 3.f}, {0.45f, 10.f}, {0.9f, 3.f}})); });
        c->channel("head", [](float t) { return pitch(curve(t, {{0.f, 4.f}, {0.45f, 18.f}, {0.9f, 4.f}})); });
        return c;
    }();
    return clip;
}

SurvivorClips::ClipPtr SurvivorClips::recoil() {
    static const ClipPtr clip = [] {
        auto c = make("Rifle_Recoil", 0.15f, true);
        // Climbs over the first tenth and then dies away: 0.81 at t = 0.1, its peak, 0.25 at 0.5,
        // and 0 at both ends so that the loop joins. The largest chest pitch is therefore about
        // -3.2, not -4.
        auto kick = [](float t) { return (1.f - t) * (1.f - t) * std::min(1.f, t * 10.f); };
        // The channels give just the change and none of the hold's angles; by themselves they
        // would leave the arms hanging. `kick` is captured by value because the channels outlive
        // this lambda.
        c->channel("upTorso", [kick](float t) { return pitch(-4.f * kick(t)); });
        c->channel("rightShoulder", [kick](float t) { return pitch(-6.f * kick(t)); });
        c->channel("leftShoulder", [kick](float t) { return pitch(-4.f * kick(t)); });
        c->channel("head", [kick](float t) { return pitch(-2.f * kick(t)); });
        return c;
    }();
    return clip;
}

SurvivorClips::ClipPtr SurvivorClips::reload() {
    static const ClipPtr clip = [] {
        auto c = make("Rifle_Reload", 1.6f, true);
        // Two equal keys make a plateau: fully dipped from 0.2 to 0.75, and 0 at both ends for the
        // loop.
        auto dip = [](float t) { return curve(t, {{0.f, 0.f}, {0.2f, 1.f}, {0.75f, 1.f}, {1.f, 0.f}}); };
        // Two separate reaches, at 0.35 and 0.65, with the hand coming most of the way back
        // between them. Both lie within the dip's plateau.
        auto reach = [](float t) { return curve(t, {{0.15f, 0.f}, {0.35f, 1.f}, {0.5f, 0.2f}, {0.65f, 1.f}, {0.85f, 0.f}}); };
        c->channel("rightShoulder", [dip](float t) { return pitch(14.f * dip(t)); });
        c->channel("rightPalm", [dip](float t) { return rot(rollQ(-25.f * dip(t))); });
        // Follows the reaches: 40 degrees, down to 8 at 0.5, then 40 again, and 0 from 0.85 on.
        // Like recoil, these are changes from zero, not the hold's own angles.
        c->channel("leftShoulder", [reach](float t) { return pitch(40.f * reach(t)); });
        c->channel("leftElbow", [reach](float t) { return pitch(-25.f * reach(t)); });
        c->channel("upTorso", [dip](float t) { return pitch(6.f * dip(t)); });
        c->channel("head", [dip](float t) { return pitch(14.f * dip(t)); });
        return c;
    }();
    return clip;
}

}  // namespace zs
