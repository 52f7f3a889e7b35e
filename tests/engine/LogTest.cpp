/*
 * Checks that each call's arguments are joined into one line, that warnings and errors get a
 * prefix, and that capturing still works in quiet mode.
 */
#include "engine/core/Log.h"

#include <gtest/gtest.h>

using namespace zs;

TEST(Log, LevelsArePrefixedAndCaptured) {
    LogCapture cap;
    Log::setQuiet(true);
    logInfo("Cam type: ", 2);
    logWarning("odd value ", 1.5);
    logError("broken");
    Log::setQuiet(false);
    auto lines = cap.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Cam type: 2");
    EXPECT_EQ(lines[1], "Warning: odd value 1.5");
    EXPECT_EQ(lines[2], "Error: broken");
    EXPECT_EQ(cap.count("broken"), 1);
}
