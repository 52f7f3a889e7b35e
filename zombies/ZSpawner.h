// A zombie spawner placed in a level: on the room's master it creates zombies one at a time
// while the local player is near, until it has made its share; the shares of all spawners make
// the level's kill goal. It can create one bot player instead. The per-peer counters below are
// shared by every spawner, the level session and the HUD.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/TypeBuilder.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace zs {

class NavAgent;
class Object;
class ZSpawnerBarrier;

class ZSpawner : public Component {
public:
    /// One block per peer, shared by every spawner on it; reset when a level's spawners are made.
    struct Shared {
        /// Kills that win the level: the sum of the spawners' limits.
        int zombiesGoal = 0;
        /// Zombies alive or lying on the ground; lowered when a body is removed.
        int zombiesTotalOnScene = 0;
        /// Zombies on screen.
        int zombiesTotalInViewport = 0;
        /// Zombies spawned since the level started.
        int zSpawned = 0;
        /// The spawners may create zombies.
        bool spawningGranted = false;
    };
    static Shared& shared(Engine& e) { return e.shared<Shared>(); }

    /// Most zombies on the scene (alive or lying) before the spawners wait.
    static constexpr int kMaxOnScene = 10;
    /// Zombies made beyond the goal before spawning stops for good (covers ones lost on the way).
    static constexpr int kGoalMargin = 4;
    static constexpr std::string_view kTemplateSuffix = "_mob";
    static constexpr std::string_view kBotTemplatePrefix = "Mult_MainPlayerLocal_";

    static void describe(TypeBuilder<ZSpawner>& t);
    void awake() override;  // the creation steps
    void start() override;

    /// The next zombie kind: never the same as the last one of this spawner.
    int getRndZombie();
    /// Creates one bot player at the spawner.
    Object* CreateAIObject();

    // ---- scene fields --------------------------------------------------------------------------
    /// Only its length is used: the number of kinds to choose from (2 to 4, the first of zNames).
    std::vector<std::string> zombies;
    float periodOfSpawn = 5.f;
    /// Zombies this spawner makes; 0 means no limit.
    int spawnLimit = 0;
    float activationRadius = 30.f;
    bool debugDraw = false;
    bool overrideHealth = false;
    float healthTorso = 20.f;
    float healthPuzo = 50.f;
    float healthHips = 10.f;
    bool spawnOnce = false;
    bool SideScroller = false;
    /// Name of the barrier object this spawner reports to (may be empty).
    std::string barrierName;
    bool alwaysVisible = false;
    bool spawnHumanBot = false;

    // ---- state ---------------------------------------------------------------------------------
    std::array<std::string, 4> zNames;
    int lastSpawned = -1;
    float lastSpawnedTime = 0.f;
    int spawnedByThis = 0;
    Handle<ZSpawnerBarrier> barrier;
    bool spawnerVisible = false;
    Handle<Object> mainPlayer;
    Vec3 thisPos{0.f};
    Handle<Object> mainLight;

private:
    Routine spawnRoutine();
    bool maySpawn() const;
    void findMainPlayer();
    /// One zombie at the spawner; returns its navigation agent.
    Handle<NavAgent> spawnZombie();
    /// The share of fast zombies of the level being played (0 when the table has no row).
    float fastShare() const;
};

/// An obstacle that goes away once every spawner reporting to it has made its share.
class ZSpawnerBarrier : public Component {
public:
    static void describe(TypeBuilder<ZSpawnerBarrier>& t);
    /// A spawner has made its share.
    void SpawnerEmptiedReport();

    /// Spawners that still have to report (set on the scene object).
    int spawnersTotalEmpty = 0;
};

/// On a zombie's renderer: counts the zombies on screen.
class ZVisibilityDetect : public Component {
public:
    static void describe(TypeBuilder<ZVisibilityDetect>& t);
    void onBecameVisible() override;
    void onBecameInvisible() override;
};

}  // namespace zs
