// A hand-built survivor in an in-process engine: root with input and controller, a body with an
// animator that knows the survivor's parameters and states, the camera rig objects, a main
// camera with a vignette and a floor. Options pick replica / bot / camera type / preferences.
#pragma once

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/Camera.h"
#include "engine/render/Vignette.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "net/NetView.h"
#include "net/RoomClient.h"
#include "player/PlayerMovement.h"
#include "player/ZPlayerInput.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace zs::test {

// Builds a playable survivor scene inside one in-process Engine, so that player tests can run
// frames and inspect the result. The options are read in the rig's constructor, which sets up the
// screen and services first, then the camera, floor and survivor objects, and adds PlayerMovement
// last, once the objects its handles name exist. Tests reach those objects through plain pointers
// that the rig does not own; the engine's scene does. Time moves when a test calls frames() or
// steps(), so changes made between calls are seen by the next frame.
struct RigOptions {
    bool replica = false;
    bool bot = false;
    bool autoFire = false;
    /// Preference values; none given means no preference store at all.
    bool withPrefs = false;
    // This value and the two location fields reach the engine only with withPrefs set; without it
    // they are ignored.
    int32_t totalFrags = 0;
    std::string locationName = "map1";
    int32_t locationNum = 0;  // map1_0: side view; map1_1: behind the shoulder
    bool floor = true;
};

/// The survivor's state machine vocabulary: parameters, an upper-body layer 1 and a layer 3
/// with the reload state.
inline std::shared_ptr<AnimatorController> survivorController() {
    auto c = std::make_shared<AnimatorController>();
    c->name = "survivor";
    for (const char* f : {"HorAimAngle", "HorAimAngleFake", "VerAimAngle", "Horizontal", "Vertical", "InputAngle",
                          "InputMagnitude", "WalkStartAngle", "WalkStopAngle", "HitVariant"})
        c->floatParam(f);
    for (const char* b : {"IsStopRU", "IsFalling", "IsGrenade", "IsHit1", "IsDead", "hitFlag"}) c->boolParam(b);
    c->triggerParam("IsMelee").triggerParam("SprintEnd");
    // The layers must exist before they are indexed below. Reload has to sit at index 3, so
    // "Extra" fills index 2.
    c->layers.resize(4);
    c->layers[0].name = "Base";
    c->layers[0].ikPass = true;
    c->layers[0].states = {AnimatorState{"Idle"}, AnimatorState{"SprintLoop"}, AnimatorState{"Rifle_FallingLoop"}};
    c->layers[1].name = "UpperBody";
    c->layers[1].states = {AnimatorState{"Aim"}};
    c->layers[2].name = "Extra";
    c->layers[2].states = {AnimatorState{"None"}};
    c->layers[3].name = "Reload";
    c->layers[3].states = {AnimatorState{"Empty"}, AnimatorState{"Rifle_Reload_2"}};
    return c;
}

struct SurvivorRig {
    explicit SurvivorRig(RigOptions o = {}) : options(o) {
        // Set before any component is added, because ZPlayerInput already has its screen density
        // once it has been created.
        engine.input().setScreen(1280, 720, 96.f);
        if (o.withPrefs) {
            // Process id plus a counter gives each rig its own file, so neither a second rig in
            // this process nor a test process running beside it shares preferences.
            static std::atomic<int> serial{0};
            prefsFile = std::filesystem::temp_directory_path() /
                        ("zs-player-rig-" + std::to_string(getpid()) + "-" + std::to_string(serial++) + ".prefs");
            auto store = std::make_unique<PrefStore>(prefsFile);
            store->setInt("totalFrags", o.totalFrags);
            store->setString("locationName", o.locationName);
            store->setInt("locationNum", o.locationNum);
            // The engine takes ownership of the store; prefs is a borrowed pointer and stays null
            // when withPrefs is off.
            prefs = &engine.setService(std::move(store));
        }
        if (o.replica) RoomClient::install(engine);  // not connected: views of actor 2 are replicas

        Object& camObj = scene.createObject("MainCamera");
        camObj.setTag("MainCamera");
        cam = &camObj.addComponent<Camera>();
        cam->setFieldOfView(60.f);
        vignette = &camObj.addComponent<Vignette>();
        // Starts at zero and disabled, so a visible vignette later in a test was switched on by
        // the code under test.
        vignette->setIntensity(0.f);
        vignette->setEnabled(false);

        if (o.floor) {
            Object& f = scene.createObject("Floor");
            // The box is 1 unit thick and centred at -0.5, which puts its top face at y = 0, the
            // height the survivor stands at.
            f.transform().setPosition({0.f, -0.5f, 0.f});
            f.addComponent<BoxCollider>().setSize({200.f, 1.f, 200.f});
        }

        root = &scene.createObject("Survivor");
        root->setTag("Player");
        NetView& view = root->addComponent<NetView>();
        // The id lies in actor 2's block. It must be assigned before ZPlayerInput is added, since
        // the input settles whether it is local when it is created.
        if (o.replica) view.assign(2 * kIdsPerActor + 1, 2, 0, {});
        input = &root->addComponent<ZPlayerInput>();
        input->isAI = o.bot;

        body = &scene.createObject("Body", &root->transform());
        anim = &body->addComponent<Animator>();
        anim->setRuntimeAnimatorController(survivorController());
        anim->setApplyRootMotion(true);
        pivot = &scene.createObject("GimbalPivot", &root->transform());
        holder = &scene.createObject("CameraHolder", &pivot->transform());
        // The same offset as camDefTPSLocalPos below, so the camera holder starts at its default
        // third-person place; change both together.
        holder->transform().setLocalPosition({0.5f, 0.2f, -3.f});
        aim = &scene.createObject("AimTarget", &root->transform());
        crosshair = &scene.createObject("Crosshair", &root->transform());
        laser = &scene.createObject("LaserCrosshair", &root->transform());
        // Created at the scene root, unlike the other two crosshairs, so it does not move with the
        // survivor's transform.
        plCrosshair = &scene.createObject("PlCrosshair");
        raycaster = &scene.createObject("CommonRaycaster", &body->transform());
        raycaster->transform().setLocalPosition({0.f, 1.4f, 0.f});
        meleeMount = &scene.createObject("MeleeCam", &body->transform());
        spawnPoint = &scene.createObject("GrenadeSpawn", &body->transform());
        spawnPoint->transform().setLocalPosition({0.3f, 1.5f, 0.f});

        // Added after its targets exist. The handles are filled in before the constructor returns,
        // so no frame runs with them unset.
        pm = &root->addComponent<PlayerMovement>();
        pm->animatorObj = body->handle();
        pm->gimbalPivot = pivot->handle();
        pm->cameraHolder = holder->handle();
        pm->aimTarget = aim->handle();
        pm->crosshair = crosshair->handle();
        pm->lasercrosshair = laser->handle();
        pm->pl_crosshair = plCrosshair->handle();
        pm->commonRaycaster = raycaster->handle();
        pm->meleeCam = meleeMount->handle();
        pm->grenadeSpawnPoint = spawnPoint->handle();
        pm->camDefTPSLocalPos = {0.5f, 0.2f, -3.f};
        pm->camDefSideLocalPos = {8.f, 2.f, 1.5f};
        pm->camAimingOffset = {0.6f, 0.1f, -1.5f};
        pm->AutoFire = o.autoFire;
        pm->lm = Physics(scene).layers().mask({"Default", "Water", "Enemy", "Player"});
    }
    ~SurvivorRig() {
        // The path is empty unless withPrefs was set, so a rig without preferences touches no
        // file.
        if (!prefsFile.empty()) std::filesystem::remove(prefsFile);
    }
    // The pointers and the scene reference lead into this rig's own engine; a copy would keep
    // pointing at the original's objects.
    SurvivorRig(const SurvivorRig&) = delete;
    SurvivorRig& operator=(const SurvivorRig&) = delete;

    // A frame here is about 0.0167 s, shorter than the 0.02 s fixed step, so a single frame may
    // run no physics step. Use steps() when one is needed per frame.
    void frames(int n = 1) { engine.runFrames(n, 1.f / 60.f); }
    /// Puts a box collider of `size` at `pos` (a wall, a zombie part ...).
    Object& box(const char* name, Vec3 pos, Vec3 size) {
        Object& b = scene.createObject(name);
        b.transform().setPosition(pos);
        b.addComponent<BoxCollider>().setSize(size);
        return b;
    }
    int layer(const char* name) { return Physics(scene).layers().nameToLayer(name); }

    RigOptions options;
    Engine engine;
    // Initialised from engine, so engine must stay declared above it. Both are ready before the
    // constructor body uses them.
    Scene& scene = engine.scenes().createScene("level");
    std::filesystem::path prefsFile;
    PrefStore* prefs = nullptr;
    Camera* cam = nullptr;
    Vignette* vignette = nullptr;
    Object* root = nullptr;
    Object* body = nullptr;
    Object* pivot = nullptr;
    Object* holder = nullptr;
    Object* aim = nullptr;
    Object* crosshair = nullptr;
    Object* laser = nullptr;
    Object* plCrosshair = nullptr;
    Object* raycaster = nullptr;
    Object* meleeMount = nullptr;
    Object* spawnPoint = nullptr;
    ZPlayerInput* input = nullptr;
    Animator* anim = nullptr;
    PlayerMovement* pm = nullptr;
};

// A rig in a location that starts behind the shoulder ("map1_1").
inline RigOptions behindTheShoulder() {
    RigOptions o;
    // Needed for locationNum to count at all. The name keeps its default "map1", which together
    // with number 1 gives "map1_1".
    o.withPrefs = true;
    o.locationNum = 1;
    return o;
}

// Frames of one fixed step each, so colliders added between frames are in the world at once.
inline void steps(SurvivorRig& rig, int n) { rig.engine.runFrames(n, 0.02f); }

}  // namespace zs::test
