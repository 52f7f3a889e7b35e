#include "content/HudTemplates.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "hud/FPSCounter.h"
#include "hud/HudModule.h"
#include "hud/MusicPlayer.h"
#include "hud/NoticeSounds.h"
#include "hud/RadarScope.h"
#include "hud/radarAnim.h"
#include "hud/radarProcessing.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace zs {

namespace {

// The scope: the marker rests 85 units out and rises at most 37 more.
constexpr float kScopeSize = 260.f;
constexpr int kTraceBlips = 90;  // one full turn of the beam at 4 degrees a step
const Color kScopeGreen{0.35f, 1.f, 0.45f, 1.f};

struct Place {
    Vec2 anchor{0.5f, 0.5f};
    Vec2 pos{0.f, 0.f};
    Vec2 size{100.f, 100.f};
};

// A widget: a rect at `place` (or filling its parent when `fill`), with an image when a sprite
// or colour is given.
Object& widget(Scene& scene, Transform& parent, const char* name, const Place& place, bool fill = false) {
    Object& o = scene.createObject(name, &parent);
    auto& r = o.addComponent<RectTransform>();
    if (fill) {
        r.stretchToParent();
    } else {
        r.anchorMin = r.anchorMax = place.anchor;
        r.anchoredPosition = place.pos;
        r.sizeDelta = place.size;
    }
    return o;
}

Image& paint(Object& o, SpritePtr sprite, const Color& color) {
    auto& img = o.addComponent<Image>();
    img.sprite = std::move(sprite);
    img.color = color;
    img.raycastTarget = false;  // the HUD never takes the pointer from the game
    return img;
}

Text& label(Object& o, std::string text, int size, TextAnchor align, const Color& color) {
    auto& t = o.addComponent<Text>();
    t.text = std::move(text);
    t.fontSize = size;
    t.alignment = align;
    t.color = color;
    t.wrap = false;
    t.raycastTarget = false;
    return t;
}

// The beam: a soft line from the centre to the top edge of a square sprite (the widget spins
// about its centre, so the line sweeps round it).
SpritePtr beamSprite() {
    constexpr int n = 128;
    std::vector<uint8_t> px(size_t(n * n * 4), 0);
    for (int y = 0; y < n / 2; ++y) {
        for (int x = 0; x < n; ++x) {
            float dx = std::fabs(float(x) + 0.5f - float(n) / 2.f);
            float core = std::clamp(2.2f - dx, 0.f, 1.f);
            float along = 0.35f + 0.65f * float(n / 2 - y) / float(n / 2);
            auto* p = &px[size_t((y * n + x) * 4)];
            p[0] = p[1] = p[2] = 255;
            p[3] = uint8_t(255.f * core * along);
        }
    }
    return std::make_shared<const Sprite>("radar/beam", n, n, std::move(px));
}

void buildRadar(Scene& scene, Transform& canvas) {
    Object& panel = widget(scene, canvas, "Radar", {{1.f, 1.f}, {-kScopeSize / 2.f - 24.f, -kScopeSize / 2.f - 24.f}, {kScopeSize, kScopeSize}});
    paint(panel, Sprite::circle(128), {0.02f, 0.12f, 0.05f, 0.62f});
    // Range rings: the rim, the resting height of the marker, and one inside.
    paint(widget(scene, panel.transform(), "Rim", {}, true), Sprite::ring(128, 4), {kScopeGreen.r, kScopeGreen.g, kScopeGreen.b, 0.8f});
    paint(widget(scene, panel.transform(), "RestRing", {{0.5f, 0.5f}, {0.f, 0.f}, {170.f, 170.f}}), Sprite::ring(128, 3),
          {kScopeGreen.r, kScopeGreen.g, kScopeGreen.b, 0.35f});
    paint(widget(scene, panel.transform(), "InnerRing", {{0.5f, 0.5f}, {0.f, 0.f}, {90.f, 90.f}}), Sprite::ring(128, 4),
          {kScopeGreen.r, kScopeGreen.g, kScopeGreen.b, 0.25f});
    paint(widget(scene, panel.transform(), "CrossH", {{0.5f, 0.5f}, {0.f, 0.f}, {kScopeSize - 16.f, 1.5f}}), nullptr,
          {kScopeGreen.r, kScopeGreen.g, kScopeGreen.b, 0.22f});
    paint(widget(scene, panel.transform(), "CrossV", {{0.5f, 0.5f}, {0.f, 0.f}, {1.5f, kScopeSize - 16.f}}), nullptr,
          {kScopeGreen.r, kScopeGreen.g, kScopeGreen.b, 0.22f});

    // The spinning pulse at the centre (the player's own position).
    Object& pulse = widget(scene, panel.transform(), "Pulse", {{0.5f, 0.5f}, {0.f, 0.f}, {26.f, 26.f}});
    paint(pulse, Sprite::ring(32, 4), kScopeGreen);
    auto& anim = pulse.addComponent<radarAnim>();
    for (int k = 0; k < 4; ++k) anim.sprites.push_back(Sprite::ring(32, 3 + 3 * k));

    // The beam with its trailing wedge; the marker rides on it (the sweep sets its height).
    Object& beam = widget(scene, panel.transform(), "Beam", {}, true);
    paint(beam, beamSprite(), kScopeGreen);
    Image& wedge = paint(widget(scene, beam.transform(), "Wedge", {}, true), Sprite::circle(128),
                         {kScopeGreen.r, kScopeGreen.g, kScopeGreen.b, 0.3f});
    wedge.type = ImageType::Filled;
    wedge.fillMethod = FillMethod::Radial360;
    wedge.fillOrigin = int(FillOrigin::RadialTop);
    wedge.fillAmount = 0.1f;
    wedge.fillClockwise = false;
    Object& marker = widget(scene, beam.transform(), "Marker", {{0.5f, 0.5f}, {0.f, 85.f}, {1.f, 1.f}});

    auto& radar = panel.addComponent<radarProcessing>();
    radar.radar = beam.getComponent<RectTransform>()->handle<RectTransform>();
    radar.marker = marker.getComponent<RectTransform>()->handle<RectTransform>();

    // The trace of the marker: a ring at rest, bumps where the zombies are.
    Object& trace = widget(scene, panel.transform(), "Trace", {{0.5f, 0.5f}, {0.f, 0.f}, {0.f, 0.f}});
    auto& scope = trace.addComponent<RadarScope>();
    scope.radar = radar.handle<radarProcessing>();
    SpritePtr dot = Sprite::circle(16);
    for (int k = 0; k < kTraceBlips; ++k) {
        Object& blip = widget(scene, trace.transform(), "Blip", {{0.5f, 0.5f}, {0.f, 85.f}, {7.f, 7.f}});
        scope.blips.push_back(paint(blip, dot, {0.6f, 1.f, 0.55f, 0.f}).handle<Image>());
    }
    label(widget(scene, panel.transform(), "Caption", {{0.5f, 0.f}, {0.f, -14.f}, {kScopeSize, 20.f}}), "RADAR", 15,
          TextAnchor::MiddleCenter, {kScopeGreen.r, kScopeGreen.g, kScopeGreen.b, 0.9f});
}

}  // namespace

void HudTemplates::addLocalHud(Scene& scene, Transform& survivor, std::vector<Handle<Object>>& localOnly) {
    registerHudTypes();
    ClipLibrary* clips = scene.engine().service<ClipLibrary>();

    Object& hud = scene.createObject("HUD", &survivor);
    auto& root = hud.addComponent<RectTransform>();
    auto& canvas = hud.addComponent<Canvas>();
    canvas.sortingOrder = 4;
    canvas.scaling.mode = CanvasScaleMode::ScaleWithScreenSize;
    canvas.scaling.referenceResolution = {1280.f, 720.f};
    canvas.scaling.matchWidthOrHeight = 0.5f;
    root.stretchToParent();
    buildRadar(scene, hud.transform());

    Object& fps = widget(scene, hud.transform(), "FPS", {{0.f, 1.f}, {90.f, -18.f}, {160.f, 24.f}});
    label(fps, "", 16, TextAnchor::MiddleLeft, {1.f, 1.f, 0.6f, 0.9f});
    fps.addComponent<FPSCounter>();

    // On-screen notices, switched by F8 with the notice sounds.
    Object& notices = widget(scene, hud.transform(), "NoticeEffects", {}, true);
    Object& headshot = widget(scene, notices.transform(), "HeadshotNotice", {{0.5f, 0.5f}, {0.f, 120.f}, {400.f, 50.f}});
    label(headshot, "HEADSHOT!", 34, TextAnchor::MiddleCenter, {1.f, 0.3f, 0.2f, 0.95f}).fontStyle = FontStyle::Bold;
    headshot.setActive(false);

    Object& sound = scene.createObject("HUDSound", &survivor);
    auto& noticer = sound.addComponent<AudioSource>();
    noticer.playOnAwake = false;
    noticer.spatialBlend = 0.f;
    auto& ns = sound.addComponent<NoticeSounds>();
    ns.effects = notices.handle();
    ns.headShotNotice = headshot.handle();
    ns.audioNoticer = noticer.handle<AudioSource>();
    auto& music = sound.addComponent<MusicPlayer>();
    if (clips) {
        ns.headShotClip = clips->get("headshot");
        // Track 0 is never the first drawn, so the level opens on anything but the combat loop.
        for (const char* family : {"music_combat", "music_calm", "music"})
            for (AudioClipPtr& clip : clips->variants(family)) music.musics.push_back(std::move(clip));
    }

    localOnly.push_back(hud.handle());
    localOnly.push_back(sound.handle());
}

}  // namespace zs
