/*
 * Runs whole engine frames on simulated input and checks what the widgets, the event handling and
 * the draw list make of it. The fixture owns an engine, a scene and one canvas; tests hang widgets
 * on it, set the mouse or touches, run a frame and then look at widget state, recorded clicks or
 * draw commands. Input stays as set until changed, so a press, a drag and a release are a series
 * of frames that differ in position or button. The scroll tests build a list on top of the same
 * fixture.
 */
#include "engine/render/Camera.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/UISystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zs {
namespace {

// A 1280 x 720 screen canvas at scale 1, so canvas units are screen pixels; widgets are placed
// by their bottom-left corner.
class UiTest : public ::testing::Test {
protected:
    UiTest() : scene(engine.scenes().createScene("ui")) {
        engine.input().setScreen(1280, 720, 96.f);
        canvasObject = &scene.createObject("Canvas");
        canvas = &canvasObject->addComponent<Canvas>();
    }

    // A null parent puts the widget directly under the fixture's canvas. Otherwise the rectangle
    // is measured from the parent's bottom-left corner, not from the screen's.
    Object& widget(const char* name, Object* parent, UiRect r) {
        Object& o = scene.createObject(name, parent ? &parent->transform() : &canvasObject->transform());
        auto& rt = o.addComponent<RectTransform>();
        // With both anchors and the pivot in one corner, anchoredPosition is the place of the
        // widget's own corner and sizeDelta is its plain size.
        rt.anchorMin = rt.anchorMax = rt.pivot = {0.f, 0.f};
        rt.anchoredPosition = r.min();
        rt.sizeDelta = r.size();
        return o;
    }
    Button& button(const char* name, UiRect r, Object* parent = nullptr) {
        Object& o = widget(name, parent, r);
        // The image gives the button an area the pointer can hit and something to show its state
        // colours on.
        o.addComponent<Image>();
        return o.addComponent<Button>();
    }
    // Counts clicks by name.
    void record(Button& b, const std::string& name) {
        // The name is captured by copy because callers pass temporaries. The list keeps the order
        // of clicks, which some tests compare as well.
        b.onClick.addListener([this, name] { clicks.push_back(name); });
    }

    void frame() { engine.runFrame(1.f / 60.f); }
    // Passing true twice in a row is one press held and moved, not two presses; a new press needs
    // a frame with the button up in between.
    void mouse(Vec2 p, bool down) {
        engine.input().setMousePosition(p);
        engine.input().setMouseButton(0, down);
        frame();
    }
    // Press and release need a frame apiece; set within one frame, the second would overwrite the
    // first before it was seen.
    void click(Vec2 p) {
        mouse(p, true);
        mouse(p, false);
    }
    UISystem& ui() { return scene.system<UISystem>(); }

    // Must stay declared before the scene: members are built in this order, and the scene
    // reference is taken from this engine.
    Engine engine;
    Scene& scene;
    Object* canvasObject = nullptr;
    Canvas* canvas = nullptr;
    std::vector<std::string> clicks;
};

TEST_F(UiTest, TopmostRaycastTargetTakesTheClick) {
    Button& under = button("under", {100, 100, 200, 100});
    Button& over = button("over", {200, 150, 200, 100});  // later sibling: drawn above
    record(under, "under");
    record(over, "over");
    // A decoration above both that lets the pointer through.
    Object& glow = widget("glow", nullptr, {100, 100, 300, 150});
    // Without this the glow, as the last sibling, would cover both buttons and take the clicks
    // below.
    glow.addComponent<Image>().raycastTarget = false;

    click({250, 175});  // where both overlap
    click({150, 120});  // only under
    click({350, 230});  // only over
    click({600, 600});  // nothing
    EXPECT_EQ(clicks, (std::vector<std::string>{"over", "under", "over"}));

    // A second canvas sorted higher wins even though it was made later and lies below in the list.
    Object& top = scene.createObject("Top canvas");
    // The order outranks the fixture's canvas, which keeps its default.
    top.addComponent<Canvas>().sortingOrder = 5;
    Object& blocker = scene.createObject("blocker", &top.transform());
    auto& rt = blocker.addComponent<RectTransform>();
    rt.stretchToParent();
    // An image alone, with no button, is enough to stop the pointer: the click reaches neither
    // button below and records nothing.
    blocker.addComponent<Image>();
    clicks.clear();
    click({250, 175});
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(ui().raycast({250, 175}), &blocker);
}

TEST_F(UiTest, CanvasesOfEqualOrderStackAsCreatedThoughSwitchedOffAndOn) {
    button("below", {100, 100, 200, 100});
    Object& later = scene.createObject("Later canvas");
    later.addComponent<Canvas>();
    Button& above = button("above", {100, 100, 200, 100}, &later);
    frame();
    EXPECT_EQ(ui().raycast({150, 150}), &above.object());
    // If switching on put the canvas at the end of the stacking order, "below" would come out on
    // top. The frames in between let the UI see both the off and the on state.
    canvasObject->setActive(false);
    frame();
    canvasObject->setActive(true);
    frame();
    EXPECT_EQ(ui().raycast({150, 150}), &above.object());
}

TEST_F(UiTest, ClickNeedsPressAndReleaseOnTheSameButton) {
    Button& a = button("a", {100, 100, 100, 100});
    Button& b = button("b", {300, 100, 100, 100});
    record(a, "a");
    record(b, "b");
    mouse({150, 150}, true);
    // The pointer arrives over the second button in the very frame of the release. Neither button
    // clicks: the first lost the pointer, the second was never pressed.
    mouse({350, 150}, false);  // released on the other button
    EXPECT_TRUE(clicks.empty());
    mouse({150, 150}, true);
    mouse({120, 150}, true);   // small move: no drag target, still the same button
    mouse({130, 150}, false);
    EXPECT_EQ(clicks, std::vector<std::string>{"a"});
}

TEST_F(UiTest, NonInteractableButtonsIgnoreClicksAndRemovedListenersStaySilent) {
    Button& below = button("below", {100, 100, 100, 100});
    record(below, "below");
    // Same rectangle as the one below and created later, so it takes the pointer for the whole
    // test.
    Button& b = button("b", {100, 100, 100, 100});
    int first = 0, second = 0;
    // The id is the means of removing this one listener later; the second listener stays and
    // counts the clicks that get through.
    auto id = b.onClick.addListener([&] { ++first; });
    b.onClick.addListener([&] { ++second; });
    click({150, 150});
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);

    b.onClick.removeListener(id);
    click({150, 150});
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);

    b.setInteractable(false);
    click({150, 150});
    // Calling it directly takes no way around the interactable flag, so the count stays at 2.
    b.press();  // by name or code: same rule
    EXPECT_EQ(second, 2);
    EXPECT_EQ(b.currentState(), SelectionState::Disabled);
    auto* image = b.getComponent<Image>();
    EXPECT_EQ(image->tint(), b.colors.disabledColor);  // shown at once

    EXPECT_TRUE(clicks.empty());  // a locked button still covers the one below it

    b.setInteractable(true);
    click({150, 150});
    EXPECT_EQ(second, 3);

    // A listener that removes itself while the click runs is called once; the others still run.
    int once = 0;
    // Declared ahead and captured by reference, because the id is known only once addListener
    // returns; the listener reads it when the click runs.
    UiEvent<>::ListenerId self = 0;
    self = b.onClick.addListener([&] { ++once; b.onClick.removeListener(self); });
    click({150, 150});
    click({150, 150});
    EXPECT_EQ(once, 1);
    // Three clicks had counted before. Both new ones count too, including the one during which the
    // list of listeners changed.
    EXPECT_EQ(second, 5);
}

TEST_F(UiTest, HoverAndPressChangeTheButtonColour) {
    Button& b = button("b", {100, 100, 100, 100});
    // With no fade the tint jumps to its target, so it can be compared exactly after a frame.
    b.colors.fadeDuration = 0.f;
    auto* image = b.getComponent<Image>();
    // Parks the pointer away from the button first, so the change to highlighted is really seen.
    mouse({500, 500}, false);
    EXPECT_EQ(b.currentState(), SelectionState::Normal);
    mouse({150, 150}, false);
    EXPECT_EQ(b.currentState(), SelectionState::Highlighted);
    mouse({150, 150}, true);
    EXPECT_EQ(b.currentState(), SelectionState::Pressed);
    // The state is already checked after the pointer's frame; the tint gets one more frame to
    // follow it. The release further down does the same.
    frame();
    EXPECT_EQ(image->tint(), b.colors.pressedColor);
    mouse({500, 500}, false);
    frame();
    EXPECT_EQ(b.currentState(), SelectionState::Normal);
    EXPECT_EQ(image->tint(), b.colors.normalColor);
    // A new normal colour (a won level's button) shows without any pointer action.
    b.colors.normalColor = {0.7f, 0.f, 0.f, 0.7f};
    // The state stays Normal here, so the tint has to be taken from the colours again without a
    // state change to set it off.
    frame();
    EXPECT_EQ(image->tint(), Color(0.7f, 0.f, 0.f, 0.7f));
}

TEST_F(UiTest, TouchesPressButtonsLikeTheMouse) {
    Button& a = button("a", {100, 100, 100, 100});
    Button& b = button("b", {300, 100, 100, 100});
    record(a, "a");
    record(b, "b");
    Input& in = engine.input();
    // The two fingers are tracked apart by id. Both are down together and the second lifts first,
    // which gives "b" before "a".
    in.setTouch(1, TouchPhase::Began, {150, 150});
    in.setTouch(2, TouchPhase::Began, {350, 150});
    frame();
    in.setTouch(2, TouchPhase::Ended, {350, 150});
    frame();
    in.setTouch(1, TouchPhase::Ended, {150, 150});
    frame();
    EXPECT_EQ(clicks, (std::vector<std::string>{"b", "a"}));
    // A lifted finger must leave no pointer behind that still counts as over the UI.
    EXPECT_FALSE(ui().isPointerOverUi(1));
}

TEST_F(UiTest, SliderFollowsPressAndDrag) {
    Object& o = widget("slider", nullptr, {100, 100, 200, 20});
    o.addComponent<Image>();
    Object& fillArea = widget("fill area", &o, {0, 0, 200, 20});
    fillArea.getComponent<RectTransform>()->stretchToParent();
    // Zero size added to the anchors leaves the fill exactly as large as the space between them,
    // so the slider can size it by moving an anchor.
    Object& fill = widget("fill", &fillArea, {0, 0, 0, 0});
    fill.addComponent<Image>();
    Slider& s = o.addComponent<Slider>();
    s.fillRect = Handle<RectTransform>(fill.getComponent<RectTransform>());
    std::vector<float> heard;
    s.onValueChanged.addListener([&](float v) { heard.push_back(v); });
    frame();

    mouse({150, 110}, true);
    // The track starts at x = 100 and is 200 wide: (150 - 100) / 200 = 0.25. The press alone sets
    // the value, before any drag.
    EXPECT_NEAR(s.value(), 0.25f, 1e-4f);
    mouse({250, 112}, true);  // past the drag threshold
    EXPECT_NEAR(s.value(), 0.75f, 1e-4f);
    mouse({900, 300}, true);  // far outside: held at the end
    EXPECT_FLOAT_EQ(s.value(), 1.f);
    mouse({900, 300}, false);
    // One event per change, for 0.25, 0.75 and 1; the release at the same place adds none.
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_FLOAT_EQ(fill.getComponent<RectTransform>()->anchorMax.x, 1.f);

    s.setRange(0.f, 10.f);
    s.setWholeNumbers(true);
    // (163 - 100) / 200 = 0.315, times the new range of 10 is 3.15, which whole numbers round to
    // 3.
    mouse({163, 110}, true);  // 31.5 % of the way
    mouse({163, 110}, false);
    EXPECT_FLOAT_EQ(s.value(), 3.f);

    s.setInteractable(false);
    // This press would mean 9 on an enabled slider; the value has to stay at 3.
    mouse({280, 110}, true);
    mouse({280, 110}, false);
    EXPECT_FLOAT_EQ(s.value(), 3.f);
    s.setValue(25.f);  // code may still set it, clamped
    EXPECT_FLOAT_EQ(s.value(), 10.f);
}

// A 200 x 200 viewport at 100, 100 over a taller list. The content's y offset runs from 0 at the
// top to 600 - 200 = 400 at the bottom, while the normalized position runs the other way, from 1
// to 0.
class ScrollTest : public UiTest {
protected:
    ScrollTest() {
        Object& view = widget("view", nullptr, {100, 100, 200, 200});
        view.addComponent<Image>();
        scroll = &view.addComponent<ScrollRect>();
        scroll->horizontal = false;
        // Without inertia the content moves with the pointer alone, so offsets can be checked
        // exactly. The fling test turns it on again.
        scroll->inertia = false;
        Object& c = widget("content", &view, {0, 0, 0, 0});
        content = c.getComponent<RectTransform>();
        // Hangs from the viewport's top edge, 600 tall: 400 units hidden below.
        content->anchorMin = {0.f, 1.f};
        content->anchorMax = {1.f, 1.f};
        content->pivot = {0.f, 1.f};
        content->anchoredPosition = {0.f, 0.f};
        content->sizeDelta = {0.f, 600.f};
        scroll->content = Handle<RectTransform>(content);
        row = &button("row", {0, -60, 200, 50}, &c);
        // The helper anchors to the bottom-left; moved to the content's top-left, the row's -60
        // counts down from the top. On screen the row then spans y 240 to 290.
        row->object().getComponent<RectTransform>()->anchorMin = {0.f, 1.f};
        row->object().getComponent<RectTransform>()->anchorMax = {0.f, 1.f};
        record(*row, "row");
        frame();
    }
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    Button* row = nullptr;
};

TEST_F(ScrollTest, DragMovesContentWithinLimits) {
    EXPECT_NEAR(scroll->normalizedPosition().y, 1.f, 1e-4f);  // showing the top
    // Starts below the row. Dragging up by 100 in two steps moves the content by the same 100.
    mouse({200, 150}, true);
    mouse({200, 200}, true);
    mouse({200, 250}, true);
    EXPECT_NEAR(content->anchoredPosition.y, 100.f, 1e-3f);
    mouse({200, 900}, true);  // far past the bottom of the content
    EXPECT_NEAR(content->anchoredPosition.y, 400.f, 1e-3f);
    mouse({200, 900}, false);
    EXPECT_NEAR(scroll->normalizedPosition().y, 0.f, 1e-4f);
    mouse({200, 250}, true);
    // 650 down from an offset of 400 would end at -250; the limit holds it at 0.
    mouse({200, -400}, true);  // back up, past the top
    mouse({200, -400}, false);
    EXPECT_NEAR(content->anchoredPosition.y, 0.f, 1e-3f);
    EXPECT_TRUE(clicks.empty());

    scroll->setNormalizedPosition({0.f, 0.5f});
    // Half of the 400 hidden units.
    EXPECT_NEAR(content->anchoredPosition.y, 200.f, 1e-3f);
    // The pointer has to be over the list for the wheel to reach it; the last drag left it far
    // below.
    engine.input().setMousePosition({200, 200});
    engine.input().addScroll({0.f, 1.f});  // wheel away: toward the top
    frame();
    EXPECT_NEAR(content->anchoredPosition.y, 200.f - scroll->scrollSensitivity, 1e-3f);
}

TEST_F(ScrollTest, ReleasedFlingGlidesOnAndStopsAtTheEnd) {
    scroll->inertia = true;
    mouse({200, 150}, true);
    mouse({200, 170}, true);
    // Steady steps of 20 per frame leave the list with a speed at the release; the offset is then
    // 20 + 20 = 40.
    mouse({200, 190}, true);
    mouse({200, 190}, false);
    float released = content->anchoredPosition.y;
    EXPECT_NEAR(released, 40.f, 1e-3f);
    engine.runFrames(5);
    EXPECT_GT(content->anchoredPosition.y, released);
    engine.runFrames(600);
    // Compared exactly: the glide must come to a full stop and not merely creep ever slower.
    EXPECT_EQ(scroll->velocity(), Vec2(0.f, 0.f));
    EXPECT_LE(content->anchoredPosition.y, 400.f + 1e-3f);
}

TEST_F(ScrollTest, RowsClickOnTapNotOnDragAndNotOutsideTheViewport) {
    click({150, 265});  // the row sits 10..60 units below the top (300)
    EXPECT_EQ(clicks, std::vector<std::string>{"row"});
    clicks.clear();
    mouse({150, 265}, true);
    mouse({150, 300}, true);  // a drag: the list takes it, the row's press is cancelled
    // The row has moved up by the same 35 and now spans 275 to 325, so the pointer is still over
    // it. The cancelled press, not the place of the release, is what prevents the click.
    mouse({150, 300}, false);
    EXPECT_TRUE(clicks.empty());

    // Scrolled so the row lies above the viewport: its area there is clipped away.
    content->anchoredPosition = {0.f, 150.f};
    frame();
    EXPECT_EQ(ui().raycast({150, 400}), nullptr);
    click({150, 400});
    EXPECT_TRUE(clicks.empty());
    // Content smaller than the viewport is put back at its top.
    content->sizeDelta = {0.f, 100.f};
    frame();
    EXPECT_NEAR(content->anchoredPosition.y, 0.f, 1e-3f);
}

TEST_F(UiTest, TogglesFlipAndGroupsKeepOneOn) {
    // Covers the screen but has no image, so it does not block the pointer; starting at 0, 0 it
    // also leaves the toggles' positions equal to screen positions.
    Object& groupObject = widget("group", nullptr, {0, 0, 1280, 720});
    auto& group = groupObject.addComponent<ToggleGroup>();
    std::vector<Toggle*> toggles;
    for (int i = 0; i < 3; ++i) {
        Object& o = widget("toggle", &groupObject, {100.f + 100.f * float(i), 100.f, 50.f, 50.f});
        o.addComponent<Image>();
        Toggle& t = o.addComponent<Toggle>();
        t.setGroup(&group);
        toggles.push_back(&t);
    }
    std::vector<bool> heard;
    toggles[1]->onValueChanged.addListener([&](bool on) { heard.push_back(on); });
    click({125, 125});
    EXPECT_TRUE(toggles[0]->isOn());
    click({225, 125});
    EXPECT_FALSE(toggles[0]->isOn());
    EXPECT_TRUE(toggles[1]->isOn());
    click({225, 125});  // the group's only one on stays on
    EXPECT_TRUE(toggles[1]->isOn());
    group.allowSwitchOff = true;
    click({225, 125});
    EXPECT_FALSE(group.anyTogglesOn());
    // The second toggle hears its switching on and, once allowed, its switching off. The refused
    // click in between sends nothing.
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

TEST_F(UiTest, DrawListFollowsFillTextAndCanvasScale) {
    // 1280 / 640 = 2 pixels per unit.
    canvas->scaling = {.mode = CanvasScaleMode::ScaleWithScreenSize, .referenceResolution = {640.f, 360.f}};
    Object& bar = widget("bar", nullptr, {10, 10, 100, 20});
    auto& image = bar.addComponent<Image>();
    image.type = ImageType::Filled;
    image.fillAmount = 0.25f;
    Object& label = widget("label", nullptr, {10, 40, 100, 20});
    auto& text = label.addComponent<Text>();
    text.text = "HEALTH";
    text.fontSize = 12;
    frame();
    const auto& commands = ui().drawList().commands;
    // One command per widget, in sibling order: the bar's triangles first, then the label's text
    // run.
    ASSERT_EQ(commands.size(), 2u);
    const auto& tri = std::get<UiTriangles>(commands[0].item);
    // Twice the reference size: every unit is two pixels; a quarter of a 200 x 40 bar.
    EXPECT_NEAR(trianglesArea(tri.points), 0.25f * 200.f * 40.f, 1e-2f);
    const auto& run = std::get<UiTextRun>(commands[1].item);
    EXPECT_EQ(run.text, "HEALTH");
    EXPECT_FLOAT_EQ(run.size, 24.f);
    // The label's bottom at 40 units and its font size of 12 are both doubled.
    EXPECT_FLOAT_EQ(run.rect.y, 80.f);

    // A quarter turn about z spins the bar's drawing about its pivot, the bottom-left corner at (20, 20).
    bar.transform().setLocalEulerAngles({0.f, 0.f, 90.f});
    // Filled completely, so that the bounds below are those of the whole bar.
    image.fillAmount = 1.f;
    frame();
    // Start inside out, so the first point sets both corners.
    Vec2 lo(1e9f), hi(-1e9f);
    for (Vec2 p : std::get<UiTriangles>(ui().drawList().commands[0].item).points) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // The 200 x 40 bar now stands upright. Turning counter-clockwise about 20, 20 puts it to the
    // left of the pivot, x from -20 to 20, and upward from y = 20 to 220.
    EXPECT_NEAR(hi.x - lo.x, 40.f, 1e-3f);
    EXPECT_NEAR(hi.y - lo.y, 200.f, 1e-3f);
    EXPECT_NEAR(lo.x, -20.f, 1e-3f);
    EXPECT_NEAR(lo.y, 20.f, 1e-3f);
    bar.transform().setLocalEulerAngles({0.f, 0.f, 0.f});

    engine.input().setScreen(720, 1280, 96.f);  // portrait phone, width-matched
    frame();
    // Width decides: 720 / 640 = 1.125, where the height would give 1280 / 360 = 3.56. The 100
    // unit label is then 112.5 pixels wide.
    EXPECT_NEAR(canvas->scaleFactor(), 720.f / 640.f, 1e-5f);
    EXPECT_NEAR(label.getComponent<RectTransform>()->screenRect().width, 100.f * 720.f / 640.f, 1e-3f);
}

TEST_F(UiTest, WorldCanvasProjectsThroughTheMainCamera) {
    Object& cam = scene.createObject("camera");
    // The world canvas is projected through the camera found by this tag.
    cam.setTag("MainCamera");
    cam.addComponent<Camera>();  // at the origin looking along +z, 60 degrees tall
    // A 2 m x 0.5 m panel 10 m ahead: 200 x 50 units at 1 cm each.
    Object& panel = scene.createObject("health bar");
    panel.transform().setPosition({0.f, 0.f, 10.f});
    panel.transform().setLocalScale({0.01f, 0.01f, 0.01f});
    auto& world = panel.addComponent<Canvas>();
    world.renderMode = RenderMode::WorldSpace;
    // The panel was given no RectTransform here; adding the canvas provides it.
    panel.getComponent<RectTransform>()->sizeDelta = {200.f, 50.f};
    Object& fill = scene.createObject("fill", &panel.transform());
    fill.addComponent<RectTransform>().stretchToParent();
    fill.addComponent<Image>();
    Button& b = fill.addComponent<Button>();
    record(b, "panel");
    frame();

    const auto& commands = ui().drawList().commands;
    // The fixture's own canvas is still there but empty, so the panel's fill is the single
    // command.
    ASSERT_EQ(commands.size(), 1u);
    Vec2 lo(1e9f), hi(-1e9f);
    for (Vec2 p : std::get<UiTriangles>(commands[0].item).points) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // Half the screen height, 360 pixels, spans 10 * tan 30 = 5.77 m at that distance, about 62.4
    // pixels per metre. The panel should measure roughly 124.7 x 31.2 pixels.
    const float pixelsPerMetre = 360.f / std::tan(30.f * kDeg2Rad) / 10.f;
    EXPECT_NEAR((lo.x + hi.x) * 0.5f, 640.f, 0.5f);
    EXPECT_NEAR((lo.y + hi.y) * 0.5f, 360.f, 0.5f);
    EXPECT_NEAR(hi.x - lo.x, 2.f * pixelsPerMetre, 0.5f);
    EXPECT_NEAR(hi.y - lo.y, 0.5f * pixelsPerMetre, 0.5f);
    // The click goes through the same projection: the screen's centre meets the panel straight
    // ahead.
    click({640, 360});
    EXPECT_EQ(clicks, std::vector<std::string>{"panel"});
    // Behind the camera it is neither drawn nor hit.
    panel.transform().setPosition({0.f, 0.f, -10.f});
    frame();
    EXPECT_TRUE(ui().drawList().commands.empty());
    EXPECT_EQ(ui().raycast({640, 360}), nullptr);
}

}  // namespace
}  // namespace zs
