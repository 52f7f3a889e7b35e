// PrefStore: typed values across a reload, defaults, damaged files kept aside, and a save that
// survives being killed at any moment.
#include "engine/prefs/PrefStore.h"

#include "engine/core/Log.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zs {
namespace {

namespace fs = std::filesystem;

// Runs the preference store against real files in a temporary folder of its own for each test.
// Most tests write through one store and open another on the same path, so the values compared
// have come from disk. A store reads its file when it is constructed, and changes reach the disk
// through save. The damage tests write bad bytes directly and then look for the copies set aside
// next to the file. The last test kills a saving child process and checks that each file left
// behind is whole.
class PrefStoreTest : public ::testing::Test {
protected:

    // Binary mode keeps the bytes unchanged for exact comparison. A file that cannot be opened
    // reads as an empty string.
    std::string readFile(const fs::path& p) const {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Replaces the whole file. The stream is a temporary, so it is flushed and closed by the end
    // of the statement, before a store opens the file.
    void writeFile(const fs::path& p, const std::string& text) const {
        std::ofstream(p, std::ios::binary) << text;
    }
    // Looks only at the top level of the folder. The order of the result is unspecified, so
    // callers rely on the count or on a single copy.
    std::vector<fs::path> damagedCopies() const {
        std::vector<fs::path> out;
        for (auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().starts_with("prefs.damaged-")) out.push_back(e.path());
        return out;
    }

    // Must stay above the two paths: members are initialised in declaration order, and both paths
    // derive from this folder.
    test::TempDir temp_{"zs-prefs-"};
    const fs::path dir_ = temp_.path();
    const fs::path file_ = dir_ / "prefs";
};

TEST_F(PrefStoreTest, ValuesOfEveryTypeSurviveSaveAndReload) {
    struct Row { const char* key; PrefFile::Value value; };
    // The rows sit at the edges of each type: the smallest int, a float without an exact binary
    // form, infinity, the smallest subnormal, and text holding line breaks, control bytes and
    // separators. Even the empty key must work.
    const std::vector<Row> rows = {
        {"Version", int32_t{1004}},
        {"min", int32_t{INT32_MIN}},
        {"resolGain", 0.1f},
        {"neg", -2.5e-38f},
        {"big", 3.4e38f},
        {"inf", INFINITY},
        {"subnormal", std::numeric_limits<float>::denorm_min()},
        {"email", std::string("a b\\c\nd\te\x01" "\x7f" "=;\xc3\xa9")},
        {"empty", std::string()},
        {"key with spaces\nand\\lines", std::string("x")},
        {"", int32_t{7}},
    };
    {
        PrefStore prefs(file_);
        for (const auto& r : rows) {
            // A variant holds one alternative at a time, so just one of these three setters runs
            // for a row.
            if (auto* i = std::get_if<int32_t>(&r.value)) prefs.setInt(r.key, *i);
            if (auto* f = std::get_if<float>(&r.value)) prefs.setFloat(r.key, *f);
            if (auto* s = std::get_if<std::string>(&r.value)) prefs.setString(r.key, *s);
        }
        ASSERT_TRUE(prefs.save());
    }
    // Capture starts before the store is built, because loading in the constructor is where a
    // warning would appear.
    LogCapture log;
    PrefStore again(file_);
    EXPECT_FALSE(log.contains("Warning"));
    ASSERT_EQ(again.entries().size(), rows.size());
    for (const auto& r : rows) {
        SCOPED_TRACE(r.key);
        // Floats bit-exact: the file keeps the shortest text that reads back to the same float.
        if (auto* i = std::get_if<int32_t>(&r.value)) {
            // The defaults in these three reads differ from every stored value, so a lost key
            // cannot pass by accident.
            EXPECT_EQ(again.getInt(r.key, -1), *i);
        } else if (auto* f = std::get_if<float>(&r.value)) {
            EXPECT_EQ(again.getFloat(r.key, -1.f), *f);
        } else {
            EXPECT_EQ(again.getString(r.key, "?"), std::get<std::string>(r.value));
        }
    }
    // No row contains a carriage return, so one found here would have come from the writer's line
    // endings.
    EXPECT_EQ(readFile(file_).find('\r'), std::string::npos);
}

TEST_F(PrefStoreTest, MissingKeysAndOtherTypesGiveTheDefault) {
    PrefStore prefs(file_);
    prefs.setInt("i", 5);
    prefs.setFloat("f", 1.5f);
    prefs.setString("s", "text");
    EXPECT_EQ(prefs.getInt("missing", 42), 42);
    EXPECT_EQ(prefs.getFloat("missing", 2.f), 2.f);
    EXPECT_EQ(prefs.getString("missing", "null"), "null");
    // Read with a type other than the one written.
    EXPECT_EQ(prefs.getInt("f", -1), -1);
    // Types are not converted: the float 1.5 read as an int gives the default -1, not 1.
    EXPECT_EQ(prefs.getInt("s", -1), -1);
    EXPECT_EQ(prefs.getFloat("i", -1.f), -1.f);
    EXPECT_EQ(prefs.getFloat("s", -1.f), -1.f);
    EXPECT_EQ(prefs.getString("i", "d"), "d");
    EXPECT_EQ(prefs.getString("f", "d"), "d");
    // A write with another type replaces both value and type.
    prefs.setString("i", "now a string");
    EXPECT_EQ(prefs.getInt("i", -1), -1);
    EXPECT_EQ(prefs.getString("i"), "now a string");
}

TEST_F(PrefStoreTest, DeleteKeyAndDeleteAllAreKeptBySave) {
    {
        PrefStore prefs(file_);
        prefs.setInt("a", 1);
        prefs.setInt("b", 2);
        prefs.setString("c", "3");
        ASSERT_TRUE(prefs.save());
        prefs.deleteKey("a");
        // Deleting an absent key must leave the other entries alone.
        prefs.deleteKey("not there");
        EXPECT_FALSE(prefs.hasKey("a"));
        EXPECT_TRUE(prefs.hasKey("b"));
        // The file already holds "a", so this save has to replace the old content instead of
        // adding to it.
        ASSERT_TRUE(prefs.save());
    }
    {
        PrefStore prefs(file_);
        EXPECT_FALSE(prefs.hasKey("a"));
        EXPECT_EQ(prefs.getInt("b"), 2);
        // This empties only the store in memory until the save below; the third store then proves
        // that the file is empty too.
        prefs.deleteAll();
        EXPECT_FALSE(prefs.hasKey("b"));
        EXPECT_FALSE(prefs.hasKey("c"));
        ASSERT_TRUE(prefs.save());
    }
    PrefStore prefs(file_);
    EXPECT_TRUE(prefs.entries().empty());
}

TEST_F(PrefStoreTest, MissingFileStartsEmptyWithoutWarningAndSaveCreatesTheFolder) {
    LogCapture log;
    const fs::path nested = dir_ / "a" / "b" / "prefs";
    PrefStore prefs(nested);
    EXPECT_TRUE(prefs.entries().empty());
    EXPECT_TRUE(log.lines().empty());
    prefs.setInt("x", 1);
    ASSERT_TRUE(prefs.save());
    EXPECT_EQ(PrefStore(nested).getInt("x"), 1);
    // Expects mode 0600, so other users cannot read the preferences. The mask leaves out the
    // set-id and sticky bits.
    EXPECT_EQ(fs::status(nested).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(PrefStoreTest, DamagedFileIsKeptAsideAndTheStoreStartsEmpty) {
    std::string good;
    {
        PrefStore prefs(file_);
        prefs.setInt("Version", 1004);
        prefs.setString("weaponsClass", "abcdefghijkl");
        prefs.setFloat("SensX", 2.f);
        ASSERT_TRUE(prefs.save());
        // A valid file as text, from which the damaged variants are cut or edited.
        good = readFile(file_);
    }
    std::string flipped = good;
    // 1004 becomes 2004, a number of the same length.
    flipped[good.find("1004")] = '2';  // a changed value: only the checksum shows it
    std::string extraLine = good;
    // The new entry goes just before the closing line, which itself stays unchanged.
    extraLine.insert(good.find("end "), "i extra 1\n");
    struct Case { const char* name; std::string text; };
    // The cut after an entry keeps everything through the first line break at or after offset 12.
    // The random bytes pass an explicit length of 11, because a plain C string would stop at the
    // first zero byte.
    const std::vector<Case> cases = {
        {"empty file", ""},
        {"truncated in the header", good.substr(0, 4)},
        {"truncated after an entry", good.substr(0, good.find('\n', 12) + 1)},
        {"truncated in the closing line", good.substr(0, good.size() - 3)},
        {"no final newline", good.substr(0, good.size() - 1)},
        {"value changed", flipped},
        {"entry added without checksum", extraLine},
        {"bytes after the end", good + "x"},
        {"random bytes", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11)},
        {"other format", "Version=1004\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the copies of the previous case, so the single copy expected below belongs to
        // this one.
        for (auto& p : damagedCopies()) fs::remove(p);
        writeFile(file_, c.text);
        LogCapture log;
        PrefStore prefs(file_);
        EXPECT_TRUE(prefs.entries().empty());
        EXPECT_EQ(log.count("Warning: Preference file"), 1);
        const auto copies = damagedCopies();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(readFile(copies[0]), c.text);  // kept byte for byte
        EXPECT_TRUE(log.contains(copies[0].string()));
        // The bad file is moved away, not just copied, so its path is free for the next save.
        EXPECT_FALSE(fs::exists(file_));
        prefs.setInt("fresh", 1);
        ASSERT_TRUE(prefs.save());
        EXPECT_EQ(PrefStore(file_).getInt("fresh"), 1);
    }
}

TEST_F(PrefStoreTest, SecondDamageInTheSameSecondKeepsBothCopies) {
    writeFile(file_, "garbage one");
    { PrefStore prefs(file_); }
    // The first store has already moved the first garbage aside, so this creates a new file at the
    // same path.
    writeFile(file_, "garbage two");
    { PrefStore prefs(file_); }
    // A single copy here would mean that the second one had overwritten the first.
    EXPECT_EQ(damagedCopies().size(), 2u);
}

TEST_F(PrefStoreTest, FailedSaveLogsAnErrorAndKeepsValuesInMemory) {
    // A regular file in the place of a parent folder makes the save fail even for root, whom
    // permission bits would not stop.
    writeFile(dir_ / "blocker", "a file where the folder should be");
    PrefStore prefs(dir_ / "blocker" / "prefs");
    prefs.setInt("x", 3);
    LogCapture log;
    EXPECT_FALSE(prefs.save());
    EXPECT_TRUE(log.contains("Error: Cannot save preferences"));
    EXPECT_EQ(prefs.getInt("x"), 3);
}

// A child process saves two alternating large contents as fast as it can; the parent kills it
// at random moments. Whatever the moment, the file must read back as one complete content.
TEST_F(PrefStoreTest, KillDuringSaveLeavesOldOrNewContent) {
    // With values of just over 200 characters, each save writes more than 80 KB, which gives a
    // kill time to land in the middle.
    constexpr int kKeys = 400;
    const std::string padding(200, 'p');
    // Every value carries the generation, so a file mixed from two saves would show in the
    // comparison below.
    auto fill = [&](PrefStore& prefs, int generation) {
        for (int k = 0; k < kKeys; ++k) prefs.setString("key" + std::to_string(k), std::to_string(generation) + padding);
        prefs.setInt("generation", generation);
    };
    {
        PrefStore prefs(file_);
        fill(prefs, 0);
        ASSERT_TRUE(prefs.save());
    }
    // The fixed seed repeats the same delays on each run, although the point the child has reached
    // still varies.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> delayUs(0, 15000);
    int lastGeneration = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        // Round 0 counts from 1000000 and round 1 from 2000000, so a generation tells which round
        // wrote it.
        const int base = (round + 1) * 1000000;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child never leaves its loop, so it cannot return into the test framework and run the
        // remaining tests a second time.
        if (child == 0) {
            Log::setQuiet(true);
            PrefStore prefs(file_);
            for (int g = base;; ++g) {
                fill(prefs, g);
                prefs.save();
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        // Reaps the child and makes sure it has ended before the parent opens the file.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        LogCapture log;
        PrefStore prefs(file_);
        EXPECT_FALSE(log.contains("Warning"));
        // 400 keys plus the generation entry make 401.
        ASSERT_EQ(prefs.entries().size(), static_cast<size_t>(kKeys + 1));
        const int generation = prefs.getInt("generation", -1);
        // Either what the previous round left, or something this child wrote completely.
        EXPECT_TRUE(generation == lastGeneration || generation >= base) << generation;
        const std::string expected = std::to_string(generation) + padding;
        for (int k = 0; k < kKeys; ++k) ASSERT_EQ(prefs.getString("key" + std::to_string(k)), expected) << k;
        // If the next child is killed before its first complete save, this is the generation that
        // must still be there.
        lastGeneration = generation;
    }
    // The child's own loading counts here too: a damaged file found by it would also have left a
    // copy.
    EXPECT_TRUE(damagedCopies().empty());
}

}  // namespace
}  // namespace zs
