// The survivor and the first level: the controller offers the vocabulary the survivor's code
// drives, the three templates come with every rig reference and eight complete outfits, the
// level "map_template" holds its session, zones and markers, and in it the survivor spawns
// offline and moves at the stick's three speeds and the sprint; the game binary spawns it too.
#include "content/ContentModule.h"
#include "content/HumanoidRig.h"
#include "content/SurvivorController.h"
#include "content/SurvivorTemplate.h"
#include "engine/anim/Animator.h"
#include "engine/app/AppOptions.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterBody.h"
#include "engine/physics/Layers.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Vignette.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/ui/RectTransform.h"
#include "net/NetView.h"
#include "player/PlayerMovement.h"
#include "player/ZPlayerInput.h"
#include "session/LevelManager.h"
#include "session/PlayerSpawn.h"
#include "session/SessionModule.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace zs {
namespace {

// ---- the controller -------------------------------------------------------------------------

const AnimatorLayer* layerNamed(const AnimatorController& c, std::string_view name) {
    // The pointer leads into the controller's own layer list, so it is good only while that
    // controller lives and its list is unchanged. No match gives null.
    for (const AnimatorLayer& l : c.layers)
        if (l.name == name) return &l;
    return nullptr;
}

// Compares exact names. It serves both the vocabulary checks and the check that transitions have
// somewhere to go.
bool hasState(const AnimatorLayer& l, std::string_view name) {
    for (const AnimatorState& s : l.states)
        if (s.name == name) return true;
    return false;
}

TEST(SurvivorControllerTest, OffersTheWholeVocabulary) {
    const auto c = SurvivorController::controller();
    struct Param {
        const char* name;
        AnimatorParameterType type;
    };
    using T = AnimatorParameterType;
    for (const Param& p : {Param{"HorAimAngle", T::Float}, {"HorAimAngleFake", T::Float}, {"VerAimAngle", T::Float},
                           {"Horizontal", T::Float}, {"Vertical", T::Float}, {"InputAngle", T::Float},
                           {"InputMagnitude", T::Float}, {"WalkStartAngle", T::Float}, {"WalkStopAngle", T::Float},
                           {"HitVariant", T::Float}, {"IsStopRU", T::Bool}, {"IsFalling", T::Bool},
                           {"IsGrenade", T::Bool}, {"IsHit1", T::Bool}, {"IsDead", T::Bool}, {"IsMelee", T::Trigger},
                           {"SprintEnd", T::Trigger}, {"IsShoot", T::Bool}, {"IsReload", T::Bool},
                           {"SwitchWeapon", T::Trigger}, {"WeaponNumber", T::Float}, {"PistolNumber", T::Float}}) {
        SCOPED_TRACE(p.name);
        // Counts matches instead of stopping at the first, so a parameter declared twice fails as
        // well as a missing one.
        int found = 0;
        for (const AnimatorParameter& q : c->parameters)
            if (q.name == p.name) {
                ++found;
                EXPECT_EQ(q.type, p.type);
            }
        EXPECT_EQ(found, 1);
    }

    // Layers are addressed by index as well as by name, so their order is part of the contract.
    // The size is asserted first because the lines below index up to 3.
    ASSERT_EQ(c->layers.size(), 4u);
    const AnimatorLayer& base = c->layers[0];
    EXPECT_TRUE(hasState(base, "SprintLoop"));
    EXPECT_TRUE(hasState(base, "Rifle_FallingLoop"));
    EXPECT_TRUE(base.ikPass) << "the hand IK runs on layer 0's pass";
    EXPECT_EQ(c->layers[1].name, SurvivorController::kUpperLayer);
    EXPECT_FALSE(c->layers[1].mask.empty()) << "the upper-body layer leaves the legs to layer 0";
    EXPECT_EQ(c->layers[2].name, "Shoot");
    EXPECT_TRUE(hasState(c->layers[2], "Rifle_ShootLoop_Additive"));
    EXPECT_TRUE(hasState(c->layers[3], "Rifle_Reload_2"));
    EXPECT_EQ(layerNamed(*c, "Shoot"), &c->layers[2]);

    // Every transition leads to a state of its own layer and tests known parameters.
    std::set<std::string> params;
    // Names are gathered before the walk over the layers because parameters belong to the
    // controller, while states belong to their layer. A condition may therefore test any
    // parameter, but a destination must exist in the same layer.
    for (const AnimatorParameter& p : c->parameters) params.insert(p.name);
    for (const AnimatorLayer& l : c->layers) {
        auto check = [&](const AnimatorTransition& t) {
            EXPECT_TRUE(hasState(l, t.destination)) << l.name << " -> " << t.destination;
            for (const AnimatorCondition& cond : t.conditions) EXPECT_TRUE(params.count(cond.parameter)) << cond.parameter;
        };
        for (const AnimatorState& s : l.states)
            for (const AnimatorTransition& t : s.transitions) check(t);
        // Any-state transitions are kept in the layer's own list, not under a state, so the loop
        // over states does not reach them.
        for (const AnimatorTransition& t : l.anyStateTransitions) check(t);
    }
}

// ---- the templates --------------------------------------------------------------------------

class SurvivorTemplateTest : public ::testing::TestWithParam<std::string_view> {
protected:
    SurvivorTemplateTest() : scene(engine.scenes().createScene("test")) { registerContent(engine); }
    Engine engine;
    Scene& scene;
};

// Runs once per template name. It goes from the root's components to the references of
// PlayerMovement, then the animated body, the touch pads and the outfits. Dressing comes last
// because it changes which objects are active. The log capture starts before the instantiation, so
// errors raised while building count too.
TEST_P(SurvivorTemplateTest, BuildsWithEveryReferenceAndEightOutfits) {
    LogCapture log;
    Object* root = scene.instantiate(GetParam(), kVec3Zero);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->tag(), "Player");
    EXPECT_EQ(root->layer(), Layers::defaults().nameToLayer("Player"));
    ASSERT_FALSE(root->components().empty());
    EXPECT_NE(dynamic_cast<NetView*>(root->components().front().get()), nullptr) << "NetView comes first";
    ASSERT_NE(root->getComponent<ZPlayerInput>(), nullptr);
    auto* pm = root->getComponent<PlayerMovement>();
    ASSERT_NE(pm, nullptr);

    // Each handle is paired with its name so that a failure says which reference is missing. The
    // ones used further down are followed without another check.
    const std::pair<const char*, Handle<Object>> refs[] = {
        {"animatorObj", pm->animatorObj},       {"gimbalPivot", pm->gimbalPivot},
        {"cameraHolder", pm->cameraHolder},     {"commonRaycaster", pm->commonRaycaster},
        {"meleeCam", pm->meleeCam},             {"LHandIK", pm->LHandIK},
        {"RHandIK", pm->RHandIK},               {"aimTarget", pm->aimTarget},
        {"crosshair", pm->crosshair},           {"pl_crosshair", pm->pl_crosshair},
        {"lasercrosshair", pm->lasercrosshair}, {"grenadeSpawnPoint", pm->grenadeSpawnPoint}};
    for (const auto& [name, h] : refs) EXPECT_NE(h.get(), nullptr) << name;
    // As a child of the pivot, the camera holder is carried along when the pivot turns.
    EXPECT_EQ(pm->cameraHolder->transform().parent(), &pm->gimbalPivot->transform());
    EXPECT_NE(pm->pl_crosshair->getComponent<RectTransform>(), nullptr);
    EXPECT_TRUE(engine.templates().has(pm->grenade));
    EXPECT_GT(pm->camDefSideLocalPos.x, 0.f) << "the side camera stands back along the heading";
    EXPECT_GT(pm->camDefTPSLocalPos.x, 0.f) << "behind the right shoulder";
    EXPECT_LT(pm->camDefTPSLocalPos.z, 0.f);
    const Layers& layers = Layers::defaults();
    // Masking first means the three layers are required but others are allowed: with wanted bits
    // 0111, a mask of 1111 still passes and 1011 fails.
    EXPECT_EQ(pm->lm & layers.mask({"Default", "Water", "Player"}), layers.mask({"Default", "Water", "Player"}));
    EXPECT_FALSE(pm->multiplayerTurnOffObj.empty());

    Object* body = pm->animatorObj.get();
    ASSERT_EQ(body->transform().parent(), &root->transform());
    auto* anim = body->getComponent<Animator>();
    ASSERT_NE(anim, nullptr);
    // Compares the controller itself, not its contents, so it holds only while controller() hands
    // out the same shared instance on each call.
    EXPECT_EQ(anim->runtimeAnimatorController(), SurvivorController::controller());
    EXPECT_TRUE(anim->applyRootMotion());
    EXPECT_NE(body->getComponent<CharacterBody>(), nullptr);
    EXPECT_EQ(body->layer(), layers.nameToLayer("Player"));

    auto* input = root->getComponent<ZPlayerInput>();
    for (const Handle<Object>& h : {input->leftTP_back, input->leftTP_thumb, input->rightTP_back, input->rightTP_thumb}) {
        ASSERT_NE(h.get(), nullptr);
        EXPECT_NE(h->getComponent<RectTransform>(), nullptr);
    }

    // Eight outfits; every outfit object is listed for hiding and colouring, so dressing in one
    // outfit shows exactly its objects in the chosen colour.
    ASSERT_EQ(pm->otCharacters.size(), size_t(SurvivorTemplate::kOutfitCount));
    // Two lists describe the outfits: otCharacters says which objects make up an outfit, otCharMat
    // says which objects share a set of colours. An object found only in the first would never be
    // among those checked for hiding and colouring, so the first must be covered by the second.
    std::set<Object*> listed;
    for (const colorGame& g : pm->otCharMat) {
        EXPECT_EQ(g.outfitColors.size(), size_t(SurvivorTemplate::kColourCount));
        for (const Handle<Object>& h : g.outfitChars) listed.insert(h.get());
    }
    for (const skinGame& s : pm->otCharacters) {
        EXPECT_FALSE(s.outfitPlayer.empty());
        for (const Handle<Object>& h : s.outfitPlayer) EXPECT_TRUE(listed.count(h.get()));
    }
    // Both arguments are indices from 0: outfit 3 is the fourth entry of otCharacters, and colour
    // 2 is the third entry of each group's outfitColors.
    pm->RPC_SetSkin(3, 2);
    std::set<Object*> outfit3;
    for (const Handle<Object>& h : pm->otCharacters[3].outfitPlayer) outfit3.insert(h.get());
    for (const colorGame& g : pm->otCharMat)
        for (const Handle<Object>& h : g.outfitChars) {
            // The set lookup gives 1 for pieces of outfit 3 and 0 for the rest. An object shared
            // by several outfits is thus expected to stay on if outfit 3 uses it.
            EXPECT_EQ(h->activeSelf(), outfit3.count(h.get()) == 1) << h->name();
            // Checked for hidden objects as well: the colour goes to every listed object, not just
            // to those being worn.
            EXPECT_EQ(h->getComponent<MeshRenderer>()->sharedMaterial(), g.outfitColors[2]) << h->name();
        }
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // "starts with" test. A line that mentions the word further in is not counted.
    for (const std::string& line : log.lines()) EXPECT_EQ(line.rfind("Error:", 0), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(AllThree, SurvivorTemplateTest,
                         ::testing::Values(SurvivorTemplate::kPlayer, SurvivorTemplate::kBotMale, SurvivorTemplate::kBotFemale));

TEST(SurvivorLooksTest, TheBotsDifferInLook) {
    Engine engine;
    Scene& scene = engine.scenes().createScene("test");
    registerContent(engine);
    // Follows the root's PlayerMovement to the animated body, and from there the rig to the upper
    // torso's skin. Materials are compared by identity.
    auto shirt = [&](std::string_view name) {
        Object* o = scene.instantiate(name, kVec3Zero);
        Object* skin = o->getComponent<PlayerMovement>()->animatorObj->getComponent<HumanoidRig>()->skin(BodyPart::UpTorso);
        return skin->getComponent<MeshRenderer>()->sharedMaterial();
    };
    const MaterialPtr player = shirt(SurvivorTemplate::kPlayer);
    const MaterialPtr male = shirt(SurvivorTemplate::kBotMale);
    const MaterialPtr female = shirt(SurvivorTemplate::kBotFemale);
    EXPECT_NE(player, male);
    EXPECT_NE(player, female);
    EXPECT_NE(male, female);
}

// ---- the level ------------------------------------------------------------------------------

// The level started as `zsurvive --scene map_template --sector 0` starts it, offline.
class MapTemplateTest : public ::testing::Test {
protected:
    // Preferences and the session's data folder both point into the temporary directory, so a run
    // neither reads nor changes the settings of a real player. The options take the place of the
    // command line.
    MapTemplateTest() {
        engine.setService(std::make_unique<PrefStore>(data.path() / PrefStore::kFileName));
        AudioSystem::install(engine, true);
        registerContent(engine);
        AppOptions options;
        options.headless = true;
        options.scene = "map_template";
        options.sector = 0;
        options.dataDir = data.path().string();
        installSession(engine, options);
    }

    Scene& load() {
        EXPECT_TRUE(engine.scenes().load("map_template"));
        return *engine.scenes().activeScene();
    }

    // The survivor does not have to exist right after loading, so frames run one at a time until
    // it is ready. The limit of 120 frames is two seconds at 60 a second; after that the result is
    // null, which callers must assert on.
    PlayerMovement* spawnPlayer() {
        for (int i = 0; i < 120 && !player(); ++i) engine.runFrames(1);
        return player();
    }

    // A PlayerMovement that is not ready yet counts as absent. Without an active scene the loop
    // runs over an empty list and the result is null.
    PlayerMovement* player() {
        Scene* s = engine.scenes().activeScene();
        for (PlayerMovement* pm : s ? s->findObjectsOfType<PlayerMovement>() : std::vector<PlayerMovement*>{})
            if (pm->isReady) return pm;
        return nullptr;
    }

    // Mean ground velocity of the body over `frames` frames.
    Vec3 velocity(PlayerMovement& pm, int frames) {
        const Vec3 a = pm.animatorObj->transform().position();
        engine.runFrames(frames);
        const Vec3 b = pm.animatorObj->transform().position();
        // Net displacement scaled to one second at 60 frames a second: 2.4 m in 24 frames is 2.4 *
        // 2.5 = 6 m/s. It measures the body, not the root object, and height is dropped so that a
        // step or a fall does not count as speed.
        Vec3 v = (b - a) * (60.f / float(frames));
        v.y = 0.f;
        return v;
    }

    // Declared before the engine and so destroyed after it: the folder outlasts the services that
    // keep files in it.
    test::TempDir data;
    Engine engine;
};

TEST_F(MapTemplateTest, HoldsTheSessionZonesAndMarkers) {
    LogCapture log;
    Scene& scene = load();
    engine.runFrames(2);
    auto* spawn = scene.findObjectOfType<PlayerSpawn>();
    ASSERT_NE(spawn, nullptr);
    EXPECT_GE(spawn->spawnersList.size(), 1u);
    Object* session = &spawn->object();
    ASSERT_NE(session->getComponent<NetView>(), nullptr);
    EXPECT_GT(session->getComponent<NetView>()->viewId, 0);
    EXPECT_EQ(spawn->fwdVector, Vec3(0.f, 0.f, 1.f));

    auto* manager = scene.findObjectOfType<LevelManager>();
    ASSERT_NE(manager, nullptr);
    // Asserted, since the next lines index all three zones.
    ASSERT_EQ(manager->zones.size(), 3u);
    // Sector 0 is the one switched on.
    EXPECT_TRUE(manager->zones[0]->activeSelf());
    EXPECT_FALSE(manager->zones[1]->activeSelf());
    EXPECT_FALSE(manager->zones[2]->activeSelf());
    EXPECT_FALSE(manager->isNight);
    ASSERT_NE(manager->theSun.get(), nullptr);
    EXPECT_EQ(manager->theSun->tag(), "MainLight");
    for (const Handle<Object>& zone : manager->zones) EXPECT_GT(zone->transform().childCount(), 2);

    EXPECT_NE(scene.findWithTag("LocationCenter"), nullptr);
    Camera* cam = Camera::main(scene);
    ASSERT_NE(cam, nullptr);
    EXPECT_NE(cam->getComponent<Vignette>(), nullptr);
    for (const std::string& line : log.lines()) EXPECT_EQ(line.rfind("Error:", 0), std::string::npos) << line;
}

TEST_F(MapTemplateTest, TheSurvivorSpawnsAndMovesAtTheStickSpeeds) {
    LogCapture log;
    load();
    PlayerMovement* pm = spawnPlayer();
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(log.count("RPC_SpawnCommand: Local Player Joined, mode: offline"), 1);
    // The expected directions below belong to this view: Horizontal moves along world x and
    // Vertical along world z.
    EXPECT_EQ(pm->camType, CamType::side);
    // A clear stretch of the street, whichever spawn point the master handed out.
    pm->object().transform().setPosition({-24.f, 0.f, 0.f});
    // Half a second to settle after being moved, before any speed is measured.
    engine.runFrames(30);

    Input& in = engine.input();
    // Standing still, the stick's walk and run to the left, and a walk backward, out of the view.
    struct Case {
        float horizontal, vertical;
        Vec3 direction;
        float minSpeed, maxSpeed;
    };
    // A stick at 0.2 should give a walk of 1.05 to 1.75 m/s and a full stick a run of 3.3 to 4.6.
    // In the standing case the direction is only an axis to measure along, so its limits reach
    // slightly to both sides of 0. The cases run on from one another without a reset, so each also
    // covers the change from the previous gait.
    for (const Case& c : {Case{0.f, 0.f, {-1.f, 0.f, 0.f}, -0.05f, 0.05f}, Case{-0.2f, 0.f, {-1.f, 0.f, 0.f}, 1.05f, 1.75f},
                          Case{-1.f, 0.f, {-1.f, 0.f, 0.f}, 3.3f, 4.6f}, Case{0.f, -0.2f, {0.f, 0.f, -1.f}, 1.05f, 1.75f}}) {
        SCOPED_TRACE(testing::Message() << c.horizontal << ", " << c.vertical);
        in.setAxis("Horizontal", c.horizontal);
        in.setAxis("Vertical", c.vertical);
        // These 40 frames let the change of gait pass, so that only the steady speed enters the
        // next second's average.
        engine.runFrames(40);
        const Vec3 v = velocity(*pm, 60);
        // Splits the velocity into the part along the wanted direction and the rest. For v =
        // (-1.4, 0, 0.1) and direction (-1, 0, 0) the first is 1.4 and the rest has length 0.1,
        // under the limit of 0.5.
        const float along = glm::dot(v, c.direction);
        EXPECT_GE(along, c.minSpeed);
        EXPECT_LE(along, c.maxSpeed);
        EXPECT_LT(Magnitude(v - along * c.direction), 0.5f) << "the body keeps to the stick's direction";
    }
    in.setAxis("Vertical", 0.f);
    // Back to a full run to the left first, so the sprint starts from movement and not from the
    // backward walk of the last case.
    in.setAxis("Horizontal", -1.f);
    engine.runFrames(30);

    // The sprint runs where the stick points: along the street, though the body faces the
    // level's heading.
    in.setButton("Sprint", true);
    engine.runFrames(2);
    Animator* anim = pm->animatorObj->getComponent<Animator>();
    // With the two frames above this makes 20, a third of a second for the sprint to reach its
    // loop.
    engine.runFrames(18);
    EXPECT_TRUE(anim->isName(0, "SprintLoop"));
    const Vec3 v = velocity(*pm, 24);
    // Leftward is negative x, so the pair of limits reads as a speed between 5 and 7.5 m/s, above
    // the fastest run allowed earlier.
    EXPECT_LE(v.x, -5.f);
    EXPECT_GE(v.x, -7.5f);
    EXPECT_LT(std::fabs(v.z), 0.8f);
    // Releasing it leaves the loop.
    in.setButton("Sprint", false);
    in.setAxis("Horizontal", 0.f);
    engine.runFrames(40);
    EXPECT_FALSE(anim->isName(0, "SprintLoop"));
    EXPECT_LT(Magnitude(velocity(*pm, 30)), 0.3f);
    for (const std::string& line : log.lines()) EXPECT_EQ(line.rfind("Error:", 0), std::string::npos) << line;
}

TEST_F(MapTemplateTest, StandingIsGroundedAndADropFallsThenLands) {
    LogCapture log;
    load();
    PlayerMovement* pm = spawnPlayer();
    ASSERT_NE(pm, nullptr);
    pm->object().transform().setPosition({-24.f, 0.f, 0.f});
    engine.runFrames(30);
    // The survivor's own capsule is inside the ground probe: it must not count as ground.
    EXPECT_FALSE(pm->isFallingTrig);
    EXPECT_EQ(log.count("falling"), 0);

    // Lifted well above the street: the fall starts once, then the landing ends it.
    pm->animatorObj->transform().setPosition({-24.f, 6.f, 0.f});
    // The body alone was lifted, while the root stayed where it was. Three frames are enough for
    // the ground probe to miss the street and the fall to begin.
    engine.runFrames(3);
    EXPECT_TRUE(pm->isFallingTrig);
    Animator* anim = pm->animatorObj->getComponent<Animator>();
    EXPECT_TRUE(anim->getBool("IsFalling"));
    // Two and a half seconds. A free fall of 6 m at 9.81 m/s² takes about 1.1, which leaves time
    // for the landing.
    engine.runFrames(150);
    EXPECT_FALSE(pm->isFallingTrig);
    EXPECT_FALSE(anim->getBool("IsFalling"));
    // Exactly one line for the whole drop: the fall is announced when it starts, not on each frame
    // in the air.
    EXPECT_EQ(log.count("falling"), 1);
    EXPECT_LT(pm->animatorObj->transform().position().y, 0.5f);
}

TEST_F(MapTemplateTest, BehindTheShoulderTheBodyTurnsOnTheSpotToFaceTheAim) {
    load();
    PlayerMovement* pm = spawnPlayer();
    ASSERT_NE(pm, nullptr);
    Input& in = engine.input();
    // Held for a single frame, then released, so the view changes once. The following frames let
    // the new view take hold before it is checked.
    in.setKey("page up", true);
    engine.runFrames(1);
    in.setKey("page up", false);
    engine.runFrames(5);
    ASSERT_EQ(pm->camType, CamType::tps);
    // Look 120 degrees to the right without moving.
    const Vec3 before = pm->animatorObj->transform().position();
    in.setAxis("Mouse X", 1.f);
    // A full axis turns the view by sensitivityX degrees a frame, so the quotient is the number of
    // frames needed. A sensitivity of 4 would give 30 frames; one of 7 gives 17, since the
    // fraction is cut off, and a turn of 119 degrees.
    engine.runFrames(int(120.f / pm->sensitivityX));
    in.setAxis("Mouse X", 0.f);
    engine.runFrames(150);
    // The view's pitch is removed so that only headings are compared. A body that had not followed
    // would be about 120 degrees off, far outside the 25 allowed.
    Vec3 look = pm->cameraHolder->transform().forward();
    look.y = 0.f;
    EXPECT_LT(Angle(pm->animatorObj->transform().forward(), Normalized(look)), 25.f);
    Vec3 moved = pm->animatorObj->transform().position() - before;
    moved.y = 0.f;
    EXPECT_LT(Magnitude(moved), 0.2f) << "turning on the spot does not walk";
}

TEST_F(MapTemplateTest, DeathLaysTheBodyDownAndStopsItsAnimator) {
    load();
    PlayerMovement* pm = spawnPlayer();
    ASSERT_NE(pm, nullptr);
    engine.runFrames(10);
    Animator* anim = pm->animatorObj->getComponent<Animator>();
    Transform* hips = anim->getBoneTransform("hips");
    ASSERT_NE(hips, nullptr);
    // Hip height is taken relative to the body's own origin, here and after the death, so the
    // height of the ground cancels out.
    const float standing = hips->position().y - pm->animatorObj->transform().position().y;
    anim->setBool("IsDead", true);
    // Layer 1 is the upper-body layer. At weight 0 it no longer poses the torso and arms over the
    // death clip on layer 0.
    anim->setLayerWeight(1, 0.f);
    engine.runFrames(20);
    EXPECT_TRUE(anim->isName(0, "Death"));
    engine.runFrames(120);
    EXPECT_FALSE(anim->enabled()) << "the death state switches the animator off at its end";
    const float lying = hips->position().y - pm->animatorObj->transform().position().y;
    // With hips 1 m up when standing, they must end below 0.35 m, which a crouch or a
    // half-finished fall would not reach.
    EXPECT_LT(lying, 0.35f * standing);
}

// ---- the game binary --------------------------------------------------------------------------

// Runs the game headless on the first level's first sector with `data` as its data folder.
int runGame(const std::filesystem::path& data, int frames, std::string& out) {
    // The fixed time step makes a frame count stand for the same game time on a fast and a slow
    // machine. Error output is joined to standard output because the pipe carries only the latter.
    const std::string cmd = std::string(ZS_BINARY_DIR) + "/app/zsurvive --headless --scene map_template --sector 0 "
                            "--fixed-dt --frames " + std::to_string(frames) + " --data " + data.string() + " 2>&1";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) return -1;
    out.clear();
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    // Called once the output has ended. It gives the wait status, not the plain exit code: 0 still
    // means a normal exit with code 0, but an exit code of 1 arrives as 256 on Linux.
    return ::pclose(pipe);
}

TEST(MapTemplateBinaryTest, HeadlessRunSpawnsTheSurvivor) {
    test::TempDir data;
    std::string out;
    EXPECT_EQ(runGame(data.path(), 300, out), 0) << out;
    EXPECT_NE(out.find("RPC_SpawnCommand: Local Player Joined, mode: offline"), std::string::npos) << out;
    EXPECT_EQ(out.find("Error:"), std::string::npos) << out;
}

// Four starts share one data folder, and each depends on what the one before left there: build and
// write the cache, load it, meet it cut in half and rebuild, then load the rebuilt one.
TEST(MapTemplateBinaryTest, SecondStartLoadsTheLevelsNavigationCacheAndADamagedOneIsKeptAsideAndRebuilt) {
    test::TempDir data;
    const std::filesystem::path folder = data.path() / "navmesh" / "map_template";
    // Matches part of a file name. With the error code passed in, a folder that does not exist
    // gives an empty list instead of an exception.
    auto cacheFiles = [&](const char* part) {
        std::vector<std::filesystem::path> found;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder, ec))
            if (e.path().filename().string().find(part) != std::string::npos) found.push_back(e.path());
        return found;
    };
    std::string out;
    ASSERT_EQ(runGame(data.path(), 5, out), 0) << out;
    EXPECT_NE(out.find("Navmesh built"), std::string::npos) << out;
    const auto written = cacheFiles(".bin");
    ASSERT_EQ(written.size(), 1u) << "one file for the level's geometry and settings";
    // Kept as the reference for the later checks: half of it for the file set aside, all of it for
    // the rebuilt one.
    const auto size = std::filesystem::file_size(written[0]);

    // runGame clears the output first, so the searches below see this start only and not the build
    // message of the first.
    ASSERT_EQ(runGame(data.path(), 5, out), 0) << out;
    EXPECT_NE(out.find("Navmesh loaded from cache " + written[0].string()), std::string::npos) << out;
    EXPECT_EQ(out.find("Navmesh built"), std::string::npos) << out;

    // Cuts off the second half and leaves the beginning intact, as an interrupted write might.
    std::filesystem::resize_file(written[0], size / 2);
    ASSERT_EQ(runGame(data.path(), 5, out), 0) << out;
    EXPECT_NE(out.find("is damaged"), std::string::npos) << out;
    EXPECT_NE(out.find("Navmesh built"), std::string::npos) << out;
    const auto kept = cacheFiles(".damaged-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(kept[0]), size / 2) << "the damaged file is kept as it was";
    EXPECT_EQ(std::filesystem::file_size(written[0]), size) << "and a whole one written in its place";

    // The size alone does not show that the rebuilt file can be read, so one more start has to
    // load it.
    ASSERT_EQ(runGame(data.path(), 5, out), 0) << out;
    EXPECT_NE(out.find("Navmesh loaded from cache"), std::string::npos) << out;
}

}  // namespace
}  // namespace zs
