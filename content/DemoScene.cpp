/*
 * Supplies the templates that demo.json places and registers that file as a scene. The templates
 * are tied together by names and tags: the camera follows the object called "Walker", and the
 * sun's "MainLight" tag is what the demo UI's slider searches for. Each builder makes its object
 * in the scene it is given, so nothing is created at registration.
 */
#include "content/DemoScene.h"

#include "content/AmbientSound.h"
#include "content/DemoUi.h"
#include "content/HumanoidBuilder.h"
#include "content/LevelScene.h"
#include "content/LoopWalker.h"
#include "content/OrbitCameraController.h"
#include "content/WeaponModels.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/ContentDir.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"

namespace zs {

std::string DemoScene::path() { return contentPath("scenes/demo.json").string(); }

void DemoScene::registerScene(Engine& engine) {
    Templates& t = engine.templates();
    t.add("sun", [](Scene& s) -> Object& {
        Object& o = s.createObject("Sun");
        o.setTag("MainLight");
        auto& l = o.addComponent<Light>();
        l.setType(LightType::Directional);
        l.setColor({1.f, 0.95f, 0.85f, 1.f});
        l.setIntensity(1.15f);
        l.setShadows(LightShadows::Soft);
        l.setShadowStrength(0.75f);
        return o;
    });
    t.add("demo_camera", [](Scene& s) -> Object& {
        Object& o = s.createObject("MainCamera");
        o.setTag(std::string(Camera::kMainCameraTag));
        auto& cam = o.addComponent<Camera>();
        cam.setFieldOfView(55.f);
        cam.setFarClipPlane(300.f);
        o.addComponent<AudioListener>();
        auto& orbit = o.addComponent<OrbitCameraController>();
        orbit.followName = "Walker";
        return o;
    });
    t.add("demo_walker", [](Scene& s) -> Object& {
        Object& o = HumanoidBuilder::build(s, HumanoidLook::survivor(), "Walker");
        o.setTag("Player");
        // Six points round the origin, between 4 and about 5.4 units out, so the path clears the
        // fire in the middle.
        auto& walker = o.addComponent<LoopWalker>();
        // A lap round the campfire at the yard's centre, crossing the ramp's foot.
        walker.waypoints = {{4.f, 0.f, 0.f}, {3.f, 0.f, 4.f}, {-2.f, 0.f, 5.f}, {-5.f, 0.f, 1.f},
                            {-3.5f, 0.f, -4.f}, {1.5f, 0.f, -4.5f}};
        // build gives a pointer that may be null; the walker then goes unarmed.
        if (Object* gun = WeaponModels::build(s, "pistole")) {
            Transform& hand = o.getComponent<HumanoidRig>()->bone(BodyPart::RightPalm)->transform();
            // Parented to the palm bone first, so the position set below is measured from the hand
            // and the gun moves with it.
            gun->transform().setParent(&hand, false);
            // Grip in the palm, barrel along the walker's forward.
            gun->transform().setLocalPosition({0.f, -0.085f, 0.03f});
        }
        return o;
    });
    t.add("demo_zombie", [](Scene& s) -> Object& {
        Object& o = HumanoidBuilder::build(s, HumanoidLook::zombie(), "Zombie");
        o.setTag("Enemy");
        // AmbientSound adds the AudioSource itself. The waits run from 5 to 10 seconds instead of
        // the default 4 to 9.
        auto& voice = o.addComponent<AmbientSound>();
        voice.clipBase = "zombie_idle";
        voice.minInterval = 5.f;
        voice.maxInterval = 10.f;
        return o;
    });
    t.add("demo_ui", [](Scene& s) -> Object& { return DemoUi::build(s); });
    t.add("demo_music", [](Scene& s) -> Object& {
        Object& o = s.createObject("Music");
        auto& music = o.addComponent<AudioSource>();
        music.clipName = "music_0";
        music.loop = true;
        music.playOnAwake = true;
        music.setVolume(0.35f);
        return o;
    });
    // The path is worked out here, at registration, unlike the campaign scenes, which look theirs
    // up when the level loads.
    LevelScene::registerFile(engine, kName, path());
}

}  // namespace zs
