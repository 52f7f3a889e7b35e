// Takes the main camera away from the survivor's camera rig for short effects: the fly-out that
// shows where the redeemer bomb falls, a camera animation for cinematics (F5) and a free orbit
// camera (F9). While it holds the camera the controller's sfxInProgress is set. Only the local
// player's own survivor runs it.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/TypeBuilder.h"

#include <cstdint>

namespace zs {

class Animator;
class Camera;
class Object;
class PlayerMovement;

class CameraSFXProcessor : public Component {
public:
    /// One block per peer.
    struct Shared {
        /// A perk asks for the fly-out; cleared when one starts.
        bool sfxTrig = false;
    };
    static Shared& shared(Engine& e) { return e.shared<Shared>(); }

    static void describe(TypeBuilder<CameraSFXProcessor>& t);
    void start() override;
    void lateUpdate() override;

    /// Direction of the fly-out and orbit offset in the anchor's forward / right / up axes.
    Vec3 camDirection{0.f};
    float camDistance = 0.f;
    bool sfxInProcess = false;
    bool cinematicControl = false;
    bool cameraGodMode = false;
    Handle<Camera> mainCamera;
    Handle<Animator> camAnimator;
    Handle<Object> cameraAnchor;
    Handle<PlayerMovement> pm;
    /// Sector number of the level (-1 when unknown).
    int32_t location = -1;
    Vec3 camPosGod{0.f};

private:
    Vec3 anchorOffset() const;
    Routine flyOut();

    // Only the local player's own survivor takes the camera: replicas and bots carry the same
    // component but must neither consume the peer's trigger nor answer F5 / F9.
    bool local_ = true;
};

}  // namespace zs
