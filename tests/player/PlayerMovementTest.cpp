// The survivor's controller on a hand-built survivor: start-up from the preferences, movement
// parameters, lane assist, sprint, grenade throw, hit reaction, outfits, replicas and the stream.
#include "tests/player/SurvivorRig.h"

#include "content/ExplosiveTemplates.h"
#include "fuzz/player/SurvivorStreamFuzzInput.h"

#include "engine/core/Log.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "net/NetStream.h"
#include "weapons/GrenadeExplosion.h"
#include "weapons/GunShootingBase.h"
#include "weapons/WeaponManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace zs {
namespace {

using test::RigOptions;
using test::SurvivorRig;

// Start-up reads the preferences during the first frame, so each case fills the store through the
// options before the rig is built and looks at the controller after one frame.
TEST(PlayerMovementStart, ReadsGrenadesAndCameraTypeFromThePreferences) {
    struct Case {
        int32_t frags;
        int32_t sector;
        int32_t grenades;
        CamType cam;
    };
    // The count is 8 plus one grenade per full 500 frags: 999 gives 8 + 1 = 9 and 1500 gives 8 + 3
    // = 11. Of these sectors only number 1 selects the tps camera.
    for (Case c : {Case{0, 0, 8, CamType::side}, Case{999, 1, 9, CamType::tps}, Case{1500, 2, 11, CamType::side}}) {
        RigOptions o;
        o.withPrefs = true;
        o.totalFrags = c.frags;
        o.locationNum = c.sector;  // map1_1 starts behind the shoulder
        SurvivorRig rig(o);
        rig.frames(1);
        EXPECT_EQ(rig.pm->grenadeCount, c.grenades) << c.frags;
        EXPECT_EQ(rig.pm->camType, c.cam) << c.sector;
        EXPECT_TRUE(rig.pm->isReady);
    }
    // No store: every default, and the pivot sits 1.4 above the body.
    SurvivorRig rig;
    // Placed before the first frame, so the pivot has to start from the body's place and not from
    // the origin.
    rig.body->transform().setPosition({2.f, 0.f, 3.f});
    rig.frames(1);
    EXPECT_EQ(rig.pm->grenadeCount, 8);
    EXPECT_EQ(rig.pm->camType, CamType::side);
    EXPECT_EQ(rig.pm->sensitivityX, 2.f);
    EXPECT_EQ(rig.pm->invertY, -1.f);
    EXPECT_FALSE(rig.crosshair->activeSelf());
    EXPECT_NEAR(Distance(rig.pivot->transform().position(), Vec3(2.f, 1.4f, 3.f)), 0.f, 1e-5f);
    EXPECT_NEAR(Distance(rig.pm->lookRightVector, kVec3Right), 0.f, 1e-5f);
    EXPECT_FALSE(rig.input->isTouch) << "a desktop keeps keyboard and mouse in the side view";
}

TEST(PlayerMovementInput, StickDirectionClampAndStopping) {
    struct Case {
        float h;
        float clamp;
        float horizontal;
        float angle;
    };
    // horizontalClamp limits the stick on the positive side only: with a clamp of 0 a push of 1
    // becomes 0, and its start angle with it, while a push of -1 passes unchanged and still gives
    // -90 degrees.
    for (Case c : {Case{-1.f, 1.f, -1.f, -90.f}, Case{1.f, 1.f, 1.f, 90.f}, Case{1.f, 0.f, 0.f, 0.f},
                   Case{-1.f, 0.f, -1.f, -90.f}}) {
        SurvivorRig rig;
        rig.frames(1);
        rig.pm->horizontalClamp = c.clamp;
        rig.engine.input().setAxis("Horizontal", c.h);
        rig.frames(1);
        EXPECT_EQ(rig.pm->horizontal, c.horizontal) << c.h << " clamp " << c.clamp;
        EXPECT_NEAR(rig.pm->moveStartAngle, c.angle, 1e-4f) << c.h << " clamp " << c.clamp;
    }

    // Walking sets the stop angle; letting go stops without forgetting it.
    SurvivorRig rig;
    rig.frames(1);
    rig.engine.input().setAxis("Horizontal", 1.f);
    rig.frames(3);
    EXPECT_FALSE(rig.anim->getBool("IsStopRU"));
    EXPECT_NEAR(rig.anim->getFloat("WalkStopAngle"), 90.f, 1e-4f);
    rig.engine.input().setAxis("Horizontal", 0.f);
    rig.frames(1);
    EXPECT_EQ(rig.pm->inputPlane, kVec3Zero);
    EXPECT_EQ(rig.pm->inputMagnitude, 0.f);
    EXPECT_TRUE(rig.anim->getBool("IsStopRU"));
    EXPECT_NEAR(rig.anim->getFloat("WalkStopAngle"), 90.f, 1e-4f);
}

TEST(PlayerMovementInput, AimAnglesFollowTheLastLookDirection) {
    struct Case {
        bool tps;
        bool bot;
        Vec3 look;
        float hor, ver;
    };
    const float d = std::sqrt(0.5f);
    // HorAimAngle is measured on the flat direction and VerAimAngle from the horizon. Looking
    // straight down leaves no flat part, yet the horizontal angle must come out as 0 and the
    // vertical one as -90. The last two cases show that a bot gets its angles in the tps view but
    // keeps both at 0 in the side view.
    for (Case c : {Case{false, false, {d, 0.f, d}, 45.f, 0.f}, Case{false, false, {-d, 0.f, d}, -45.f, 0.f},
                   Case{false, false, {0.f, d, d}, 0.f, 45.f}, Case{false, false, {0.f, -1.f, 0.f}, 0.f, -90.f},
                   Case{true, false, {-d, -d, 0.f}, -90.f, -45.f}, Case{true, true, {d, 0.f, d}, 45.f, 0.f},
                   Case{false, true, {d, d, 0.f}, 0.f, 0.f}}) {
        RigOptions o;
        o.bot = c.bot;
        SurvivorRig rig(o);
        rig.frames(1);
        // Set after the first frame because start-up chooses the camera type itself and would
        // overwrite it.
        if (c.tps) rig.pm->camType = CamType::tps;  // bots keep the side view of the location
        // The movement step reads what the camera routine of the previous frame left.
        rig.pm->lookFwd = c.look;
        rig.pm->lookFwdXZ = Normalized(Vec3(c.look.x, 0.f, c.look.z));
        rig.frames(1);
        EXPECT_NEAR(rig.pm->HorAimAngle, c.hor, 1e-3f) << c.look.x << "," << c.look.y << "," << c.look.z;
        EXPECT_NEAR(rig.pm->VerAimAngle, c.ver, 1e-3f) << c.look.x << "," << c.look.y << "," << c.look.z;
    }
}

TEST(PlayerMovementInput, SideViewLaneAssist) {
    struct Case {
        float z;
        float h;
        float v;
        float vertical;  // after the assist
        float param;     // where "Vertical" settles
    };
    // At z = 3.5 a push further out is dropped to 0, while a push back in passes. Running along
    // the lane out there leaves vertical at 0 but steers the animator back inward with the
    // strength of the horizontal input, so h = 0.5 at z = -3.5 settles at 0.5. At z = 0.4 nothing
    // is corrected.
    for (Case c : {Case{3.5f, 0.f, 1.f, 0.f, 0.f}, Case{3.5f, 0.f, -1.f, -1.f, -1.f}, Case{3.5f, 1.f, 0.f, 0.f, -1.f},
                   Case{-3.5f, 0.5f, -1.f, 0.f, 0.5f}, Case{0.4f, 1.f, 0.f, 0.f, 0.f}}) {
        SurvivorRig rig;
        rig.body->transform().setLocalPosition({0.f, 0.f, c.z});
        rig.frames(1);
        rig.engine.input().setAxis("Horizontal", c.h);
        rig.engine.input().setAxis("Vertical", c.v);
        // The animator's "Vertical" is eased toward its target, so three seconds are given for it
        // to settle before it is compared.
        rig.frames(180);
        EXPECT_EQ(rig.pm->vertical, c.vertical) << "z " << c.z << " h " << c.h << " v " << c.v;
        // inputPlane follows the corrected vertical, not the steering: it stays 0 in z even where
        // the animator parameter is being pulled to -1 or 0.5.
        EXPECT_NEAR(rig.pm->inputPlane.z, c.vertical == 0.f ? 0.f : -1.f, 1e-5f);
        EXPECT_NEAR(rig.anim->getFloat("Vertical"), c.param, 0.01f) << "z " << c.z << " h " << c.h;
    }
}

TEST(PlayerMovementSprint, StartNeedsMovementEndAlwaysCounts) {
    SurvivorRig rig;
    auto& shoot = GunShootingBase::shared(rig.engine);
    rig.frames(1);
    // Standing: the press does nothing, the release still ends the sprint.
    shoot.forbidShoot = true;
    rig.input->updateButton("Sprint", true);
    rig.frames(1);
    EXPECT_TRUE(shoot.forbidShoot);
    EXPECT_FALSE(rig.pm->syncData.sprintDown);
    EXPECT_FALSE(rig.anim->isInTransition(0));
    rig.input->updateButton("Sprint", false);
    rig.frames(1);
    EXPECT_FALSE(shoot.forbidShoot);
    EXPECT_TRUE(rig.anim->getBool("SprintEnd"));
    EXPECT_TRUE(rig.pm->syncData.sprintUp);

    // Running: the press fades to the sprint loop and stops every weapon of the peer.
    rig.engine.input().setAxis("Vertical", 1.f);
    // The controller has to know the survivor is moving before the press arrives, or the press
    // would be ignored as it was above.
    rig.frames(1);
    rig.input->updateButton("Sprint", true);
    rig.frames(1);
    EXPECT_TRUE(shoot.forbidShoot);
    EXPECT_FALSE(rig.anim->getBool("SprintEnd"));
    EXPECT_TRUE(rig.anim->getNextAnimatorStateInfo(0).isName("SprintLoop"));

    // Each edge goes out in exactly one stream write.
    NetStream first;
    // Values 12 and 13 carry the start and the end of a sprint. Nothing was written since the rig
    // began, so the earlier release and the later press both sit in this first write. Writing
    // clears them, and the second write carries false for both.
    rig.pm->writeStream(first);
    NetStream second;
    rig.pm->writeStream(second);
    ASSERT_EQ(first.values().size(), 14u);
    EXPECT_EQ(*first.values()[12].get<bool>(), true);
    EXPECT_EQ(*first.values()[13].get<bool>(), true) << "the release before it is carried too";
    EXPECT_EQ(*second.values()[12].get<bool>(), false);
    EXPECT_EQ(*second.values()[13].get<bool>(), false);

    // A fall cancels: no new sprint while in the air, and shooting is allowed again.
    rig.scene.find("Floor")->setActive(false);
    rig.frames(2);
    EXPECT_TRUE(rig.pm->isFallingTrig);
    EXPECT_FALSE(shoot.forbidShoot);
    EXPECT_TRUE(rig.anim->getBool("IsFalling"));
}

// The grenades of the scene (the game's own template carries the fuse).
std::vector<GrenadeExplosion*> grenades(Scene& scene) { return scene.findObjectsOfType<GrenadeExplosion>(); }

TEST(PlayerMovementGrenade, ThrowIgnoresRequestsWhileBusyAndThrowsTowardTheAim) {
    SurvivorRig rig;
    // The grenade that leaves the hand is created from these templates, so they must be registered
    // before the throw gets that far.
    ExplosiveTemplates::registerTemplates(rig.engine);
    rig.frames(1);
    const int start = rig.pm->grenadeCount;
    rig.input->GrenadeThrow(true);
    rig.frames(1);
    EXPECT_TRUE(rig.pm->isBusy);
    // The grenade is taken from the stock when the throw begins, well before anything leaves the
    // hand.
    EXPECT_EQ(rig.pm->grenadeCount, start - 1);
    rig.input->GrenadeThrow(false);
    rig.frames(6);
    EXPECT_LT(rig.anim->getLayerWeight(1), 1.f) << "the upper body lets go first";
    rig.input->GrenadeThrow(true);  // a second request during the throw
    rig.frames(1);
    rig.input->GrenadeThrow(false);
    EXPECT_EQ(rig.pm->grenadeCount, start - 1);
    // This makes 18 frames since the request, or 0.3 s. The upper body's weight has reached 0 by
    // then, but the release at 0.6 s is still ahead, so the scene must hold no grenade yet.
    rig.frames(10);
    EXPECT_EQ(rig.anim->getLayerWeight(1), 0.f);
    EXPECT_TRUE(rig.anim->getBool("IsGrenade"));
    // Read before the release, since the direction of the throw is later compared with where the
    // aim was at that time.
    const Vec3 aimAt = rig.aim->transform().position();
    EXPECT_TRUE(grenades(rig.scene).empty());
    // Brings the total to 58 frames, about 0.97 s.
    rig.frames(40);  // past 0.6 s: the grenade leaves the hand
    ASSERT_EQ(grenades(rig.scene).size(), 1u);
    EXPECT_FALSE(rig.anim->getBool("IsGrenade"));
    // Longer steps of 0.02 s give the physics time to turn the throw's impulse into a velocity
    // that can be read.
    rig.engine.runFrames(2, 0.02f);
    Object& g = grenades(rig.scene)[0]->object();
    const Vec3 dir = Normalized(aimAt - rig.spawnPoint->transform().position());
    const Vec3 v = g.getComponent<RigidBody>()->velocity();
    EXPECT_GT(Dot(Normalized(v), dir), 0.98f) << "thrown toward the aim (gravity already bends the path)";
    EXPECT_GT(Magnitude(v), 10.f) << "the throw's impulse reached the grenade's body";
    rig.frames(40);
    EXPECT_FALSE(rig.pm->isBusy);
    EXPECT_EQ(rig.anim->getLayerWeight(1), 1.f);
    // Accepted again once the throw is over.
    rig.input->GrenadeThrow(true);
    rig.frames(1);
    EXPECT_EQ(rig.pm->grenadeCount, start - 2);

    // Without grenades nothing starts.
    SurvivorRig empty;
    empty.frames(1);
    // Emptied after the first frame, because start-up fills the stock with its own count. The
    // throw is then called directly, so the check for an empty stock is tested without the input
    // in between.
    empty.pm->grenadeCount = 0;
    empty.pm->toGrenadeThrow();
    EXPECT_FALSE(empty.pm->isBusy);
}

// The hit makes the controller busy inside the call itself; the turn and the return blow follow
// over the next frames. With a health of 0 the survivor still turns toward the zombie but does not
// strike.
TEST(PlayerMovementHit, TurnsTowardTheSourceAndStrikesBackOnlyWhileAlive) {
    for (float health : {0.f, 40.f}) {
        SurvivorRig rig;
        Object& zombie = rig.scene.createObject("Zombie");
        zombie.transform().setPosition({-5.f, 0.f, 0.f});
        rig.frames(1);
        rig.pm->toGetHit(zombie.handle(), health);
        EXPECT_TRUE(rig.pm->isBusy);
        EXPECT_TRUE(rig.anim->getBool("IsHit1"));
        // About 0.67 s, long enough for the reaction to finish, clear its flags and complete the
        // turn toward the zombie on the left.
        rig.frames(40);
        EXPECT_FALSE(rig.pm->isBusy);
        EXPECT_FALSE(rig.anim->getBool("IsHit1"));
        EXPECT_NEAR(Dot(rig.body->transform().forward(), kVec3Left), 1.f, 1e-4f) << health;
        EXPECT_EQ(rig.anim->getBool("IsMelee"), health > 0.f) << health;
    }
}

TEST(PlayerMovementInput, MeleeTurnsTowardTheAimOutsideTpsAndPageUpSwitches) {
    for (bool tps : {false, true}) {
        RigOptions o;
        o.withPrefs = true;
        // The view is chosen through the preferences here: location 1 starts in tps and location 0
        // in the side view.
        o.locationNum = tps ? 1 : 0;
        SurvivorRig rig(o);
        rig.frames(1);
        // A marker value. Turning toward the aim in the side view sets the yaw back to 0, while
        // the tps view has to leave it alone.
        rig.pm->rotationX = 30.f;
        rig.input->MeleeKick(true);
        rig.frames(1);
        // Set by hand between two frames, so the next melee reads this place before the aim is
        // updated again. The aim stands 3 high, yet the body must end up facing straight along +x,
        // which shows that the height is ignored.
        rig.aim->transform().setPosition({5.f, 3.f, 0.f});  // where the aim rests after this frame
        // Releasing and pressing again without a frame in between gives the controller a fresh
        // press, made with the aim already in its new place.
        rig.input->MeleeKick(false);
        rig.input->MeleeKick(true);
        rig.frames(1);
        EXPECT_TRUE(rig.anim->getBool("IsMelee"));
        if (tps) {
            EXPECT_NE(rig.pm->rotationX, 0.f);
        } else {
            EXPECT_EQ(rig.pm->rotationX, 0.f);
            EXPECT_NEAR(Dot(rig.body->transform().forward(), kVec3Right), 1.f, 1e-3f) << "turned flat toward the aim";
        }
    }

    SurvivorRig rig;
    rig.frames(1);
    // Opened before the key press, since the switch logs both the type it leaves and the one it
    // enters.
    LogCapture cap;
    rig.engine.input().setKey("page up", true);
    rig.frames(1);
    rig.engine.input().setKey("page up", false);
    EXPECT_EQ(rig.pm->camType, CamType::tps);
    EXPECT_TRUE(cap.contains("Cam type: side"));
    EXPECT_TRUE(cap.contains("Cam type: tps"));
    RigOptions botOptions;
    botOptions.bot = true;
    SurvivorRig bot(botOptions);
    bot.frames(1);
    bot.pm->SwitchCamera();
    EXPECT_EQ(bot.pm->camType, CamType::side) << "bots keep their camera";
}

// Outfits and colours are chosen by separate indices. The chosen outfit becomes the visible one,
// but the colour goes on every part, including the three that stay hidden.
TEST(PlayerMovementOutfit, SetSkinShowsOneOutfitInOneColour) {
    SurvivorRig rig;
    std::vector<MaterialPtr> colours;
    for (int i = 0; i < 3; ++i) colours.push_back(std::make_shared<Material>());
    colorGame chars;
    chars.outfitColors = colours;
    for (int i = 0; i < 4; ++i) {
        Object& part = rig.scene.createObject("Outfit" + std::to_string(i), &rig.body->transform());
        part.addComponent<MeshRenderer>();
        rig.pm->otCharacters.push_back(skinGame{{part.handle()}});
        chars.outfitChars.push_back(part.handle());
    }
    // The list gets a copy of chars, but the handles in both copies name the same objects, so the
    // checks below can go on using the local one.
    rig.pm->otCharMat.push_back(chars);
    rig.frames(1);
    rig.pm->RPC_SetSkin(3, 2);
    for (int i = 0; i < 4; ++i) {
        Object* part = chars.outfitChars[size_t(i)].get();
        EXPECT_EQ(part->activeSelf(), i == 3) << i;
        EXPECT_EQ(part->getComponent<MeshRenderer>()->sharedMaterial(), colours[2]) << i;
    }
    // Offline (no room) the owner dresses itself after five frames.
    rig.frames(6);
    EXPECT_TRUE(chars.outfitChars[0].get()->activeSelf());
}

// Stands in for a weapon and counts how often the message reaches it.
class ReloadProbe : public Component {
public:
    // The handler is registered under the name of the message, so the relay can find it without
    // knowing the component's type.
    static void describe(TypeBuilder<ReloadProbe>& t) { t.handles("MSG_Reloading", &ReloadProbe::reloaded); }
    void reloaded() { ++count; }
    int count = 0;
};

TEST(PlayerMovementReplica, FollowsTheStreamAndRelaysReloads) {
    RigOptions o;
    o.replica = true;
    SurvivorRig rig(o);
    Object& hudOnly = rig.scene.createObject("LocalOnly", &rig.root->transform());
    // These objects belong to the local player alone. The list is filled before the first frame
    // because start-up is where a replica switches them off.
    rig.pm->multiplayerTurnOffObj = {hudOnly.handle()};
    rig.frames(1);
    EXPECT_FALSE(hudOnly.activeSelf());
    // A replica's place comes from the stream, so movement from its animation must not be added on
    // top.
    EXPECT_FALSE(rig.anim->applyRootMotion());

    // A packet from an owner: the holder jumps, the body eases 10 % per frame.
    SurvivorRig owner;
    owner.body->transform().setPositionAndRotation({10.f, 0.f, 0.f}, Euler(0.f, 90.f, 0.f));
    owner.frames(1);
    owner.engine.input().setAxis("Vertical", 1.f);
    owner.frames(1);
    NetStream out;
    owner.pm->writeStream(out);
    // The written values are taken out of the outgoing stream and become the incoming one, so the
    // replica reads exactly what the owner sent, in the same order.
    NetStream in(out.take());
    rig.pm->readStream(in);
    EXPECT_EQ(rig.holder->transform().position(), owner.holder->transform().position());
    EXPECT_EQ(rig.pm->vertical, 1.f);
    EXPECT_EQ(rig.pm->inputPlane, owner.pm->inputPlane);
    EXPECT_EQ(rig.pm->xyQuaternion, owner.pm->xyQuaternion);
    EXPECT_EQ(rig.pm->syncData.qu, owner.body->transform().rotation());
    rig.frames(1);
    // A tenth of the gap to x = 10 per frame: 0 goes to 1, then 1 + 0.1 * 9 = 1.9.
    EXPECT_NEAR(rig.body->transform().position().x, 1.f, 1e-4f);
    rig.frames(1);
    EXPECT_NEAR(rig.body->transform().position().x, 1.9f, 1e-4f);

    // A damaged packet (a NaN position, a short packet) changes nothing.
    const Vec3 bodyAt = rig.pm->syncData.pos;
    // A length of 14 keeps the packet whole, so the NaN alone must be enough to reject it; a
    // length of 5 cuts it short as well.
    for (int cut : {14, 5}) {
        NetStream bad;
        owner.pm->writeStream(bad);
        NetArray values = bad.take();
        values[0] = NetValue(Vec3(std::nanf(""), 0.f, 0.f));
        values.resize(size_t(cut));
        NetStream damaged(std::move(values));
        LogCapture cap;
        rig.pm->readStream(damaged);
        EXPECT_EQ(rig.pm->syncData.pos, bodyAt);
    }

    // Reloads reach every weapon object; a survivor without an inventory says so.
    {
        LogCapture cap;
        rig.pm->RPC_Reloading(7);
        EXPECT_TRUE(cap.contains("no WeaponManager"));
    }
    // Added after the first call, so the same replica goes through both paths: without an
    // inventory the relay only logs, with one it reaches both weapons in the list.
    WeaponManager& wm = rig.root->addComponent<WeaponManager>();
    std::vector<ReloadProbe*> probes;
    for (int i = 0; i < 2; ++i) {
        Object& w = rig.scene.createObject("Weapon" + std::to_string(i));
        probes.push_back(&w.addComponent<ReloadProbe>());
        wm.weapons.push_back(w.handle());
    }
    LogCapture cap;
    rig.pm->RPC_Reloading(30);
    EXPECT_TRUE(cap.contains("RPC_Reloading"));
    EXPECT_EQ(probes[0]->count, 1);
    EXPECT_EQ(probes[1]->count, 1);
}

// Packets whose every value passes as finite can still take a replica somewhere absurd: a pose
// past any level, or easing between two extreme poses that overflows. Each stays where it was.
TEST(PlayerMovementReplica, PosesBeyondTheLevelAreDroppedAndEasingStaysFinite) {
    // Builds a packet of 14 values in the order the controller writes them. The numbers in the
    // middle are finite but enormous, so a check for NaN and infinity alone would let them
    // through.
    auto packet = [](const Vec3& pos, const Quat& look) {
        NetStream out;
        for (NetValue v : {NetValue(pos), NetValue(kQuatIdentity), NetValue(pos + Vec3(0.f, 1.4f, 0.f)),
                           NetValue(kQuatIdentity), NetValue(7.f), NetValue(1e30f), NetValue(-1e30f), NetValue(-3e38f),
                           NetValue(3e38f), NetValue(Vec3(0.f, 0.f, 1e20f)), NetValue(look), NetValue(1e30f),
                           NetValue(false), NetValue(false)})
            out.send(v);
        return NetStream(out.take());
    };
    SurvivorRig rig(fuzzing::replicaOptions());
    rig.frames(1);
    // Squaring 3e38 overflows a float, so dividing by a plainly computed length would not give a
    // usable rotation. The replica must still end up with one of length 1.
    NetStream near = packet({5.f, 0.f, 0.f}, Quat(3e38f, 3e38f, 3e38f, 3e38f));
    rig.pm->readStream(near);
    EXPECT_EQ(rig.pm->syncData.pos, Vec3(5.f, 0.f, 0.f)) << "within the level: followed";
    EXPECT_NEAR(glm::length(glm::vec4(rig.pm->xyQuaternion.x, rig.pm->xyQuaternion.y, rig.pm->xyQuaternion.z,
                                      rig.pm->xyQuaternion.w)),
                1.f, 1e-5f);
    // Oversized input is pulled into the range from -1 to 1 instead of causing the packet to be
    // dropped, and the direction keeps a length of at most 1.
    EXPECT_EQ(rig.pm->horizontal, -1.f);
    EXPECT_EQ(rig.pm->vertical, 1.f);
    EXPECT_EQ(rig.pm->inputMagnitude, 1.f);
    EXPECT_NEAR(Magnitude(rig.pm->inputPlane), 1.f, 1e-5f);
    // Each of these is finite and too far out on one axis. The whole packet is dropped, so the
    // pose from the packet before it stays the target.
    for (const Vec3& far : {Vec3(3.4e38f, 0.f, 0.f), Vec3(0.f, -2e4f, 0.f), Vec3(0.f, 0.f, 10001.f)}) {
        LogCapture log;
        NetStream in = packet(far, kQuatIdentity);
        rig.pm->readStream(in);
        EXPECT_EQ(rig.pm->syncData.pos, Vec3(5.f, 0.f, 0.f)) << far.x << " " << far.y << " " << far.z;
    }
    rig.frames(3);
    EXPECT_TRUE(fuzzing::finitePosition(rig.body->transform().position()));
    // Three steps of a tenth toward x = 5 give 0.5, 0.95 and about 1.36, so the body still moves
    // toward the last pose that was accepted.
    EXPECT_GT(rig.body->transform().position().x, 0.5f);
}

// What the stream fuzzer found, replayed as it reads its inputs: each leaves a fresh replica
// finite through every frame.
TEST(PlayerMovementReplica, FuzzerFindingsReplayFinite) {
    const std::filesystem::path crashes = std::filesystem::path(ZS_SOURCE_DIR) / "fuzz/player/crashes/player_stream_fuzzer";
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(crashes)) {
        // Adds the file's name to any failure below, so the input that caused it can be found.
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream f(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        LogCapture quiet;
        // A new replica for each file, so no pose or easing left by one input can affect the next.
        SurvivorRig replica(fuzzing::replicaOptions());
        replica.frames(1);
        EXPECT_TRUE(fuzzing::replaySurvivorStream(replica, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        ++replayed;
    }
    // Without this count an empty folder would let the test pass with nothing replayed.
    EXPECT_GT(replayed, 0) << "the findings folder is missing";
}

TEST(PlayerMovementReplica, PlaysEachReceivedSprintEdgeOnce) {
    RigOptions o;
    o.replica = true;
    SurvivorRig rig(o);
    rig.frames(1);
    // An otherwise idle packet in the order of the stream, where only the last two values, the
    // start and the end of a sprint, differ between calls.
    auto packet = [&](bool down, bool up) {
        NetStream out;
        for (NetValue v : {NetValue(kVec3Zero), NetValue(kQuatIdentity), NetValue(kVec3Zero), NetValue(kQuatIdentity),
                           NetValue(1.f), NetValue(0.f), NetValue(0.f), NetValue(0.f), NetValue(1.f),
                           NetValue(Vec3(0.f, 0.f, 1.f)), NetValue(kQuatIdentity), NetValue(0.f), NetValue(down),
                           NetValue(up)})
            out.send(v);
        NetStream in(out.take());
        rig.pm->readStream(in);
    };
    // Raised by hand, so that its fall after the packet can only come from the sprint start
    // resetting it.
    rig.anim->setTrigger("SprintEnd");
    packet(true, false);
    rig.frames(1);
    EXPECT_FALSE(rig.anim->getBool("SprintEnd")) << "the start resets the end trigger";
    EXPECT_TRUE(rig.anim->getNextAnimatorStateInfo(0).isName("SprintLoop"));
    rig.anim->setTrigger("SprintEnd");
    // Had the start stayed stored after it was played, one of these frames would reset the trigger
    // again.
    rig.frames(3);  // no new packet: the start is not replayed
    EXPECT_TRUE(rig.anim->getBool("SprintEnd"));
    EXPECT_FALSE(GunShootingBase::shared(rig.engine).forbidShoot) << "replicas never touch the flag";
}

// Each handler changes the controller at once and writes the same value to the preferences, so the
// rig needs a store here.
TEST(PlayerMovementSettings, HandlersStoreWhatTheyApply) {
    RigOptions o;
    o.withPrefs = true;
    SurvivorRig rig(o);
    rig.frames(1);
    rig.pm->SensitivityXChanged(3.5f);
    rig.pm->SensitivityYChanged(1.25f);
    rig.pm->InvertYChanged(true);
    EXPECT_EQ(rig.pm->sensitivityX, 3.5f);
    EXPECT_EQ(rig.prefs->getFloat("SensX"), 3.5f);
    EXPECT_EQ(rig.prefs->getFloat("SensY"), 1.25f);
    // The setting is kept as a sign and not as a flag: 1 with inversion on, -1 with it off. The
    // store holds that sign as a float.
    EXPECT_EQ(rig.pm->invertY, 1.f);
    EXPECT_EQ(rig.prefs->getFloat("InvertY"), 1.f);
    rig.pm->InvertYChanged(false);
    EXPECT_EQ(rig.pm->invertY, -1.f);
    // Look input uses them: one unit of "Mouse Y" with inversion off raises the pitch negatively.
    rig.pm->camType = CamType::tps;
    rig.engine.input().setAxis("Mouse Y", 1.f);
    rig.frames(1);
    // One unit times the sensitivity of 1.25 times the sign of -1.
    EXPECT_NEAR(rig.pm->rotationY, -1.25f, 1e-5f);
}

}  // namespace
}  // namespace zs
