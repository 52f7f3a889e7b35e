/*
 * Loads, replaces and unloads scenes built by code or read from JSON files, and checks which
 * objects survive. A load asked for outside a frame takes effect at once, one asked for during a
 * frame waits for its end, and an async load advances over several frames. Census components count
 * awakes and destroys across all scenes, which shows when a loaded scene comes alive and what a
 * replaced one gives up. Damaged input must leave either the current scene or the rest of the
 * file's objects usable.
 */
#include "tests/engine/scene/Probe.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneFile.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zs::test {
namespace {

// Counts awake/onDestroy across instances (scene files create components by name).
struct Census : Component {
    // Shared by all instances, and so by all tests in the process: the fixture sets both counters
    // back to zero before each test.
    static inline int awakes = 0;
    static inline int destroys = 0;
    float speed = 0.f;
    std::string label;
    Vec3 aim;
    Quat turn;
    std::vector<int32_t> ids;
    static void describe(TypeBuilder<Census>& t) {
        t.field("speed", &Census::speed).field("label", &Census::label).field("aim", &Census::aim);
        t.field("turn", &Census::turn).field("ids", &Census::ids);
    }
    void awake() override {
        ++awakes;
        // Keeps the value seen at this moment, which tells fields applied before awake from fields
        // applied later.
        speedAtAwake = speed;
    }
    void onDestroy() override { ++destroys; }
    // Negative until awake has run, so an instance that never woke is not mistaken for one that
    // woke with speed 0.
    float speedAtAwake = -1.f;
};

std::string writeFile(const std::string& name, const std::string& text) {
    std::string path = ::testing::TempDir() + "/" + name;
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // path is returned. An existing file of that name is overwritten.
    std::ofstream(path) << text;
    return path;
}

class SceneManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Scene files name their components as text, so the type has to be registered before a
        // file mentioning "Census" is loaded.
        TypeRegistry::registerType<Census>();
        Census::awakes = Census::destroys = 0;
        // The builder runs on each load, so loading "menu" again makes a new Menu object with a
        // new Census.
        scenes.registerScene("menu", [](Scene& s) { s.createObject("Menu").addComponent<Census>(); });
        scenes.registerScene("level", [](Scene& s) {
            s.createObject("Level").addComponent<Census>();
            s.createObject("Spawn").setTag("Respawn");
        });
    }
    Engine engine;
    SceneManager& scenes = engine.scenes();
};

TEST_F(SceneManagerTest, SingleLoadReplacesScenesKeepsPersistentObjects) {
    std::vector<std::string> loaded;
    scenes.addSceneLoadedCallback([&](Scene& s, LoadMode) { loaded.push_back(s.name()); });
    ASSERT_TRUE(scenes.load("menu"));
    Object* menu = engine.find("Menu");
    ASSERT_NE(menu, nullptr);
    Object& keeper = scenes.activeScene()->createObject("Keeper");
    keeper.addComponent<Census>();
    scenes.dontDestroyOnLoad(keeper);
    // The raw menu pointer dangles after the next load; the handle can still be asked and turns
    // false.
    Handle<Object> hMenu = menu->handle();
    ASSERT_TRUE(scenes.load("level"));
    EXPECT_FALSE(hMenu);
    EXPECT_NE(engine.find("Keeper"), nullptr);
    EXPECT_NE(engine.findWithTag("Respawn"), nullptr);
    EXPECT_EQ(scenes.activeScene()->name(), "level");
    EXPECT_EQ(loaded, (std::vector<std::string>{"menu", "level"}));
    // Only the Menu's Census was destroyed; the Keeper's moved on with its object.
    EXPECT_EQ(Census::destroys, 1);
    // The kept object still updates and survives a further load.
    ASSERT_TRUE(scenes.load("menu"));
    // Level and Spawn went with their scene, which leaves the Keeper and one new Menu.
    EXPECT_NE(engine.find("Keeper"), nullptr);
    EXPECT_EQ(engine.liveObjectCount(), 2);  // Keeper + Menu
}

TEST_F(SceneManagerTest, UnknownSceneIsAnErrorAndLoadsFromFramesAreDeferred) {
    LogCapture log;
    EXPECT_FALSE(scenes.load("nowhere"));
    EXPECT_TRUE(log.contains("Scene \"nowhere\" is not registered"));
    ASSERT_TRUE(scenes.load("menu"));
    struct Loader : Component {
        void update() override {
            // Because the load is deferred, this component still exists when the next line sets
            // done. The flag keeps a later update from asking again.
            if (!done) object().engine().scenes().load("level");
            done = true;
        }
        bool done = false;
    };
    engine.find("Menu")->addComponent<Loader>();
    engine.runFrame(0.01f);  // the load waits for the end of the frame that asked for it
    EXPECT_EQ(scenes.activeScene()->name(), "level");
    EXPECT_EQ(engine.find("Menu"), nullptr);
}

TEST_F(SceneManagerTest, AsyncLoadReportsProgressAndHoldsActivation) {
    std::string objects;
    // Builds sixteen entries, o0 to o15, with a comma before each but the first, as JSON allows no
    // trailing comma.
    for (int i = 0; i < 16; ++i)
        objects += std::string(i ? "," : "") + R"({"name": "o)" + std::to_string(i) +
                   R"(", "components": [{"type": "Census", "fields": {"speed": 2.5}}]})";
    scenes.registerSceneFile("big", writeFile("big.json", R"({"objects": [)" + objects + "]}"));
    ASSERT_TRUE(scenes.load("menu"));
    auto op = scenes.loadAsync("big");
    ASSERT_NE(op, nullptr);
    // Set before any frame runs, so the load cannot activate on its own; it will stop at 0.9
    // however many frames follow.
    op->setAllowSceneActivation(false);
    EXPECT_EQ(op->progress(), 0.f);
    std::vector<float> seen;
    for (int i = 0; i < 20; ++i) {
        engine.runFrame(0.01f);
        seen.push_back(op->progress());
    }
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
    EXPECT_GT(seen.front(), 0.f);
    EXPECT_FLOAT_EQ(seen.back(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(Census::awakes, 1);  // only the menu's: the loading scene sleeps
    EXPECT_NE(engine.find("Menu"), nullptr);
    bool completed = false;
    // Registered while the scene is held back, so the callback is in place before activation can
    // complete the load.
    op->onCompleted([&](Scene& s) { completed = s.name() == "big"; });
    op->setAllowSceneActivation(true);
    engine.runFrame(0.01f);
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.f);
    EXPECT_TRUE(completed);
    // The menu's one awake plus sixteen from the file.
    EXPECT_EQ(Census::awakes, 17);
    EXPECT_EQ(engine.find("Menu"), nullptr);
    EXPECT_FLOAT_EQ(engine.find("o15")->getComponent<Census>()->speedAtAwake, 2.5f);  // fields before awake
}

TEST_F(SceneManagerTest, SceneFileSetsTransformsFieldsTemplatesAndSkipsBadEntries) {
    // The template adds a Census with speed 1. The Box entry below lists a Census too, and that
    // must change the existing component instead of adding a second one.
    engine.templates().add("Crate", [](Scene& s) -> Object& {
        Object& o = s.createObject("Crate");
        o.addComponent<Census>().speed = 1.f;
        return o;
    });
    const std::string text = R"({"objects": [
      {"name": "Base", "tag": "Respawn", "layer": 8,
       "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
       "components": [{"type": "Census", "fields": {"speed": 4, "label": "x", "aim": [0, 0, 1],
                                                    "turn": [0, 0, 0, 1], "ids": [3, 4]}}],
       "children": [{"name": "Door", "active": false, "transform": {"position": [0, 0, 1]}}]},
      {"name": "Box", "template": "Crate", "components": [{"type": "Census", "fields": {"speed": 9}}]},
      {"name": "Broken", "components": [{"type": "NoSuchType"}, {"type": "Census", "fields": {"speed": "fast"}}]}
    ]})";
    scenes.registerSceneFile("file", writeFile("scene.json", text));
    LogCapture log;
    ASSERT_TRUE(scenes.load("file"));
    Object* base = engine.find("Base");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->tag(), "Respawn");
    EXPECT_EQ(base->layer(), 8);
    auto* census = base->getComponent<Census>();
    EXPECT_EQ(census->speed, 4.f);
    EXPECT_EQ(census->label, "x");
    EXPECT_EQ(census->aim, Vec3(0, 0, 1));
    EXPECT_EQ(census->ids, (std::vector<int32_t>{3, 4}));
    // Searching through the parent's transform finds the inactive door, unlike the engine-wide
    // search below.
    Transform* door = base->transform().find("Door");
    ASSERT_NE(door, nullptr);
    EXPECT_FALSE(door->object().activeSelf());
    EXPECT_EQ(engine.find("Base/Door"), nullptr);  // inactive objects are not found by name
    // The local (0, 0, 1) is scaled to (0, 0, 2), the quarter turn about y carries it to (2, 0,
    // 0), and the parent's x of 1 makes 3.
    EXPECT_NEAR(door->position().x, 1.f + 2.f, 1e-4f);  // parent turned 90 and scaled 2
    Object* box = engine.find("Box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getComponents<Census>().size(), 1u);  // the template's, with the file's value
    EXPECT_EQ(box->getComponent<Census>()->speed, 9.f);
    EXPECT_TRUE(log.contains("Unknown component type \"NoSuchType\""));
    EXPECT_TRUE(log.contains("Field \"speed\" of Census expects float, got string"));
    // A bad component or field is logged and skipped on its own; the object that held it is still
    // created.
    EXPECT_NE(engine.find("Broken"), nullptr);
}

TEST_F(SceneManagerTest, DamagedFileKeepsTheCurrentScene) {
    // Gives each failing load a scene that it could wrongly tear down.
    ASSERT_TRUE(scenes.load("menu"));
    struct Row {
        const char* name;
        const char* text;
    };
    const Row rows[] = {{"truncated", R"({"objects": [{"name": )"}, {"no list", R"({"things": []})"},
                        {"not json", "\x01\x02garbage"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row overwrites the same file, so the name "bad" leads to that row's text.
        scenes.registerSceneFile("bad", writeFile("bad.json", r.text));
        LogCapture log;
        EXPECT_FALSE(scenes.load("bad"));
        EXPECT_EQ(log.count("Error:"), 1);
        EXPECT_NE(engine.find("Menu"), nullptr);
    }
    scenes.registerSceneFile("missing", ::testing::TempDir() + "/does-not-exist.json");
    auto op = scenes.loadAsync("missing");
    engine.runFrames(2, 0.01f);
    // A failed async load also counts as done, so code waiting on isDone() does not wait forever;
    // failed() tells the two endings apart.
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
    EXPECT_NE(engine.find("Menu"), nullptr);
}

TEST_F(SceneManagerTest, UnloadingFreesEverything) {
    ASSERT_TRUE(scenes.load("level"));
    Scene& extra = engine.scenes().createScene("extra");
    for (int i = 0; i < 10; ++i) {
        Object& o = extra.createObject("o");
        scenes.activeScene()->createObject("child", nullptr).addComponent<Census>();
        o.addComponent<Census>();
        // A default probe has no record, so its teardown hooks write nothing.
        o.addComponent<Probe>();
    }
    scenes.unload(extra);
    // Nothing is left to become active after this, hence the null activeScene() below.
    scenes.unload(*scenes.activeScene());
    EXPECT_EQ(engine.liveObjectCount(), 0);
    EXPECT_EQ(engine.liveComponentCount(), 0);
    EXPECT_EQ(scenes.activeScene(), nullptr);
    engine.runFrames(2, 0.01f);  // an engine with no scene runs on
}

}  // namespace
}  // namespace zs::test
