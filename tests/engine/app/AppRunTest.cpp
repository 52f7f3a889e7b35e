/*
 * Runs the application from options to exit code, mostly in-process and at the end through the
 * built binary. A small module registers a scene holding one component, which copies what it sees
 * of input, time and random numbers into a Seen owned by the test. Input comes from script files
 * written to the temp directory, and a run ends on its time or frame budget or on a scripted quit.
 */
#include "engine/app/App.h"
#include "engine/app/ScriptedInput.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

namespace zs {
namespace {

// Lives outside the app so it can be read after the run. The weapon value -1 means that the
// scripted call never arrived.
struct Seen {
    int64_t frames = 0;
    int weapon = -1;
    bool sprintHeld = false;
    float horizontal = 0.f;
    int touches = 0;
    uint64_t firstRandom = 0;
};

// Reads input each frame and takes a scripted on-screen call.
class Watcher : public Component {
public:
    Seen* seen = nullptr;
    // Makes the method callable by name, which the script's "call" line relies on.
    static void describe(TypeBuilder<Watcher>& t) { t.invokable("OnWeaponSelect", &Watcher::OnWeaponSelect); }
    // Runs after the module has set `seen`; the pointer is still null while the component is being
    // added.
    void start() override { seen->firstRandom = random().next(); }
    void update() override {
        seen->frames = time().frameCount();
        // Latches the value: the key is down only from 0.1 s to 0.2 s, long before the test looks.
        seen->sprintHeld |= input().getButton("Sprint");
        if (input().getAxis("Horizontal") != 0.f) seen->horizontal = input().getAxis("Horizontal");
        seen->touches = std::max(seen->touches, input().touchCount());
    }
    void OnWeaponSelect(int slot) { seen->weapon = slot; }
};

std::string writeFile(const std::string& name, const std::string& text) {
    std::string path = ::testing::TempDir() + "/" + name;
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the app opens the file.
    std::ofstream(path) << text;
    return path;
}

AppOptions headless(std::vector<std::string> extra) {
    extra.insert(extra.begin(), "--headless");
    AppOptionsResult r = parseAppOptions(extra);
    // A non-fatal check, because the fatal ASSERT form cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(r.ok()) << r.error;
    return r.options;
}

GameModule watcherModule(Seen& seen) {
    // Both lambdas hold the Seen by reference, so it must outlive the app's run.
    return [&seen](Engine& engine, const AppOptions&) {
        engine.scenes().registerScene("watch", [&seen](Scene& s) {
            s.createObject("Weapon Button").addComponent<Watcher>().seen = &seen;
        });
    };
}

TEST(AppRun, FixedStepRunsScriptedInputAndCalls) {
    Seen seen;
    const std::string script = writeFile("script.txt",
                                         "0.1 key down left shift\n"
                                         "0.2 key up left shift\n"
                                         "0.3 axis Horizontal -1\n"
                                         "f30 touch 1 began 10 10\n"
                                         "0.6 call \"Weapon Button\" OnWeaponSelect 2\n");
    // The script mixes times in seconds with a frame number, "f30", and all of its entries fall
    // within the 60 frames of this run.
    App app(headless({"--scene", "watch", "--seconds", "1", "--fixed-dt", "--script", script}));
    app.addModule(watcherModule(seen));
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(seen.frames, 60);  // 1 s of 1/60 frames
    EXPECT_TRUE(seen.sprintHeld);
    EXPECT_EQ(seen.horizontal, -1.f);
    EXPECT_EQ(seen.touches, 1);
    EXPECT_EQ(seen.weapon, 2);
}

TEST(AppRun, SameSeedSameRandomStream) {
    Seen a, b, c;
    // Each pass builds a new App, so the seed option is the only thing that differs between the
    // runs.
    for (auto [seen, seed] : {std::pair{&a, "7"}, std::pair{&b, "7"}, std::pair{&c, "8"}}) {
        App app(headless({"--scene", "watch", "--frames", "3", "--fixed-dt", "--seed", seed}));
        app.addModule(watcherModule(*seen));
        ASSERT_EQ(app.run(), 0);
    }
    EXPECT_EQ(a.frames, 3);
    EXPECT_EQ(a.firstRandom, b.firstRandom);
    EXPECT_NE(a.firstRandom, c.firstRandom);
}

TEST(AppRun, StartUpErrorsExitNonZero) {
    LogCapture log;
    App unknown(headless({"--scene", "Atlantis", "--frames", "1"}));
    EXPECT_NE(unknown.run(), 0);
    EXPECT_TRUE(log.contains("Scene \"Atlantis\" is not registered"));
    App noScript(headless({"--frames", "1", "--script", "/nonexistent/script.txt"}));
    EXPECT_NE(noScript.run(), 0);
    App quits(headless({"--fixed-dt", "--script", writeFile("quit.txt", "f5 quit\n")}));
    EXPECT_EQ(quits.run(), 0);  // no budget: the script's quit ends it
}

int runBinary(const std::string& args) {
    const std::string cmd = std::string(ZS_BINARY_DIR "/app/zsurvive ") + args + " > /dev/null 2>&1";
    int status = std::system(cmd.c_str());
    // Unpacks the wait status into the exit code; -1 stands for a process that did not exit
    // normally, such as one ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AppRun, BinaryRunsHeadlessAndRejectsBadOptions) {
    EXPECT_EQ(runBinary("--headless --seconds 2"), 0);
    // Pins the exact exit code for a bad option, whereas the unknown scene below only has to give
    // something other than 0.
    EXPECT_EQ(runBinary("--headless --frames 5 --no-such-option"), 2);
    EXPECT_EQ(runBinary("--help"), 0);
    EXPECT_NE(runBinary("--headless --frames 1 --scene NoSuchScene"), 0);
}

}  // namespace
}  // namespace zs
