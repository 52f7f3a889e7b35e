/*
 * Builds the demo's canvas in one pass: a title bar, a help line and a panel with a sound button
 * and a sun slider. Nothing here polls; two listeners do the work after build() returns. They hold
 * handles rather than references, so they do nothing once the component they belong to is gone.
 * The slider reaches the sun through the "MainLight" tag, and the button plays through an
 * AudioSource on its own object.
 */
#include "content/DemoUi.h"

#include "account/AccountUi.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

#include <array>
#include <memory>
#include <string>

namespace zs {

using accountui::label;
using accountui::place;

namespace {

constexpr Color kPanel{0.08f, 0.09f, 0.1f, 0.72f};
constexpr Color kAccent{0.86f, 0.33f, 0.16f, 1.f};

}  // namespace

float DemoUi::sunPitch(float value) { return 12.f + 66.f * Clamp01(value); }

Object& DemoUi::build(Scene& scene) {
    Object& canvasObj = accountui::screenCanvas(scene, "DemoUI");
    Transform& root = canvasObj.transform();

    // Title bar along the top.
    Object& bar = accountui::panel(scene, &root, "TitleBar", kPanel);
    place(bar, {0.f, 1.f}, {1.f, 1.f}, {0.5f, 1.f}, {0.f, 0.f}, {0.f, 56.f});
    // Decoration is taken out of raycasts so that it does not catch the pointer meant for what
    // lies behind it.
    bar.getComponent<Image>()->raycastTarget = false;
    label(scene, bar.transform(), "Title", "ZSURVIVE  -  content kit", 30, TextAnchor::MiddleCenter, FontStyle::Bold);
    Object& stripe = accountui::panel(scene, &bar.transform(), "Stripe", kAccent);
    place(stripe, {0.f, 0.f}, {1.f, 0.f}, {0.5f, 0.f}, {0.f, 0.f}, {0.f, 3.f});
    stripe.getComponent<Image>()->raycastTarget = false;

    // Help line, bottom left.
    Object& help = accountui::panel(scene, &root, "Help", kPanel);
    place(help, {0.f, 0.f}, {0.f, 0.f}, {0.f, 0.f}, {12.f, 12.f}, {600.f, 34.f});
    help.getComponent<Image>()->raycastTarget = false;
    label(scene, help.transform(), "HelpText", "  WASD move   drag mouse: orbit   wheel: zoom   Q/E turn   F: follow walker",
          16, TextAnchor::MiddleLeft);

    // Controls panel, top right: the sound button and the sun slider.
    Object& controls = accountui::panel(scene, &root, "Controls", kPanel);
    place(controls, {1.f, 1.f}, {1.f, 1.f}, {1.f, 1.f}, {-12.f, -68.f}, {260.f, 128.f});

    Object& buttonObj = accountui::panel(scene, &controls.transform(), "SoundButton", kAccent);
    place(buttonObj, {0.f, 1.f}, {1.f, 1.f}, {0.5f, 1.f}, {0.f, -12.f}, {-24.f, 42.f});
    auto& button = buttonObj.addComponent<Button>();
    button.colors.highlightedColor = {1.15f, 1.15f, 1.15f, 1.f};
    button.colors.pressedColor = {0.7f, 0.7f, 0.7f, 1.f};
    label(scene, buttonObj.transform(), "Label", "Play a sound", 18, TextAnchor::MiddleCenter, FontStyle::Bold);
    auto& voice = buttonObj.addComponent<AudioSource>();
    voice.playOnAwake = false;
    // Each press plays the next of these, so the button shows off the synthesised library.
    static constexpr std::array<const char*, 6> kVoices = {"zombie_idle_0", "shot_shotgun_0", "zombie_rage_0",
                                                           "explosion_0",   "pickup_ammo",    "zombie_attack_1"};
    // Shared on the heap, so that copies of the listener advance one counter that outlives
    // build().
    auto next = std::make_shared<size_t>(0);
    Handle<AudioSource> voiceHandle = voice.handle<AudioSource>();
    button.onClick.addListener([voiceHandle, next] {
        AudioSource* source = voiceHandle.get();
        ClipLibrary* clips = source ? source->engine().service<ClipLibrary>() : nullptr;
        // Returns before the counter moves, so a press without a clip library does not use up a
        // voice.
        if (!clips) return;
        // The index wraps by remainder: presses 1 to 6 give entries 0 to 5, and press 7 gives
        // entry 0 again.
        const char* name = kVoices[(*next)++ % kVoices.size()];
        // A name the library lacks is passed over in silence, and the next press goes on to the
        // one after it.
        if (clips->contains(name)) source->playOneShot(clips->get(name));
    });

    Object& sunLabel = scene.createObject("SunLabel", &controls.transform());
    place(sunLabel, {0.f, 0.f}, {1.f, 0.f}, {0.5f, 0.f}, {0.f, 44.f}, {-24.f, 24.f});
    auto& sunText = sunLabel.addComponent<Text>();
    sunText.text = "Sun";
    sunText.fontSize = 16;
    sunText.alignment = TextAnchor::MiddleLeft;
    sunText.color = accountui::kLight;
    sunText.raycastTarget = false;

    Object& sliderObj = accountui::panel(scene, &controls.transform(), "SunSlider", {0.25f, 0.26f, 0.28f, 1.f});
    place(sliderObj, {0.f, 0.f}, {1.f, 0.f}, {0.5f, 0.f}, {0.f, 18.f}, {-24.f, 16.f});
    Object& fillArea = scene.createObject("Fill", &sliderObj.transform());
    fillArea.addComponent<Image>().color = {0.95f, 0.75f, 0.3f, 1.f};
    fillArea.getComponent<Image>()->raycastTarget = false;
    auto& fillRect = place(fillArea, {0.f, 0.f}, {0.5f, 1.f}, {0.5f, 0.5f}, {0.f, 0.f}, {0.f, 0.f});
    Object& handleObj = scene.createObject("Handle", &sliderObj.transform());
    handleObj.addComponent<Image>().color = accountui::kLight;
    auto& handleRect = place(handleObj, {0.5f, 0.f}, {0.5f, 1.f}, {0.5f, 0.5f}, {0.f, 0.f}, {14.f, 10.f});
    auto& slider = sliderObj.addComponent<Slider>();
    slider.fillRect = fillRect.handle<RectTransform>();
    slider.handleRect = handleRect.handle<RectTransform>();
    slider.setRange(0.f, 1.f);
    // Set without notifying and before the listener is added, so the sun keeps the angle the scene
    // gave it until the slider is moved.
    slider.setValueWithoutNotify(0.55f);
    Handle<Slider> sliderHandle = slider.handle<Slider>();
    slider.onValueChanged.addListener([sliderHandle](float v) {
        Slider* self = sliderHandle.get();
        // Searched for on each change, so the sun may be created after the UI; without one the
        // slider turns nothing.
        if (Object* sun = self ? self->scene().findWithTag("MainLight") : nullptr) {
            // The yaw is read back and kept while the pitch is replaced. The slider tops out at 78
            // degrees, short of the vertical, where yaw could no longer be told from roll.
            const float yaw = sun->transform().eulerAngles().y;
            sun->transform().setRotation(AngleAxis(yaw, kVec3Up) * AngleAxis(sunPitch(v), kVec3Right));
        }
    });
    return canvasObj;
}

}  // namespace zs
