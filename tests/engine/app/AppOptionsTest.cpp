/*
 * Feeds argument lists to the command line parser and checks the typed options or the error text
 * that comes back. One test passes a long valid list in a single call, so an option that swallowed
 * its neighbour would show up; the other gives one faulty list per case. Failure is reported
 * through the result's ok() and error.
 */
#include "engine/app/AppOptions.h"

#include <gtest/gtest.h>

namespace zs {
namespace {

TEST(AppOptions, ParsesTheDesignsOptions) {
    // Switches without a value stand between options that take one, and both spellings of a value
    // are used: "--width 800" as two arguments and "--height=600" as one.
    AppOptionsResult r = parseAppOptions(std::vector<std::string>{
        "--headless", "--scene", "Level1", "--sector", "3", "--room", "r1", "--seconds", "2.5", "--frames", "90",
        "--fixed-dt", "--seed", "42", "--data", "/tmp/d", "--prefs", "/tmp/p.json", "--backend", "embedded",
        "--rooms", "127.0.0.1:7777", "--offline", "--script", "s.txt", "--log", "l.txt", "--touch",
        "--width", "800", "--height=600", "--fullscreen", "--screenshot", "shot.png"});
    // Stops here on failure, since the fields below mean nothing if parsing broke off.
    ASSERT_TRUE(r.ok()) << r.error;
    const AppOptions& o = r.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.scene, "Level1");
    EXPECT_EQ(o.sector, 3);
    EXPECT_EQ(o.room, "r1");
    EXPECT_DOUBLE_EQ(*o.seconds, 2.5);
    EXPECT_EQ(o.frames, 90);
    EXPECT_TRUE(o.fixedDt);
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_EQ(o.prefsFile, "/tmp/p.json");
    EXPECT_EQ(o.backend, "embedded");
    EXPECT_EQ(o.rooms, "127.0.0.1:7777");
    EXPECT_TRUE(o.offline);
    EXPECT_EQ(o.script, "s.txt");
    EXPECT_EQ(o.logFile, "l.txt");
    EXPECT_TRUE(o.touch);
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(o.height, 600);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_EQ(o.screenshot, "shot.png");
    EXPECT_FALSE(o.help);
}

TEST(AppOptions, RejectsUnknownAndMalformedOptions) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // "-3" after "--frames" is taken as its value and fails as a number, not as an unknown option.
    // "--width 0" is a valid whole number but falls below the minimum of 1, so it gets a message
    // of its own.
    const Case cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"headless"}, "unknown option headless"},
        {{"--scene"}, "--scene needs a value"},
        {{"--frames", "ten"}, "--frames expects a whole number"},
        {{"--frames", "-3"}, "--frames expects a whole number"},
        {{"--seconds", "2s"}, "--seconds expects a number"},
        {{"--width", "0"}, "--width expects a whole number of at least 1"},
        {{"--headless=yes"}, "--headless takes no value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        AppOptionsResult r = parseAppOptions(c.args);
        EXPECT_FALSE(r.ok());
        // Looks for a substring, so the parser may add more text around the message.
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
    EXPECT_NE(appUsage().find("--fixed-dt"), std::string::npos);
}

}  // namespace
}  // namespace zs
