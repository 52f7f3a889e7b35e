/*
 * Assembles the intro's object tree in code and hands the parts that change at run time to an
 * IntroManager. Registration stores build() under the scene's name; build() then makes the camera,
 * sound player and canvas, and fills three panels that start inactive. The manager comes last
 * because it needs handles to those panels and to the progress bar. The buttons are made before
 * it, so they look it up at the moment of a click.
 */
#include "content/IntroScene.h"

#include "account/AccountUi.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/render/Camera.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "hud/AUController.h"
#include "intro/IntroManager.h"
#include "intro/IntroModule.h"
#include "intro/QuitOnEscapeOrBack.h"

#include <string>

namespace zs {
namespace {

using namespace accountui;

constexpr Color kBackdrop{0.045f, 0.05f, 0.055f, 1.f};
constexpr Color kBlood{0.55f, 0.06f, 0.05f, 1.f};
constexpr Color kTrack{0.16f, 0.17f, 0.18f, 1.f};
constexpr Color kButtonDark{0.22f, 0.24f, 0.26f, 1.f};

// A button of the login panel that calls `operation` on the scene's intro.
void introButton(Scene& scene, Transform& parent, const std::string& name, const std::string& caption,
                 const Color& color, float y, void (IntroManager::*operation)()) {
    // The lambda captures the engine pointer and the member function by value, because `scene` and
    // the parameters are gone as names once this function returns. With no IntroManager instance
    // at click time, the click does nothing.
    Engine* engine = &scene.engine();
    Button& b = button(scene, parent, name, caption, color, [engine, operation] {
        if (IntroManager* intro = IntroManager::instance(*engine)) (intro->*operation)();
    });
    // Anchored to the panel's top centre with the pivot on the button's own top edge, so y is the
    // distance down to that edge. Callers step by 72: 58 of height and a gap of 14.
    place(b.object(), {0.5f, 1.f}, {0.5f, 1.f}, {0.5f, 1.f}, {0.f, y}, {340.f, 58.f});
}

}  // namespace

void IntroScene::registerScene(Engine& engine) {
    // Component types are registered before the scene that adds them is made available.
    registerIntroTypes();
    engine.scenes().registerScene(kName, &IntroScene::build);
}

void IntroScene::build(Scene& scene) {
    Object& cam = scene.createObject("IntroCamera");
    cam.setTag(std::string(Camera::kMainCameraTag));
    cam.addComponent<Camera>().setBackgroundColor(kBackdrop);
    IntroScene::addSoundPlayer(scene);

    Object& canvasObj = screenCanvas(scene, "IntroUI");
    Transform& root = canvasObj.transform();

    // Title block: a blood band behind the name, a line under it.
    Object& band = panel(scene, &root, "TitleBand", kBlood, false);
    // Equal x anchors of 0 and 1 with zero width stretch the band across the screen. Centred 150
    // above the middle and 150 high, it covers 75 to 225; the subtitle covers 30 to 70 and so
    // clears it by 5.
    place(band, {0.f, 0.5f}, {1.f, 0.5f}, {0.5f, 0.5f}, {0.f, 150.f}, {0.f, 150.f});
    label(scene, band.transform(), "Title", "ZSURVIVE", 96, TextAnchor::MiddleCenter, FontStyle::Bold);
    Object& sub = scene.createObject("Subtitle", &root);
    place(sub, {0.f, 0.5f}, {1.f, 0.5f}, {0.5f, 0.5f}, {0.f, 50.f}, {0.f, 40.f});
    label(scene, sub.transform(), "Text", "CLEAR THE SECTORS. STAY ALIVE.", 26, TextAnchor::MiddleCenter,
          FontStyle::Normal, kMuted);

    // The login panel, shown by the intro after its delay.
    Object& login = panel(scene, &root, "PanelLogin", kPanel);
    // Anchored at the bottom edge, so the panel spans heights 40 to 340. The last button ends 206
    // + 58 = 264 below its top, leaving 36 of margin.
    place(login, {0.5f, 0.f}, {0.5f, 0.f}, {0.5f, 0.f}, {0.f, 40.f}, {420.f, 300.f});
    Object& heading = scene.createObject("Heading", &login.transform());
    place(heading, {0.f, 1.f}, {1.f, 1.f}, {0.5f, 1.f}, {0.f, -14.f}, {0.f, 36.f});
    label(scene, heading.transform(), "Text", "SIGN IN", 24, TextAnchor::MiddleCenter, FontStyle::Bold, kMuted);
    introButton(scene, login.transform(), "ButtonGuest", "PLAY AS GUEST", kAccent, -62.f, &IntroManager::loginAsGuest);
    introButton(scene, login.transform(), "ButtonOffline", "PLAY OFFLINE", kButtonDark, -134.f,
                &IntroManager::startGame);
    introButton(scene, login.transform(), "ButtonQuit", "QUIT", kButtonDark, -206.f, &IntroManager::QuitGame);
    login.setActive(false);

    // The black cover while the account is fetched.
    Object& black = panel(scene, &root, "PanelBlack", {0.f, 0.f, 0.f, 1.f});
    // Full-range anchors with zero offset and size make the cover follow its parent's size at any
    // resolution.
    place(black, {0.f, 0.f}, {1.f, 1.f}, {0.5f, 0.5f}, {0.f, 0.f}, {0.f, 0.f});
    label(scene, black.transform(), "Text", "SIGNING IN...", 30, TextAnchor::MiddleCenter, FontStyle::Bold, kMuted);
    black.setActive(false);

    // The loading panel with its bar.
    Object& loading = panel(scene, &root, "PanelLoading", kBackdrop);
    place(loading, {0.f, 0.f}, {1.f, 1.f}, {0.5f, 0.5f}, {0.f, 0.f}, {0.f, 0.f});
    Object& caption = scene.createObject("Caption", &loading.transform());
    place(caption, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, 40.f}, {700.f, 50.f});
    label(scene, caption.transform(), "Text", "LOADING", 34, TextAnchor::MiddleCenter, FontStyle::Bold);
    Object& track = panel(scene, &loading.transform(), "BarTrack", kTrack, false);
    place(track, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, -20.f}, {700.f, 22.f});
    Object& fill = panel(scene, &track.transform(), "ProgressBar", kAccent, false);
    // The negative size insets the stretched bar by 3 on each side: 694 by 16 inside the 700 by 22
    // track.
    place(fill, {0.f, 0.f}, {1.f, 1.f}, {0.5f, 0.5f}, {0.f, 0.f}, {-6.f, -6.f});
    // Relies on panel() having put an Image on the object; the pointer is used without a test.
    auto& bar = *fill.getComponent<Image>();
    bar.type = ImageType::Filled;
    bar.fillMethod = FillMethod::Horizontal;
    // Progress is shown by raising fillAmount from 0 towards 1; the rectangle itself keeps its
    // size.
    bar.fillAmount = 0.f;
    loading.setActive(false);

    Object& manager = scene.createObject("IntroManager");
    auto& intro = manager.addComponent<IntroManager>();
    intro.panelLogin = login.handle();
    intro.panelBlack = black.handle();
    intro.panelLoading = loading.handle();
    // This handle names the Image component, not its object, since fillAmount lives on the Image.
    intro.progressBar = bar.handle<Image>();
    manager.addComponent<QuitOnEscapeOrBack>();
}

void IntroScene::addSoundPlayer(Scene& scene) {
    Object& o = scene.createObject("AUController");
    auto& source = o.addComponent<AudioSource>();
    // The source stays silent until asked to play, and the zero spatial blend below keeps
    // interface sounds independent of the listener's position.
    source.playOnAwake = false;
    source.spatialBlend = 0.f;
    auto& au = o.addComponent<AUController>();
    au.audioEff = source.handle<AudioSource>();
    // Without a clip library the player is still created, with an empty list. A clip the library
    // lacks is skipped, not stored as an empty entry, so if "ui_click" is absent "ui_box_open"
    // takes index 0.
    if (ClipLibrary* clips = scene.engine().service<ClipLibrary>())
        for (const char* name : {"ui_click", "ui_box_open"})
            if (clips->contains(name)) au.audioClipResource.push_back(clips->get(name));
}

}  // namespace zs
