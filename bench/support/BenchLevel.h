// "map_template" headless and offline for the level benchmarks: its own engine with the prefs,
// the silent audio, the content and the session of the game, a scratch data folder (removed
// when done), and the survivor spawned and ready. The benchmarks place their own crowds, so the
// level's spawning is switched off.
#pragma once

#include "engine/core/Math.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace zs {
class Engine;
class Object;
class PlayerMovement;
class RoomClient;
}  // namespace zs

namespace zs::bench {

inline constexpr float kFrame = 1.f / 60.f;
/// The four zombie kinds of the level, as room templates.
inline constexpr const char* kZombieKinds[] = {"ZMan_mult_mob", "ZFat_mult_mob", "ZSoldier_mult_mob", "ZWoman_mult_mob"};

/// The value at share `p` (0..1) of the sorted figures; 0 for none.
double percentile(std::vector<double> v, double p);

class BenchLevel {
public:
    /// `name` tells the scratch data folders of different benchmarks apart.
    explicit BenchLevel(const char* name);
    ~BenchLevel();
    BenchLevel(const BenchLevel&) = delete;
    BenchLevel& operator=(const BenchLevel&) = delete;

    /// Loads the level and runs frames until the survivor is ready; nullptr, with a line on
    /// stderr, when the level does not load or nobody spawns.
    PlayerMovement* start();
    /// A bot survivor (computer-driven) at `at`: the second of three is a woman, as in a room.
    Object* addBot(int index, const Vec3& at);

    Engine& engine() { return *engine_; }
    RoomClient& room();

private:
    std::filesystem::path data_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace zs::bench
