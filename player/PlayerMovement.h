// The survivor's controller: turns the input component's axes and buttons into parameters of the
// body's state machine, turns the body (and moves it on replicas), throws grenades, plays hit
// reactions, dresses the survivor, relays reloads to the weapons and streams pose and movement to
// the replicas. It also runs the local player's camera rig, places the aim target, drives
// auto-fire and places the hands on the weapon during the IK pass.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/physics/Layers.h"
#include "engine/physics/RaycastHit.h"
#include "engine/render/Material.h"
#include "engine/render/Ray.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"
#include "net/NetObserved.h"
#include "player/CamType.h"
#include "player/SyncData.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zs {

class Animator;
class Collider;
class Camera;
class HUDProcessing;
class NetView;
class Object;
class PrefStore;
class Vignette;
class ZPlayerInput;

/// One outfit: the scene objects that make it up.
struct skinGame {
    std::vector<Handle<Object>> outfitPlayer;
};

/// Objects with a skinned mesh and the materials they can wear, indexed by colour number.
struct colorGame {
    std::vector<Handle<Object>> outfitChars;
    std::vector<MaterialPtr> outfitColors;
};

class PlayerMovement : public Component, public NetObserved {
public:
    static void describe(TypeBuilder<PlayerMovement>& t);

    void start() override;
    void lateUpdate() override;
    void writeStream(NetStream& stream) override;
    void readStream(NetStream& stream) override;

    // ---- operations other components call ---------------------------------------------------
    /// Starts a grenade throw unless busy or out of grenades.
    void toGrenadeThrow();
    /// A zombie's blow landed: plays the hit reaction, then turns toward `source` and strikes
    /// back while `health` is above 0.
    void toGetHit(Handle<Object> source, float health);
    /// Dresses the survivor in outfit `num` with colour `numcolor` (sent to AllBuffered).
    void RPC_SetSkin(int32_t num, int32_t numcolor);
    /// Gives every listed skinned object its colour material `col`.
    void otColorChanged(int32_t col);
    /// The owner's weapon reloaded: the replica's weapons play their reload.
    void RPC_Reloading(int32_t dummy);
    void SensitivityXChanged(float val);
    void SensitivityYChanged(float val);
    void InvertYChanged(bool val);
    void AutoFireChanged(bool val);
    /// Toggles between tps and side (bots keep theirs).
    void SwitchCamera();

    /// Behind-the-shoulder aim: ray from the camera holder's pose.
    void updateAimTarget(const Vec3& pos, const Vec3& fwd);
    /// Side-view aim: the pointer's aim point with the layer and tag it hit (-1 and "" on a miss).
    void updateAimTargetPlatformer(const Vec3& Origin, const Vec3& pos, int32_t layer,
                                   std::string_view tag);
    /// The IK pass of the body's state machine (PlayerAnimIK forwards it).
    void handIK(int layer);

    // ---- template fields --------------------------------------------------------------------
    Handle<Object> animatorObj;
    std::vector<Handle<Object>> multiplayerTurnOffObj;
    Handle<Object> gimbalPivot;
    Handle<Object> cameraHolder;
    Vec3 camAimingOffset{0.f};
    Handle<Object> commonRaycaster;
    Handle<Object> meleeCam;
    Handle<Object> LHandIK;
    Handle<Object> RHandIK;
    Vec3 camDefTPSLocalPos{0.f};
    Vec3 camDefSideLocalPos{0.f};
    Handle<Object> aimTarget;
    Handle<Object> crosshair;
    Handle<Object> pl_crosshair;
    Handle<Object> lasercrosshair;
    /// Layers that ground detection and the aim rays see.
    uint32_t lm = Layers::kDefaultRaycastLayers;
    /// Template name of the thrown grenade.
    std::string grenade = "grenade";
    Handle<Object> grenadeSpawnPoint;
    std::vector<skinGame> otCharacters;
    std::vector<colorGame> otCharMat;
    CamType camType = CamType::side;
    bool AutoFire = false;

    // ---- written by other parts -------------------------------------------------------------
    int32_t weaponType = 0;
    int32_t weaponSlot = 0;
    Handle<Object> LHandIK_Weapon;
    float currentAimingFOV = 60.f;
    Vec3 currentAimingOffset{0.f};
    float vignetteAmount = 0.f;
    Vec3 lookForwardVector{0.f, 0.f, 1.f};
    int32_t grenadeCount = 3;
    float horizontalClamp = 1.f;
    bool sfxInProgress = false;

    // ---- controller state -------------------------------------------------------------------
    Handle<Animator> anim;
    Handle<Camera> mainCamera;
    Handle<NetView> netView;
    Handle<ZPlayerInput> zInput;
    /// The HUD among the children (shown grenades).
    Handle<HUDProcessing> hud;
    Vec3 inputPlane{0.f};
    float inputMagnitude = 0.f;
    float horizontal = 0.f;
    float vertical = 0.f;
    float scroll = 0.f;
    float HorAimAngle = 0.f;
    float VerAimAngle = 0.f;
    float moveStartAngle = 0.f;
    bool isBusy = false;
    bool isReady = false;
    bool isFallingTrig = false;
    Vec3 lookFwd{0.f};
    Vec3 lookFwdXZ{0.f};
    Vec3 lookRightVector{1.f, 0.f, 0.f};
    float aimingWalkGain = 1.f;
    SyncData syncData;
    float sensitivityX = 0.f;
    float sensitivityY = 0.f;
    float invertY = 1.f;
    float minimumX = -360.f;
    float maximumX = 360.f;
    float minimumY = -45.f;
    float maximumY = 45.f;
    float rotationX = 0.f;
    float rotationY = 0.f;
    /// All four components 0 until first written.
    Quat xyQuaternion{0.f, 0.f, 0.f, 0.f};

    // ---- camera rig -------------------------------------------------------------------------
    /// The working copy of the main camera's vignette, written back every aiming step.
    struct VignetteSettings {
        bool enabled = false;
        float intensity = 0.f;
    };
    /// The main camera's vignette (the post-processing effect), none without one.
    Handle<Vignette> pp;
    VignetteSettings vigSettings;
    uint32_t lmAnticlip = 0;
    RaycastHit anticlipHit;
    Vec3 camHolderAnticlipped{0.f};
    float lerper = 1.f;
    Vec3 autoAimPoint{0.f};
    Vec3 mousePos{0.f};
    Vec3 scrollZoom{1.f, 1.f, 1.f};
    Ray ray;
    RaycastHit hitInfo;

    // ---- aim and hand IK --------------------------------------------------------------------
    RaycastHit rHit;
    bool primaryFire = false;
    float blendIK = 0.f;

private:
    void GetAxes(ZPlayerInput& in, bool bot);
    void UpdateOriginal(ZPlayerInput* in, bool bot);
    void UpdatePlatformer(ZPlayerInput* in, bool bot);
    void aimAngles(Transform& body);
    void followStream(Transform& body);
    void setMoveFloats(Animator* a, float dt, bool tps, float extra);
    void SprintHandler(ZPlayerInput& in, Animator* a);
    void SprintHandlerMultiplayer(bool buttonDown, bool buttonUp, Animator* a);
    void finishStep(ZPlayerInput* in, bool bot, Transform& body, Animator* a, bool rig);
    void groundDetect(Transform& body, Animator* a);
    /// A collider of this survivor's own object tree.
    bool isOwnCollider(const Collider& c) const;
    void aimingZoom(ZPlayerInput& in, bool rigTargets);
    void ThirdPersonCamera(bool bot);
    void PlatformerCamera(ZPlayerInput* in, bool bot);
    void MeleeCamera();
    void placeFirstFrameCamera();

    Routine grenadeRoutine();
    Routine hitRoutine(Handle<Object> source, float health);
    Routine primaryAutoFire();
    Routine outfitRoutine();

    PrefStore* prefs() const;
    Transform* body() const;
    void setLayer1Weight(float w);

    bool owner_ = true;        // this peer owns the survivor (fixed at start)
    bool lastSprintDown_ = false;  // last received sprint edges (replicas)
    bool lastSprintUp_ = false;
    int playerLayer_ = -1;     // the "Player" layer's number
    bool warnedBadStream_ = false;
};

}  // namespace zs
