// The HUD's own rules on their own: the compass angles, the three-digit readouts, the victory
// share and the events a kill total reaches.
#include "hud/HUDProcessing.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace zs {
namespace {

// Checks the HUD's calculations as plain static functions, with no engine or scene: inputs go in
// by value and the result is compared directly. North is +z and east is +x throughout. Compass
// results are compared as angles that wrap, and event updates return the indexes newly reached and
// take the stored record as input, so each call stands by itself.
const Vec3 kNorth{0.f, 0.f, 1.f};
const Vec3 kEast{1.f, 0.f, 0.f};

TEST(HudCompass, HeadingAndMarkerAngles) {
    struct Heading { const char* name; Vec3 forward; float heading; };
    // The heading grows counter-clockwise: east, a quarter turn clockwise from north, reads 360 -
    // 90 = 270, and north-east reads 315.
    const Heading headings[] = {
        {"north", kNorth, 0.f},           {"east", kEast, 270.f}, {"south", -kNorth, 180.f},
        {"west", -kEast, 90.f},           {"north-east", Normalized(kNorth + kEast), 315.f},
        {"north-west", Normalized(kNorth - kEast), 45.f},
    };
    for (const Heading& h : headings) {
        SCOPED_TRACE(h.name);
        const float c = HUDProcessing::compassHeading(h.forward, kNorth);
        EXPECT_GE(c, 0.f);
        EXPECT_LT(c, 360.f);
        // The wrapped difference accepts 359.999 for north, while the two checks above still hold
        // the result within [0, 360).
        EXPECT_NEAR(std::fabs(DeltaAngle(c, h.heading)), 0.f, 0.01f) << c;
    }

    // The camera looks north from the origin; v runs from the centre to the camera. The needle
    // rests pointing down (the centre behind) and turns counter-clockwise for positive angles.
    struct Marker { const char* name; Vec3 centre; float angle; };
    const Marker markers[] = {
        {"centre behind", {0.f, 0.f, -10.f}, 0.f},
        {"centre to the right", {10.f, 0.f, 0.f}, 90.f},
        {"centre to the left", {-10.f, 0.f, 0.f}, -90.f},
        {"centre ahead and right", {10.f, 0.f, 10.f}, 135.f},
    };
    for (const Marker& m : markers) {
        SCOPED_TRACE(m.name);
        // A centre at (10, 0, 0) gives v = (-1, 0, 0), which is the case that must read 90.
        const Vec3 v = Normalized(Vec3(0.f) - m.centre);
        EXPECT_NEAR(HUDProcessing::compassMarkerAngle(v, kNorth), m.angle, 0.01f);
    }
    // Half a turn may come out as 180 or -180, the same needle position, so only the size is
    // compared.
    EXPECT_NEAR(std::fabs(HUDProcessing::compassMarkerAngle(-kNorth, kNorth)), 180.f, 0.01f) << "centre ahead";
}

TEST(HudReadouts, AtLeastThreeDigits) {
    EXPECT_EQ(HUDProcessing::threeDigits(7), "007");
    EXPECT_EQ(HUDProcessing::threeDigits(0), "000");
    EXPECT_EQ(HUDProcessing::threeDigits(120), "120");
    EXPECT_EQ(HUDProcessing::threeDigits(1234), "1234");
}

TEST(HudLevelResult, AVictoryIsTheKillsSharedOverThePlayers) {
    EXPECT_EQ(HUDProcessing::victoryResult(30, 2), 15);
    // 31 kills over 2 players would be 15.5; the fraction is dropped, not rounded.
    EXPECT_EQ(HUDProcessing::victoryResult(31, 2), 15) << "whole-number division";
    EXPECT_EQ(HUDProcessing::victoryResult(30, 1), 30);
    EXPECT_EQ(HUDProcessing::victoryResult(0, 3), 0);
}

TEST(HudEvents, AKillTotalReachesAnEventOnlyByEqualingItsThreshold) {
    const auto& t = HUDProcessing::kKillData;
    // Ten events, none reached. In the table event 1 stands at 20 kills and event 2 at 50.
    std::vector<int32_t> none(10, 0);
    EXPECT_EQ(HUDProcessing::updateEventData(none, 50, t), std::vector<int>{2});
    EXPECT_TRUE(HUDProcessing::updateEventData(none, 51, t).empty()) << "passing 50 is not equalling it";
    EXPECT_TRUE(HUDProcessing::updateEventData(none, 0, t).empty()) << "event 0 is never set here";

    std::vector<int32_t> reached = none;
    reached[2] = 1;
    EXPECT_TRUE(HUDProcessing::updateEventData(reached, 50, t).empty()) << "already reached";
    // A record with fewer events stops at its own count.
    EXPECT_EQ(HUDProcessing::updateEventData(std::vector<int32_t>{0, 0}, 20, t), std::vector<int>{1});
    // Event 2 has the threshold 50, but this record ends at event 1, so there is nowhere to note
    // it.
    EXPECT_TRUE(HUDProcessing::updateEventData(std::vector<int32_t>{0, 0}, 50, t).empty());
}

TEST(HudStatistics, TheTableListsEveryKeyWithItsCount) {
    HUDProcessing::Shared s;
    s.fragStat["frags"] = 12;
    s.fragStat["headshots"] = 3;
    const std::string text = HUDProcessing::statisticsText(s);
    // The line break is part of the searched text, so a count such as 120 could not pass for 12.
    EXPECT_NE(text.find("Zombies killed: 12\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Headshots: 3\n"), std::string::npos);
    EXPECT_NE(text.find("Airstrikes: 0\n"), std::string::npos) << "a key not yet counted shows 0";
}

}  // namespace
}  // namespace zs
