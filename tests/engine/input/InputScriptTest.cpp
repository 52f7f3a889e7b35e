/*
 * Parses scripted input from text into a list of events and checks their fields, then feeds
 * malformed lines and an unreadable path. One bad line costs only itself: it logs a warning with
 * file name and line number, and parsing goes on.
 */
#include "engine/input/InputScript.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

namespace zs {
namespace {

using K = InputScriptEvent::Kind;

TEST(InputScript, ParsesEveryEventKind) {
    // The first word is a time in seconds or, after an f, a frame number. Names such as left shift
    // and Mouse X may hold spaces without quotes, but call needs quotes to tell object, operation
    // and argument apart.
    const InputScript s = InputScript::parse(
        "# warm-up\n"
        "0.5 key down left shift\n"
        "f120 key up w\n"
        "1 axis Mouse X -0.25\n"
        "1 axis Horizontal none\n"
        "1.2 button Fire1 down\n"
        "1.3 mouse down 1\n"
        "1.4 mouse move 640 360\n"
        "1.5 wheel -2\n"
        "2 touch 3 began 100 200\n"
        "3 call \"Weapon Button\" OnWeaponSelect 2\n"
        "3 call Menu SetName \"two words\"\n"
        "3 call Menu Toggle\n"
        "9 quit\n");
    const auto& e = s.events();
    // The comment line yields no event, so the 14 lines give 13.
    ASSERT_EQ(e.size(), 13u);
    EXPECT_EQ(e[0].kind, K::Key);
    EXPECT_EQ(e[0].name, "left shift");
    EXPECT_TRUE(e[0].down);
    EXPECT_DOUBLE_EQ(e[0].time, 0.5);
    EXPECT_EQ(e[1].frame, 120);
    EXPECT_FALSE(e[1].down);
    EXPECT_EQ(e[2].kind, K::Axis);
    EXPECT_EQ(e[2].name, "Mouse X");
    EXPECT_FLOAT_EQ(e[2].value, -0.25f);
    EXPECT_EQ(e[3].kind, K::AxisClear);
    EXPECT_EQ(e[4].kind, K::Button);
    EXPECT_EQ(e[5].kind, K::MouseButton);
    EXPECT_EQ(e[5].id, 1);
    EXPECT_EQ(e[6].position, Vec2(640, 360));
    EXPECT_FLOAT_EQ(e[7].value, -2.f);
    EXPECT_EQ(e[8].kind, K::Touch);
    EXPECT_EQ(e[8].phase, TouchPhase::Began);
    EXPECT_EQ(e[8].id, 3);
    EXPECT_EQ(e[9].name, "Weapon Button");
    EXPECT_EQ(e[9].operation, "OnWeaponSelect");
    // An unquoted 2 arrives as a number, quoted text as a string, and a missing argument as none.
    EXPECT_EQ(e[9].argument, Value(2));
    EXPECT_EQ(e[10].argument, Value("two words"));
    EXPECT_TRUE(e[11].argument.isNone());
    EXPECT_EQ(e[12].kind, K::Quit);
}

TEST(InputScript, BadLinesAreWarningsAndSkipped) {
    const char* bad[] = {"soon key down w",       "1 jump",          "1 key sideways w", "1 axis Horizontal lots",
                         "1 touch 1 wiggle 0 0",  "1 mouse down 5",  "1 call OnlyObject", "1 key down \"open",
                         "1",                     "-1 key down w"};
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        LogCapture log;
        // The valid second line must survive as the only event, which shows that parsing
        // continued.
        InputScript s = InputScript::parse(std::string(line) + "\n2 key down w\n", "s.txt");
        EXPECT_EQ(s.events().size(), 1u);
        EXPECT_EQ(log.count("Warning: s.txt:1:"), 1);
    }
    InputScript out;
    LogCapture log;
    EXPECT_FALSE(InputScript::read("/nonexistent/script.txt", out));
    EXPECT_TRUE(log.contains("Cannot read input script"));
}

}  // namespace
}  // namespace zs
