// A test with its own zs-roomd on a free loopback port; a server that did not start, or did not
// stop cleanly (a crash, a sanitizer report), fails the test.
#pragma once

#include "tests/net/support/RoomdProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zs::test {

class RoomdTest : public ::testing::Test {
protected:
    explicit RoomdTest(std::vector<std::string> extraArgs = {}) : server(std::move(extraArgs)) {}
    void SetUp() override { ASSERT_NE(server.port(), 0) << "zs-roomd did not start"; }
    void TearDown() override { EXPECT_EQ(server.stop(), 0) << "zs-roomd did not stop cleanly"; }

    RoomdProcess server;
};

}  // namespace zs::test
