// The device identity: made once, the same on every later run, owner-only, never logged.
#include "engine/services/DeviceIdentity.h"

#include "engine/core/Log.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zs {
namespace {

// Each test works in a temporary directory of its own, with the identity stored in its "data"
// subdirectory. Calling loadOrCreate again on that directory stands for a later run of the
// program.
class DeviceIdentityTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return dir_ / "data" / DeviceIdentity::kFileName; }
    unsigned mode() const {
        // Zeroed first, so that a file that cannot be examined yields mode 0 and fails the
        // comparison with 0600.
        struct stat info {};
        ::stat(file().c_str(), &info);
        // Keeps the nine permission bits and drops the file type bits that st_mode also holds.
        return info.st_mode & 0777;
    }
    /// The contents of the copies kept aside, sorted.
    std::vector<std::string> asideContents() const {
        std::vector<std::string> contents;
        for (const auto& entry : std::filesystem::directory_iterator(dir_ / "data")) {
            // rfind with position 0 can match only at the start, so this skips names that lack the
            // prefix.
            if (entry.path().filename().string().rfind("device-id.damaged-", 0) != 0) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        // Directory iteration has no fixed order, so comparing the lists needs a sort.
        std::sort(contents.begin(), contents.end());
        return contents;
    }
    test::TempDir temp_{"zs-identity-"};
    // Initialised from temp_, so it has to be declared after it.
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

    // A directory without an identity stands for another device and must get a different id.
    auto otherDevice = DeviceIdentity::loadOrCreate((dir_ / "other").string());
    ASSERT_TRUE(otherDevice);
    EXPECT_NE(otherDevice->id(), first->id());
    // The capture was opened before the first call, so lines from both creating and reading the id
    // are searched.
    for (const std::string& line : log.lines()) EXPECT_EQ(line.find(first->id()), std::string::npos) << line;
}

TEST_F(DeviceIdentityTest, LooseOrDamagedFilesAreRepaired) {
    auto first = DeviceIdentity::loadOrCreate((dir_ / "data").string());
    ASSERT_TRUE(first);
    ::chmod(file().c_str(), 0644);
    // Loose permissions are not damage: the id is kept and only the mode changes.
    EXPECT_EQ(DeviceIdentity::loadOrCreate((dir_ / "data").string())->id(), first->id());
    EXPECT_EQ(mode(), 0600u) << "permissions are tightened again";

    std::ofstream(file()) << "not an id\n";
    LogCapture log;
    auto renewed = DeviceIdentity::loadOrCreate((dir_ / "data").string());
    ASSERT_TRUE(renewed);
    EXPECT_TRUE(renewed->created());
    EXPECT_TRUE(log.contains("damaged"));
    // The aside copy holds the exact bytes, line end included.
    EXPECT_EQ(asideContents(), std::vector<std::string>{"not an id\n"}) << "the old file is kept aside";
    EXPECT_EQ(mode(), 0600u);
}

TEST_F(DeviceIdentityTest, EveryDamagedCopyIsKeptUnderItsOwnName) {
    // Writing through ofstream does not create missing directories, and here the file is written
    // before loadOrCreate has ever run.
    std::filesystem::create_directories(dir_ / "data");
    // Two damages within the same second: the second copy must not replace the first.
    for (const char* damage : {"first damage", "second damage", "third damage"}) {
        // From the second pass on this overwrites the valid id that the previous pass has just
        // made, so three separate copies must end up aside.
        std::ofstream(file()) << damage;
        ASSERT_TRUE(DeviceIdentity::loadOrCreate((dir_ / "data").string()));
    }
    // The texts sort alphabetically into the order in which they were written.
    EXPECT_EQ(asideContents(), (std::vector<std::string>{"first damage", "second damage", "third damage"}));
}

TEST_F(DeviceIdentityTest, BlanksAndLineEndsAroundTheIdAreAccepted) {
    const std::string id = "0123456789abcdef0123456789abcdef";
    for (const std::string& stored : {id + "\r\n", id, "  " + id + " \t\n", "\n" + id + "\r\n\r\n"}) {
        std::filesystem::create_directories(dir_ / "data");
        // Binary mode writes the carriage returns and line feeds exactly as given.
        std::ofstream(file(), std::ios::binary) << stored;
        auto loaded = DeviceIdentity::loadOrCreate((dir_ / "data").string());
        ASSERT_TRUE(loaded);
        EXPECT_FALSE(loaded->created());
        EXPECT_EQ(loaded->id(), id);
        // Surrounding blanks must not trigger a repair, which would leave a copy here.
        EXPECT_TRUE(asideContents().empty());
    }
    // Blanks inside the id are damage, not decoration.
    std::ofstream(file(), std::ios::binary) << id.substr(0, 16) << " " << id.substr(16) << "\n";
    // The two halves of sixteen characters are not joined across the blank; a new id is made
    // instead.
    EXPECT_TRUE(DeviceIdentity::loadOrCreate((dir_ / "data").string())->created());
}

}  // namespace
}  // namespace zs
