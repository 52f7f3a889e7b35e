// Constants: the fixed tables, the weapon table's text form and the load and fallback rules,
// against a real store file in a scratch folder.
#include "data/Constants.h"
#include "engine/core/Log.h"

#include "data/Base64.h"
#include "data/RecordSerializer.h"
#include "data/RecordWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace zs {
namespace {

namespace fs = std::filesystem;

// Each test gets its own fixture object, so the scratch folder and the store are new every time
// and nothing one test writes can reach the next.
class ConstantsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the template has to be a writable
        // string. Only after the call does tmpl hold the real folder name.
        std::string tmpl = (fs::temp_directory_path() / "zs-data-XXXXXX").string();
        // A fatal failure in SetUp keeps the test body from running, so no test gets to use a null
        // prefs_.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        prefs_ = std::make_unique<PrefStore>(dir_ / "prefs");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A table that differs from the new one in every field kind.
    static WeaponsClass customTable() {
        WeaponsClass t;
        // Entry 0 starts with both flags off and entry 7 with both on, so the flags change in both
        // directions.
        t.wConf[0].avail = true;
        t.wConf[0].en = true;
        t.wConf[7].en = false;
        // A negative price shows that the sign survives the text form.
        t.wConf[3].price = -7;
        t.wConf[9].slot = 1;
        // The last character takes two bytes in UTF-8, so the name covers bytes above 0x7F as well
        // as ASCII.
        t.wConf[5].name = "pp90 \xc3\xa9";
        return t;
    }

    // Bytes of a weapon record with the fields given, for inputs the writer would never make.
    static std::string weaponBytes(std::string_view cls, int32_t version, uint32_t count,
                                   const std::function<void(RecordWriter&)>& entries) {
        // The record is a four-byte tag, the class name, the version, the entry count and then the
        // entries. The count is written as given and never compared with what the callback adds,
        // so a test can claim 64 entries and supply one.
        RecordWriter w;
        w.writeRaw(std::string_view("ZSR\x01", 4));
        w.writeString(cls);
        w.writeI32(version);
        w.writeU32(count);
        entries(w);
        return w.release();
    }

    fs::path dir_;
    // Held by pointer because the store can only be built once SetUp knows the folder.
    std::unique_ptr<PrefStore> prefs_;
};

// Checks the version, the length and the flags, not prices or names. That is enough to tell the
// new table from customTable(), where entry 0 is available and entry 7 is disabled. The ASSERT
// leaves only this helper; the calling test goes on.
void expectNewTable(const WeaponsClass& t) {
    EXPECT_EQ(t.ver(), 3);
    ASSERT_EQ(t.wConf.size(), 10u);
    for (size_t i = 0; i < t.wConf.size(); ++i) {
        SCOPED_TRACE(i);
        // Entry 7 is the one weapon a new player has, so both flags must equal i == 7.
        EXPECT_EQ(t.wConf[i].avail, i == 7);
        EXPECT_EQ(t.wConf[i].en, i == 7);
    }
}

TEST_F(ConstantsTest, NewWeaponTableHoldsTheStartingEntries) {
    // Each row gives the slot, the two flags, the price and the name. The order matters too, since
    // the tests address entries by index.
    const std::vector<WPStruct> expected = {
        {2, false, false, 100, "sniper"}, {1, false, false, 80, "minigun"}, {2, false, false, 100, "flamer"},
        {2, false, false, 50, "shotgun"}, {1, false, false, 30, "rifle"},   {1, false, false, 20, "pp90"},
        {0, false, false, 20, "revolver"}, {0, true, true, 0, "pistole"},   {0, false, false, 20, "desert"},
        {0, false, false, 50, "trusty44"}};
    const WeaponsClass t;
    EXPECT_EQ(t.version, 3);
    EXPECT_EQ(t.wConf, expected);
    // The base class reports 0, so the 3 comes from WeaponsClass itself.
    EXPECT_EQ(ParentClass().ver(), 0);
}

TEST_F(ConstantsTest, FixedTablesHoldTheirRowsInOrder) {
    EXPECT_EQ(Constants::objectives.size(), 14u);
    // The first and last keys are pinned along with the size, so moving or dropping a row at
    // either end fails here.
    EXPECT_EQ(Constants::objectives.begin()->key, "map_tutor_0");
    EXPECT_EQ((Constants::objectives.end() - 1)->key, "map3_2");
    EXPECT_EQ(*Constants::objectives.find("map1_1"),
              "Protect the base!\nYou must restrain zombie attacks and defend the base. Do not waste ammunition in "
              "vain.");
    EXPECT_EQ(*Constants::objectives.find("map_template_2"), "Level template 3.");
    // An unknown key yields a null pointer, not an empty text, so callers can tell the two apart.
    EXPECT_EQ(Constants::objectives.find("map_survive_0"), nullptr);

    EXPECT_EQ(Constants::fpsCam.size(), 14u);
    // find returns a pointer to the value. Without the dereference the check would prove only that
    // the key exists, not that its flag is true.
    for (auto key : {"map_tutor_1", "map1_1", "map3_1"}) EXPECT_TRUE(*Constants::fpsCam.find(key)) << key;
    EXPECT_FALSE(*Constants::fpsCam.find("map1_0"));

    // Three rows fewer than fpsCam: the template levels are absent here, which is different from
    // being present with 0.
    EXPECT_EQ(Constants::fastZombies.size(), 11u);
    for (auto key : {"map_template_0", "map_template_1", "map_template_2"})
        EXPECT_FALSE(Constants::fastZombies.contains(key)) << key;
    EXPECT_EQ(*Constants::fastZombies.find("map3_1"), 1.f);
    EXPECT_EQ(*Constants::fastZombies.find("map2_1"), 0.6f);
    EXPECT_EQ(*Constants::fastZombies.find("map_tutor_0"), 0.f);

    EXPECT_EQ(*Constants::perksAvail.find("all_perks"), "1;1;1;1;1;1");
    EXPECT_EQ(Constants::locationKey("map1", 0), "map1_0");
}

TEST_F(ConstantsTest, FreshStoreStoresAndReturnsTheDefault) {
    LogCapture log;
    const WeaponsClass loaded = Constants::LoadWeaponsClass(*prefs_, WeaponsClass());
    // flushCMD 0 with length 0 means the default was stored because nothing was there, not because
    // a flush was asked for or a decode failed.
    EXPECT_TRUE(log.contains("Class FLUSHED, name: weaponsClass flushCMD: 0 strlen: 0"));
    // A missing value must not also be reported as an error or a version change.
    EXPECT_EQ(log.lines().size(), 1u);
    expectNewTable(loaded);
    EXPECT_EQ(Constants::GetClassString(*prefs_, "weaponsClass"), Constants::getWeaponsB64(WeaponsClass()));
    // The stored default now loads quietly.
    log.clear();
    expectNewTable(Constants::LoadWeaponsClass(*prefs_, WeaponsClass()));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ConstantsTest, StoredTableIsLoadedBack) {
    Constants::SaveWeaponsClass(*prefs_, customTable());
    // The table has to be written to disk before the second store opens the same file.
    ASSERT_TRUE(prefs_->save());
    // Reading through a second store proves the table came from the file and not from the memory
    // of prefs_.
    PrefStore reopened(dir_ / "prefs");
    LogCapture log;
    EXPECT_EQ(Constants::LoadWeaponsClass(reopened, WeaponsClass()).wConf, customTable().wConf);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ConstantsTest, NineCharactersCountAsMissingTenAreDecoded) {
    {
        // Nine characters are below the limit, so no decode is tried and the flush command stays
        // 0.
        prefs_->setString("weaponsClass", "AAAAAAAAA");
        LogCapture log;
        expectNewTable(Constants::LoadWeaponsClass(*prefs_, WeaponsClass()));
        EXPECT_TRUE(log.contains("Class FLUSHED, name: weaponsClass flushCMD: 0 strlen: 9"));
        EXPECT_FALSE(log.contains("Class load ERROR"));
    }
    {
        // Ten characters are enough to be decoded, but 10 is not a multiple of four, so Base64
        // refuses them. The failure raises the flush command to 1.
        prefs_->setString("weaponsClass", "AAAAAAAAAA");
        LogCapture log;
        expectNewTable(Constants::LoadWeaponsClass(*prefs_, WeaponsClass()));
        const auto lines = log.lines();
        EXPECT_TRUE(log.contains("Class load ERROR, name: weaponsClass"));
        EXPECT_TRUE(log.contains("Class FLUSHED, name: weaponsClass flushCMD: 1 strlen: 10"));
        EXPECT_FALSE(log.contains("strlen: 9"));
    }
    // Both routes end the same way, with the default written over the bad text.
    EXPECT_EQ(Constants::GetClassString(*prefs_, "weaponsClass"), Constants::getWeaponsB64(WeaponsClass()));
}

TEST_F(ConstantsTest, OlderVersionIsReplacedByTheDefault) {
    WeaponsClass old = customTable();
    // Everything else in the table stays valid, so the version number alone causes the reload.
    old.version = 2;
    const std::string oldText = Constants::SaveClassToString(old);
    prefs_->setString("weaponsClass", oldText);
    LogCapture log;
    const WeaponsClass loaded = Constants::LoadWeaponsClass(*prefs_, WeaponsClass());
    expectNewTable(loaded);
    EXPECT_TRUE(log.contains("Class different version, name: weaponsClass reloading..."));
    // The logged length is that of the rejected text, taken before the default replaces it.
    EXPECT_TRUE(log.contains("Class FLUSHED, name: weaponsClass flushCMD: 1 strlen: " + std::to_string(oldText.size())));
    EXPECT_EQ(Constants::GetClassString(*prefs_, "weaponsClass"), Constants::getWeaponsB64(WeaponsClass()));
}

TEST_F(ConstantsTest, ExplicitFlushStoresTheDefaultOverAGoodTable) {
    Constants::SaveWeaponsClass(*prefs_, customTable());
    LogCapture log;
    // The last argument is the flush command. With 1 the default wins even though the stored table
    // would have loaded.
    expectNewTable(Constants::LoadClass(*prefs_, "weaponsClass", WeaponsClass(), 1));
    EXPECT_TRUE(log.contains("flushCMD: 1"));
    EXPECT_EQ(Constants::GetClassString(*prefs_, "weaponsClass"), Constants::getWeaponsB64(WeaponsClass()));
}

TEST_F(ConstantsTest, TextFormRoundTripsEveryEntryInOrder) {
    // The new table equals the fallback passed below, so it would pass even if decoding failed.
    // customTable() differs from the fallback and proves that the entries really come from the
    // text.
    for (const WeaponsClass& t : {WeaponsClass(), customTable()}) {
        const std::string text = Constants::getWeaponsB64(t);
        const WeaponsClass back = Constants::LoadWeaponsClassFromString(text, WeaponsClass());
        EXPECT_EQ(back.version, t.version);
        EXPECT_EQ(back.wConf, t.wConf);
    }
    // The text carries the class: it decodes to a WeaponsClass.
    std::string bytes;
    ASSERT_TRUE(Base64::decode(Constants::getWeaponsB64(WeaponsClass()), bytes));
    // The class name stands in plain bytes once the Base64 layer is removed.
    EXPECT_NE(bytes.find("WeaponsClass"), std::string::npos);
}

TEST_F(ConstantsTest, DamagedPeerTextGivesTheDefaultAndLeavesTheStoreAlone) {
    Constants::SaveWeaponsClass(*prefs_, customTable());
    const std::string stored = Constants::GetClassString(*prefs_, "weaponsClass");
    std::string damaged = Constants::getWeaponsB64(customTable());
    // Half the text cuts the record off in the middle of its entries.
    damaged.resize(damaged.size() / 2);

    WeaponsClass fallback;
    fallback.wConf[1].avail = true;  // the receiver's own default, not necessarily the new table
    LogCapture log;
    const WeaponsClass got = Constants::LoadWeaponsClassFromString(damaged, fallback);
    // Entry 1 is available only in this fallback, so equality shows that the caller's argument was
    // returned and not a newly built table.
    EXPECT_EQ(got.wConf, fallback.wConf);
    EXPECT_TRUE(log.contains("Class load ERROR, name: weaponsClass"));
    // Text from a peer never passes through the store, so no flush may be logged and the stored
    // table must stay as it was.
    EXPECT_FALSE(log.contains("FLUSHED"));
    EXPECT_EQ(Constants::GetClassString(*prefs_, "weaponsClass"), stored);

    // Another version from a peer: default too, no reload through the store.
    WeaponsClass v2 = customTable();
    v2.version = 2;
    // Drops the lines of the first half, so the checks below can only match what the version
    // mismatch logs.
    log.clear();
    EXPECT_EQ(Constants::LoadWeaponsClassFromString(Constants::getWeaponsB64(v2), fallback).wConf, fallback.wConf);
    EXPECT_TRUE(log.contains("Class different version, name: weaponsClass reloading..."));
    EXPECT_FALSE(log.contains("FLUSHED"));
    EXPECT_EQ(Constants::GetClassString(*prefs_, "weaponsClass"), stored);
}

TEST_F(ConstantsTest, HostileTextGivesTheDefault) {
    // nameLen is written separately from the name, so the two can disagree. The closure copies the
    // string_view but not its characters; that works because weaponBytes calls it within the same
    // full expression, while a temporary such as the 257-byte string still exists.
    auto entry = [](int32_t slot, uint8_t avail, uint32_t nameLen, std::string_view name) {
        return [=](RecordWriter& w) {
            w.writeI32(slot);
            w.writeU8(avail);
            w.writeU8(0);
            w.writeI32(0);
            w.writeU32(nameLen);
            w.writeRaw(name);
        };
    };
    const std::string good = RecordSerializer::toBytes(customTable());
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::string random(300, '\0');
    for (char& c : random) c = static_cast<char>(rng());

    struct Case { const char* name; std::string text; };  // text is Base64 unless noted
    // The rows sit just past a limit or break one rule of the format. For example, 65 entries
    // exceed the cap, while 64 are within it but fail because only one entry follows. A 257-byte
    // name is one byte too long, as the next test shows that 256 are accepted.
    std::vector<Case> cases = {
        {"random bytes", Base64::encode(random)},
        {"raw random bytes, not Base64", random},
        {"huge entry count", Base64::encode(weaponBytes("WeaponsClass", 3, 0xFFFFFFFFu, [](RecordWriter&) {}))},
        {"count above the cap", Base64::encode(weaponBytes("WeaponsClass", 3, 65, entry(0, 0, 1, "a")))},
        {"count larger than the bytes", Base64::encode(weaponBytes("WeaponsClass", 3, 64, entry(0, 0, 1, "a")))},
        {"huge name length", Base64::encode(weaponBytes("WeaponsClass", 3, 1, entry(0, 0, 0xFFFFFFF0u, "abc")))},
        {"name over 256 bytes",
         Base64::encode(weaponBytes("WeaponsClass", 3, 1, entry(0, 0, 257, std::string(257, 'n'))))},
        {"flag neither 0 nor 1", Base64::encode(weaponBytes("WeaponsClass", 3, 1, entry(0, 2, 1, "a")))},
        {"other class", Base64::encode(weaponBytes("ParentClass", 3, 0, [](RecordWriter&) {}))},
        {"huge class name length", Base64::encode(std::string("ZSR\x01\xff\xff\xff\xff", 8))},
        {"trailing bytes", Base64::encode(good + "x")},
        {"wrong tag", Base64::encode("ZSR\x02" + good.substr(4))},
        {"oversized text", std::string(Constants::kMaxTextLength + 4, 'A')},
        {"Base64 with whitespace", Base64::encode(good) + "\n"},
    };
    // Cuts at 0, 7, 14 and so on stop short of good.size(), so the complete record is never among
    // them. Cut 0 gives an empty text.
    for (size_t cut = 0; cut < good.size(); cut += 7)
        cases.push_back({"truncated record", Base64::encode(good.substr(0, cut))});

    const WeaponsClass fallback;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_EQ(Constants::LoadWeaponsClassFromString(c.text, fallback).wConf, fallback.wConf);
        // Every row must fail in decoding, the empty text included, because the nine-character
        // rule applies to the store and not to this call.
        EXPECT_TRUE(log.contains("Class load ERROR, name: weaponsClass"));
        // The same text in the store is replaced by the default.
        prefs_->setString("weaponsClass", c.text);
        // For an empty or very short text the store takes the missing-value route instead of the
        // error route, but the result is the same default.
        expectNewTable(Constants::LoadWeaponsClass(*prefs_, WeaponsClass()));
        EXPECT_EQ(Constants::GetClassString(*prefs_, "weaponsClass"), Constants::getWeaponsB64(WeaponsClass()));
    }
}

TEST_F(ConstantsTest, TableOfAnotherLengthWithinTheCapsDecodes) {
    WeaponsClass t;
    // Three entries plus the one added make four, so the reader must take the count from the
    // record and not insist on ten. The added name has 256 bytes, the longest that is accepted.
    t.wConf.resize(3);
    t.wConf.push_back({1, true, false, 5, std::string(256, 'n')});
    EXPECT_EQ(Constants::LoadWeaponsClassFromString(Constants::getWeaponsB64(t), WeaponsClass()).wConf, t.wConf);
}

}  // namespace
}  // namespace zs
