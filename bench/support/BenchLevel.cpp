/*
 * Builds a private engine around a scratch folder, brings the level up to a playable survivor, and
 * tears both down again. The constructor sets up prefs, audio, content and session in that order.
 * start() then loads the scene, and the benchmarks call addBot() only after it has returned a
 * player.
 */
#include "bench/support/BenchLevel.h"

#include "content/ContentModule.h"
#include "engine/app/AppOptions.h"
#include "engine/audio/AudioSystem.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "net/RoomClient.h"
#include "player/PlayerMovement.h"
#include "player/ZPlayerInput.h"
#include "session/SessionModule.h"
#include "zombies/ZSpawner.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace zs::bench {

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    // The index p * size is truncated, then capped at the last element: with 600 values, 0.5 picks
    // index 300, while 1.0 gives 600, capped to 599, the maximum.
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

BenchLevel::BenchLevel(const char* name)
    : data_(std::filesystem::temp_directory_path() /
            (std::string("zs-") + name + "-bench-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(data_);
    engine_ = std::make_unique<Engine>();
    engine_->setService(std::make_unique<PrefStore>(data_ / PrefStore::kFileName));
    AudioSystem::install(*engine_, true);
    registerContent(*engine_);
    AppOptions options;
    options.headless = true;
    options.scene = "map_template";
    options.sector = 0;
    options.dataDir = data_.string();
    installSession(*engine_, options);
}

BenchLevel::~BenchLevel() {
    // Members are destroyed only after this body, so the engine is dropped by hand before the
    // folder that holds its prefs path is deleted.
    engine_.reset();
    std::error_code ec;
    std::filesystem::remove_all(data_, ec);
}

PlayerMovement* BenchLevel::start() {
    if (!engine_->scenes().load("map_template")) {
        std::fprintf(stderr, "map_template did not load\n");
        return nullptr;
    }
    Scene& scene = *engine_->scenes().activeScene();
    PlayerMovement* player = nullptr;
    // Gives up after 240 frames of 1/60 s, which is four simulated seconds.
    for (int i = 0; i < 240 && !player; ++i) {
        engine_->runFrame(kFrame);
        for (PlayerMovement* pm : scene.findObjectsOfType<PlayerMovement>())
            if (pm->isReady) player = pm;
    }
    if (!player) {
        std::fprintf(stderr, "the survivor did not spawn\n");
        return nullptr;
    }
    ZSpawner::shared(*engine_).spawningGranted = false;
    return player;
}

Object* BenchLevel::addBot(int index, const Vec3& at) {
    Object* bot = room().instantiate(index == 1 ? "Mult_MainPlayerLocal_F" : "Mult_MainPlayerLocal_M", at, kQuatIdentity);
    if (bot)
        if (auto* in = bot->getComponent<ZPlayerInput>()) in->isAI = true;
    return bot;
}

RoomClient& BenchLevel::room() { return *engine_->service<RoomClient>(); }

}  // namespace zs::bench
