// The demo scene headless: it loads from its file, runs two seconds of frames without an error
// line, the walker walks its loop, the campfire burns, and the UI's button and slider act.
#include "content/ContentModule.h"
#include "content/DemoScene.h"
#include "content/LoopWalker.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

namespace zs {
namespace {

class DemoSceneTest : public ::testing::Test {
protected:
    DemoSceneTest() {
        AudioSystem::install(engine, true);
        registerContent(engine);
    }

    Engine engine;
};

TEST_F(DemoSceneTest, LoadsAndRunsWithoutErrors) {
    LogCapture log;
    ASSERT_TRUE(engine.scenes().load(DemoScene::kName));
    Scene* scene = engine.scenes().activeScene();
    ASSERT_NE(scene, nullptr);
    Object* walker = scene->find("Walker");
    ASSERT_NE(walker, nullptr);
    const Vec3 start = walker->transform().position();
    engine.runFrames(120);
    for (const std::string& line : log.lines()) EXPECT_EQ(line.rfind("Error:", 0), std::string::npos) << line;

    EXPECT_NE(Camera::main(*scene), nullptr);
    ASSERT_NE(scene->findWithTag("MainLight"), nullptr);
    // Two seconds at walking pace: well over a metre along the loop, feet on the ground.
    const Vec3 now = walker->transform().position();
    EXPECT_GT(glm::length(Vec3(now.x - start.x, 0.f, now.z - start.z)), 1.5f);
    EXPECT_NEAR(now.y, 0.015f, 0.05f);
    Object* campfire = scene->find("Campfire");
    ASSERT_NE(campfire, nullptr);
    int particles = 0;
    for (ParticleSystem* p : campfire->getComponentsInChildren<ParticleSystem>()) particles += p->particleCount();
    EXPECT_GT(particles, 50);
    // Every weapon of the table lies in the yard.
    for (const char* w : {"Weapon_sniper", "Weapon_trusty44", "Pickup_medkit", "Bomb"})
        EXPECT_NE(scene->find(w), nullptr) << w;
}

TEST_F(DemoSceneTest, ButtonPlaysASoundAndSliderTurnsTheSun) {
    ASSERT_TRUE(engine.scenes().load(DemoScene::kName));
    Scene& scene = *engine.scenes().activeScene();
    engine.runFrames(2);
    auto* button = scene.findObjectOfType<Button>();
    auto* slider = scene.findObjectOfType<Slider>();
    ASSERT_TRUE(button && slider);
    auto* voice = button->getComponent<AudioSource>();
    ASSERT_NE(voice, nullptr);
    EXPECT_FALSE(voice->isPlaying());
    button->press();
    EXPECT_TRUE(voice->isPlaying());

    Object* sun = scene.findWithTag("MainLight");
    ASSERT_NE(sun, nullptr);
    slider->setValue(0.f);
    const Vec3 low = sun->transform().forward();
    slider->setValue(1.f);
    const Vec3 high = sun->transform().forward();
    EXPECT_LT(high.y, low.y - 0.3f) << "a higher sun shines more steeply down";
    bool titled = false;
    for (Text* t : scene.findObjectsOfType<Text>()) titled |= t->text.find("ZSURVIVE") != std::string::npos;
    EXPECT_TRUE(titled);
}

TEST_F(DemoSceneTest, KeysAndMouseMoveTheCamera) {
    ASSERT_TRUE(engine.scenes().load(DemoScene::kName));
    Scene& scene = *engine.scenes().activeScene();
    engine.runFrames(2);
    Camera* cam = Camera::main(scene);
    ASSERT_NE(cam, nullptr);
    const Vec3 before = cam->transform().position();
    engine.input().setKey("w", true);
    engine.runFrames(30);
    engine.input().setKey("w", false);
    const Vec3 moved = cam->transform().position();
    EXPECT_GT(glm::length(moved - before), 2.f);

    // Drag with the right button over the open scene (away from the widgets) to orbit.
    const Vec3 lookBefore = cam->transform().forward();
    engine.input().setMousePosition({640.f, 360.f});
    engine.input().setMouseButton(1, true);
    engine.runFrames(1);
    for (int i = 0; i < 10; ++i) {
        engine.input().addMouseDelta({20.f, 0.f});
        engine.runFrames(1);
    }
    engine.input().setMouseButton(1, false);
    engine.runFrames(1);
    EXPECT_LT(Dot(lookBefore, cam->transform().forward()), 0.8f);
}

}  // namespace
}  // namespace zs
