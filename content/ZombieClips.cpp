/*
 * Animates the zombies with formulas instead of stored keyframes. A kind and a variant give a
 * gait, the clip functions turn the gait into per-bone functions of time, and makeController()
 * joins the clips into a state machine driven by named parameters. Controllers for all kinds and
 * variants are built together on first request and then shared. While they play, small state
 * behaviours report back to the game, and the locomotion component turns the clips' root motion
 * into the nav agent's speed or moves the object itself.
 */
#include "content/ZombieClips.h"

#include "engine/anim/Animator.h"
#include "engine/anim/StateBehaviour.h"
#include "engine/nav/NavAgent.h"
#include "engine/scene/Object.h"
#include "net/NetView.h"
#include "zombies/ZombieManager.h"

#include <array>
#include <cmath>
#include <string>

namespace zs {

namespace {

constexpr float kTwoPi = 6.2831853f;

float wave(float t, float phase = 0.f) { return std::sin(kTwoPi * (t + phase)); }

// Most channels only turn their bone; an offset is passed for the hips and for the head in the
// biting attack.
BoneOffset rot(const Quat& q, const Vec3& p = kVec3Zero) { return {q, p}; }
// Positive pitch tips an upright bone such as the chest forward, and therefore swings a hanging
// arm or thigh backward. Reaching arms and forward steps thus have negative angles.
Quat pitch(float deg) { return AngleAxis(deg, kVec3Right); }
Quat yaw(float deg) { return AngleAxis(deg, kVec3Up); }
Quat roll(float deg) { return AngleAxis(deg, kVec3Forward); }

// How one zombie moves: the kind sets the pace and bulk, the variant the style.
struct Gait {
    // gait() fills this struct by position, so a field added or moved here needs the same change
    // in its initializer.
    float walk, sprint, crawl, lunge;  // root speeds
    float stride;                      // leg swing, degrees
    float hunch;                       // chest lean, degrees
    float armRaise;                    // arms held forward, degrees (90: level)
    float armDrop;                     // the left arm hangs lower by this much (a limp arm)
    float limp;                        // 0..1: the left leg drags, stiff at the knee
    float sway;                        // side-to-side roll of the hips, degrees
    float loll;                        // head tilted to one side, degrees
    // Becomes the length of the Walk clip only; the sprint has a fixed length.
    float cycle;                       // seconds per walking stride
};

// Indexed by the kind's integer value, so the rows must stay in enum order. These are the values
// before a variant adjusts them.
constexpr ZombieClips::Pace kPaces[kZombieKindCount] = {
    /* Man     */ {0.95f, 3.4f, 0.45f, 0.6f},
    /* Fat     */ {0.7f, 2.7f, 0.35f, 0.45f},
    /* Soldier */ {1.15f, 3.9f, 0.5f, 0.75f},
    /* Woman   */ {1.0f, 3.6f, 0.45f, 0.65f},
};

// Starts from the figures for Man, lets the kind replace some, then lets the variant adjust the
// result. The order matters because variants add and multiply: Fat as variant 1 gets sway 10 + 4 =
// 14, cycle 1.4 * 1.15 = 1.61 and walk 0.7 * 0.85 = 0.595.
Gait gait(ZombieKind kind, int variant) {
    const ZombieClips::Pace& p = kPaces[int(kind)];
    Gait g{p.walk, p.sprint, p.crawl, p.lunge, 22.f, 24.f, 72.f, 0.f, 0.f, 5.f, 0.f, 1.2f};
    switch (kind) {
    case ZombieKind::Fat: g.stride = 16.f, g.sway = 10.f, g.hunch = 16.f, g.armRaise = 58.f, g.cycle = 1.4f; break;
    case ZombieKind::Soldier: g.stride = 26.f, g.hunch = 20.f, g.armRaise = 80.f, g.cycle = 1.1f; break;
    case ZombieKind::Woman: g.stride = 22.f, g.hunch = 26.f, g.armRaise = 68.f, g.sway = 6.f, g.cycle = 1.1f; break;
    case ZombieKind::Man: break;
    }
    switch (variant) {
    case 1:  // the limper: a dragging left leg and a dead left arm
        // Slower speed and longer cycle nearly cancel out: 0.85 * 1.15 is about 0.98, so the
        // ground covered per cycle hardly changes and the feet keep matching the motion.
        g.limp = 0.8f, g.armDrop = 55.f, g.sway += 4.f, g.loll = 14.f, g.walk *= 0.85f, g.cycle *= 1.15f;
        break;
    case 2:  // the lurcher: bent double, arms swinging low, head lolling
        // Here the cycle stays as it was, so the faster walk covers more ground per cycle, in line
        // with the wider stride.
        g.hunch += 14.f, g.armRaise -= 22.f, g.loll = -10.f, g.stride += 4.f, g.walk *= 1.1f;
        break;
    default: break;
    }
    return g;
}

using ClipPtr = std::shared_ptr<const AnimationClip>;

// Hands back a mutable reference for adding channels while the caller's pointer owns the clip; the
// builders then return that pointer as const. A negative speed moves the root backward.
AnimationClip& newClip(std::shared_ptr<AnimationClip>& c, std::string name, float length, bool loop, float speed) {
    c = std::make_shared<AnimationClip>();
    c->name = std::move(name);
    c->length = length;
    c->loop = loop;
    c->rootVelocity = {0.f, 0.f, speed};
    return *c;
}

// Both arms reaching forward at `raise` degrees from hanging straight down in the world, on a
// chest bent forward by `lean` (which swings hanging arms back), the left lowered by armDrop.
void reachingArms(AnimationClip& c, const Gait& g, float raise, float lean, float swing, float spread) {
    // The shoulders turn with the chest, so the lean has to be added back. For Man walking, 72 +
    // 24 gives a shoulder angle of 96, which leaves the arm 72 degrees up in the world.
    raise += lean;
    // The gait and numbers are captured by value because the clip keeps these functions after this
    // call has returned. For Man as variant 1 the left arm gets 96 - 55 = 41 degrees, only 17 in
    // the world.
    c.channel("leftShoulder", [g, raise, swing, spread](float t) {
        return rot(pitch(-(raise - g.armDrop) + swing * wave(t)) * roll(-spread));
    });
    // Swing and roll are mirrored from the left arm, so the arms move in opposition and spread to
    // opposite sides.
    c.channel("rightShoulder", [raise, swing, spread](float t) { return rot(pitch(-raise - swing * wave(t)) * roll(spread)); });
    // A dropped arm also straightens: armDrop 55 brings the middle angle from -14 to -3.
    c.channel("leftElbow", [g](float t) { return rot(pitch(-14.f + 0.2f * g.armDrop - 6.f * wave(t, 0.25f))); });
    c.channel("rightElbow", [](float t) { return rot(pitch(-16.f - 6.f * wave(t, 0.75f))); });
    // Limp wrists, fingers hooked.
    c.channel("leftPalm", [](float t) { return rot(pitch(20.f + 6.f * wave(t))); });
    c.channel("rightPalm", [](float t) { return rot(pitch(20.f - 6.f * wave(t))); });
}

// The hunched upper body: chest bent forward, head raised to look ahead (and lolling).
void hunchedBody(AnimationClip& c, const Gait& g, float extra, float bob) {
    // The lean is split 35 to 65 between the two torso bones, adding up to hunch + extra. Callers
    // must give reachingArms() that same sum as its lean, or the arms point too high or too low;
    // the sprint passes 14 and g.hunch + 14.
    c.channel("lowTorso", [g, extra](float t) { return rot(pitch(0.35f * (g.hunch + extra)) * roll(0.4f * g.sway * wave(t))); });
    c.channel("upTorso", [g, extra](float t) { return rot(pitch(0.65f * (g.hunch + extra) + 2.f * wave(t, 0.1f)) * yaw(-5.f * wave(t))); });
    // Takes back 70 percent of the lean so the face stays ahead: with a total of 28 the head turns
    // back 19.6. The bob runs at twice the rate, once per step.
    c.channel("head", [g, extra, bob](float t) {
        return rot(pitch(-0.7f * (g.hunch + extra) + bob * wave(2.f * t)) * roll(g.loll + 4.f * wave(t, 0.3f)));
    });
}

ClipPtr idleClip(const Gait& g) {
    std::shared_ptr<AnimationClip> c;
    AnimationClip& a = newClip(c, "Idle", 3.2f, true, 0.f);
    hunchedBody(a, g, 4.f, 4.f);
    reachingArms(a, g, 0.6f * g.armRaise, g.hunch + 4.f, 4.f, 4.f);
    // The hips sit about 0.03 lower to go with the bent knees below, and sink and rise slightly as
    // if breathing.
    a.channel("hips", [g](float t) { return rot(roll(0.5f * g.sway * wave(t)), {0.f, 0.008f * wave(t) - 0.03f, 0.f}); });
    a.channel("leftUpLeg", [](float) { return rot(pitch(-8.f)); });
    a.channel("rightUpLeg", [](float) { return rot(pitch(-4.f)); });
    a.channel("leftLeg", [](float) { return rot(pitch(14.f)); });
    a.channel("rightLeg", [](float) { return rot(pitch(10.f)); });
    return c;
}

// The shamble: short dragging steps, knees bent, hips rolling, arms out in front.
ClipPtr walkClip(const Gait& g) {
    std::shared_ptr<AnimationClip> c;
    AnimationClip& a = newClip(c, "Walk", g.cycle, true, g.walk);
    hunchedBody(a, g, 0.f, 3.f);
    reachingArms(a, g, g.armRaise, g.hunch, 8.f, 6.f);
    // A limp shortens only the left swing: limp 0.8 leaves 1 - 0.36 = 0.64 of the stride, so 22
    // degrees become about 14.
    const float left = g.stride * (1.f - 0.45f * g.limp), right = g.stride;
    // The thighs swing half a cycle apart; the constant -6 keeps both slightly forward to suit the
    // bent knees.
    a.channel("leftUpLeg", [left](float t) { return rot(pitch(-left * wave(t) - 6.f)); });
    a.channel("rightUpLeg", [right](float t) { return rot(pitch(right * wave(t) - 6.f)); });
    // The knee folds only while its thigh travels forward, when the cosine is positive, and is
    // back at 12 degrees for the supporting half. Limp 0.8 cuts the extra bend from 36 to 7.2
    // degrees, so the leg drags. The right knee uses the negated cosine, half a cycle later.
    a.channel("leftLeg", [g](float t) { return rot(pitch(12.f + (1.f - g.limp) * 36.f * std::max(0.f, std::cos(kTwoPi * t)))); });
    a.channel("rightLeg", [](float t) { return rot(pitch(12.f + 40.f * std::max(0.f, -std::cos(kTwoPi * t)))); });
    // The height dips twice per cycle, once for each step: -0.015 at t = 0 and -0.085 at t = 0.25,
    // where limp 0.8 lowers it by another 0.024.
    a.channel("hips", [g](float t) {
        // The body drops onto the dragging leg.
        const float dip = 0.035f * std::cos(2.f * kTwoPi * t) - 0.05f - 0.03f * g.limp * std::max(0.f, wave(t));
        return rot(yaw(7.f * wave(t)) * roll(g.sway * wave(t)), {0.f, dip, 0.f});
    });
    return c;
}

// The run: long lurching strides, chest thrown forward, arms clawing ahead.
ClipPtr sprintClip(const Gait& g) {
    std::shared_ptr<AnimationClip> c;
    // The length is fixed and the variants leave g.sprint alone, so a limper runs as fast as the
    // others of its kind.
    AnimationClip& a = newClip(c, "Sprint", 0.62f, true, g.sprint);
    hunchedBody(a, g, 14.f, 5.f);
    reachingArms(a, g, g.armRaise + 8.f, g.hunch + 14.f, 24.f, 10.f);
    // For a stride of 22 this gives 41.8 degrees; with the constant -14 the thighs go from about
    // 56 forward to 28 back.
    const float s = g.stride * 1.9f;
    a.channel("leftUpLeg", [s](float t) { return rot(pitch(-s * wave(t) - 14.f)); });
    a.channel("rightUpLeg", [s](float t) { return rot(pitch(s * wave(t) - 14.f)); });
    a.channel("leftLeg", [](float t) { return rot(pitch(20.f + 70.f * std::max(0.f, std::cos(kTwoPi * t)))); });
    a.channel("rightLeg", [](float t) { return rot(pitch(20.f + 70.f * std::max(0.f, -std::cos(kTwoPi * t)))); });
    a.channel("hips", [g](float t) {
        return rot(yaw(10.f * wave(t)) * roll(0.6f * g.sway * wave(t)), {0.f, 0.05f * std::cos(2.f * kTwoPi * t) - 0.09f, 0.f});
    });
    return c;
}

// Three strikes, each a lunge: both arms grabbing, a right-handed swipe, a biting lunge.
ClipPtr attackClip(const Gait& g, int type) {
    std::shared_ptr<AnimationClip> c;
    // The type is part of the clip name, matching the state names made in makeController(). The
    // clip loops because an attack state is held for as long as "Attack" stays set.
    AnimationClip& a = newClip(c, "Attack" + std::to_string(type), 0.95f, true, g.lunge);
    // The lunge: the body coils back, then throws itself forward at mid-clip.
    auto lunge = [](float t) { return std::sin(kTwoPi * (t - 0.15f)); };
    // lunge() crosses zero at t = 0.15, peaks at 0.4 and is drawn back furthest at 0.9. The chest
    // follows it by 16 degrees either way around its usual hunch; the bite leans 10 degrees
    // further throughout.
    a.channel("upTorso", [g, lunge, type](float t) {
        return rot(pitch(0.65f * g.hunch + 16.f * lunge(t) + (type == 2 ? 10.f : 0.f)) * yaw(type == 1 ? 25.f * lunge(t) : 0.f));
    });
    a.channel("lowTorso", [g, lunge](float t) { return rot(pitch(0.35f * g.hunch + 6.f * lunge(t))); });
    // The head counters the chest so the face stays on the target. Only the bite pushes it
    // forward, by up to 0.03, and max() keeps it from sliding back behind the neck during the
    // coil.
    a.channel("head", [g, lunge, type](float t) {
        return rot(pitch(-0.7f * g.hunch - (type == 2 ? 20.f : 6.f) * lunge(t)), type == 2 ? Vec3(0.f, 0.f, 0.03f * std::max(0.f, lunge(t))) : kVec3Zero);
    });
    a.channel("hips", [lunge](float t) { return rot(pitch(4.f * lunge(t)), {0.f, -0.07f, 0.04f * lunge(t)}); });
    // The legs hold a split stance, left ahead and right behind, with just a little play; the root
    // speed does the advancing.
    a.channel("leftUpLeg", [](float t) { return rot(pitch(-22.f - 8.f * wave(t))); });
    a.channel("rightUpLeg", [](float t) { return rot(pitch(14.f + 6.f * wave(t))); });
    a.channel("leftLeg", [](float) { return rot(pitch(30.f)); });
    a.channel("rightLeg", [](float) { return rot(pitch(22.f)); });
    // The right shoulder goes from -195 degrees drawn back to -45 at the peak of the lunge, while
    // its roll crosses from 50 to -10 to carry the hand over the body.
    if (type == 1) {
        // Right arm raised high, raking down and across; the left braced forward.
        a.channel("rightShoulder", [lunge](float t) { return rot(pitch(-120.f + 75.f * lunge(t)) * roll(20.f - 30.f * lunge(t))); });
        a.channel("rightElbow", [lunge](float t) { return rot(pitch(-40.f + 30.f * lunge(t))); });
        a.channel("leftShoulder", [g](float) { return rot(pitch(-(g.armRaise + g.hunch - g.armDrop)) * roll(-10.f)); });
        a.channel("leftElbow", [](float) { return rot(pitch(-20.f)); });
    } else {
        // Both arms flung up and out, then clawing together and down.
        const float spread = type == 2 ? 12.f : 26.f;
        // The spread cancels out at the peak: with 26 the roll is -26 + 26 = 0, and it opens to
        // -52 when coiled. Only half of armDrop applies, so even a limp arm joins the strike.
        a.channel("leftShoulder", [g, lunge, spread](float t) {
            return rot(pitch(-g.armRaise - g.hunch - 25.f + 30.f * lunge(t) + 0.5f * g.armDrop) * roll(-spread + spread * lunge(t)));
        });
        a.channel("rightShoulder", [g, lunge, spread](float t) {
            return rot(pitch(-g.armRaise - g.hunch - 25.f + 30.f * lunge(t)) * roll(spread - spread * lunge(t)));
        });
        a.channel("leftElbow", [lunge](float t) { return rot(pitch(-30.f + 18.f * lunge(t))); });
        a.channel("rightElbow", [lunge](float t) { return rot(pitch(-30.f + 18.f * lunge(t))); });
    }
    a.channel("leftPalm", [](float) { return rot(pitch(-15.f)); });
    a.channel("rightPalm", [](float) { return rot(pitch(-15.f)); });
    return c;
}

// A flinch: thrown back (A) or twisted aside (B), then back to the hunch.
ClipPtr hitClip(const Gait& g, bool twist) {
    std::shared_ptr<AnimationClip> c;
    // Plays once and pushes the root back by the negative speed.
    AnimationClip& a = newClip(c, twist ? "HitB" : "HitA", 0.55f, false, -0.4f);
    // Half a sine wave that peaks at t of about 0.42 and is back near zero from 0.83 on, because
    // min() holds it there. The hit states may leave at 0.85, when the body has returned to its
    // hunch.
    auto jolt = [](float t) { return std::sin(3.14159f * std::min(1.f, t * 1.2f)); };
    a.channel("upTorso", [g, jolt, twist](float t) { return rot(pitch(0.65f * g.hunch - 30.f * jolt(t)) * yaw(twist ? 35.f * jolt(t) : 0.f)); });
    a.channel("head", [g, jolt, twist](float t) { return rot(pitch(-0.7f * g.hunch - 25.f * jolt(t)) * roll(twist ? -20.f * jolt(t) : 0.f)); });
    a.channel("leftShoulder", [g, jolt](float t) { return rot(pitch(-g.armRaise - g.hunch + 50.f * jolt(t)) * roll(-30.f * jolt(t))); });
    a.channel("rightShoulder", [g, jolt](float t) { return rot(pitch(-g.armRaise - g.hunch + 40.f * jolt(t)) * roll(35.f * jolt(t))); });
    a.channel("hips", [jolt](float t) { return rot(kQuatIdentity, {0.f, -0.05f * jolt(t), -0.04f * jolt(t)}); });
    a.channel("leftLeg", [jolt](float t) { return rot(pitch(10.f + 20.f * jolt(t))); });
    a.channel("rightLeg", [jolt](float t) { return rot(pitch(10.f + 15.f * jolt(t))); });
    return c;
}

// The legless crawl: face down, dragging itself forward arm over arm.
void crawlingBody(AnimationClip& a) {
    // The hips bone is the body's root: laid forward and lowered to the ground.
    a.channel("hips", [](float t) { return rot(pitch(78.f) * roll(5.f * wave(t)), {0.f, -0.8f, -0.35f}); });
    a.channel("lowTorso", [](float t) { return rot(pitch(4.f) * yaw(6.f * wave(t))); });
    a.channel("upTorso", [](float t) { return rot(pitch(-6.f) * yaw(-8.f * wave(t))); });
    // The hips and torso together pitch the body about 76 degrees forward; turning the head back
    // by 62 lets it look ahead along the ground.
    a.channel("head", [](float t) { return rot(pitch(-62.f + 5.f * wave(2.f * t))); });
    a.channel("leftUpLeg", [](float t) { return rot(pitch(6.f + 8.f * wave(t))); });
    a.channel("rightUpLeg", [](float t) { return rot(pitch(6.f - 8.f * wave(t))); });
}

ClipPtr crawlClip(const Gait& g) {
    std::shared_ptr<AnimationClip> c;
    // Only the crawl speed comes from the gait, and no variant changes that, so all variants of a
    // kind crawl alike.
    AnimationClip& a = newClip(c, "Crawl", 1.6f, true, g.crawl);
    crawlingBody(a);
    // Each arm reaches ahead, claws in and pulls back under the chest, half a cycle apart.
    auto reach = [](float t) { return std::sin(kTwoPi * t); };
    a.channel("leftShoulder", [reach](float t) { return rot(pitch(-150.f + 60.f * reach(t)) * roll(-20.f)); });
    a.channel("rightShoulder", [reach](float t) { return rot(pitch(-150.f - 60.f * reach(t)) * roll(20.f)); });
    // Each elbow folds while its own shoulder is past -150 degrees, down to -55, and stays at -25
    // during the other half.
    a.channel("leftElbow", [reach](float t) { return rot(pitch(-25.f - 30.f * std::max(0.f, -reach(t)))); });
    a.channel("rightElbow", [reach](float t) { return rot(pitch(-25.f - 30.f * std::max(0.f, reach(t)))); });
    return c;
}

ClipPtr crawlAttackClip(const Gait& g) {
    std::shared_ptr<AnimationClip> c;
    AnimationClip& a = newClip(c, "CrawlAttack", 0.8f, true, 0.5f * g.crawl);
    // Comes before the upTorso channel below, since crawlingBody() sets that bone too and the
    // raised chest is meant to take its place.
    crawlingBody(a);
    a.channel("upTorso", [](float t) { return rot(pitch(-25.f + 10.f * wave(t))); });
    a.channel("leftShoulder", [](float t) { return rot(pitch(-170.f + 40.f * wave(t)) * roll(-25.f)); });
    // Half a cycle behind the left arm, so the claws strike in turn.
    a.channel("rightShoulder", [](float t) { return rot(pitch(-170.f + 40.f * wave(t, 0.5f)) * roll(25.f)); });
    a.channel("leftElbow", [](float) { return rot(pitch(-35.f)); });
    a.channel("rightElbow", [](float) { return rot(pitch(-35.f)); });
    return c;
}

// Burning: flailing arms over the head while stumbling on (A), or clutching the face and
// staggering round in circles (B).
ClipPtr burnClip(const Gait& g, bool clutch) {
    std::shared_ptr<AnimationClip> c;
    // The flailing run takes its speed from the walk, including the variant's change: 0.9 * 0.95 =
    // 0.855 for an ordinary Man. The clutching one has the same slow speed for every kind.
    AnimationClip& a = newClip(c, clutch ? "BurnB" : "BurnA", clutch ? 1.3f : 0.7f, true, clutch ? 0.4f : 0.9f * g.walk);
    if (clutch) {
        c->rootAngularVelocity = {0.f, 55.f, 0.f};
        a.channel("leftShoulder", [](float t) { return rot(pitch(-125.f + 10.f * wave(t)) * roll(-35.f)); });
        a.channel("rightShoulder", [](float t) { return rot(pitch(-125.f + 10.f * wave(t, 0.5f)) * roll(35.f)); });
        a.channel("leftElbow", [](float) { return rot(pitch(-115.f)); });
        a.channel("rightElbow", [](float) { return rot(pitch(-115.f)); });
        a.channel("upTorso", [](float t) { return rot(pitch(30.f + 10.f * wave(t)) * yaw(20.f * wave(t))); });
        a.channel("head", [](float t) { return rot(pitch(20.f) * roll(15.f * wave(t))); });
    } else {
        a.channel("leftShoulder", [](float t) { return rot(pitch(-150.f + 55.f * wave(t)) * roll(-30.f - 20.f * wave(t, 0.3f))); });
        a.channel("rightShoulder", [](float t) { return rot(pitch(-150.f + 55.f * wave(t, 0.5f)) * roll(30.f + 20.f * wave(t, 0.8f))); });
        a.channel("leftElbow", [](float t) { return rot(pitch(-40.f - 30.f * wave(t))); });
        a.channel("rightElbow", [](float t) { return rot(pitch(-40.f + 30.f * wave(t))); });
        a.channel("upTorso", [](float t) { return rot(pitch(-10.f + 8.f * wave(t)) * yaw(25.f * wave(t))); });
        a.channel("head", [](float t) { return rot(pitch(-30.f) * yaw(-30.f * wave(t))); });
    }
    // Both versions share these legs, whose swing is 1.3 times the walking stride and ignores the
    // limp.
    a.channel("leftUpLeg", [g](float t) { return rot(pitch(-g.stride * 1.3f * wave(t))); });
    a.channel("rightUpLeg", [g](float t) { return rot(pitch(g.stride * 1.3f * wave(t))); });
    a.channel("leftLeg", [](float t) { return rot(pitch(15.f + 40.f * std::max(0.f, std::cos(kTwoPi * t)))); });
    a.channel("rightLeg", [](float t) { return rot(pitch(15.f + 40.f * std::max(0.f, -std::cos(kTwoPi * t)))); });
    a.channel("hips", [](float t) { return rot(roll(8.f * wave(t)), {0.f, 0.04f * std::cos(2.f * kTwoPi * t) - 0.04f, 0.f}); });
    return c;
}

// The collapse: knees give, the body folds forward.
ClipPtr deathClip(const Gait& g) {
    std::shared_ptr<AnimationClip> c;
    AnimationClip& a = newClip(c, "Death", 1.1f, false, 0.f);
    // Grows with the square of time, so the fall starts slowly and gathers speed; it reaches 1 at
    // t of about 0.79 and holds, leaving the final pose still until the clip ends.
    auto fall = [](float t) { return std::min(1.f, t * t * 1.6f); };
    a.channel("hips", [fall](float t) { return rot(pitch(25.f * fall(t)), {0.f, -0.5f * fall(t), 0.1f * fall(t)}); });
    // Starts at the same share of the hunch as the other upright clips, so the blend into death
    // does not jerk the chest.
    a.channel("upTorso", [g, fall](float t) { return rot(pitch(0.65f * g.hunch + 25.f * fall(t))); });
    a.channel("head", [fall](float t) { return rot(pitch(35.f * fall(t)) * roll(20.f * fall(t))); });
    a.channel("leftUpLeg", [fall](float t) { return rot(pitch(-70.f * fall(t))); });
    a.channel("rightUpLeg", [fall](float t) { return rot(pitch(-55.f * fall(t))); });
    a.channel("leftLeg", [fall](float t) { return rot(pitch(100.f * fall(t))); });
    a.channel("rightLeg", [fall](float t) { return rot(pitch(85.f * fall(t))); });
    a.channel("leftShoulder", [fall](float t) { return rot(pitch(-30.f * (1.f - fall(t))) * roll(-15.f)); });
    a.channel("rightShoulder", [fall](float t) { return rot(pitch(-30.f * (1.f - fall(t))) * roll(15.f)); });
    return c;
}

// Raises "Burning" while a burning state plays, so flinches no longer interrupt it.
class BurningFlag : public StateBehaviour {
public:
    // Writes the flag only when it is not yet up. This class never lowers it.
    void onStateUpdate(Animator& animator, const AnimatorStateInfo&, int) override {
        if (!animator.getBool("Burning")) animator.setBool("Burning", true);
    }
};

// The death clip's event: the loot drops once the body starts to fall, on the zombie's owner.
class LootEvent : public StateBehaviour {
public:
    void onStateUpdate(Animator& animator, const AnimatorStateInfo& state, int) override {
        // The time is a fraction of the clip, so the moment shifts along if the clip's length is
        // changed.
        if (state.normalizedTime < ZombieClips::kLootEventTime) return;
        // The animator may sit on a child of the zombie, so the manager is searched upward;
        // without one nothing drops.
        auto* zm = animator.object().getComponentInParent<ZombieManager>();
        if (!zm) return;
        // A zombie without a NetView counts as owned here, so play without networking still yields
        // loot. With one, only the owner's copy goes on, which keeps the other machines from
        // dropping it again.
        if (const NetView* view = zm->netView.get(); view && !view->isMine()) return;
        zm->GiveLut();
    }
};

AnimatorTransition to(std::string dest, std::vector<AnimatorCondition> conds, float duration = 0.2f) {
    AnimatorTransition t;
    t.destination = std::move(dest);
    t.conditions = std::move(conds);
    t.duration = duration;
    return t;
}

// Unlike a plain to(), the conditions take effect only once the clip has played up to exitTime.
AnimatorTransition afterClip(std::string dest, std::vector<AnimatorCondition> conds, float exitTime = 0.85f) {
    AnimatorTransition t = to(std::move(dest), std::move(conds), 0.15f);
    t.hasExitTime = true;
    t.exitTime = exitTime;
    return t;
}

// The number is a filler: a bool or trigger condition compares nothing with it.
AnimatorCondition when(const char* p) { return {ConditionMode::If, p, 0.f}; }
AnimatorCondition unless(const char* p) { return {ConditionMode::IfNot, p, 0.f}; }
AnimatorCondition above(const char* p, float v) { return {ConditionMode::Greater, p, v}; }
AnimatorCondition below(const char* p, float v) { return {ConditionMode::Less, p, v}; }

AnimatorState state(std::string name, ClipPtr clip) {
    AnimatorState s;
    s.name = std::move(name);
    s.clip = std::move(clip);
    return s;
}

// The attack chosen by "AttackType" (0, 1 or 2, stored as a float).
std::vector<AnimatorTransition> attackEntries() {
    // The limits lie halfway between the whole numbers, so a type stored as float never sits on an
    // edge. Type 1 needs both limits; without the upper one it would also accept type 2.
    return {to("Attack0", {when("Attack"), below("AttackType", 0.5f)}, 0.12f),
            to("Attack1", {when("Attack"), above("AttackType", 0.5f), below("AttackType", 1.5f)}, 0.12f),
            to("Attack2", {when("Attack"), above("AttackType", 1.5f)}, 0.12f)};
}

std::shared_ptr<const AnimatorController> makeController(ZombieKind kind, int variant) {
    // All clips of a controller come from this one gait, so blending between states keeps the same
    // hunch and arm height.
    const Gait g = gait(kind, variant);
    auto c = std::make_shared<AnimatorController>();
    c->name = "Zombie_" + std::string(ZombieLook::key(kind)) + "_" + std::to_string(variant);
    // Conditions refer to these parameters by string, and so does code that sets them, such as
    // BurningFlag. The spelling must agree exactly, including "crowing" and "hitFlag".
    c->boolParam("IsAware").floatParam("Speed").boolParam("Sprint").boolParam("Attack").floatParam("AttackType");
    c->boolParam("crowing").floatParam("hitRandom").triggerParam("hitFlag").triggerParam("FireAttack");
    c->floatParam("FireVariation").boolParam("Burning").triggerParam("Dead");

    AnimatorLayer base;
    base.name = "Base Layer";
    base.defaultState = "Idle";

    AnimatorState idle = state("Idle", idleClip(g));
    // The attack entries go in ahead of the movement ones, so an attack is considered first when
    // both could apply.
    idle.transitions = attackEntries();
    idle.transitions.push_back(to("Walk", {above("Speed", 0.1f), unless("Sprint")}, 0.3f));
    idle.transitions.push_back(to("Sprint", {above("Speed", 0.1f), when("Sprint")}, 0.25f));

    AnimatorState walk = state("Walk", walkClip(g));
    walk.transitions = attackEntries();
    // The Sprint flag alone is enough here; if the zombie has in fact stopped, the sprint state's
    // Speed check leads on to Idle.
    walk.transitions.push_back(to("Sprint", {when("Sprint")}, 0.25f));
    walk.transitions.push_back(to("Idle", {below("Speed", 0.1f)}, 0.35f));

    AnimatorState sprint = state("Sprint", sprintClip(g));
    sprint.transitions = attackEntries();
    sprint.transitions.push_back(to("Walk", {unless("Sprint"), above("Speed", 0.1f)}, 0.3f));
    sprint.transitions.push_back(to("Idle", {below("Speed", 0.1f)}, 0.35f));

    std::vector<AnimatorState> states = {std::move(idle), std::move(walk), std::move(sprint)};
    // There is no way from one attack state to another, so a new "AttackType" takes effect only
    // after "Attack" has been cleared. The return goes to Walk or Idle, and from there to Sprint
    // if needed.
    for (int type = 0; type < 3; ++type) {
        AnimatorState attack = state("Attack" + std::to_string(type), attackClip(g, type));
        attack.transitions.push_back(to("Walk", {unless("Attack"), above("Speed", 0.1f)}, 0.2f));
        attack.transitions.push_back(to("Idle", {unless("Attack"), below("Speed", 0.1f)}, 0.25f));
        states.push_back(std::move(attack));
    }
    // The two Speed conditions choose where the flinch ends, so a moving zombie resumes its walk
    // without passing through Idle.
    for (bool twist : {false, true}) {
        AnimatorState hit = state(twist ? "HitB" : "HitA", hitClip(g, twist));
        hit.transitions.push_back(afterClip("Walk", {above("Speed", 0.1f)}));
        hit.transitions.push_back(afterClip("Idle", {below("Speed", 0.1f)}));
        states.push_back(std::move(hit));
    }
    // Crawling is left only through another crawl state (the legs do not grow back).
    states.push_back(state("Crawl", crawlClip(g)));
    // Neither crawl state has transitions of its own; the any-state entries switch between them by
    // "Attack" while "crowing" is set.
    states.push_back(state("CrawlAttack", crawlAttackClip(g)));
    // One instance serves both burning states and every animator using this controller, so the
    // behaviour must keep no data about a single zombie.
    const auto burning = std::make_shared<BurningFlag>();
    // These states also have no exits of their own: a burning zombie leaves them only through an
    // any-state entry, such as death or the crawl.
    for (bool clutch : {false, true}) {
        AnimatorState burn = state(clutch ? "BurnB" : "BurnA", burnClip(g, clutch));
        burn.behaviours.push_back(burning);
        states.push_back(std::move(burn));
    }
    AnimatorState death = state("Death", deathClip(g));
    death.behaviours.push_back(std::make_shared<LootEvent>());
    states.push_back(std::move(death));
    // The any-state entries below name their destinations by string, so each must match a state in
    // this list. "FireVariation" splits at 0.5 and "hitRandom" at -0.5; a value of 0 gives BurnA
    // and HitB.
    base.states = std::move(states);

    // From anywhere: death first, then catching fire, then the crawl once a leg is gone, then
    // the flinch (not while burning or crawling).
    base.anyStateTransitions = {
        to("Death", {when("Dead")}, 0.1f),
        to("BurnA", {when("FireAttack"), below("FireVariation", 0.5f)}, 0.15f),
        to("BurnB", {when("FireAttack"), above("FireVariation", 0.5f)}, 0.15f),
        to("CrawlAttack", {when("crowing"), when("Attack")}, 0.3f),
        to("Crawl", {when("crowing"), unless("Attack")}, 0.3f),
        to("HitA", {when("hitFlag"), unless("crowing"), unless("Burning"), below("hitRandom", -0.5f)}, 0.08f),
        to("HitB", {when("hitFlag"), unless("crowing"), unless("Burning"), above("hitRandom", -0.5f)}, 0.08f),
    };
    c->layers.push_back(std::move(base));
    return c;
}

}  // namespace

// Gives the kind's base pace, without the variant's change to the walk.
ZombieClips::Pace ZombieClips::pace(ZombieKind kind) { return kPaces[int(kind)]; }

const std::vector<std::shared_ptr<const AnimatorController>>& ZombieClips::variants(ZombieKind kind) {
    // The first call, for whichever kind, builds the controllers of all kinds, so it costs far
    // more than later ones. Initialization of a local static runs once even with several threads,
    // and the returned reference stays good until the program ends.
    static const std::array<std::vector<std::shared_ptr<const AnimatorController>>, kZombieKindCount> all = [] {
        std::array<std::vector<std::shared_ptr<const AnimatorController>>, kZombieKindCount> out;
        // The variants are added in rising order, so a controller's index in the list is its
        // variant number.
        for (ZombieKind k : kZombieKinds)
            for (int v = 0; v < kVariantCount; ++v) out[int(k)].push_back(makeController(k, v));
        return out;
    }();
    return all[int(kind)];
}

void ZombieLocomotion::describe(TypeBuilder<ZombieLocomotion>& t) {}

void ZombieLocomotion::awake() {
    // An agent that is already set is kept. If the object has none, the handle stays empty and
    // applyRootMotion() moves the object directly.
    if (!navAgent)
        if (auto* agent = getComponent<NavAgent>()) navAgent = agent->handle<NavAgent>();
}

// Has two ways to use the clip's movement. With an active agent on the mesh that updates the
// position itself, only the pace is passed on, since adding the movement too would move the zombie
// twice. In every other case the movement is added to the position.
void ZombieLocomotion::applyRootMotion(const Vec3& deltaPosition, const Quat&) {
    NavAgent* agent = navAgent.get();
    if (agent && agent->isActiveAndEnabled() && agent->isOnNavMesh() && agent->updatePosition()) {
        // The agent walks the path; the clip sets the pace.
        const float dt = time().deltaTime();
        // Without elapsed time, as in a paused game, there is no pace to work out and the division
        // below would fail; the agent keeps its speed.
        if (dt <= 0.f) return;
        // Height is left out, so a bobbing root does not count as travel. A move of 0.019 in 0.02
        // seconds gives a pace of 0.95.
        const float pace = Magnitude(Vec3(deltaPosition.x, 0.f, deltaPosition.z)) / dt;
        // Differences of 0.02 or less are ignored, so rounding noise does not set the speed anew
        // each frame; blends between clips still come through.
        if (std::abs(pace - agent->speed()) > 0.02f) agent->setSpeed(pace);
        return;
    }
    transform().setPosition(transform().position() + deltaPosition);
}

}  // namespace zs
