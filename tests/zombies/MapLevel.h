// A level ("map_template" unless named) as `zsurvive --headless --scene LEVEL --sector N` plays
// it, offline, with the real survivor spawned into it.
#pragma once

#include "content/ContentModule.h"
#include "engine/app/AppOptions.h"
#include "engine/audio/AudioSystem.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "player/AttackHandler.h"
#include "player/PlayerMovement.h"
#include "session/SessionModule.h"
#include "tests/session/support/SessionPeer.h"
#include "zombies/ZSpawner.h"
#include "zombies/ZombiesModule.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zs::test {

inline constexpr int kFps = 60;

class MapLevel : public ::testing::Test {
protected:
    explicit MapLevel(int sector = 0, const std::string& level = "map_template") {
        engine.setService(std::make_unique<PrefStore>(data.path() / PrefStore::kFileName));
        AudioSystem::install(engine, true);
        registerContent(engine);
        registerZombieTypes();
        AppOptions options;
        options.headless = true;
        options.scene = level;
        options.sector = sector;
        options.dataDir = data.path().string();
        installSession(engine, options);
        EXPECT_TRUE(engine.scenes().load(level));
        for (int i = 0; i < 120 && !survivor(); ++i) engine.runFrames(1);
    }

    /// The local survivor's movement once it has spawned, else null.
    PlayerMovement* survivor() {
        Scene* s = engine.scenes().activeScene();
        for (PlayerMovement* pm : s ? s->findObjectsOfType<PlayerMovement>() : std::vector<PlayerMovement*>{})
            if (pm->isReady) return pm;
        return nullptr;
    }
    AttackHandler* health() {
        PlayerMovement* pm = survivor();
        return pm ? pm->getComponent<AttackHandler>() : nullptr;
    }
    /// Where the survivor's body stands.
    Vec3 survivorAt() { return survivor()->animatorObj->transform().position(); }
    Scene& scene() { return *engine.scenes().activeScene(); }
    ZSpawner::Shared& waves() { return ZSpawner::shared(engine); }
    /// No spawner makes anything from now on (the cases place their own zombies).
    void stopWaves() { waves().spawningGranted = false; }

    void seconds(float s) { engine.runFrames(static_cast<int>(s * kFps + 0.5f)); }
    /// Frames until `done` holds; false after `limit` seconds of game time.
    bool runUntil(const std::function<bool()>& done, float limit) {
        for (int i = 0; i < static_cast<int>(limit * kFps) + 1; ++i) {
            if (done()) return true;
            engine.runFrames(1);
        }
        return done();
    }

    TempDir data;
    Engine engine;
};

}  // namespace zs::test
