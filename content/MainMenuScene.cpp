/*
 * Builds the main menu scene: a small 3D yard with a posed figure, a set of camera poses, the
 * sounds and the whole screen UI. build() creates the MainMenu component first, and the UI
 * builders then store handles to what they make in its fields, so the controller can reach each
 * screen, label and button. Clicks travel the other way, through closures that hold a handle to
 * the controller and check it when they run. Elements that move between landscape and portrait
 * also leave both placements in the MenuLayout's entries. registerScene() has to run before the
 * menu is loaded, since it adds the menu types, the room row template and the scene itself.
 */
#include "content/MainMenuScene.h"

#include "account/AccountUi.h"
#include "content/ContentLibrary.h"
#include "content/HumanoidBuilder.h"
#include "content/HumanoidRig.h"
#include "content/IntroScene.h"
#include "content/SurvivorController.h"
#include "content/SurvivorTemplate.h"
#include "content/WeaponModels.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "hud/MusicPlayer.h"
#include "menu/LevelChoose.h"
#include "menu/LevelStart.h"
#include "menu/MainMenu.h"
#include "menu/MenuCharacter.h"
#include "menu/MenuLayout.h"
#include "menu/MenuModule.h"
#include "menu/MenuTextField.h"
#include "menu/RoomListing.h"

#include <functional>
#include <string>
#include <vector>

namespace zs {

namespace {

using accountui::kAccent;
using accountui::kLight;
using accountui::kMuted;
using accountui::kPanel;
using accountui::label;
using accountui::panel;
using accountui::place;
using Placement = MenuLayout::Placement;

constexpr Color kButton{0.22f, 0.24f, 0.26f, 0.96f};
constexpr Color kButtonEdge{0.05f, 0.05f, 0.06f, 0.9f};
constexpr Color kOnline{0.16f, 0.42f, 0.62f, 1.f};
constexpr Color kGold{0.98f, 0.78f, 0.28f, 1.f};

// Where the figure's grip holds a weapon model, in the right palm's space (as the level's
// survivor holds it).
const Vec3 kGripPosition{0.f, -0.085f, 0.035f};

// Both anchors are the same point, so `size` is the element's full size and it does not stretch
// with its parent.
Placement at(Vec2 anchor, Vec2 pivot, Vec2 pos, Vec2 size) { return {anchor, anchor, pivot, pos, size}; }

// A menu button: the shared pressable button with a darker lower edge, so it reads as raised.
Button& menuButton(Scene& scene, Transform& parent, const std::string& name, const std::string& caption, const Color& color,
                   std::function<void()> onClick, int fontSize = 24) {
    Button& b = accountui::button(scene, parent, name, caption, color, std::move(onClick));
    // A strip 4 high across the bottom of the button, stretched between the left and right anchors
    // so it follows whatever width the caller gives the button later.
    Object& edge = panel(scene, &b.transform(), "Edge", kButtonEdge, false);
    place(edge, {0.f, 0.f}, {1.f, 0.f}, {0.5f, 0.f}, {0.f, 0.f}, {0.f, 4.f});
    if (Text* t = b.object().getComponentInChildren<Text>()) t->fontSize = fontSize;
    return b;
}

// A menu operation by name on the menu's controller (what the buttons and scripts call).
template <typename... A>
std::function<void()> menuCall(const Handle<MainMenu>& menu, void (MainMenu::*fn)(A...), A... args) {
    // The arguments are copied into the closure and the handle is looked up at each click, so a
    // click after the menu is gone does nothing. The pack is deduced from both the method and the
    // arguments, so their types must match exactly: a bool parameter needs `true`, not 1.
    return [menu, fn, args...] {
        if (MainMenu* m = menu.get()) (m->*fn)(args...);
    };
}

// A popup screen: a dark box in the middle with a title and, unless told otherwise, a back
// button that runs `back`.
Object& screenBox(Scene& scene, Transform& root, MenuLayout& layout, const std::string& name, const std::string& title,
                  Vec2 landscape, Vec2 portrait, std::function<void()> back) {
    // The screen is a shade over everything behind it, holding the box.
    Object& shade = panel(scene, &root, name, {0.f, 0.f, 0.f, 0.55f});
    // Stretched over the whole root with no margin. This shade is the object that is shown and
    // hidden; the box is only its child.
    place(shade, {0.f, 0.f}, {1.f, 1.f}, {0.5f, 0.5f}, {0.f, 0.f}, {0.f, 0.f});
    Object& box = panel(scene, &shade.transform(), "Box", kPanel);
    auto& r = place(box, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, -20.f}, landscape);
    // Landscape placement first, portrait second. In landscape the box sits 20 below the centre,
    // in portrait right on it, usually with a different size.
    layout.entries.push_back({r.handle<RectTransform>(), at({0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, -20.f}, landscape),
                              at({0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, 0.f}, portrait)});
    Object& head = panel(scene, &box.transform(), "Title", kAccent, false);
    place(head, {0.f, 1.f}, {1.f, 1.f}, {0.5f, 1.f}, {0.f, 0.f}, {0.f, 54.f});
    label(scene, head.transform(), "TitleText", title, 28, TextAnchor::MiddleCenter, FontStyle::Bold);
    // An empty function means no back button. Callers that pass {} put buttons of their own along
    // the bottom of the box, where this one would be.
    if (back) {
        Button& b = menuButton(scene, box.transform(), "BackButton", "BACK", kButton, std::move(back), 22);
        place(b.object(), {0.5f, 0.f}, {0.5f, 0.f}, {0.5f, 0.f}, {0.f, 16.f}, {200.f, 52.f});
    }
    // Every popup starts hidden. The caller gets the box to fill, and uses screenOf() to get the
    // shade that the menu has to switch on.
    shade.setActive(false);
    return box;
}

// A bar: a dark track (place it) with a fill image of `color`, empty at first.
Image& fillBar(Scene& scene, Transform& parent, const std::string& name, const Color& color) {
    // The caller places the track, which is the parent of the image returned here; the fill is
    // stretched over it and follows.
    Object& track = panel(scene, &parent, name + "Track", {0.12f, 0.12f, 0.13f, 1.f}, false);
    Object& fillObj = panel(scene, &track.transform(), name, color, false);
    place(fillObj, {0.f, 0.f}, {1.f, 1.f}, {0.5f, 0.5f}, {0.f, 0.f}, {0.f, 0.f});
    auto& fill = *fillObj.getComponent<Image>();
    // A filled image draws only the `fillAmount` share of itself, so progress is set as 0 to 1
    // without resizing anything.
    fill.type = ImageType::Filled;
    fill.fillAmount = 0.f;
    return fill;
}

// The screen object of a box made by screenBox: its shade.
Handle<Object> screenOf(Object& box) { return box.transform().parent()->object().handle(); }

Text& bodyText(Scene& scene, Transform& parent, const std::string& name, const std::string& text, int size = 22) {
    Text& t = label(scene, parent, name, text, size, TextAnchor::MiddleCenter, FontStyle::Normal, kLight);
    // Leaves 20 free at each side and 75 at top and bottom, which clears the 54 high title and the
    // back button, whose top is at 16 + 52 = 68.
    place(t.object(), {0.f, 0.f}, {1.f, 1.f}, {0.5f, 0.5f}, {0.f, 0.f}, {-40.f, -150.f});
    return t;
}

// `y` is measured from the parent's top edge, so rows further down have more negative values. Each
// row is 48 high and keeps 20 free at either side.
Toggle& toggle(Scene& scene, Transform& parent, const std::string& name, const std::string& caption, float y, ToggleGroup* group) {
    Object& row = panel(scene, &parent, name, {0.16f, 0.17f, 0.19f, 1.f});
    place(row, {0.f, 1.f}, {1.f, 1.f}, {0.5f, 1.f}, {0.f, y}, {-40.f, 48.f});
    Object& box = panel(scene, &row.transform(), "Box", {0.08f, 0.08f, 0.09f, 1.f}, false);
    place(box, {0.f, 0.5f}, {0.f, 0.5f}, {0.f, 0.5f}, {12.f, 0.f}, {32.f, 32.f});
    Object& check = panel(scene, &box.transform(), "Check", kAccent, false);
    place(check, {0.f, 0.f}, {1.f, 1.f}, {0.5f, 0.5f}, {0.f, 0.f}, {-10.f, -10.f});
    Text& t = label(scene, row.transform(), "Label", caption, 22, TextAnchor::MiddleLeft);
    // Moving the label by 30 and narrowing it by 60 puts its left edge at 60 and leaves its right
    // edge on the row's, so the text starts clear of the check box, which ends at 12 + 32 = 44.
    place(t.object(), {0.f, 0.f}, {1.f, 1.f}, {0.5f, 0.5f}, {30.f, 0.f}, {-60.f, 0.f});
    auto& tg = row.addComponent<Toggle>();
    tg.graphic = check.getComponent<Image>()->handle<Graphic>();
    tg.colors.highlightedColor = {1.2f, 1.2f, 1.2f, 1.f};
    tg.colors.pressedColor = {0.7f, 0.7f, 0.7f, 1.f};
    // Toggles that share a group are alternatives to each other; with a null group the toggle
    // stands alone.
    if (group) tg.setGroup(group);
    return tg;
}

// `pos` is the centre of the mesh, so something standing on the ground needs half its height as y.
// Each call makes a material of its own, so one object's look can be changed without touching the
// others.
Object& solid(Scene& scene, const std::string& name, MeshPtr mesh, const Color& color, const Vec3& pos,
              const Quat& rot = kQuatIdentity) {
    Object& o = scene.createObject(name);
    o.addComponent<MeshRenderer>(std::move(mesh), std::make_shared<Material>(color, name));
    o.transform().setPositionAndRotation(pos, rot);
    return o;
}

// Makes an empty object that only records a view: its position and the rotation that faces
// `lookAt`. The two points must differ, and the line between them must not be vertical, or there
// is no direction to build the rotation from.
Object& pose(Scene& scene, Transform& parent, const std::string& name, const Vec3& pos, const Vec3& lookAt) {
    Object& o = scene.createObject(name, &parent);
    o.transform().setPositionAndRotation(pos, LookRotation(lookAt - pos, kVec3Up));
    return o;
}

// ---- the 3D yard --------------------------------------------------------------------------------

void buildYard(Scene& scene) {
    solid(scene, "Ground", MeshBuilder::plane(40.f, 40.f, 4), {0.2f, 0.2f, 0.21f, 1.f}, {0.f, 0.f, 0.f});
    solid(scene, "BackWall", MeshBuilder::box({14.f, 4.f, 0.4f}), {0.3f, 0.27f, 0.25f, 1.f}, {0.f, 2.f, -3.f});
    // The wall's front face is at z -2.8. The stripe spans -2.805 to -2.755, so it starts just
    // inside the wall and stands out by 0.045, with no gap behind it.
    Object& stripe = solid(scene, "WallStripe", MeshBuilder::box({14.f, 0.25f, 0.05f}), {0.55f, 0.12f, 0.08f, 1.f},
                           {0.f, 1.2f, -2.78f});
    // The glow stays on the stripe alone, because solid() gave it its own material.
    stripe.getComponent<MeshRenderer>()->sharedMaterial()->setEmissionColor({0.25f, 0.03f, 0.02f, 1.f});
    solid(scene, "Crate", MeshBuilder::box({0.9f, 0.9f, 0.9f}), {0.45f, 0.34f, 0.2f, 1.f}, {-1.9f, 0.45f, -1.6f},
          AngleAxis(18.f, kVec3Up));
    // Stacked on the large crate: its top is at 0.9, and half of this crate's 0.6 height puts the
    // centre at 1.2.
    solid(scene, "CrateSmall", MeshBuilder::box({0.6f, 0.6f, 0.6f}), {0.4f, 0.3f, 0.18f, 1.f}, {-1.7f, 1.2f, -1.6f},
          AngleAxis(-9.f, kVec3Up));
    solid(scene, "Barrel", MeshBuilder::cylinder(0.32f, 0.95f, 18), {0.22f, 0.32f, 0.2f, 1.f}, {1.9f, 0.475f, -1.4f});
    solid(scene, "BarrelRed", MeshBuilder::cylinder(0.32f, 0.95f, 18), {0.5f, 0.14f, 0.1f, 1.f}, {2.5f, 0.475f, -2.1f});
    // The boxes screen looks at the supply box.
    Object& box = solid(scene, "SupplyBox", MeshBuilder::box({0.8f, 0.5f, 0.55f}), {0.32f, 0.36f, 0.22f, 1.f},
                        {3.2f, 0.25f, 0.4f}, AngleAxis(-25.f, kVec3Up));
    // The band is 0.02 wider and deeper than the box, so its sides lie just outside the box's and
    // the two do not flicker through each other. It is placed in world coordinates with the box's
    // own turn, and only then parented to it.
    Object& lid = solid(scene, "SupplyBoxBand", MeshBuilder::box({0.82f, 0.08f, 0.57f}), kGold, {3.2f, 0.42f, 0.4f},
                        AngleAxis(-25.f, kVec3Up));
    lid.transform().setParent(&box.transform(), true);

    Object& sun = scene.createObject("MenuSun");
    sun.setTag("MainLight");
    sun.transform().setRotation(Euler(38.f, -140.f, 0.f));
    auto& light = sun.addComponent<Light>();
    light.setColor({1.f, 0.82f, 0.62f, 1.f});
    light.setIntensity(1.1f);
    // Neither light here asks for shadows explicitly except to turn the sun's off, so the yard's
    // shading comes from the angle of the light.
    light.setShadows(LightShadows::None);
    Object& lamp = scene.createObject("MenuLamp");
    lamp.transform().setPosition({-1.2f, 2.6f, 1.2f});
    auto& point = lamp.addComponent<Light>();
    point.setType(LightType::Point);
    point.setColor({1.f, 0.45f, 0.25f, 1.f});
    point.setIntensity(1.4f);
    // Reaches 7 units from its place in front of the wall, which covers the figure at the origin
    // and the props near it.
    point.setRange(7.f);
}

// The survivor of the menu: the player's look, the eight outfits and the ten weapons in hand.
Object& buildFigure(Scene& scene) {
    // The figure is built in layers: the body, then the animation, then the outfits and weapons
    // that hang on its rig. Without a rig it is returned as it is, with the outfit, colour and
    // weapon lists left empty.
    HumanoidLook look = HumanoidLook::survivor();
    look.animated = true;
    Object& body = HumanoidBuilder::build(scene, look, "MenuCharacter");
    auto& character = body.addComponent<MenuCharacter>();
    if (auto* anim = body.getComponent<Animator>()) {
        anim->setRuntimeAnimatorController(SurvivorController::controller());
        // The clips move only the limbs; the object itself stays where the menu's poses put it.
        anim->setApplyRootMotion(false);
    }
    auto* rig = body.getComponent<HumanoidRig>();
    if (!rig) return body;
    // Sized before the loop because the pieces are filed by outfit number, which must be below
    // kOutfitCount. An outfit that has no pieces keeps an empty list, so the numbering still
    // holds.
    character.outfits.assign(SurvivorTemplate::kOutfitCount, {});
    for (const SurvivorTemplate::OutfitPiece& p : SurvivorTemplate::hangOutfits(scene, *rig))
        character.outfits[static_cast<size_t>(p.outfit)].push_back({p.object->handle(), p.group});
    // Pushed in group order, so the index into `colours` is the same group number that is stored
    // with each outfit piece.
    for (int g = 0; g < SurvivorTemplate::kOutfitGroupCount; ++g)
        character.colours.push_back(SurvivorTemplate::outfitColours(scene.engine(), g));
    if (Object* palm = rig->bone(BodyPart::RightPalm)) {
        for (std::string_view name : WeaponModels::kWeaponNames) {
            // The holder is made and listed even when no model comes back, so an index into
            // `weapons` always matches the same index in kWeaponNames. The grip offset is on the
            // holder, which leaves the model's own local placement alone.
            Object& holder = scene.createObject("Menu_" + std::string(name), &palm->transform());
            holder.transform().setLocalPosition(kGripPosition);
            if (Object* model = WeaponModels::build(scene, name)) model->transform().setParent(&holder.transform(), false);
            // No weapon shows at first; one has to be switched on through its handle.
            holder.setActive(false);
            character.weapons.push_back(holder.handle());
        }
    }
    return body;
}

// ---- the screen UI ------------------------------------------------------------------------------

struct Ui {
    // Bundles what each UI builder needs. It lives only while MainMenuScene::build() runs, so
    // click closures must copy `menuHandle` or another handle and never keep a reference to this
    // struct.
    Scene& scene;
    MainMenu& menu;
    Handle<MainMenu> menuHandle;
    MenuLayout& layout;
    Transform& root;
};

// Makes the bar itself and also three things outside or below it: the e-mail prompt, the logo and
// the version caption. Each live text or bar is stored in the menu by handle, and the starting
// texts are only placeholders.
void buildTopBar(Ui& ui) {
    Scene& scene = ui.scene;
    MainMenu& menu = ui.menu;
    Object& bar = panel(scene, &ui.root, "TopBar", kPanel, false);
    place(bar, {0.f, 1.f}, {1.f, 1.f}, {0.5f, 1.f}, {0.f, 0.f}, {0.f, 74.f});
    Object& stripe = panel(scene, &bar.transform(), "Stripe", kAccent, false);
    place(stripe, {0.f, 0.f}, {1.f, 0.f}, {0.5f, 0.f}, {0.f, 0.f}, {0.f, 3.f});

    Text& name = label(scene, bar.transform(), "NameText", "Guest", 24, TextAnchor::UpperLeft, FontStyle::Bold);
    place(name.object(), {0.f, 0.f}, {0.5f, 1.f}, {0.f, 0.5f}, {18.f, -8.f}, {-18.f, -16.f});
    menu.nameText = name.handle<Text>();
    Image& fill = fillBar(scene, bar.transform(), "ExpBar", kGold);
    // fillBar() returns the fill, so the track has to be reached through its parent to be placed.
    place(fill.transform().parent()->object(), {0.f, 0.f}, {0.f, 0.f}, {0.f, 0.f}, {18.f, 12.f}, {200.f, 14.f});
    menu.expBar = fill.handle<Image>();
    Text& exp = label(scene, bar.transform(), "ExpText", "0 / 1", 16, TextAnchor::MiddleLeft, FontStyle::Normal, kMuted);
    // Starts at 226, which is the bar's left margin of 18, its width of 200 and a gap of 8.
    place(exp.object(), {0.f, 0.f}, {0.f, 0.f}, {0.f, 0.f}, {226.f, 6.f}, {160.f, 26.f});
    menu.expText = exp.handle<Text>();

    Text& gems = label(scene, bar.transform(), "GemsText", "0 z", 26, TextAnchor::MiddleRight, FontStyle::Bold, kGold);
    // The right-hand group is laid out from the edge inward by hand. The icon covers 18 to 48 from
    // the right, the box count 56 to 116, and this text starts at 130. Widening one means moving
    // those to its left.
    place(gems.object(), {1.f, 0.5f}, {1.f, 0.5f}, {1.f, 0.5f}, {-130.f, 0.f}, {180.f, 40.f});
    menu.totalFrags = gems.handle<Text>();
    Text& boxes = label(scene, bar.transform(), "BoxesText", "0", 26, TextAnchor::MiddleRight, FontStyle::Bold);
    place(boxes.object(), {1.f, 0.5f}, {1.f, 0.5f}, {1.f, 0.5f}, {-56.f, 0.f}, {60.f, 40.f});
    menu.ticketText = boxes.handle<Text>();
    Object& boxIcon = panel(scene, &bar.transform(), "BoxIcon", {0.32f, 0.36f, 0.22f, 1.f}, false);
    place(boxIcon, {1.f, 0.5f}, {1.f, 0.5f}, {1.f, 0.5f}, {-18.f, 0.f}, {30.f, 26.f});
    Text& flag = label(scene, bar.transform(), "FlagText", "No Flag", 16, TextAnchor::MiddleRight, FontStyle::Normal, kMuted);
    place(flag.object(), {1.f, 0.f}, {1.f, 0.f}, {1.f, 0.f}, {-330.f, 6.f}, {120.f, 24.f});
    menu.flagText = flag.handle<Text>();

    // The e-mail link prompt, in the middle of the bar.
    Button& link = menuButton(scene, bar.transform(), "LinkEmailButton", "LINK E-MAIL  +50 z", kOnline,
                              menuCall(ui.menuHandle, &MainMenu::OpenLoginContainer, true), 20);
    auto& lr = place(link.object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, 0.f}, {240.f, 46.f});
    // In landscape the prompt sits in the middle of the bar. In portrait its top edge hangs 8
    // below the bar's bottom edge, where it does not cover the name or the counts.
    ui.layout.entries.push_back({lr.handle<RectTransform>(), at({0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, 0.f}, {240.f, 46.f}),
                                 at({0.5f, 0.f}, {0.5f, 1.f}, {0.f, -8.f}, {240.f, 46.f})});
    menu.LoginInMenu = link.object().handle();

    // The logo, top left under the bar; the god-mode caption, bottom left.
    Object& logo = panel(scene, &ui.root, "Logo", {1.f, 1.f, 1.f, 1.f}, false);
    auto& logoRect = place(logo, {0.f, 1.f}, {0.f, 1.f}, {0.f, 1.f}, {24.f, -92.f}, {360.f, 80.f});
    // Landscape: 18 below the 74 high bar, at the left. Portrait: centred at 140, because the
    // e-mail prompt then reaches down to 74 + 8 + 46 = 128.
    ui.layout.entries.push_back({logoRect.handle<RectTransform>(), at({0.f, 1.f}, {0.f, 1.f}, {24.f, -92.f}, {360.f, 80.f}),
                                 at({0.5f, 1.f}, {0.5f, 1.f}, {0.f, -140.f}, {360.f, 80.f})});
    logo.getComponent<Image>()->color = {1.f, 1.f, 1.f, 1.f};
    logo.getComponent<Image>()->sprite = nullptr;
    Object& logoInk = panel(scene, &logo.transform(), "LogoInk", {0.08f, 0.08f, 0.09f, 0.85f}, false);
    // Inset by 3 on each side, so the white panel behind shows as a thin frame.
    place(logoInk, {0.f, 0.f}, {1.f, 1.f}, {0.5f, 0.5f}, {0.f, 0.f}, {-6.f, -6.f});
    label(scene, logoInk.transform(), "LogoText", "ZSURVIVE", 46, TextAnchor::MiddleCenter, FontStyle::Bold, kAccent);
    menu.logo = logo.getComponent<Image>()->handle<Image>();

    // The caption is a real button, so pressing the version text calls godModeEnabler.
    Button& version = menuButton(scene, ui.root, "VersionCaption", "v1.5", {0.f, 0.f, 0.f, 0.35f},
                                 menuCall(ui.menuHandle, &MainMenu::godModeEnabler), 16);
    place(version.object(), {0.f, 0.f}, {0.f, 0.f}, {0.f, 0.f}, {10.f, 10.f}, {260.f, 30.f});
    // A white tint changes nothing, so the caption gives no visible sign of being pressed.
    version.colors.pressedColor = {1.f, 1.f, 1.f, 1.f};
    menu.Version = version.object().getComponentInChildren<Text>()->handle<Text>();
}

// Builds the main column from one table. Landscape stacks the buttons in a single column at the
// right; portrait puts them in two columns along the bottom. Both sets of placements are worked
// out from the number of entries, so a new row in the table makes the others shrink to fit.
void buildMainButtons(Ui& ui) {
    Scene& scene = ui.scene;
    MainMenu& menu = ui.menu;
    const Handle<MainMenu>& h = ui.menuHandle;
    Object& column = scene.createObject("MenuContainer", &ui.root);
    auto& cr = place(column, {1.f, 0.5f}, {1.f, 0.5f}, {1.f, 0.5f}, {-28.f, -30.f}, {330.f, 580.f});
    // The column's two sizes, 580 high in landscape and 400 in portrait, are the heights that rowH
    // and rowP divide below. Change them together.
    ui.layout.entries.push_back({cr.handle<RectTransform>(), at({1.f, 0.5f}, {1.f, 0.5f}, {-28.f, -30.f}, {330.f, 580.f}),
                                 at({0.5f, 0.f}, {0.5f, 0.f}, {0.f, 60.f}, {680.f, 400.f})});
    menu.menucontainer = column.handle();

    struct Entry {
        const char* name;
        const char* caption;
        Color color;
        std::function<void()> click;
    };
    // The order here is the order on screen: top to bottom in landscape, left to right and then
    // down in portrait.
    const std::vector<Entry> entries = {
        {"PlayButton", "PLAY", kAccent, menuCall(h, &MainMenu::OpenLevelsContainer, false)},
        {"OnlineButton", "PLAY ONLINE", kOnline, menuCall(h, &MainMenu::OpenLevelsContainer, true)},
        {"WeaponsButton", "WEAPONS", kButton, menuCall(h, &MainMenu::OpenWeaponsContainer)},
        {"OutfitsButton", "OUTFITS", kButton, menuCall(h, &MainMenu::OpenOutfitContainer)},
        {"BoxesButton", "BOXES", kButton, menuCall(h, &MainMenu::OpenGachaContainer)},
        {"EventsButton", "EVENTS", kButton, menuCall(h, &MainMenu::OpenEventContainer, true)},
        {"RankingButton", "RANKING", kButton, menuCall(h, &MainMenu::OpenRankContainer, true)},
        {"DailyButton", "DAILY REWARD", kButton, menuCall(h, &MainMenu::OpenDailyContainer, true)},
        {"SettingsButton", "SETTINGS", kButton, menuCall(h, &MainMenu::OpenSettings, true)},
        {"RateButton", "RATE US", kButton, menuCall(h, &MainMenu::OpenRateContainer, true)},
        {"LeaveButton", "EXIT", {0.36f, 0.12f, 0.1f, 1.f}, menuCall(h, &MainMenu::LeaveGame)},
    };
    // With 11 entries a landscape row is about 52.7 high, of which the button takes all but 8.
    const float rowH = 580.f / static_cast<float>(entries.size());
    // Rounds up, so an odd button gets a row of its own: 11 entries make 6 rows of about 66.7.
    const int rowsPortrait = static_cast<int>((entries.size() + 1) / 2);
    const float rowP = 400.f / static_cast<float>(rowsPortrait);
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        Button& b = menuButton(scene, column.transform(), e.name, e.caption, e.color, e.click);
        auto& r = place(b.object(), {0.f, 1.f}, {1.f, 1.f}, {0.5f, 1.f}, {0.f, -rowH * static_cast<float>(i)}, {0.f, rowH - 8.f});
        const int col = static_cast<int>(i % 2);
        const int row = static_cast<int>(i / 2);
        // Portrait: two columns; the last odd button spans both.
        const bool wide = i + 1 == entries.size() && entries.size() % 2 == 1;
        // Anchors split the column in halves: column 0 spans 0 to 0.5 and column 1 spans 0.5 to 1.
        // Entry 10 of 11 is the odd one out, in row 5, and spans 0 to 1.
        const Vec2 aMin{wide ? 0.f : 0.5f * static_cast<float>(col), 1.f};
        const Vec2 aMax{wide ? 1.f : 0.5f * static_cast<float>(col + 1), 1.f};
        ui.layout.entries.push_back({r.handle<RectTransform>(),
                                     {{0.f, 1.f}, {1.f, 1.f}, {0.5f, 1.f}, {0.f, -rowH * static_cast<float>(i)}, {0.f, rowH - 8.f}},
                                     {aMin, aMax, {0.5f, 1.f}, {0.f, -rowP * static_cast<float>(row)}, {-10.f, rowP - 10.f}}});
        // The match is by button name, compared as strings since the table holds plain character
        // pointers. Renaming either button here without changing these tests would leave its
        // marker handle unset.
        if (std::string(e.name) == "PlayButton" || std::string(e.name) == "OnlineButton") {
            // The mode markers: a light tab at the button's left end.
            Object& marker = panel(scene, &b.transform(), "ModeMarker", kLight, false);
            place(marker, {0.f, 0.f}, {0.f, 1.f}, {0.f, 0.5f}, {0.f, 0.f}, {8.f, 0.f});
            (std::string(e.name) == "PlayButton" ? menu.singleIndy : menu.multiplayerIndy) = marker.handle();
        }
    }
}

// Builds three connected pieces: the sector screen with one panel per map, the loading overlay
// that every map panel shares, and the online room list that opens over the sector screen.
// `choose` receives the map panels in table order, and the arrow buttons step through them.
void buildLevelScreen(Ui& ui, LevelChoose& choose) {
    Scene& scene = ui.scene;
    MainMenu& menu = ui.menu;
    Object& screen = screenBox(scene, ui.root, ui.layout, "LevelsContainer", "CHOOSE A SECTOR", {780.f, 520.f}, {690.f, 760.f},
                               menuCall(ui.menuHandle, &MainMenu::OpenMenuContainer));
    menu.levelsContainer = screenOf(screen);

    // The loading overlay shared by every panel, over the whole screen.
    Object& loading = panel(scene, &ui.root, "LoadingScreen", {0.02f, 0.02f, 0.03f, 0.96f});
    place(loading, {0.f, 0.f}, {1.f, 1.f}, {0.5f, 0.5f}, {0.f, 0.f}, {0.f, 0.f});
    Text& loadingText = label(scene, loading.transform(), "LoadingText", "LOADING...", 40, TextAnchor::MiddleCenter, FontStyle::Bold);
    place(loadingText.object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, 50.f}, {600.f, 60.f});
    Image& bar = fillBar(scene, loading.transform(), "LoadingBar", kAccent);
    place(bar.transform().parent()->object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, -10.f}, {520.f, 18.f});
    menu.loadingBar = bar.handle<Image>();
    loading.setActive(false);

    Object& maps = scene.createObject("Maps", &screen.transform());
    place(maps, {0.f, 0.f}, {1.f, 1.f}, {0.5f, 0.5f}, {0.f, 10.f}, {-120.f, -160.f});
    for (const MainMenuScene::MapEntry& entry : MainMenuScene::kMaps) {
        // A map whose scene is not registered gets no panel, so level scenes have to be registered
        // before the menu is built.
        if (!scene.engine().scenes().has(entry.name)) continue;
        const std::string map(entry.name);
        Object& p = scene.createObject("MapPanel_" + map, &maps.transform());
        place(p, {0.f, 0.f}, {1.f, 1.f}, {0.5f, 0.5f}, {0.f, 0.f}, {0.f, 0.f});
        Text& title = label(scene, p.transform(), "MapTitle", std::string(entry.title), 30, TextAnchor::UpperCenter, FontStyle::Bold, kGold);
        place(title.object(), {0.f, 1.f}, {1.f, 1.f}, {0.5f, 1.f}, {0.f, 0.f}, {0.f, 40.f});
        Text& sub = label(scene, p.transform(), "MapName", map, 18, TextAnchor::UpperCenter, FontStyle::Normal, kMuted);
        place(sub.object(), {0.f, 1.f}, {1.f, 1.f}, {0.5f, 1.f}, {0.f, -40.f}, {0.f, 26.f});
        auto& start = p.addComponent<LevelStart>();
        start.mapName = map;
        // Every map's LevelStart gets the same overlay.
        start.loadingScreen = loading.handle();
        Handle<LevelStart> sh = start.handle<LevelStart>();
        for (int s = 0; s < entry.sectors; ++s) {
            // The caption counts from 1 but the closure passes the index from 0, so "SECTOR 1"
            // calls StartLocation(0). Both `sh` and `s` are captured by value, because the loop
            // variable is gone by the time of the click.
            Button& b = menuButton(scene, p.transform(), map + "_Sector" + std::to_string(s + 1), "SECTOR " + std::to_string(s + 1),
                                   kButton, [sh, s] {
                                       if (LevelStart* l = sh.get()) l->StartLocation(s);
                                   }, 26);
            // Each sector takes an equal share of the panel's width. With 4 sectors the second one
            // spans 0.25 to 0.5, less 8 at either side.
            const float w = 1.f / static_cast<float>(entry.sectors);
            place(b.object(), {w * static_cast<float>(s), 0.2f}, {w * static_cast<float>(s + 1), 0.75f}, {0.5f, 0.5f}, {0.f, 0.f},
                  {-16.f, 0.f});
            b.colors.disabledColor = {0.55f, 0.55f, 0.55f, 0.6f};
            // The caption moves to the upper part of the button to make room for the status line.
            // This lookup comes before the status label is added, so the caption is the text it
            // finds.
            if (Text* caption = b.object().getComponentInChildren<Text>())
                place(caption->object(), {0.f, 0.35f}, {1.f, 1.f}, {0.5f, 0.5f}, {0.f, 0.f}, {0.f, 0.f});
            Text& status = label(scene, b.transform(), "Status", "", 18, TextAnchor::MiddleCenter, FontStyle::Normal, kMuted);
            place(status.object(), {0.f, 0.f}, {1.f, 0.4f}, {0.5f, 0.5f}, {0.f, 6.f}, {0.f, 0.f});
            // Pushed in sector order, so the index in this list is the number passed to
            // StartLocation().
            start.mapsButtons.push_back(b.handle<Button>());
        }
        choose.maps.push_back(p.handle());
    }
    // Tells the player why the screen is blank when none of the listed maps is registered.
    if (choose.maps.empty()) bodyText(scene, maps.transform(), "NoMaps", "No maps are installed.");

    Button& prev = menuButton(scene, screen.transform(), "PrevMapButton", "<", kButton, [ch = choose.handle<LevelChoose>()] {
        if (LevelChoose* c = ch.get()) c->PreviousMap();
    }, 34);
    place(prev.object(), {0.f, 0.5f}, {0.f, 0.5f}, {0.f, 0.5f}, {10.f, 0.f}, {48.f, 110.f});
    Button& next = menuButton(scene, screen.transform(), "NextMapButton", ">", kButton, [ch = choose.handle<LevelChoose>()] {
        if (LevelChoose* c = ch.get()) c->NextMap();
    }, 34);
    place(next.object(), {1.f, 0.5f}, {1.f, 0.5f}, {1.f, 0.5f}, {-10.f, 0.f}, {48.f, 110.f});

    // Online: the room list opens from here.
    Object& joinList = screenBox(scene, ui.root, ui.layout, "JoinList", "OPEN ROOMS", {760.f, 520.f}, {690.f, 900.f}, {});
    // The room list takes the online colour in place of the usual title accent. The title is found
    // by the name screenBox() gave it.
    if (Transform* head = joinList.transform().find("Title")) head->object().getComponent<Image>()->color = kOnline;
    Object& view = panel(scene, &joinList.transform(), "RoomView", {0.f, 0.f, 0.f, 0.35f});
    place(view, {0.f, 0.f}, {1.f, 1.f}, {0.5f, 0.5f}, {0.f, 6.f}, {-30.f, -150.f});
    Text& empty = label(scene, view.transform(), "RoomsHint", "Rooms that other players open show here.", 18,
                        TextAnchor::LowerCenter, FontStyle::Normal, kMuted);
    place(empty.object(), {0.f, 0.f}, {1.f, 0.f}, {0.5f, 0.f}, {0.f, 8.f}, {0.f, 28.f});
    Object& content = scene.createObject("Content", &view.transform());
    // Fixed to the top edge and as wide as the view, with no height of its own yet. Sideways
    // scrolling is off, so only its vertical position moves.
    auto& contentRect = place(content, {0.f, 1.f}, {1.f, 1.f}, {0.5f, 1.f}, {0.f, 0.f}, {0.f, 0.f});
    auto& scroll = view.addComponent<ScrollRect>();
    scroll.content = contentRect.handle<RectTransform>();
    scroll.horizontal = false;
    auto& listing = joinList.addComponent<RoomListing>();
    listing.Content = contentRect.handle<RectTransform>();
    // The rows are made from a template found by name, the one that registerScene() adds.
    listing.itemTemplate = MainMenuScene::kRoomRowTemplate;
    Handle<RoomListing> lh = listing.handle<RoomListing>();
    Button& random = menuButton(scene, joinList.transform(), "RandomRoomButton", "RANDOM ROOM", kOnline, [lh] {
        if (RoomListing* l = lh.get()) l->JoinRandom();
    }, 22);
    // The two bottom buttons meet at the middle: this one's right edge is 8 left of it and the
    // next one's left edge is 8 right, leaving 16 between them.
    place(random.object(), {0.5f, 0.f}, {0.5f, 0.f}, {1.f, 0.f}, {-8.f, 16.f}, {220.f, 52.f});
    const Handle<Object> listScreen = screenOf(joinList);
    // Hides only the list's own screen, without going through the menu, so the sector screen
    // behind it stays open.
    Button& close = menuButton(scene, joinList.transform(), "BackButton", "CLOSE", kButton,
                               [listScreen] {
                                   if (Object* j = listScreen.get()) j->setActive(false);
                               }, 22);
    place(close.object(), {0.5f, 0.f}, {0.5f, 0.f}, {0.f, 0.f}, {8.f, 16.f}, {220.f, 52.f});
    menu.joinList = listScreen;

    // The screen is switched on first, so the listing, which sits inside it, is already active
    // when JoinPressed() runs.
    Button& rooms = menuButton(scene, screen.transform(), "RoomsButton", "ROOMS", kOnline, [jh = listScreen, lh] {
        if (Object* j = jh.get()) j->setActive(true);
        if (RoomListing* l = lh.get()) l->JoinPressed();
    }, 22);
    place(rooms.object(), {1.f, 0.f}, {1.f, 0.f}, {1.f, 0.f}, {-16.f, 16.f}, {170.f, 52.f});
    menu.joinBtn = rooms.object().handle();
}

// Lays out three resolution choices that exclude each other, two independent switches and a
// restart hint. Nothing is read or applied here; the menu gets a handle to each toggle.
void buildSettings(Ui& ui) {
    Scene& scene = ui.scene;
    MainMenu& menu = ui.menu;
    Object& box = screenBox(scene, ui.root, ui.layout, "SettingsWindow", "SETTINGS", {540.f, 470.f}, {640.f, 560.f},
                            menuCall(ui.menuHandle, &MainMenu::OpenSettings, false));
    menu.SettingsWindow = screenOf(box);
    auto& group = box.addComponent<ToggleGroup>();
    const char* captions[3] = {"Resolution: full", "Resolution: three quarters", "Resolution: half"};
    // The index is the choice: 0 is full, 1 three quarters, 2 half. The rows start at -70, -126
    // and -182, each 48 high with a gap of 8.
    for (int i = 0; i < 3; ++i)
        menu.resolSettings[static_cast<size_t>(i)] =
            toggle(scene, box.transform(), "Resolution" + std::to_string(i), captions[i], -70.f - 56.f * static_cast<float>(i), &group)
                .handle<Toggle>();
    // The last resolution row ends at -230, so starting at -250 sets the switches apart with a
    // wider gap of 20.
    menu.rtShadows = toggle(scene, box.transform(), "ShadowsToggle", "Real-time shadows", -250.f, nullptr).handle<Toggle>();
    menu.showFPS = toggle(scene, box.transform(), "FPSToggle", "Show frame rate", -306.f, nullptr).handle<Toggle>();
    Text& hint = label(scene, box.transform(), "RestartHint", "Restart the game to change the resolution", 18,
                       TextAnchor::MiddleCenter, FontStyle::Normal, kGold);
    // Sits just above the back button, whose top is at 68. In the 470 high landscape box the
    // hint's top is at -366, and the last toggle ends at -354.
    place(hint.object(), {0.f, 0.f}, {1.f, 0.f}, {0.5f, 0.f}, {0.f, 76.f}, {-20.f, 28.f});
    // This handle refers to the hint text, which is not a button and takes no clicks to restart
    // anything.
    menu.restartButton = hint.object().handle();
}

// Fills in the remaining popups: the leave and rating questions, the screens opened from the main
// column, and the account form. Each one is registered with the menu through screenOf(), so what
// the menu shows or hides is the shade together with its box.
void buildPrompts(Ui& ui) {
    Scene& scene = ui.scene;
    MainMenu& menu = ui.menu;
    const Handle<MainMenu>& h = ui.menuHandle;

    // No back button: the player answers with one of the two buttons below, and each calls the
    // menu.
    Object& leave = screenBox(scene, ui.root, ui.layout, "LeavePanel", "LEAVE THE GAME?", {460.f, 240.f}, {600.f, 280.f}, {});
    Button& yes = menuButton(scene, leave.transform(), "QuitButton", "LEAVE", kAccent, menuCall(h, &MainMenu::QuitGame));
    place(yes.object(), {0.5f, 0.f}, {0.5f, 0.f}, {1.f, 0.f}, {-8.f, 24.f}, {180.f, 56.f});
    Button& no = menuButton(scene, leave.transform(), "StayButton", "STAY", kButton, menuCall(h, &MainMenu::CloseLeavePanel));
    place(no.object(), {0.5f, 0.f}, {0.5f, 0.f}, {0.f, 0.f}, {8.f, 24.f}, {180.f, 56.f});
    menu.leaveADS = screenOf(leave);

    Object& rate = screenBox(scene, ui.root, ui.layout, "RateContainer", "ENJOYING ZSURVIVE?", {520.f, 280.f}, {640.f, 320.f}, {});
    bodyText(scene, rate.transform(), "RateText", "Tell other survivors: rate the game on its store page.");
    Button& rateNow = menuButton(scene, rate.transform(), "RateNowButton", "RATE NOW", kAccent, menuCall(h, &MainMenu::rateMeClick));
    place(rateNow.object(), {0.5f, 0.f}, {0.5f, 0.f}, {1.f, 0.f}, {-8.f, 24.f}, {200.f, 56.f});
    Button& later = menuButton(scene, rate.transform(), "NotNowButton", "NOT NOW", kButton, menuCall(h, &MainMenu::noRateClick));
    place(later.object(), {0.5f, 0.f}, {0.5f, 0.f}, {0.f, 0.f}, {8.f, 24.f}, {200.f, 56.f});
    menu.rateContainer = screenOf(rate);

    // The shells of the screens that later work fills.
    const auto back = menuCall(h, &MainMenu::OpenMenuContainer);
    // These screens share one closure, which returns to the main column through OpenMenuContainer.
    menu.weaponsContainer = screenOf(screenBox(scene, ui.root, ui.layout, "WeaponsContainer", "WEAPONS", {640.f, 460.f}, {680.f, 700.f}, back));
    Object& gacha = screenBox(scene, ui.root, ui.layout, "GachaContainer", "BOXES", {640.f, 460.f}, {680.f, 700.f}, back);
    Button& open = menuButton(scene, gacha.transform(), "OpenBoxButton", "OPEN A BOX", kGold, [] {}, 24);
    place(open.object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, 0.f}, {260.f, 64.f});
    // The button is light gold, so its caption is turned dark to stay readable.
    if (Text* t = open.object().getComponentInChildren<Text>()) t->color = {0.1f, 0.08f, 0.05f, 1.f};
    menu.gachaOpenButton = open.object().getComponent<Image>()->handle<Image>();
    menu.gachaContainer = screenOf(gacha);
    Object& outfit = screenBox(scene, ui.root, ui.layout, "OutfitContainer", "OUTFITS", {420.f, 520.f}, {680.f, 360.f}, back);
    Text& gems = bodyText(scene, outfit.transform(), "OutfitGems", "0");
    menu.otGemsValue = gems.handle<Text>();
    menu.outfitContainer = screenOf(outfit);
    // The daily, ranking, event and login screens close through their own Open method with false,
    // not through OpenMenuContainer like the ones above.
    const auto closeDaily = menuCall(h, &MainMenu::OpenDailyContainer, false);
    menu.dailyContainer = screenOf(screenBox(scene, ui.root, ui.layout, "DailyContainer", "DAILY REWARD", {560.f, 400.f}, {680.f, 600.f}, closeDaily));
    Object& rank = screenBox(scene, ui.root, ui.layout, "RankContainer", "RANKING", {640.f, 500.f}, {680.f, 800.f},
                             menuCall(h, &MainMenu::OpenRankContainer, false));
    // Starts empty, as the menu holds the handle through which the text can be set.
    menu.statsText = bodyText(scene, rank.transform(), "StatsText", "", 20).handle<Text>();
    menu.rankContainer = screenOf(rank);
    menu.eventContainer = screenOf(screenBox(scene, ui.root, ui.layout, "EventContainer", "EVENTS", {640.f, 500.f}, {680.f, 800.f},
                                             menuCall(h, &MainMenu::OpenEventContainer, false)));
    Object& login = screenBox(scene, ui.root, ui.layout, "LoginContainer", "LINK YOUR ACCOUNT", {560.f, 440.f}, {680.f, 520.f},
                              menuCall(h, &MainMenu::OpenLoginContainer, false));
    Text& why = label(scene, login.transform(), "LoginText", "Keep your progress: link this account to an e-mail.", 20,
                      TextAnchor::MiddleCenter, FontStyle::Normal, kMuted);
    place(why.object(), {0.f, 1.f}, {1.f, 1.f}, {0.5f, 1.f}, {0.f, -62.f}, {-30.f, 30.f});
    struct FieldDef {
        const char* name;
        const char* placeholder;
        bool secret;
        // Points at the menu field that receives this input's handle, so one loop can fill three
        // different members.
        Handle<MenuTextField>* into;
    };
    const FieldDef fields[] = {{"UserNameField", "user name (up to 9 letters)", false, &menu.loginUser},
                               {"EmailField", "e-mail", false, &menu.loginMail},
                               {"PasswordField", "password (6 or more)", true, &menu.loginPassword}};
    // The note above ends at -92. The fields start at -104, -166 and -228, each 50 high, and the
    // last ends at -278, above the LINK button's top at -308 in the 440 high landscape box.
    float y = -104.f;
    for (const FieldDef& f : fields) {
        Object& box = panel(scene, &login.transform(), f.name, {0.05f, 0.05f, 0.06f, 1.f});
        place(box, {0.f, 1.f}, {1.f, 1.f}, {0.5f, 1.f}, {0.f, y}, {-60.f, 50.f});
        auto& select = box.addComponent<Button>();
        // A factor above 1 brightens the nearly black field under the pointer: 0.05 becomes 0.08.
        select.colors.highlightedColor = {1.6f, 1.6f, 1.6f, 1.f};
        Text& shown = label(scene, box.transform(), "Value", f.placeholder, 22, TextAnchor::MiddleLeft);
        place(shown.object(), {0.f, 0.f}, {1.f, 1.f}, {0.5f, 0.5f}, {12.f, 0.f}, {-24.f, 0.f});
        auto& field = box.addComponent<MenuTextField>();
        // The same text is already in the label, so the empty field shows its prompt from the
        // start.
        field.placeholder = f.placeholder;
        field.secret = f.secret;
        field.display = shown.handle<Text>();
        *f.into = field.handle<MenuTextField>();
        y -= 62.f;
    }
    Button& link = menuButton(scene, login.transform(), "LinkButton", "LINK", kOnline, menuCall(h, &MainMenu::loginEmail), 22);
    place(link.object(), {0.5f, 0.f}, {0.5f, 0.f}, {0.5f, 0.f}, {0.f, 80.f}, {200.f, 52.f});
    menu.loginContainer = screenOf(login);
}

}  // namespace

// Assembles the scene in order of dependence: the yard, camera and figure first, then the menu
// controller that holds handles to them, and the UI last, since its builders write into that
// controller.
void MainMenuScene::build(Scene& scene) {
    Engine& engine = scene.engine();
    buildYard(scene);

    Object& cam = scene.createObject("MenuCamera");
    cam.setTag(std::string(Camera::kMainCameraTag));
    auto& camera = cam.addComponent<Camera>();
    camera.setBackgroundColor({0.1f, 0.09f, 0.1f, 1.f});
    camera.setFieldOfView(50.f);

    Object& figure = buildFigure(scene);
    Object& poses = scene.createObject("MenuPoses");

    Object& menuObj = scene.createObject("MainMenu");
    auto& menu = menuObj.addComponent<MainMenu>();
    menu.cameraFirst = cam.handle();
    const Vec3 body{0.f, 1.f, 0.f};
    // The slots are told apart by index alone: main, levels, weapons, boxes, outfits. Reordering
    // them would send the camera to the wrong view.
    menu.cameraPOS[0] = pose(scene, poses.transform(), "CameraMain", {0.f, 1.45f, 4.2f}, body).handle();
    menu.cameraPOS[1] = pose(scene, poses.transform(), "CameraLevels", {-1.2f, 2.6f, 5.f}, {0.f, 1.2f, -2.f}).handle();
    menu.cameraPOS[2] = pose(scene, poses.transform(), "CameraWeapons", {-0.9f, 1.4f, 1.9f}, {0.f, 1.15f, 0.f}).handle();
    // Aims at the supply box that buildYard() puts at x 3.2, z 0.4; if that box moves, this pose
    // has to move with it.
    menu.cameraPOS[3] = pose(scene, poses.transform(), "CameraBoxes", {3.4f, 1.3f, 2.4f}, {3.2f, 0.3f, 0.4f}).handle();
    menu.cameraPOS[4] = pose(scene, poses.transform(), "CameraOutfits", {0.9f, 1.2f, 3.1f}, {0.7f, 0.95f, 0.f}).handle();
    menu.characterPlayer = figure.handle();
    Object& main = scene.createObject("CharacterMain", &poses.transform());
    // The figure has two stances at the origin that differ only in their turn: -12 degrees for the
    // main view and 28 for the outfits.
    main.transform().setRotation(AngleAxis(-12.f, kVec3Up));
    Object& outfits = scene.createObject("CharacterOutfits", &poses.transform());
    outfits.transform().setPositionAndRotation({0.f, 0.f, 0.f}, AngleAxis(28.f, kVec3Up));
    menu.characterPosPlayer[0] = main.handle();
    menu.characterPosPlayer[1] = outfits.handle();
    // Camera and figure start in their first poses, so the opening frame already shows the main
    // view.
    cam.transform().setPositionAndRotation(menu.cameraPOS[0].get()->transform().position(),
                                          menu.cameraPOS[0].get()->transform().rotation());
    figure.transform().setRotation(main.transform().rotation());

    // Sounds: the god-mode chime, the menu music, the interface sound player (kept across
    // scenes; a second one from a later visit removes itself).
    const ClipLibrary* clips = engine.service<ClipLibrary>();
    auto& chime = menuObj.addComponent<AudioSource>();
    // The chime waits until it is played, and a spatial blend of 0 makes it equally loud wherever
    // the camera stands.
    chime.playOnAwake = false;
    chime.spatialBlend = 0.f;
    // Looked up only when the library exists and has the clip; otherwise the source is kept
    // without a clip.
    if (clips && clips->contains("win_0")) chime.clip = clips->get("win_0");
    menu.godClip = chime.handle<AudioSource>();
    Object& music = scene.createObject("MenuMusic");
    auto& player = music.addComponent<MusicPlayer>();
    // Without a clip library the player is still created, with an empty list.
    if (clips)
        for (AudioClipPtr& clip : clips->variants("music")) player.musics.push_back(std::move(clip));
    IntroScene::addSoundPlayer(scene);

    Object& canvasObj = accountui::screenCanvas(scene, "MenuUI");
    auto& layout = canvasObj.addComponent<MenuLayout>();
    auto& choose = canvasObj.addComponent<LevelChoose>();
    // `ui` refers to locals and components of this call, which is enough because the five builders
    // finish before it returns.
    Ui ui{scene, menu, menu.handle<MainMenu>(), layout, canvasObj.transform()};
    buildTopBar(ui);
    buildMainButtons(ui);
    buildLevelScreen(ui, choose);
    buildSettings(ui);
    buildPrompts(ui);
}

void MainMenuScene::registerScene(Engine& engine) {
    registerMenuTypes();
    // Builds one row of the room list with no parent, leaving it to the code that uses the
    // template to attach it. The label is empty until then.
    engine.templates().add(kRoomRowTemplate, [](Scene& scene) -> Object& {
        Object& row = panel(scene, nullptr, "RoomRow", {1.f, 1.f, 1.f, 0.1f});
        // Keeps 5 free at either side, and is 2 shorter than kRowHeight so that neighbouring rows
        // show a thin gap.
        place(row, {0.f, 1.f}, {1.f, 1.f}, {0.f, 1.f}, {5.f, -5.f}, {-10.f, RoomListing::kRowHeight - 2.f});
        auto& b = row.addComponent<Button>();
        // The row's own alpha is only 0.1, so the tints raise it above 1 times: 2.5 gives 0.25
        // under the pointer and 4 gives 0.4 when pressed.
        b.colors.highlightedColor = {1.f, 1.f, 1.f, 2.5f};
        b.colors.pressedColor = {0.8f, 0.8f, 0.8f, 4.f};
        Text& t = label(scene, row.transform(), "Label", "", 20, TextAnchor::MiddleLeft);
        place(t.object(), {0.f, 0.f}, {1.f, 1.f}, {0.5f, 0.5f}, {8.f, 0.f}, {-16.f, 0.f});
        return row;
    });
    // Only registers the function; the yard, figure and UI are made when the scene is built.
    engine.scenes().registerScene(kName, &MainMenuScene::build);
}

}  // namespace zs
