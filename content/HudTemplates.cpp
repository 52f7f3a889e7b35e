/*
 * Builds the survivor's on-screen display in code as a tree of UI rects under one canvas: radar,
 * vitals, ammo, score, alarms, windows and touch buttons. `addLocalHud` creates the canvas and the
 * `HUDProcessing` and `HudLayout` components first, because the builders that follow store handles
 * to their widgets in them. Those handles are how the display is driven later, while button clicks
 * travel back as calls on `HUDProcessing`. Groups that change place with the screen's shape
 * register two placements in `HudLayout`. The clip library is optional, and without it the sounds
 * are left unset.
 */
#include "content/HudTemplates.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "hud/BlinkText.h"
#include "hud/FPSCounter.h"
#include "hud/HUDProcessing.h"
#include "hud/HudLayout.h"
#include "hud/HudModule.h"
#include "hud/MusicPlayer.h"
#include "hud/NoticeSounds.h"
#include "hud/RadarScope.h"
#include "hud/radarAnim.h"
#include "hud/radarProcessing.h"
#include "hud/TouchHoldButton.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace zs {

namespace {

// The scope: the marker rests 85 units out and rises at most 37 more.
constexpr float kScopeSize = 260.f;
constexpr int kTraceBlips = 90;  // one full turn of the beam at 4 degrees a step
// Users of this colour mostly take its r, g and b and choose their own alpha, so a change here
// recolours the scope's rings and also the compass rings in the score group.
const Color kScopeGreen{0.35f, 1.f, 0.45f, 1.f};

using Place = HudLayout::Place;

// A widget: a rect at `place` (or filling its parent when `fill`), with an image when a sprite
// or colour is given.
Object& widget(Scene& scene, Transform& parent, const char* name, const Place& place, bool fill = false) {
    Object& o = scene.createObject(name, &parent);
    auto& r = o.addComponent<RectTransform>();
    if (fill) {
        // `place` is ignored in this case, which is why callers that fill the parent pass an empty
        // one.
        r.stretchToParent();
    } else {
        // Equal anchors tie the rect to one point of the parent: `pos` is the offset of its centre
        // from that point and `size` its full extent, whatever the parent's size.
        r.anchorMin = r.anchorMax = place.anchor;
        r.anchoredPosition = place.pos;
        r.sizeDelta = place.size;
    }
    return o;
}

// The returned image is meant for further changes: widgets that must be clickable switch
// `raycastTarget` back on, and bars set their fill type. A null sprite is passed for plain
// coloured rectangles.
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
    // Off by default so that short readouts stay on one line; `windowBody` and the fire rate mark
    // turn it on again for themselves.
    t.wrap = false;
    t.raycastTarget = false;
    return t;
}

// The beam: a soft line from the centre to the top edge of a square sprite (the widget spins
// about its centre, so the line sweeps round it).
SpritePtr beamSprite() {
    constexpr int n = 128;
    std::vector<uint8_t> px(size_t(n * n * 4), 0);
    // Only the upper half of the rows is drawn, so the line ends at the centre, the point the
    // widget turns about.
    for (int y = 0; y < n / 2; ++y) {
        for (int x = 0; x < n; ++x) {
            float dx = std::fabs(float(x) + 0.5f - float(n) / 2.f);
            // Solid near the middle column and soft at the edge: pixels 0.5 from the middle get 1,
            // those at 1.5 get 0.7 and those at 2.5 get 0, which makes a line four pixels wide.
            float core = std::clamp(2.2f - dx, 0.f, 1.f);
            // Brightest at the rim: the top row gets 1, the last row before the centre about 0.36.
            float along = 0.35f + 0.65f * float(n / 2 - y) / float(n / 2);
            auto* p = &px[size_t((y * n + x) * 4)];
            // The pixels are white and the shape lives in the alpha, so the image's colour alone
            // decides the tint.
            p[0] = p[1] = p[2] = 255;
            p[3] = uint8_t(255.f * core * along);
        }
    }
    return std::make_shared<const Sprite>("radar/beam", n, n, std::move(px));
}

void buildRadar(Scene& scene, Transform& canvas) {
    // Offsets are measured to the centre: half of 260 plus a margin of 24 gives -154 on both axes,
    // which leaves the scope 24 units from the top and right edges.
    Object& panel = widget(scene, canvas, "Radar", {{1.f, 1.f}, {-kScopeSize / 2.f - 24.f, -kScopeSize / 2.f - 24.f}, {kScopeSize, kScopeSize}});
    paint(panel, Sprite::circle(128), {0.02f, 0.12f, 0.05f, 0.62f});
    // Range rings: the rim, the resting height of the marker, and one inside.
    paint(widget(scene, panel.transform(), "Rim", {}, true), Sprite::ring(128, 4), {kScopeGreen.r, kScopeGreen.g, kScopeGreen.b, 0.8f});
    // A width of 170 puts this ring 85 units from the centre, the distance at which the marker and
    // the blips are placed below; change them together.
    paint(widget(scene, panel.transform(), "RestRing", {{0.5f, 0.5f}, {0.f, 0.f}, {170.f, 170.f}}), Sprite::ring(128, 3),
          {kScopeGreen.r, kScopeGreen.g, kScopeGreen.b, 0.35f});
    paint(widget(scene, panel.transform(), "InnerRing", {{0.5f, 0.5f}, {0.f, 0.f}, {90.f, 90.f}}), Sprite::ring(128, 4),
          {kScopeGreen.r, kScopeGreen.g, kScopeGreen.b, 0.25f});
    // The cross lines are plain rectangles 16 units shorter than the scope, so they stop 8 units
    // short of the rim at each end.
    paint(widget(scene, panel.transform(), "CrossH", {{0.5f, 0.5f}, {0.f, 0.f}, {kScopeSize - 16.f, 1.5f}}), nullptr,
          {kScopeGreen.r, kScopeGreen.g, kScopeGreen.b, 0.22f});
    paint(widget(scene, panel.transform(), "CrossV", {{0.5f, 0.5f}, {0.f, 0.f}, {1.5f, kScopeSize - 16.f}}), nullptr,
          {kScopeGreen.r, kScopeGreen.g, kScopeGreen.b, 0.22f});

    // The spinning pulse at the centre (the player's own position).
    Object& pulse = widget(scene, panel.transform(), "Pulse", {{0.5f, 0.5f}, {0.f, 0.f}, {26.f, 26.f}});
    paint(pulse, Sprite::ring(32, 4), kScopeGreen);
    auto& anim = pulse.addComponent<radarAnim>();
    // The frames differ only in the ring's second argument, which runs 3, 6, 9, 12.
    for (int k = 0; k < 4; ++k) anim.sprites.push_back(Sprite::ring(32, 3 + 3 * k));

    // The beam with its trailing wedge; the marker rides on it (the sweep sets its height).
    Object& beam = widget(scene, panel.transform(), "Beam", {}, true);
    // The beam fills the panel, so both share one centre and turning the beam's rect sweeps the
    // line round the scope, carrying the wedge and the marker with it as children.
    paint(beam, beamSprite(), kScopeGreen);
    Image& wedge = paint(widget(scene, beam.transform(), "Wedge", {}, true), Sprite::circle(128),
                         {kScopeGreen.r, kScopeGreen.g, kScopeGreen.b, 0.3f});
    wedge.type = ImageType::Filled;
    wedge.fillMethod = FillMethod::Radial360;
    wedge.fillOrigin = int(FillOrigin::RadialTop);
    // A tenth of a turn is 36 degrees. Counted counter-clockwise from the top, where the line is
    // drawn, it puts the wedge on one side of the line only.
    wedge.fillAmount = 0.1f;
    wedge.fillClockwise = false;
    // The marker has no image: it is a point on the beam whose position is read, not seen. What
    // the player sees are the blips of the trace.
    Object& marker = widget(scene, beam.transform(), "Marker", {{0.5f, 0.5f}, {0.f, 85.f}, {1.f, 1.f}});

    // The component sits on the panel, which stays still, and reaches the turning beam and its
    // marker through handles.
    auto& radar = panel.addComponent<radarProcessing>();
    radar.radar = beam.getComponent<RectTransform>()->handle<RectTransform>();
    radar.marker = marker.getComponent<RectTransform>()->handle<RectTransform>();

    // The trace of the marker: a ring at rest, bumps where the zombies are.
    Object& trace = widget(scene, panel.transform(), "Trace", {{0.5f, 0.5f}, {0.f, 0.f}, {0.f, 0.f}});
    auto& scope = trace.addComponent<RadarScope>();
    scope.radar = radar.handle<radarProcessing>();
    // One sprite is shared by all the blips; each has its own image, so their colours can differ.
    SpritePtr dot = Sprite::circle(16);
    for (int k = 0; k < kTraceBlips; ++k) {
        // The blips are stacked on one spot at the resting distance, and their colour has an alpha
        // of 0, so nothing shows until the scope spreads and lights them.
        Object& blip = widget(scene, trace.transform(), "Blip", {{0.5f, 0.5f}, {0.f, 85.f}, {7.f, 7.f}});
        scope.blips.push_back(paint(blip, dot, {0.6f, 1.f, 0.55f, 0.f}).handle<Image>());
    }
    label(widget(scene, panel.transform(), "Caption", {{0.5f, 0.f}, {0.f, -14.f}, {kScopeSize, 20.f}}), "RADAR", 15,
          TextAnchor::MiddleCenter, {kScopeGreen.r, kScopeGreen.g, kScopeGreen.b, 0.9f});
}

// ---- the HUD's readouts and windows -----------------------------------------------------------

const Color kInk{0.93f, 0.95f, 0.97f, 1.f};
const Color kDim{0.7f, 0.74f, 0.78f, 1.f};
const Color kPanel{0.04f, 0.06f, 0.08f, 0.6f};
const Color kHealthRed{0.9f, 0.18f, 0.16f, 1.f};
const Color kArmorBlue{0.25f, 0.6f, 1.f, 1.f};
const Color kAmber{1.f, 0.78f, 0.25f, 1.f};
const Color kButton{0.16f, 0.2f, 0.26f, 0.92f};

// Converts a top-left position into the centre offset that `Place` holds. The vitals block, at
// (16, -16) with size 260 by 96, gets (146, -64). The vertical half is subtracted because offsets
// from the top run negative.
Place corner(Vec2 anchor, Vec2 topLeft, Vec2 size) {
    return {anchor, {topLeft.x + size.x / 2.f, topLeft.y - size.y / 2.f}, size};
}

Text& textAt(Scene& scene, Transform& parent, const char* name, const Place& place, std::string text, int size,
             TextAnchor align, const Color& color, bool bold = false) {
    Text& t = label(widget(scene, parent, name, place), std::move(text), size, align, color);
    if (bold) t.fontStyle = FontStyle::Bold;
    return t;
}

// The object must already have a `RectTransform`, as everything made by `widget` does; the pointer
// is used unchecked.
Handle<RectTransform> rectOf(Object& o) { return o.getComponent<RectTransform>()->handle<RectTransform>(); }

// A bar: a dark track with a filled image over it.
Image& bar(Scene& scene, Transform& parent, const char* name, const Place& place, const Color& color) {
    // The fill is a child that covers the track, and it is the fill that is returned: its owner
    // changes the fill amount to make the bar longer or shorter from the left, while the track
    // keeps its full length.
    Object& track = widget(scene, parent, name, place);
    paint(track, Sprite::roundedRect(32, 6), {0.f, 0.f, 0.f, 0.55f});
    Image& fill = paint(widget(scene, track.transform(), "Fill", {}, true), Sprite::roundedRect(32, 6), color);
    fill.type = ImageType::Filled;
    fill.fillMethod = FillMethod::Horizontal;
    fill.fillOrigin = int(FillOrigin::Left);
    return fill;
}

Button& button(Scene& scene, Transform& parent, const char* name, const Place& place, const char* caption, int size = 20) {
    Object& o = widget(scene, parent, name, place);
    Image& img = paint(o, Sprite::roundedRect(48, 12), kButton);
    // `paint` leaves images deaf to the pointer, so without this line the button would never be
    // hit.
    img.raycastTarget = true;
    auto& b = o.addComponent<Button>();
    b.colors.highlightedColor = {1.2f, 1.2f, 1.2f, 1.f};
    b.colors.pressedColor = {0.7f, 0.7f, 0.7f, 1.f};
    textAt(scene, o.transform(), "Caption", {}, caption, size, TextAnchor::MiddleCenter, kInk, true);
    // The caption is created with an empty place and only then stretched over the button, so it
    // stays centred for any button size. The lookup relies on the name given in the line above,
    // and its result is used unchecked.
    o.transform().find("Caption")->object().getComponent<RectTransform>()->stretchToParent();
    return b;
}

// A window in the middle of the screen: a panel with a title; hidden until the HUD shows it.
Object& window(Scene& scene, Transform& canvas, const char* name, const char* title, Vec2 size, const Color& titleColor) {
    Object& w = widget(scene, canvas, name, {{0.5f, 0.5f}, {0.f, 0.f}, size});
    Image& bg = paint(w, nullptr, {0.03f, 0.05f, 0.07f, 0.97f});
    bg.raycastTarget = true;  // a click on a window is not a shot
    // The strip is 4 units high with its centre 2 below the top, so its upper edge is flush with
    // the window's.
    paint(widget(scene, w.transform(), "Accent", {{0.5f, 1.f}, {0.f, -2.f}, {size.x, 4.f}}), nullptr, titleColor);
    textAt(scene, w.transform(), "Title", {{0.5f, 1.f}, {0.f, -30.f}, {size.x - 40.f, 40.f}}, title, 30,
           TextAnchor::MiddleCenter, titleColor, true);
    // Callers go on adding children and listeners while the window is inactive, and keep a handle
    // to it, since that is how it is switched on later.
    w.setActive(false);
    return w;
}

Text& windowBody(Scene& scene, Object& w, Vec2 size, float bottomSpace, int fontSize = 18) {
    // The text starts 60 below the window's top. For a height of 380 and a bottom space of 80 it
    // is 230 high and ends 290 down, leaving 90 for the buttons, whose tops reach 64. `size` must
    // be the size the window was made with, or the text will not fit it.
    const float h = size.y - 70.f - bottomSpace;
    Text& t = textAt(scene, w.transform(), "Body", {{0.5f, 1.f}, {0.f, -60.f - h / 2.f}, {size.x - 48.f, h}}, "", fontSize,
                     TextAnchor::UpperLeft, kInk);
    t.wrap = true;
    return t;
}

// A dial sprite: a ring with eight ticks and a red wedge at the top (north).
SpritePtr compassDial() {
    constexpr int n = 128;
    std::vector<uint8_t> px(size_t(n * n * 4), 0);
    const float c = float(n) / 2.f;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // Row 0 is the top of the sprite, so the vertical difference is turned round to make
            // `dy` positive upwards. The half pixel measures from pixel centres and keeps the
            // drawing symmetrical.
            const float dx = float(x) + 0.5f - c, dy = c - (float(y) + 0.5f);
            const float r = std::sqrt(dx * dx + dy * dy);
            const float a = std::atan2(dx, dy) * 57.29578f;  // 0 at the top, clockwise
            float alpha = 0.f;
            uint8_t red = 255, green = 255, blue = 255;
            if (r > c - 5.f && r < c - 1.f) alpha = 0.85f;
            // The distance in degrees to the nearest multiple of 45, which yields eight ticks from
            // one test. At -137 degrees the nearest multiple is -135, the distance is 2, and the
            // pixel belongs to a tick.
            const float tick = std::fabs(std::remainder(a, 45.f));
            if (r > c - 16.f && r < c - 5.f && tick < 2.5f) alpha = 0.9f;
            // The wedge narrows towards the centre: its half width is about 9 degrees at a radius
            // of 58 and under 1 degree at 30. It is tested after the ticks, so it replaces the one
            // at the top.
            if (std::fabs(a) < 11.f - (c - r) * 0.3f && r > c - 34.f && r < c - 6.f) {
                alpha = 1.f;
                green = 60;
                blue = 50;
            }
            auto* p = &px[size_t((y * n + x) * 4)];
            p[0] = red;
            p[1] = green;
            p[2] = blue;
            p[3] = uint8_t(255.f * alpha);
        }
    }
    return std::make_shared<const Sprite>("hud/compassDial", n, n, std::move(px));
}

// The needle toward the location centre: an amber arrow from the middle to the bottom (turned
// by the angle between the camera's forward and the way from the centre to the camera, so it
// rests pointing down when the centre lies behind).
SpritePtr compassNeedle() {
    constexpr int n = 128;
    std::vector<uint8_t> px(size_t(n * n * 4), 0);
    const float c = float(n) / 2.f;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // `up` grows downwards in the sprite, being positive below the middle, which is what
            // makes the arrow point to the bottom. `dx` is folded, so one test covers left and
            // right.
            const float dx = std::fabs(float(x) + 0.5f - c), up = (float(y) + 0.5f) - c;
            float alpha = 0.f;
            if (up > 14.f && up < c - 22.f && dx < 2.5f) alpha = 1.f;              // shaft
            // The head begins 24 below the middle, about 14 wide to either side, and closes to a
            // point at 50; it overlaps the end of the shaft, which runs on to 42.
            if (up >= c - 40.f && up < c - 14.f && dx < (c - 14.f - up) * 0.55f) alpha = 1.f;  // head
            if (up > -8.f && up < 8.f && dx * dx + up * up < 49.f) alpha = 1.f;    // hub
            auto* p = &px[size_t((y * n + x) * 4)];
            p[0] = 255;
            p[1] = 205;
            p[2] = 70;
            p[3] = uint8_t(255.f * alpha);
        }
    }
    return std::make_shared<const Sprite>("hud/compassNeedle", n, n, std::move(px));
}

void buildVitals(Scene& scene, Transform& canvas, HUDProcessing& hud) {
    Object& block = widget(scene, canvas, "Vitals", corner({0.f, 1.f}, {16.f, -16.f}, {260.f, 96.f}));
    paint(block, nullptr, kPanel);
    // Both rows share this layout, and the last two parameters are references into `hud`, so each
    // call fills in its handles directly. Across the 260 units the caption takes 8 to 52, the bar
    // 60 to 200 and the number 202 to 258, so widening one column means moving its neighbour.
    const auto row = [&](const char* name, const char* caption, float y, const Color& color, Handle<Image>& fill,
                         Handle<Text>& number) {
        textAt(scene, block.transform(), name, {{0.f, 1.f}, {30.f, y}, {44.f, 30.f}}, caption, 18, TextAnchor::MiddleCenter,
               color, true);
        fill = bar(scene, block.transform(), "Bar", {{0.f, 1.f}, {130.f, y}, {140.f, 16.f}}, color).handle<Image>();
        number = textAt(scene, block.transform(), "Value", {{1.f, 1.f}, {-30.f, y}, {56.f, 30.f}}, "100", 24,
                        TextAnchor::MiddleRight, kInk, true)
                     .handle<Text>();
    };
    row("HealthIcon", "HP", -28.f, kHealthRed, hud.healthSld, hud.health);
    row("ArmorIcon", "AR", -68.f, kArmorBlue, hud.armorSld, hud.armor);
}

void buildAmmo(Scene& scene, Transform& canvas, HUDProcessing& hud) {
    Object& block = widget(scene, canvas, "Ammo", corner({0.f, 1.f}, {16.f, -246.f}, {260.f, 112.f}));
    paint(block, nullptr, kPanel);
    textAt(scene, block.transform(), "RoundsCaption", {{0.f, 1.f}, {52.f, -16.f}, {90.f, 20.f}}, "ROUNDS", 13,
           TextAnchor::MiddleCenter, kDim);
    hud.cartridges = textAt(scene, block.transform(), "Rounds", {{0.f, 1.f}, {52.f, -52.f}, {96.f, 44.f}}, "0", 38,
                            TextAnchor::MiddleCenter, kInk, true)
                         .handle<Text>();
    textAt(scene, block.transform(), "TotalCaption", {{0.f, 1.f}, {140.f, -16.f}, {80.f, 20.f}}, "TOTAL", 13,
           TextAnchor::MiddleCenter, kDim);
    hud.ammo = textAt(scene, block.transform(), "Total", {{0.f, 1.f}, {140.f, -52.f}, {80.f, 40.f}}, "000", 26,
                      TextAnchor::MiddleCenter, kAmber, true)
                   .handle<Text>();
    // Rapid fire shows one mark, single shots three stacked ones.
    textAt(scene, block.transform(), "RateCaption", {{1.f, 1.f}, {-36.f, -16.f}, {60.f, 20.f}}, "RATE", 13,
           TextAnchor::MiddleCenter, kDim);
    hud.fireRate = textAt(scene, block.transform(), "FireRate", {{1.f, 1.f}, {-36.f, -54.f}, {40.f, 54.f}}, "_", 20,
                          TextAnchor::MiddleCenter, kAmber, true)
                       .handle<Text>();
    // `label` switched wrapping off; this narrow field needs it for its stacked marks. The handle
    // was set just above, so it can be followed without a check.
    hud.fireRate.get()->wrap = true;
    textAt(scene, block.transform(), "GrenadesCaption", {{0.f, 0.f}, {72.f, 16.f}, {120.f, 22.f}}, "GRENADES", 15,
           TextAnchor::MiddleLeft, kDim);
    hud.grenades = textAt(scene, block.transform(), "Grenades", {{0.f, 0.f}, {160.f, 16.f}, {60.f, 22.f}}, "0", 20,
                          TextAnchor::MiddleLeft, kInk, true)
                       .handle<Text>();
    Object& empty = widget(scene, block.transform(), "EmptyEffect", {{0.5f, 0.5f}, {0.f, 4.f}, {250.f, 40.f}});
    Text& emptyText = label(empty, "NO AMMO", 30, TextAnchor::MiddleCenter, {1.f, 0.25f, 0.2f, 0.92f});
    emptyText.fontStyle = FontStyle::Bold;
    // The blinking component works on the text of its own object, so switching that object on or
    // off through `emptyEffect` covers both.
    empty.addComponent<BlinkText>().txt = emptyText.handle<Text>();
    empty.setActive(false);
    hud.emptyEffect = empty.handle();
}

// The compass with the kill counters beside it; `layout` moves the group with the screen.
void buildScore(Scene& scene, Transform& canvas, HUDProcessing& hud, HudLayout& layout) {
    Object& group = widget(scene, canvas, "Score", {{0.5f, 1.f}, {0.f, -76.f}, {260.f, 120.f}});
    // The first placement repeats the one the group was created with and the second is for a tall
    // screen. Change the first in both places, or the group starts out somewhere else than its
    // layout says.
    layout.entries.push_back({rectOf(group), {{0.5f, 1.f}, {0.f, -76.f}, {260.f, 120.f}},
                              {{1.f, 1.f}, {-154.f, -372.f}, {260.f, 120.f}}});
    paint(group, nullptr, kPanel);

    Object& compass = widget(scene, group.transform(), "Compass", {{0.f, 0.5f}, {62.f, 0.f}, {110.f, 110.f}});
    Object& back1 = widget(scene, compass.transform(), "CompassBack1", {}, true);
    paint(back1, Sprite::ring(128, 3), {kScopeGreen.r, kScopeGreen.g, kScopeGreen.b, 0.35f});
    Object& back2 = widget(scene, compass.transform(), "CompassBack2", {{0.5f, 0.5f}, {0.f, 0.f}, {84.f, 84.f}});
    paint(back2, Sprite::ring(128, 5), {kScopeGreen.r, kScopeGreen.g, kScopeGreen.b, 0.2f});
    Object& dial = widget(scene, compass.transform(), "CompassScale", {{0.5f, 0.5f}, {0.f, 0.f}, {100.f, 100.f}});
    paint(dial, compassDial(), kInk);
    Object& needle = widget(scene, compass.transform(), "CompassMarker", {{0.5f, 0.5f}, {0.f, 0.f}, {92.f, 92.f}});
    paint(needle, compassNeedle(), kInk);
    hud.compassBack1 = rectOf(back1);
    hud.compassBack2 = rectOf(back2);
    hud.compassScale = rectOf(dial);
    hud.compassMarker = rectOf(needle);

    // The right part of the group: a centre 74 from the right edge of 260 is at 186, and a width
    // of 128 makes it span 122 to 250, clear of the compass, which ends at 117.
    Object& decor1 = widget(scene, group.transform(), "Decor1", {{1.f, 0.5f}, {-74.f, 0.f}, {128.f, 108.f}});
    paint(decor1, Sprite::ring(128, 2), {kAmber.r, kAmber.g, kAmber.b, 0.18f});
    Object& decor2 = widget(scene, group.transform(), "Decor2", {{1.f, 0.5f}, {-74.f, 0.f}, {112.f, 96.f}});
    paint(decor2, Sprite::ring(128, 2), {kInk.r, kInk.g, kInk.b, 0.12f});
    hud.decor1 = rectOf(decor1);
    hud.decor2 = rectOf(decor2);
    textAt(scene, group.transform(), "KillsCaption", {{1.f, 0.5f}, {-74.f, 40.f}, {120.f, 18.f}}, "KILLS", 14,
           TextAnchor::MiddleCenter, kDim);
    hud.frags = textAt(scene, group.transform(), "Frags", {{1.f, 0.5f}, {-74.f, 14.f}, {120.f, 36.f}}, "000", 32,
                       TextAnchor::MiddleCenter, kInk, true)
                    .handle<Text>();
    textAt(scene, group.transform(), "LeftCaption", {{1.f, 0.5f}, {-104.f, -26.f}, {60.f, 20.f}}, "LEFT", 14,
           TextAnchor::MiddleRight, kDim);
    hud.fragsLeft = textAt(scene, group.transform(), "FragsLeft", {{1.f, 0.5f}, {-44.f, -26.f}, {60.f, 24.f}}, "0", 20,
                           TextAnchor::MiddleLeft, kAmber, true)
                        .handle<Text>();
}

void buildAlarms(Scene& scene, Transform& canvas, HUDProcessing& hud, ClipLibrary* clips) {
    Object& near = widget(scene, canvas, "ProximityAlarm", {{0.5f, 0.5f}, {0.f, 120.f}, {420.f, 40.f}});
    paint(near, Sprite::roundedRect(32, 8), {0.45f, 0.25f, 0.f, 0.55f});
    label(widget(scene, near.transform(), "Text", {}, true), "DANGER NEARBY", 24, TextAnchor::MiddleCenter, kAmber)
        .fontStyle = FontStyle::Bold;
    hud.proximityAlarm = near.handle();

    Object& zone = widget(scene, canvas, "DeadzoneAlarm", {{0.5f, 0.5f}, {0.f, 170.f}, {460.f, 84.f}});
    Text& zoneText = label(widget(scene, zone.transform(), "Text", {}, true), "RESTRICTED AREA!\n10", 30,
                           TextAnchor::MiddleCenter, {1.f, 0.2f, 0.15f, 1.f});
    zoneText.fontStyle = FontStyle::Bold;
    paint(zone, Sprite::roundedRect(32, 8), {0.35f, 0.f, 0.f, 0.6f});
    // Unlike the windows, both alarms are handed over still active; their handles refer to the
    // whole object, so background and text are switched together.
    hud.deadzoneAlarm = zone.handle();
    if (clips) hud.deadzoneSound = clips->get("alarm_deadzone");
}

void buildWindows(Scene& scene, Transform& canvas, HUDProcessing& hud) {
    Handle<HUDProcessing> h = hud.handle<HUDProcessing>();
    // Turns a member function into a click listener. The listener holds a handle rather than a
    // pointer and looks it up at each click, so a click after the HUD is gone does nothing. Handle
    // and function are captured by value because the listener outlives this builder.
    const auto on = [h](void (HUDProcessing::*fn)()) {
        return [h, fn] {
            if (HUDProcessing* p = h.get()) (p->*fn)();
        };
    };
    const Vec2 size{540.f, 380.f};
    const float buttonsY = 40.f;

    Object& start = window(scene, canvas, "StartMenu", "MISSION", size, kAmber);
    hud.missionObjectives = windowBody(scene, start, size, 80.f, 20).handle<Text>();
    button(scene, start.transform(), "Begin", {{0.5f, 0.f}, {0.f, buttonsY}, {200.f, 48.f}}, "BEGIN").onClick.addListener(
        on(&HUDProcessing::CloseObjectives));
    // A tap anywhere on the mission window begins, as its text says on the tutorial maps.
    start.addComponent<Button>().onClick.addListener(on(&HUDProcessing::CloseObjectives));
    hud.startMenu = start.handle();

    Object& pauseW = window(scene, canvas, "PauseMenu", "PAUSED", size, kInk);
    textAt(scene, pauseW.transform(), "Hint", {{0.5f, 0.5f}, {0.f, 40.f}, {460.f, 40.f}}, "Escape resumes the game", 18,
           TextAnchor::MiddleCenter, kDim);
    // The two buttons are 200 wide with centres 130 to either side of the middle, which leaves a
    // gap of 60 between them.
    button(scene, pauseW.transform(), "Resume", {{0.5f, 0.f}, {-130.f, buttonsY}, {200.f, 48.f}}, "RESUME")
        .onClick.addListener(on(&HUDProcessing::TogglePause));
    button(scene, pauseW.transform(), "Exit", {{0.5f, 0.f}, {130.f, buttonsY}, {200.f, 48.f}}, "EXIT TO MENU")
        .onClick.addListener(on(&HUDProcessing::ExitToMainMenu));
    hud.pauseMenu = pauseW.handle();

    // The controls need more room, so this window has its own size; the same value goes to
    // `window` and `windowBody`, which must agree.
    const Vec2 helpSize{600.f, 460.f};
    Object& help = window(scene, canvas, "HelpMenu", "CONTROLS", helpSize, kInk);
    hud.helpText = windowBody(scene, help, helpSize, 80.f, 16).handle<Text>();
    button(scene, help.transform(), "Close", {{0.5f, 0.f}, {0.f, buttonsY}, {200.f, 48.f}}, "CLOSE").onClick.addListener(
        on(&HUDProcessing::CloseHelp));
    hud.helpMenu = help.handle();

    Object& settings = window(scene, canvas, "SettingsMenu", "SETTINGS", size, kInk);
    const auto slider = [&](const char* name, const char* caption, float y) {
        textAt(scene, settings.transform(), name, {{0.f, 1.f}, {120.f, y}, {200.f, 30.f}}, caption, 18, TextAnchor::MiddleLeft,
               kInk);
        Object& s = widget(scene, settings.transform(), "Slider", {{1.f, 1.f}, {-150.f, y}, {240.f, 18.f}});
        // Only the track takes the pointer. The fill and the knob do not, so a press on either
        // still lands on the object that holds the slider.
        paint(s, Sprite::roundedRect(32, 8), {0.2f, 0.24f, 0.3f, 1.f}).raycastTarget = true;
        Object& fill = widget(scene, s.transform(), "Fill", {}, true);
        paint(fill, Sprite::roundedRect(32, 8), kAmber);
        Object& knob = widget(scene, s.transform(), "Handle", {{0.5f, 0.5f}, {0.f, 0.f}, {22.f, 30.f}});
        paint(knob, Sprite::roundedRect(32, 8), kInk);
        auto& sl = s.addComponent<Slider>();
        sl.fillRect = rectOf(fill);
        sl.handleRect = rectOf(knob);
        // The lower end is 0.2 and not 0, so the slider cannot bring looking around to a
        // standstill.
        sl.setRange(0.2f, 10.f);
        // Set without notifying, so that building the window does not pass for a change made by
        // the player.
        sl.setValueWithoutNotify(2.f);
        return sl.handle<Slider>();
    };
    hud.sensX = slider("SensXCaption", "Look speed, across", -90.f);
    hud.sensY = slider("SensYCaption", "Look speed, up/down", -140.f);
    const auto toggle = [&](const char* name, const char* caption, float y) {
        Object& t = widget(scene, settings.transform(), name, {{0.f, 1.f}, {150.f, y}, {260.f, 34.f}});
        // Fully transparent, but it takes the pointer: the click area is the whole row of 260 by
        // 34, caption included, and not just the small box.
        paint(t, nullptr, {0.f, 0.f, 0.f, 0.f}).raycastTarget = true;
        Object& box = widget(scene, t.transform(), "Box", {{0.f, 0.5f}, {16.f, 0.f}, {28.f, 28.f}});
        paint(box, Sprite::roundedRect(32, 6), {0.2f, 0.24f, 0.3f, 1.f});
        Object& check = widget(scene, box.transform(), "Check", {{0.5f, 0.5f}, {0.f, 0.f}, {18.f, 18.f}});
        Image& mark = paint(check, Sprite::roundedRect(32, 4), kAmber);
        textAt(scene, t.transform(), "Caption", {{0.f, 0.5f}, {150.f, 0.f}, {220.f, 30.f}}, caption, 18,
               TextAnchor::MiddleLeft, kInk);
        auto& tg = t.addComponent<Toggle>();
        // Only the inner mark is given to the toggle as its graphic, so the box stays visible when
        // the option is off.
        tg.graphic = mark.handle<Graphic>();
        return tg.handle<Toggle>();
    };
    hud.invertY = toggle("InvertY", "Invert up/down", -200.f);
    hud.AutoFires = toggle("AutoFire", "Automatic fire", -244.f);
    button(scene, settings.transform(), "Defaults", {{0.5f, 0.f}, {-130.f, buttonsY}, {200.f, 48.f}}, "DEFAULTS")
        .onClick.addListener(on(&HUDProcessing::setDefaultSettings));
    // Closing by the button is what F2 does: the cursor is caught again and firing allowed.
    button(scene, settings.transform(), "Close", {{0.5f, 0.f}, {130.f, buttonsY}, {200.f, 48.f}}, "CLOSE")
        .onClick.addListener(on(&HUDProcessing::ToggleSettings));
    hud.settingsMenu = settings.handle();

    // Both closing windows share this size and the same way out, but each has its own text handle,
    // so their statistics are filled in separately.
    const Vec2 endSize{540.f, 440.f};
    Object& finish = window(scene, canvas, "FinishMenu", "SECTOR CLEARED", endSize, {0.4f, 1.f, 0.5f, 1.f});
    Text& finishBody = windowBody(scene, finish, endSize, 80.f, 18);
    hud.finishStats = finishBody.handle<Text>();
    button(scene, finish.transform(), "Menu", {{0.5f, 0.f}, {0.f, buttonsY}, {220.f, 48.f}}, "MAIN MENU")
        .onClick.addListener(on(&HUDProcessing::LeaveGame));
    hud.finishMenu = finish.handle();
    Object& fail = window(scene, canvas, "FailMenu", "YOU DIED", endSize, kHealthRed);
    Text& failBody = windowBody(scene, fail, endSize, 80.f, 18);
    hud.failStats = failBody.handle<Text>();
    button(scene, fail.transform(), "Menu", {{0.5f, 0.f}, {0.f, buttonsY}, {220.f, 48.f}}, "MAIN MENU")
        .onClick.addListener(on(&HUDProcessing::LeaveGame));
    hud.failMenu = fail.handle();

    Object& loader = widget(scene, canvas, "Loader", {}, true);
    // The dark sheet covers the whole canvas and takes the pointer, so presses do not reach the
    // game while loading.
    paint(loader, nullptr, {0.f, 0.f, 0.f, 0.85f}).raycastTarget = true;
    textAt(scene, loader.transform(), "Caption", {{0.5f, 0.5f}, {0.f, 40.f}, {400.f, 40.f}}, "LOADING", 30,
           TextAnchor::MiddleCenter, kInk, true);
    hud.loadingBar = bar(scene, loader.transform(), "LoadingBar", {{0.5f, 0.5f}, {0.f, -10.f}, {440.f, 18.f}}, kAmber)
                         .handle<Image>();
    loader.setActive(false);
    hud.loader = loader.handle();
}

// The touch device's buttons: held actions call the input's operations on the survivor, the perk button the
// perk bar on the survivor, the window buttons the HUD; `layout` moves them with the screen.
void buildTouchButtons(Scene& scene, Transform& touchCanvas, Transform& survivor, HUDProcessing& hud, HudLayout& layout) {
    // Makes one round button, created at its landscape place and registered with both placements.
    // It returns the image so that the caller can replace the default red, which only the fire
    // button keeps.
    const auto hold = [&](const char* name, const char* caption, const char* operation, const Place& land,
                          const Place& tall) {
        Object& o = widget(scene, touchCanvas, name, land);
        Image& img = paint(o, Sprite::circle(96), {0.85f, 0.3f, 0.2f, 0.55f});
        img.raycastTarget = true;
        label(widget(scene, o.transform(), "Caption", {}, true), caption, 16, TextAnchor::MiddleCenter, kInk).fontStyle =
            FontStyle::Bold;
        // No target: the nearest parent with the operation, the survivor's input.
        o.addComponent<TouchHoldButton>().operation = operation;
        layout.entries.push_back({rectOf(o), land, tall});
        return &img;
    };
    // Buttons 116 and 86 wide need centres at least 101 apart to stay clear of each other. Fire
    // and grenade are 132 apart here and about as far in the tall layout; check both when moving a
    // button.
    hold("FireButton", "FIRE", "PrimaryFire", {{1.f, 0.f}, {-400.f, 130.f}, {116.f, 116.f}},
         {{1.f, 0.f}, {-150.f, 370.f}, {116.f, 116.f}});
    hold("GrenadeButton", "GRENADE", "GrenadeThrow", {{1.f, 0.f}, {-400.f, 262.f}, {86.f, 86.f}},
         {{1.f, 0.f}, {-282.f, 360.f}, {86.f, 86.f}})
        ->color = {0.3f, 0.6f, 0.25f, 0.55f};
    hold("KickButton", "KICK", "MeleeKick", {{1.f, 0.f}, {-520.f, 110.f}, {86.f, 86.f}},
         {{1.f, 0.f}, {-282.f, 462.f}, {86.f, 86.f}})
        ->color = {0.55f, 0.45f, 0.3f, 0.55f};
    hold("WeaponButton", "WEAPON", "WeaponSwitch", {{1.f, 0.f}, {-520.f, 236.f}, {86.f, 86.f}},
         {{1.f, 0.f}, {-58.f, 470.f}, {86.f, 86.f}})
        ->color = {0.3f, 0.45f, 0.7f, 0.55f};

    const Place perksLand{{1.f, 0.f}, {-640.f, 130.f}, {86.f, 86.f}};
    Object& perks = widget(scene, touchCanvas, "PerksButton", perksLand);
    paint(perks, Sprite::circle(96), {0.8f, 0.65f, 0.15f, 0.6f}).raycastTarget = true;
    label(widget(scene, perks.transform(), "Caption", {}, true), "PERKS", 16, TextAnchor::MiddleCenter, kInk).fontStyle =
        FontStyle::Bold;
    // The listener keeps a handle to the survivor and checks it at each press, since the survivor
    // may be gone by then. The perk button acts once per click, so it is a plain `Button` and not
    // a held one.
    Handle<Object> root = survivor.object().handle();
    perks.addComponent<Button>().onClick.addListener([root] {
        if (Object* r = root.get()) r->send("PerkButtonPress");
    });
    layout.entries.push_back({rectOf(perks), perksLand, {{1.f, 0.f}, {-150.f, 500.f}, {86.f, 86.f}}});

    // Pause, help and settings: what Escape, F1 and F2 open on a desktop.
    Object& row = widget(scene, touchCanvas, "WindowButtons", {{0.5f, 1.f}, {-247.f, -46.f}, {204.f, 60.f}});
    // The first placement repeats the row's own; the three buttons are children of the row, so one
    // entry moves them together.
    layout.entries.push_back(
        {rectOf(row), {{0.5f, 1.f}, {-247.f, -46.f}, {204.f, 60.f}}, {{1.f, 1.f}, {-154.f, -476.f}, {204.f, 60.f}}});
    Handle<HUDProcessing> h = hud.handle<HUDProcessing>();
    const std::pair<const char*, void (HUDProcessing::*)()> windows[] = {
        {"II", &HUDProcessing::TogglePause}, {"?", &HUDProcessing::ToggleHelp}, {"SET", &HUDProcessing::ToggleSettings}};
    // Three buttons of 60 at steps of 72 leave gaps of 12 and fill the row exactly: 3 * 60 + 2 *
    // 12 = 204. The centres are at -72, 0 and 72, so another button needs a wider row and a new
    // start.
    float x = -72.f;
    for (const auto& [caption, fn] : windows) {
        button(scene, row.transform(), caption, {{0.5f, 0.5f}, {x, 0.f}, {60.f, 60.f}}, caption, 22)
            .onClick.addListener([h, fn = fn] {
                if (HUDProcessing* p = h.get()) (p->*fn)();
            });
        x += 72.f;
    }
}

}  // namespace

void HudTemplates::addLocalHud(Scene& scene, Transform& survivor, std::vector<Handle<Object>>& localOnly) {
    // Comes first, so that the HUD's component types are registered before any of them is added to
    // an object.
    registerHudTypes();
    ClipLibrary* clips = scene.engine().service<ClipLibrary>();

    Object& hudObj = scene.createObject("HUD", &survivor);
    auto& root = hudObj.addComponent<RectTransform>();
    auto& canvas = hudObj.addComponent<Canvas>();
    // Above the survivor's crosshair (5) and touch controls (6): the windows cover the buttons.
    canvas.sortingOrder = 7;
    // The positions and sizes in the builders are in units of a 1280 by 720 screen. At 1920 by
    // 1080 both directions ask for a factor of 1.5; for other shapes the match of 0.5 weighs width
    // and height equally.
    canvas.scaling.mode = CanvasScaleMode::ScaleWithScreenSize;
    canvas.scaling.referenceResolution = {1280.f, 720.f};
    canvas.scaling.matchWidthOrHeight = 0.5f;
    root.stretchToParent();
    buildRadar(scene, hudObj.transform());

    // These two must exist before the builders below run, since those write into them through
    // references; the radar keeps its handles to itself and could be built earlier.
    auto& hud = hudObj.addComponent<HUDProcessing>();
    auto& layout = hudObj.addComponent<HudLayout>();
    buildVitals(scene, hudObj.transform(), hud);
    buildAmmo(scene, hudObj.transform(), hud);
    buildScore(scene, hudObj.transform(), hud, layout);
    buildAlarms(scene, hudObj.transform(), hud, clips);

    Object& fps = widget(scene, hudObj.transform(), "FPS", {{0.5f, 0.f}, {0.f, 16.f}, {160.f, 22.f}});
    label(fps, "", 16, TextAnchor::MiddleCenter, {1.f, 1.f, 0.6f, 0.9f});
    fps.addComponent<FPSCounter>();

    // On-screen notices, switched by F8 with the notice sounds.
    Object& notices = widget(scene, hudObj.transform(), "NoticeEffects", {}, true);
    Object& headshot = widget(scene, notices.transform(), "HeadshotNotice", {{0.5f, 0.5f}, {0.f, 80.f}, {400.f, 50.f}});
    label(headshot, "HEADSHOT!", 34, TextAnchor::MiddleCenter, {1.f, 0.3f, 0.2f, 0.95f}).fontStyle = FontStyle::Bold;
    headshot.setActive(false);

    buildWindows(scene, hudObj.transform(), hud);
    // The touch canvas must already hang on the survivor when this runs; if it is not found, no
    // touch buttons are made and the rest of the HUD is unaffected.
    if (Transform* touch = survivor.find("TouchCanvas")) buildTouchButtons(scene, *touch, survivor, hud, layout);

    auto& hudAudio = hudObj.addComponent<AudioSource>();
    hudAudio.playOnAwake = false;
    // Not positional: these sounds belong to the screen, so the camera's distance from the
    // survivor does not change their volume.
    hudAudio.spatialBlend = 0.f;
    hudAudio.loop = false;
    hud.audio = hudAudio.handle<AudioSource>();
    if (clips) {
        // The closing stingers: a rising fanfare for a cleared sector, a falling one for a death.
        hud.winSounds = clips->variants("music_victory");
        hud.failSounds = clips->variants("music_defeat");
    }

    // A sibling of the HUD and not its child, so switching the HUD object off does not take the
    // notice sounds and the music with it.
    Object& sound = scene.createObject("HUDSound", &survivor);
    auto& noticer = sound.addComponent<AudioSource>();
    noticer.playOnAwake = false;
    noticer.spatialBlend = 0.f;
    auto& ns = sound.addComponent<NoticeSounds>();
    // The component gets the whole notice layer and the headshot text separately: one to switch
    // notices as a group, the other to show a single one.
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

    // The two top objects are appended to whatever the caller already has in the list; their
    // children need no entries of their own, since they hang below them.
    localOnly.push_back(hudObj.handle());
    localOnly.push_back(sound.handle());
}

}  // namespace zs
