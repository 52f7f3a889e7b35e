// Screen and world conversions of a camera, and the frustum test culling relies on.
#include "engine/render/CameraView.h"

#include <gtest/gtest.h>

namespace zs {
namespace {

// Checks the camera's conversions between world points, screen points and rays, then the frustum
// and box tests built on the same geometry. This helper supplies a view that is moved and turned
// on two axes, so a mistake in position or rotation cannot cancel out as it could at the origin.
// The other camera tests start from a default view, where the expected numbers can be worked out
// by hand.
CameraView tiltedCamera() {
    CameraView cam;
    cam.position = {3.f, 4.f, -8.f};
    cam.rotation = Euler(20.f, -30.f, 0.f);
    cam.fieldOfView = 55.f;
    cam.pixelRect = {0.f, 0.f, 1280.f, 720.f};
    return cam;
}

TEST(CameraView, WorldToScreenAndBackRoundTrips) {
    CameraView cam = tiltedCamera();
    // x and y are pixels and z is the depth in front of the camera. The points cover the centre,
    // two opposite corners and an off-centre spot.
    const Vec3 screens[] = {{640, 360, 5}, {0, 0, 1}, {1280, 720, 50}, {100, 650, 12.5f}};
    for (const Vec3& s : screens) {
        SCOPED_TRACE(testing::Message() << s);
        Vec3 w = cam.screenToWorldPoint(s);
        Vec3 back = cam.worldToScreenPoint(w);
        EXPECT_NEAR(back.x, s.x, 0.05f);
        EXPECT_NEAR(back.y, s.y, 0.05f);
        EXPECT_NEAR(back.z, s.z, 1e-3f);
        // The ray through the same pixel passes through the world point.
        Ray r = cam.screenPointToRay(s);
        EXPECT_NEAR(glm::length(r.direction), 1.f, 1e-5f);
        Vec3 toPoint = w - r.origin;
        // For a unit direction the cross product's length is the distance from the ray, so the
        // tolerance grows with the distance to the point.
        EXPECT_NEAR(glm::length(Cross(toPoint, r.direction)), 0.f, 1e-3f * glm::length(toPoint));
        // The cross product is also zero for a point behind the ray's origin; the sign rules that
        // out.
        EXPECT_GT(Dot(toPoint, r.direction), 0.f);
    }
}

TEST(CameraView, AxesAndViewportFollowTheConventions) {
    CameraView cam;  // at the origin looking along +z
    cam.pixelRect = {100.f, 50.f, 800.f, 600.f};
    // The middle of the viewport is 100 + 800 / 2 = 500 across and 50 + 600 / 2 = 350 up.
    Vec3 centre = cam.worldToScreenPoint({0, 0, 10});
    EXPECT_NEAR(centre.x, 500.f, 1e-3f);  // viewport offset counts
    EXPECT_NEAR(centre.y, 350.f, 1e-3f);
    EXPECT_NEAR(centre.z, 10.f, 1e-4f);
    EXPECT_GT(cam.worldToScreenPoint({1, 0, 10}).x, 500.f) << "+x is right on screen";
    EXPECT_GT(cam.worldToScreenPoint({0, 1, 10}).y, 350.f) << "+y is up (pixels from the bottom)";
    EXPECT_LT(cam.worldToScreenPoint({0, 0, -5}).z, 0.f) << "behind the camera";
    // Top edge of the image at the vertical half-angle.
    float top = std::tan(30.f * kDeg2Rad) * 10.f;
    // At 30 degrees and depth 10 the height is about 5.77, which lands on the viewport's top edge,
    // 50 + 600 = 650.
    EXPECT_NEAR(cam.worldToScreenPoint({0, top, 10}).y, 650.f, 0.05f);
    Ray mid = cam.screenPointToRay({500.f, 350.f, 0.f});
    EXPECT_NEAR(mid.direction.z, 1.f, 1e-5f);
    // Rays start on the near plane, not at the camera's position.
    EXPECT_NEAR(mid.origin.z, cam.nearClip, 1e-4f);
}

TEST(Frustum, KeepsWhatTheCameraCanSee) {
    CameraView cam;
    cam.farClip = 100.f;
    Frustum f = cam.frustum();
    struct Case {
        const char* name;
        Bounds box;
        bool seen;
    };
    // The straddling box spans z 98 to 102, so its centre on the far plane still leaves half of it
    // in view. A default Bounds is empty and must never count as seen.
    const Case cases[] = {
        {"ahead", Bounds::fromCenterSize({0, 0, 10}, Vec3(1)), true},
        {"behind", Bounds::fromCenterSize({0, 0, -10}, Vec3(1)), false},
        {"far beyond far plane", Bounds::fromCenterSize({0, 0, 150}, Vec3(1)), false},
        {"straddling the far plane", Bounds::fromCenterSize({0, 0, 100}, Vec3(4)), true},
        {"off to the side", Bounds::fromCenterSize({40, 0, 10}, Vec3(1)), false},
        {"around the camera", Bounds::fromCenterSize({0, 0, 0}, Vec3(3)), true},
        {"empty", Bounds{}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(f.intersects(c.box), c.seen) << c.name;
    EXPECT_TRUE(f.contains({0, 0, 10}));
    // This point is ahead of the camera but closer than the near plane.
    EXPECT_FALSE(f.contains({0, 0, 0.1f}));
}

TEST(Bounds, TransformedBoxEnclosesRotatedCorners) {
    Bounds b = Bounds::fromCenterSize({0, 0, 0}, {2, 2, 2});
    Bounds r = b.transformed(TRS({10, 0, 0}, Euler(0, 45, 0), {1, 3, 1}));
    // A 2x2 square turned by 45 degrees reaches half its diagonal, about 1.414, from its centre.
    // The height is 1 scaled by 3.
    EXPECT_NEAR(r.max.x, 10.f + std::sqrt(2.f), 1e-4f);
    EXPECT_NEAR(r.max.y, 3.f, 1e-4f);
    // The point is straight above the box, whose top is at 3, so 10 - 3 = 7 remains.
    EXPECT_NEAR(r.distanceTo({10, 10, 0}), 7.f, 1e-4f);
    // An empty box has to stay empty and not turn into a box around some point.
    EXPECT_TRUE(Bounds{}.transformed(Mat4(1.f)).empty());
}

}  // namespace
}  // namespace zs
