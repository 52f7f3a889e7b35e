// The device identity: made once, the same on every later run, owner-only, never logged.
#include "engine/services/DeviceIdentity.h"

#include "engine/core/Log.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace zs {
namespace {

class DeviceIdentityTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return dir_ / "data" / DeviceIdentity::kFileName; }
    unsigned mode() const {
        struct stat info {};
        ::stat(file().c_str(), &info);
        return info.st_mode & 0777;
    }
    test::TempDir temp_{"zs-identity-"};
    const std::filesystem::path dir_ = temp_.path();
};

TEST_F(DeviceIdentityTest, MadeOnceOwnerOnlyAndStableAcrossRuns) {
    LogCapture log;
    auto first = DeviceIdentity::loadOrCreate((dir_ / "data").string());
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->created());
    EXPECT_EQ(first->id().size(), 32u);
    EXPECT_EQ(mode(), 0600u);

    auto second = DeviceIdentity::loadOrCreate((dir_ / "data").string());
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->created());
    EXPECT_EQ(second->id(), first->id());

    auto otherDevice = DeviceIdentity::loadOrCreate((dir_ / "other").string());
    ASSERT_TRUE(otherDevice);
    EXPECT_NE(otherDevice->id(), first->id());
    for (const std::string& line : log.lines()) EXPECT_EQ(line.find(first->id()), std::string::npos) << line;
}

TEST_F(DeviceIdentityTest, LooseOrDamagedFilesAreRepaired) {
    auto first = DeviceIdentity::loadOrCreate((dir_ / "data").string());
    ASSERT_TRUE(first);
    ::chmod(file().c_str(), 0644);
    EXPECT_EQ(DeviceIdentity::loadOrCreate((dir_ / "data").string())->id(), first->id());
    EXPECT_EQ(mode(), 0600u) << "permissions are tightened again";

    std::ofstream(file()) << "not an id\n";
    LogCapture log;
    auto renewed = DeviceIdentity::loadOrCreate((dir_ / "data").string());
    ASSERT_TRUE(renewed);
    EXPECT_TRUE(renewed->created());
    EXPECT_TRUE(log.contains("damaged"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "data" / "device-id.damaged")) << "the old file is kept aside";
    EXPECT_EQ(mode(), 0600u);
}

}  // namespace
}  // namespace zs
