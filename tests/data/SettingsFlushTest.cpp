// The two clearing rules and the key catalogue they write through.
#include "data/SettingsFlush.h"

#include "data/Constants.h"
#include "engine/core/Log.h"
#include "data/PrefKeys.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zs {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty store in a scratch folder of its own. The tests that need an older
// installation fill it with fillOldStore, whose version argument decides whether the store counts
// as outdated: 1003 does, 1004 does not.
class SettingsFlushTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "zs-flush-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        prefs_ = std::make_unique<PrefStore>(dir_ / "prefs");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A store as an older installation leaves it: settings, progress, results, weapons.
    void fillOldStore(int32_t version) {
        keys::Version.write(*prefs_, version);
        keys::SensX.write(*prefs_, 4.f);
        keys::godmode.write(*prefs_, 1);
        keys::totalFrags.write(*prefs_, 900);
        keys::locationName.write(*prefs_, "map2");
        keys::result("map1").write(*prefs_, "12;0;0");
        Constants::SaveWeaponsClass(*prefs_, WeaponsClass());
        // Written without a catalogue key, so it shows whether clearing removes keys this code
        // does not know about.
        prefs_->setInt("ads_consent", 1);  // a platform package's key in the same store
    }

    fs::path dir_;
    std::unique_ptr<PrefStore> prefs_;
};

TEST_F(SettingsFlushTest, OutdatedVersionClearsEveryKeyAndWritesTheSettings) {
    fillOldStore(1003);
    LogCapture log;
    // The arguments after the store are the native width, the native height and whether the device
    // is an iPhone.
    EXPECT_TRUE(SettingsFlush::flushIfOutdated(*prefs_, 1920, 1080, false));
    EXPECT_TRUE(log.contains("Settings flushed. Native res: 1920x1080"));

    PrefStore reopened(dir_ / "prefs");  // the flush is saved
    // Four keys are left: the version, the two native sizes and the resolution gain. The count
    // also proves that the sensitivity, the frags and ads_consent are gone.
    EXPECT_EQ(reopened.entries().size(), 4u);
    EXPECT_EQ(keys::Version.read(reopened), 1004);
    // The 0 is what a missing key would give, so 1920 must have been stored.
    EXPECT_EQ(keys::nativeWidth.read(reopened, 0), 1920);
    EXPECT_EQ(keys::nativeHeight.read(reopened, 0), 1080);
    EXPECT_EQ(keys::resolGain.read(reopened), 0.5f);
    EXPECT_FALSE(reopened.hasKey("weaponsClass"));
    EXPECT_FALSE(reopened.hasKey("result_map1"));
    // The key is gone, so the reader gives the catalogue default, which is the four-letter text
    // "null" and not a null pointer.
    EXPECT_EQ(keys::locationName.read(reopened), "null");
    // The weapon table is rebuilt from its default on the next load.
    LogCapture load;
    // The returned table is not needed here; the log shows that the load found nothing stored.
    Constants::LoadWeaponsClass(reopened, WeaponsClass());
    EXPECT_TRUE(load.contains("Class FLUSHED, name: weaponsClass flushCMD: 0 strlen: 0"));
}

TEST_F(SettingsFlushTest, FreshStoreFlushesAndIPhoneKeepsFullResolution) {
    LogCapture log;
    // The store has no version yet, and that counts as outdated.
    EXPECT_TRUE(SettingsFlush::flushIfOutdated(*prefs_, 750, 1334, true));
    EXPECT_TRUE(log.contains("Settings flushed. Native res: 750x1334"));
    // The gain is 1 here against 0.5 in the previous test, where the iPhone flag was false.
    EXPECT_EQ(keys::resolGain.read(*prefs_), 1.f);
}

TEST_F(SettingsFlushTest, CurrentVersionIsLeftUntouched) {
    fillOldStore(1004);
    // auto without a reference keeps a copy, so the later comparison is not the store against
    // itself.
    const auto before = prefs_->entries();
    LogCapture log;
    EXPECT_FALSE(SettingsFlush::flushIfOutdated(*prefs_, 1920, 1080, false));
    EXPECT_EQ(prefs_->entries(), before);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(SettingsFlushTest, DebugChordClearsEverythingAndTheNextMenuRebuilds) {
    fillOldStore(1004);
    LogCapture log;
    SettingsFlush::flushLocalStat(*prefs_);
    EXPECT_TRUE(log.contains("Flush local stat"));
    EXPECT_TRUE(prefs_->entries().empty());
    // A second store opened on the same file shows that the clearing reached the disk.
    EXPECT_TRUE(PrefStore(dir_ / "prefs").entries().empty());
    // Clearing removed the version as well, so the next check treats the store as outdated and
    // writes the settings again.
    EXPECT_TRUE(SettingsFlush::flushIfOutdated(*prefs_, 800, 600, false));
}

TEST(PrefKeys, ReadersGetTheCatalogueDefaults) {
    const fs::path file = fs::temp_directory_path() / "zs-prefkeys-never-written";
    // Nothing is ever written to this path, so every read below falls back to a default.
    PrefStore empty(file);
    EXPECT_EQ(keys::locationNum.read(empty), 0);
    // A default passed by the caller takes the place of the catalogue's, so one key can read as 0
    // or -1 depending on who asks.
    EXPECT_EQ(keys::locationNum.read(empty, keys::kLocationNumNoZone), -1);
    EXPECT_EQ(keys::InvertY.read(empty), -1.f);
    // The two defaults have opposite signs, so choosing the wrong one would reverse the vertical
    // axis.
    EXPECT_EQ(keys::InvertY.read(empty, keys::kInvertYAfterOwnWrite), 1.f);
    EXPECT_EQ(keys::SensY.read(empty), 2.f);
    EXPECT_EQ(keys::locationFragsMax.read(empty), 10);
    EXPECT_EQ(keys::locationName.read(empty), "null");
    EXPECT_EQ(keys::result("map3").name, "result_map3");
    EXPECT_EQ(keys::result("map3").read(empty), "");
}

}  // namespace
}  // namespace zs
