/*
 * Checks the synthesized sound set: that the names the game uses exist, that the samples are
 * usable, that building it twice gives the same result and that unknown names are reported. The
 * set is built once for the whole suite and shared through a static pointer, and the tests only
 * read from it. The determinism test builds a second library of its own to compare with.
 */
#include "engine/audio/ClipLibrary.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace zs {
namespace {

class ClipLibraryTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, unlike SetUp, which would repeat the synthesis
    // for every test.
    static void SetUpTestSuite() {
        library_ = new ClipLibrary();
        library_->synthesizeStandard();
    }
    static void TearDownTestSuite() {
        delete library_;
        library_ = nullptr;
    }
    static ClipLibrary* library_;
};
// The static member needs this one definition outside the class. It stays null until the suite is
// set up.
ClipLibrary* ClipLibraryTest::library_ = nullptr;

// Folds each sample's bit pattern into the hash in order, so a changed, moved or missing sample
// alters the result. Working on bits also tells 0.0 from -0.0, which compare equal as floats.
uint64_t hashSamples(const AudioClip& clip) {
    uint64_t h = 1469598103934665603ull;
    for (float s : clip.samples()) {
        uint32_t bits;
        // memcpy reads the float's bits without breaking the aliasing rules, as a pointer cast
        // would.
        std::memcpy(&bits, &s, 4);
        h = (h ^ bits) * 1099511628211ull;
    }
    return h;
}

TEST_F(ClipLibraryTest, EveryFamilyTheGameAsksForExists) {
    // The lengths are inclusive limits in seconds and apply to every variant of the family, not to
    // their average.
    struct Family { const char* base; int variants; float minLength; float maxLength; };
    const Family families[] = {
        {"shot_pistol", 2, 0.2f, 1.f},   {"shot_revolver", 2, 0.2f, 1.f}, {"shot_rifle", 2, 0.2f, 1.f},
        {"shot_smg", 2, 0.1f, 1.f},      {"shot_minigun", 2, 0.1f, 1.f},  {"shot_shotgun", 2, 0.3f, 1.5f},
        {"shot_sniper", 2, 0.3f, 1.5f},  {"impact_concrete", 2, 0.1f, 1.f}, {"impact_metal", 2, 0.1f, 1.f},
        {"impact_wood", 2, 0.1f, 1.f},   {"impact_flesh", 2, 0.1f, 1.f},  {"impact_dirt", 2, 0.1f, 1.f},
        {"impact_water", 2, 0.1f, 1.f},  {"zombie_idle", 3, 0.5f, 3.f},   {"zombie_pursuit", 3, 0.5f, 3.f},
        {"zombie_rage", 3, 0.5f, 3.f},   {"zombie_attack", 3, 0.3f, 2.f}, {"zombie_hurt", 3, 0.3f, 2.f},
        {"zombie_burning", 3, 0.5f, 3.f}, {"zombie_death", 2, 0.5f, 3.f}, {"player_hurt", 3, 0.2f, 2.f},
        {"player_death", 2, 0.5f, 3.f},  {"explosion", 3, 1.f, 4.f},      {"win", 2, 1.f, 4.f},
        {"fail", 2, 1.f, 4.f},           {"music", 3, 6.f, 30.f},         {"music_calm", 1, 6.f, 30.f},
        {"music_combat", 1, 6.f, 30.f},  {"music_victory", 2, 2.f, 5.f},  {"music_defeat", 2, 2.f, 5.f},
    };
    for (const Family& f : families) {
        SCOPED_TRACE(f.base);
        auto clips = library_->variants(f.base);
        // The count must match exactly, so an extra variant fails just as a missing one does.
        ASSERT_EQ(int(clips.size()), f.variants);
        for (const auto& clip : clips) {
            EXPECT_GE(clip->length(), f.minLength);
            EXPECT_LE(clip->length(), f.maxLength);
        }
    }
    // These are looked up by their plain name. Variants of a family carry a number after the base
    // name, as "music_0" does.
    for (const char* single : {"flamethrower_loop", "reload_pistol", "reload_rifle", "reload_shotgun", "reload_sniper",
                               "reload_flamethrower", "pump_shotgun", "bolt_sniper", "ui_click", "ui_box_open",
                               "pickup_weapon", "pickup_ammo", "pickup_health", "pickup_armor", "headshot",
                               "alarm_proximity", "alarm_deadzone", "fire_rate_switch", "grenade_bounce"}) {
        EXPECT_TRUE(library_->contains(single)) << single;
    }
}

TEST_F(ClipLibraryTest, SamplesAreFiniteAndInRange) {
    for (const std::string& name : library_->names()) {
        auto clip = library_->get(name);
        float peak = 0.f;
        bool finite = true;
        for (float s : clip->samples()) {
            // Tracked apart from the peak, because std::max(peak, NaN) keeps the old peak and a
            // NaN would pass unseen.
            finite = finite && std::isfinite(s);
            peak = std::max(peak, std::fabs(s));
        }
        EXPECT_TRUE(finite) << name;
        EXPECT_LE(peak, 1.f) << name;
        EXPECT_GT(peak, 0.1f) << name << " is (nearly) silent";
    }
    // Loops join without a jump: the seam is no larger a step than the clip takes inside.
    for (const char* loop : {"flamethrower_loop", "alarm_proximity", "alarm_deadzone", "music_0", "music_1", "music_2",
                             "music_calm_0", "music_combat_0"}) {
        const auto& s = library_->get(loop)->samples();
        float inner = 0.f;
        // Finds the largest step between neighbouring samples, as a measure of how rough the clip
        // is by itself. A noisy loop may have a larger seam than a smooth one.
        for (size_t i = 1; i < s.size(); ++i) inner = std::max(inner, std::fabs(s[i] - s[i - 1]));
        // The step from the last sample back to the first is what is heard when the loop wraps. It
        // may exceed the largest inner step by 5 percent.
        EXPECT_LE(std::fabs(s.front() - s.back()), inner * 1.05f) << loop;
    }
}

TEST_F(ClipLibraryTest, SynthesisIsDeterministic) {
    ClipLibrary again;
    again.synthesizeStandard();
    // Fatal on a mismatch, since the loop below looks up every name in both libraries and uses the
    // clips at once.
    ASSERT_EQ(again.names(), library_->names());
    for (const std::string& name : library_->names()) {
        auto a = library_->get(name);
        auto b = again.get(name);
        // Compared besides the hash, so that a difference in length is reported as such.
        EXPECT_EQ(a->frames(), b->frames()) << name;
        EXPECT_EQ(hashSamples(*a), hashSamples(*b)) << name;
    }
    // Modest memory: about 26 MB for everything, most of it the five zombie throats' voices
    // (14 MB) and the level music (5.4 MB of loops and stingers), which a desktop holds easily.
    EXPECT_LT(library_->bytes(), size_t(32) << 20);
}

TEST_F(ClipLibraryTest, MissingNamesWarnAndReturnNothing) {
    // Must exist before the lookups, because it has to catch the warning they log.
    LogCapture log;
    EXPECT_EQ(library_->get("shot_laser_0"), nullptr);
    // An unknown family gives an empty list, so a caller must check for that before picking a
    // variant.
    EXPECT_TRUE(library_->variants("shot_laser").empty());
    EXPECT_TRUE(log.contains("Warning: No audio clip named \"shot_laser_0\""));
}

}  // namespace
}  // namespace zs
