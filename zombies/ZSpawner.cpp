/*
 * Creates zombies at a fixed point while the player is near, on the room's master only. Each
 * spawner runs one routine that waits for the room, looks for the player, asks the limits for
 * permission, creates one zombie and waits until it has walked off before the next round. The
 * spawners share their counts: creation raises the number on the scene, and the removal of a body
 * elsewhere lowers it, which lets a waiting spawner go on. A spawner that has used up its own
 * limit can report to a barrier, which opens after enough reports.
 */
#include "zombies/ZSpawner.h"

#include "data/Constants.h"
#include "data/PrefKeys.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/nav/NavAgent.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/Camera.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "net/RoomClient.h"
#include "player/ZPlayerInput.h"
#include "zombies/ZombieManager.h"
#include "zombies/ZombieNavAction.h"

#include <algorithm>
#include <limits>

namespace zs {

namespace {
constexpr float kFirstLook = 1.f;
constexpr float kCheckPeriod = 0.2f;
constexpr float kMinPause = 1.f;
constexpr float kWalkAwayPeriod = 0.5f;
constexpr float kWalkedAway = 9.f;  // squared: 3 units from the spawner
// Stands in for the distance when the zombie is gone or has no agent. It must not fall below
// kWalkedAway, or the wait for such a zombie would never end.
constexpr float kNoAgent = 10.f;
}  // namespace

void ZSpawner::describe(TypeBuilder<ZSpawner>& t) {
    t.field("zombies", &ZSpawner::zombies);
    t.field("periodOfSpawn", &ZSpawner::periodOfSpawn);
    t.field("spawnLimit", &ZSpawner::spawnLimit);
    t.field("activationRadius", &ZSpawner::activationRadius);
    t.field("debugDraw", &ZSpawner::debugDraw);
    t.field("overrideHealth", &ZSpawner::overrideHealth);
    t.field("healthTorso", &ZSpawner::healthTorso);
    t.field("healthPuzo", &ZSpawner::healthPuzo);
    t.field("healthHips", &ZSpawner::healthHips);
    t.field("spawnOnce", &ZSpawner::spawnOnce);
    t.field("SideScroller", &ZSpawner::SideScroller);
    t.field("barrier", &ZSpawner::barrierName);
    t.field("alwaysVisible", &ZSpawner::alwaysVisible);
    t.field("spawnHumanBot", &ZSpawner::spawnHumanBot);
}

void ZSpawner::awake() {
    Shared& s = shared(engine());
    // Every spawner zeroes the shared counts here and adds its own limit in start, so the goal
    // comes out right only when the awakes of a level's spawners all precede their starts.
    s.zombiesGoal = 0;
    thisPos = transform().position();
    zNames = {"ZMan_mult", "ZFat_mult", "ZSoldier_mult", "ZWoman_mult"};
    s.zSpawned = 0;
    s.zombiesTotalOnScene = 0;
    spawnerVisible = !SideScroller;
    // Counts as a spawn, so the first zombie also has to wait out kMinPause.
    lastSpawnedTime = time().time();
    if (Object* light = scene().findWithTag("MainLight")) mainLight = light->handle();
    if (!barrierName.empty()) {
        Object* b = scene().find(barrierName);
        ZSpawnerBarrier* report = b ? b->getComponent<ZSpawnerBarrier>() : nullptr;
        if (report) barrier = report->handle<ZSpawnerBarrier>();
        else logWarning("Spawner ", object().name(), ": no barrier named ", barrierName);
    }
    const size_t kinds = zombies.size();
    if (kinds < 2 || kinds > zNames.size())
        logWarning("Spawner ", object().name(), " lists ", kinds, " zombie kinds; it uses between 2 and 4");
}

void ZSpawner::start() {
    Shared& s = shared(engine());
    // The limit joins the goal before 0 is turned into the largest int. An unlimited spawner thus
    // adds nothing to the goal, and the sum does not overflow.
    s.zombiesGoal += spawnLimit;
    if (spawnLimit == 0) spawnLimit = std::numeric_limits<int>::max();
    lastSpawned = -1;
    s.spawningGranted = true;
    startRoutine(spawnRoutine());
}

bool ZSpawner::maySpawn() const {
    const Shared& s = shared(engine());
    // All comparisons are strict: with a spawnLimit of 3 the third zombie is allowed at a count of
    // 2, and a count of 3 refuses the next.
    return spawnerVisible && s.zombiesTotalOnScene < kMaxOnScene && s.zSpawned < s.zombiesGoal + kGoalMargin &&
           time().time() - lastSpawnedTime > kMinPause && spawnedByThis < spawnLimit;
}

Routine ZSpawner::spawnRoutine() {
    const RoomClient* rc = engine().service<RoomClient>();
    // Offline, the level's session makes the local room at its own start, which may come after
    // this one: who is master is known once the room is there.
    while (rc && !rc->inRoom()) co_await nextFrame();
    if (!rc || !rc->isMasterClient()) {
        logInfo("Not master, no zombie spawning");
        co_return;
    }
    // A bot spawner makes a single bot and ends, so none of the zombie limits apply to it.
    if (spawnHumanBot) {
        CreateAIObject();
        co_return;
    }
    co_await waitSeconds(kFirstLook);
    findMainPlayer();
    for (;;) {
        // Read once per round: a zombie already being waited for is finished first. The routine
        // then ends for good, and raising the flag again does not revive it.
        if (!shared(engine()).spawningGranted) co_return;
        Object* player = mainPlayer.get();
        if (!player) {
            findMainPlayer();
            co_await waitSeconds(kCheckPeriod);
            continue;
        }
        const float radius2 = activationRadius * activationRadius;
        // Squared lengths are compared to spare the root. With a radius of 10, a player 6 along x
        // and 8 along z gives 36 + 64 = 100, which is not below 100 and so still outside.
        spawnerVisible = SqrMagnitude(player->transform().position() - thisPos) < radius2 || alwaysVisible;
        if (!maySpawn()) {
            co_await waitSeconds(kCheckPeriod);
            continue;
        }
        Handle<NavAgent> agent = spawnZombie();
        co_await waitSeconds(periodOfSpawn);
        // Keeps the next zombie from appearing inside this one. At 2 along x and 2 along z the
        // square is 8 and the wait goes on; at 3 along x it is 9 and the wait ends. The handle is
        // resolved anew each time because the zombie may be removed meanwhile.
        for (;;) {
            const NavAgent* a = agent.get();
            const float d2 = a ? SqrMagnitude(a->transform().position() - thisPos) : kNoAgent;
            if (d2 >= kWalkedAway) break;
            co_await waitSeconds(kWalkAwayPeriod);
        }
        if (spawnOnce) {
            destroy(object(), 1.f);
            co_return;
        }
    }
}

void ZSpawner::findMainPlayer() {
    // The survivor's moving body, so the radius follows the player around the level.
    if (Object* p = scene().findWithTag("Player")) mainPlayer = ZombieNavAction::movingPlayer(*p).handle();
}

Handle<NavAgent> ZSpawner::spawnZombie() {
    Shared& s = shared(engine());
    // The time and the counts are taken before the creation is tried. A failed attempt gives back
    // only its place on the scene and still uses up one of this spawner's limit.
    lastSpawnedTime = time().time();
    s.zombiesTotalOnScene += 1;
    spawnedByThis += 1;
    // The report goes out as the last zombie is being made, not when it dies. maySpawn refuses
    // further rounds after that, so the routine reports once.
    if (spawnedByThis >= spawnLimit && SideScroller)
        if (ZSpawnerBarrier* b = barrier.get()) b->SpawnerEmptiedReport();
    s.zSpawned += 1;

    Quat rotation = kQuatIdentity;
    if (Camera* cam = Camera::main(scene())) {
        Vec3 toCamera = cam->transform().position() - thisPos;
        // Dropping the height keeps the zombie upright. A camera straight above leaves a zero
        // vector, which has no direction to normalize, and the identity rotation stays.
        toCamera.y = 0.f;
        if (SqrMagnitude(toCamera) > kEpsilon) rotation = LookRotation(Normalized(toCamera), kVec3Up);
    }
    const int k = getRndZombie();
    RoomClient* rc = engine().service<RoomClient>();
    const std::string name = zNames[k] + std::string(kTemplateSuffix);
    Object* zombie = rc ? rc->instantiate(name, thisPos, rotation) : nullptr;
    if (!zombie) {
        // No body will ever be removed for it, so it must not hold a place on the scene.
        s.zombiesTotalOnScene -= 1;
        logError("Spawner ", object().name(), " could not create ", name);
        return {};
    }
    logInfo("Spawner ", object().name(), ": ", name, " (", spawnedByThis, " made, ", s.zombiesTotalOnScene,
            " on the scene)");
    if (ZombieManager* zm = zombie->getComponentInChildren<ZombieManager>(true)) {
        if (overrideHealth) {
            zm->health_Body = healthPuzo;
            zm->health_upBody = healthTorso;
            zm->health_hips = healthHips;
        }
        if (Object* light = mainLight.get()) zm->sunDirection = light->transform().forward();
        const float r = random().range(0.f, 1.001f);
        // With a share of 0.25 a draw of 0.2 makes a fast zombie and 0.4 does not. A share of 0
        // never does, since no draw is below 0.
        if (r < fastShare()) zm->isFastZombie = true;
    }
    NavAgent* agent = zombie->getComponentInChildren<NavAgent>(true);
    return agent ? agent->handle<NavAgent>() : Handle<NavAgent>();
}

float ZSpawner::fastShare() const {
    const PrefStore* prefs = engine().service<PrefStore>();
    if (!prefs) return 0.f;
    // The table is keyed by place and number, so name "Yard" with number 2 reads "Yard_2". A key
    // without an entry gives no fast zombies, as does a missing preference store.
    const std::string key = keys::locationName.read(*prefs) + "_" + std::to_string(keys::locationNum.read(*prefs));
    return Constants::fastZombies.valueOr(key, 0.f);
}

int ZSpawner::getRndZombie() {
    // Only the length of the zombies list matters here; the templates come from zNames. An empty
    // list counts as one kind and a list of six as four, which keeps the index inside zNames.
    const int kinds = std::clamp(static_cast<int>(zombies.size()), 1, static_cast<int>(zNames.size()));
    // A single kind cannot change; any draw would loop for ever.
    if (kinds == 1) return lastSpawned = 0;
    // Draws again until the kind differs from the previous one: with three kinds and 1 as the
    // last, the result is 0 or 2. The -1 set in start lets the first draw take any kind.
    int k = lastSpawned;
    while (k == lastSpawned) k = random().range(0, kinds);
    lastSpawned = k;
    return k;
}

Object* ZSpawner::CreateAIObject() {
    RoomClient* rc = engine().service<RoomClient>();
    const std::string name = std::string(kBotTemplatePrefix) + (random().range(0, 10) < 5 ? "M" : "F");
    Object* bot = rc ? rc->instantiate(name, transform().position(), kQuatIdentity) : nullptr;
    if (!bot) {
        logError("Spawner ", object().name(), " could not create the bot ", name);
        return nullptr;
    }
    // The flag is set before the activation, so code that runs on activation already finds a bot.
    if (auto* input = bot->getComponent<ZPlayerInput>()) input->isAI = true;
    bot->setActive(true);
    return bot;
}

// ---- barrier ----------------------------------------------------------------------------------

void ZSpawnerBarrier::describe(TypeBuilder<ZSpawnerBarrier>& t) {
    t.field("spawnersTotalEmpty", &ZSpawnerBarrier::spawnersTotalEmpty);
}

void ZSpawnerBarrier::SpawnerEmptiedReport() {
    // Starts as the number of reports to wait for. With 2, the first report leaves 1 and the
    // barrier stands; the second reaches 0 and switches it off. Extra reports are held at 0.
    spawnersTotalEmpty -= 1;
    if (spawnersTotalEmpty > 0) return;
    spawnersTotalEmpty = 0;
    logWarning("Disable barrier");
    object().setActive(false);
}

// ---- visibility -------------------------------------------------------------------------------

void ZVisibilityDetect::describe(TypeBuilder<ZVisibilityDetect>&) {}

void ZVisibilityDetect::onBecameVisible() {
    // A reference into the shared state, so the change counts for all zombies; onBecameInvisible
    // takes the same one back.
    int& n = ZSpawner::shared(engine()).zombiesTotalInViewport;
    n += 1;
    logInfo("Zombies visible: (++)", n);
}

void ZVisibilityDetect::onBecameInvisible() {
    int& n = ZSpawner::shared(engine()).zombiesTotalInViewport;
    n -= 1;
    logInfo("Zombies visible: (--)", n);
}

}  // namespace zs
