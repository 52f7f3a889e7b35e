/*
 * Checks the layout arithmetic on plain values, with no engine or scene. A canvas scaling turns a
 * screen size into one factor, which goes into a frame and also shrinks the canvas to local units.
 * A layout resolved against that pair gives a screen rectangle for comparison, plus the local
 * rectangle and frame its children are resolved against. The image fill tests are separate: they
 * ask for triangles and look at their total area or the position of their corners.
 */
#include "engine/ui/CanvasScaling.h"
#include "engine/ui/ImageFill.h"
#include "engine/ui/RectLayout.h"

#include <gtest/gtest.h>

namespace zs {
namespace {

// The hundredth of a pixel allows for float rounding after dividing by the factor and multiplying
// back. Four separate checks let a failure show which edge or size is off.
void expectRect(const UiRect& actual, const UiRect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-2f);
    EXPECT_NEAR(actual.y, expected.y, 1e-2f);
    EXPECT_NEAR(actual.width, expected.width, 1e-2f);
    EXPECT_NEAR(actual.height, expected.height, 1e-2f);
}

struct Screen {
    const char* name;
    Vec2 size;
    // The smaller of the two ratios, so the whole reference area still fits: 2340 / 1280 = 1.83
    // and 1080 / 720 = 1.5 give 1.5.
    float expandFactor;   // reference 1280 x 720, Expand
    // An even match gives the geometric mean of the ratios. In portrait 0.5625 and 1.7778 multiply
    // to 1, so the factor is 1 although neither side matches the reference.
    float matchFactor;    // reference 1280 x 720, match 0.5
    UiRect topRightButton, bottomBar, panelChild;
};

// A 1280 x 720 reference layout on a desktop window and a phone held both ways.
const Screen kScreens[] = {
    {"desktop 1280x720", {1280.f, 720.f}, 1.f, 1.f,
     {1060.f, 620.f, 200.f, 80.f}, {20.f, 10.f, 1240.f, 60.f}, {450.f, 220.f, 380.f, 280.f}},
    {"phone portrait 720x1280", {720.f, 1280.f}, 0.5625f, 1.f,
     {596.25f, 1223.75f, 112.5f, 45.f}, {11.25f, 5.625f, 697.5f, 33.75f}, {253.125f, 561.25f, 213.75f, 157.5f}},
    {"phone landscape 2340x1080", {2340.f, 1080.f}, 1.5f, 1.65602f,
     {2010.f, 930.f, 300.f, 120.f}, {30.f, 15.f, 2280.f, 90.f}, {885.f, 330.f, 570.f, 420.f}},
};

TEST(RectLayout, ReferenceLayoutFitsEveryScreen) {
    // Anchor and pivot share the parent's top-right corner, so the offset is the gap to that
    // corner: at 1280 wide the right edge is 1260 and the left 1060.
    RectLayout topRight{.anchorMin = {1.f, 1.f}, .anchorMax = {1.f, 1.f}, .pivot = {1.f, 1.f},
                        .anchoredPosition = {-20.f, -20.f}, .sizeDelta = {200.f, 80.f}};
    // Where the anchors are apart, sizeDelta is added to the distance between them: 1280 - 40 =
    // 1240 wide, leaving 20 on both sides.
    RectLayout bottomBar{.anchorMin = {0.f, 0.f}, .anchorMax = {1.f, 0.f}, .pivot = {0.5f, 0.f},
                         .anchoredPosition = {0.f, 10.f}, .sizeDelta = {-40.f, 60.f}};
    // Anchors and pivot stay at their defaults, which centre the panel: its left edge is 640 - 200
    // = 440, and the child's inset of 10 makes that 450.
    RectLayout panel{.sizeDelta = {400.f, 300.f}};
    RectLayout child;
    child.stretchToParent(10.f);
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(s.name);
        CanvasScaling expand{.mode = CanvasScaleMode::ScaleWithScreenSize, .referenceResolution = {1280.f, 720.f},
                             .screenMatchMode = ScreenMatchMode::Expand};
        CanvasScaling match = expand;
        match.screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
        match.matchWidthOrHeight = 0.5f;
        EXPECT_NEAR(match.factor(s.size, 96.f), s.matchFactor, 1e-4f);
        float f = expand.factor(s.size, 96.f);
        // Stops the test on a wrong factor, since the canvas size below is divided by it and the
        // rectangles would all fail with it.
        ASSERT_NEAR(f, s.expandFactor, 1e-5f);

        UiFrame canvasFrame{{0.f, 0.f}, {f, f}};
        // The canvas in its own units grows on the axis with room to spare: in portrait it is 1280
        // x 2275.56, so the button's bottom is (2275.56 - 100) * 0.5625 = 1223.75.
        UiRect canvasLocal{0.f, 0.f, s.size.x / f, s.size.y / f};
        expectRect(topRight.resolve(canvasLocal, canvasFrame).screen, s.topRightButton);
        expectRect(bottomBar.resolve(canvasLocal, canvasFrame).screen, s.bottomBar);
        RectLayoutResult p = panel.resolve(canvasLocal, canvasFrame);
        // The child takes the panel's local rectangle together with its frame; the canvas pair
        // would inset it from the screen edges.
        expectRect(child.resolve(p.local, p.frame).screen, s.panelChild);
    }
}

TEST(RectLayout, ScaleActsAboutThePivotAndCarriesToChildren) {
    UiRect parent{0.f, 0.f, 1000.f, 1000.f};
    RectLayout panel{.pivot = {0.f, 0.f}, .anchoredPosition = {100.f, 100.f}, .sizeDelta = {200.f, 100.f},
                     .scale = {2.f, 2.f}};
    panel.anchorMin = panel.anchorMax = {0.f, 0.f};
    RectLayoutResult p = panel.resolve(parent, UiFrame{});
    expectRect(p.screen, {100.f, 100.f, 400.f, 200.f});  // grows away from its bottom-left pivot
    RectLayout corner{.anchorMin = {1.f, 1.f}, .anchorMax = {1.f, 1.f}, .pivot = {1.f, 1.f}, .sizeDelta = {10.f, 10.f}};
    // The panel's top-right corner is at 500, 300 on screen. The child's 10 x 10 units double to
    // 20 x 20 there, so its lower-left corner is 480, 280.
    expectRect(corner.resolve(p.local, p.frame).screen, {480.f, 280.f, 20.f, 20.f});
}

// Amounts above 1 are held at full: 1.7 still gives 20000. A radial quarter starting at the middle
// of a side covers exactly one quadrant, 100 x 50 = 5000, even though the rectangle is not square.
TEST(ImageFill, CoveredAreaFollowsTheAmount) {
    struct Case { const char* name; FillMethod method; int origin; float amount; float area; };
    const UiRect r{10.f, 20.f, 200.f, 100.f};  // area 20000
    const Case cases[] = {
        {"horizontal none", FillMethod::Horizontal, 0, 0.f, 0.f},
        {"horizontal 30%", FillMethod::Horizontal, 0, 0.3f, 6000.f},
        {"horizontal over full", FillMethod::Horizontal, 1, 1.7f, 20000.f},
        {"vertical 60%", FillMethod::Vertical, 1, 0.6f, 12000.f},
        {"radial quarter", FillMethod::Radial360, 0, 0.25f, 5000.f},
        {"radial half", FillMethod::Radial360, 2, 0.5f, 10000.f},
        {"radial full", FillMethod::Radial360, 3, 1.f, 20000.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(trianglesArea(fillTriangles(r, c.method, c.origin, c.amount, true)), c.area, 1.f);
    }
}

TEST(ImageFill, EdgesAndDirectionsStartWhereAsked) {
    const UiRect r{0.f, 0.f, 100.f, 100.f};
    auto right = fillTriangles(r, FillMethod::Horizontal, int(FillOrigin::Right), 0.25f, true);
    // A quarter of 100 filled from the right begins at x = 75, so no corner may lie left of it.
    for (Vec2 p : right) EXPECT_GE(p.x, 75.f - 1e-4f);
    auto top = fillTriangles(r, FillMethod::Vertical, int(FillOrigin::Top), 0.25f, true);
    for (Vec2 p : top) EXPECT_GE(p.y, 75.f - 1e-4f);
    // From the top, a clockwise quarter covers the top-right quadrant, counter-clockwise the top-left.
    for (bool clockwise : {true, false}) {
        // The pie turns about the centre, 50, 50, so that point and the edges through it lie on
        // the limits checked below; the tolerance admits them.
        auto pie = fillTriangles(r, FillMethod::Radial360, int(FillOrigin::RadialTop), 0.25f, clockwise);
        for (Vec2 p : pie) {
            EXPECT_GE(p.y, 50.f - 1e-3f);
            if (clockwise) EXPECT_GE(p.x, 50.f - 1e-3f);
            else EXPECT_LE(p.x, 50.f + 1e-3f);
        }
    }
}

}  // namespace
}  // namespace zs
