// The firearms in "map_template", headless and offline, with four survivors (the player and
// three bots) that have each drawn three weapons, so twelve ticker threads run:
//  1. idle: the main thread sleeps while the tickers run; prints their whole CPU time as a share
//     of one core (read from the kernel's per-thread counters of the threads named "zs-ticker");
//  2. firing: each survivor holds an automatic weapon (rifle, pp90, minigun, rifle) on "Fire1"
//     into ten standing zombies (their chests kept whole so the targets stay); prints the median
//     and 95th percentile frame time, beside the same scene with the triggers released.
//   weapons_bench [--frames N] [--idle SECONDS]     (run under `taskset -c 0` for one core)
#include "bench/support/BenchLevel.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "net/RoomClient.h"
#include "player/PlayerMovement.h"
#include "player/ZPlayerInput.h"
#include "weapons/GunShootingBase.h"
#include "weapons/WeaponManager.h"
#include "zombies/ZSpawner.h"
#include "zombies/ZombieManager.h"
#include "zombies/ZombieNavAction.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zs {
namespace {

using namespace bench;

// Weapon-table entries: the three drawn by every survivor, and the automatic one each fires.
constexpr int kDrawn[] = {7, 6, 3};
constexpr int kAutomatic[] = {4, 5, 1, 4};

/// CPU seconds (user + system) of this process's threads named `name`, and how many there are.
std::pair<double, int> threadCpu(const std::string& name) {
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    double total = 0.0;
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string n;
        std::getline(comm, n);
        if (n != name) continue;
        std::ifstream stat(task.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // Fields after the command's closing parenthesis; utime and stime are 14 and 15.
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        std::string field;
        double utime = 0.0, stime = 0.0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) utime = std::stod(field);
            if (i == 15) stime = std::stod(field);
        }
        total += (utime + stime) / tick;
        ++count;
    }
    return {total, count};
}

std::vector<double> frames(Engine& engine, int n, const std::vector<Handle<ZombieManager>>& targets) {
    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(n));
    for (int f = 0; f < n; ++f) {
        // Keep the targets standing: chests whole (the limbs come off as they will).
        for (const auto& h : targets)
            if (ZombieManager* z = h.get()) z->health_upBody = z->health_hips = z->health_Body = 99.f;
        const auto t0 = std::chrono::steady_clock::now();
        engine.runFrame(kFrame);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    return ms;
}

int run(int frameCount, double idleSeconds) {
    int status = 0;
    {
        BenchLevel level("weapons");
        PlayerMovement* player = level.start();
        if (!player) return 1;
        Engine& engine = level.engine();
        Scene& scene = *engine.scenes().activeScene();
        RoomClient& rc = level.room();
        const Vec3 centre = player->animatorObj->transform().position();
        std::vector<Object*> survivors{&player->object()};
        for (int i = 0; i < 3; ++i)
            if (Object* bot = level.addBot(i, centre + Vec3(-3.f + 2.f * i, 0.f, 1.5f))) survivors.push_back(bot);
        for (int i = 0; i < 150; ++i) engine.runFrame(kFrame);

        // Every survivor draws three weapons, then holds its automatic one.
        for (size_t s = 0; s < survivors.size(); ++s) {
            auto& wm = *survivors[s]->getComponent<WeaponManager>();
            for (const Handle<Object>& w : wm.weapons) w->setActive(false);
            for (int w : kDrawn) {
                wm.weapons[static_cast<size_t>(w)]->setActive(true);
                engine.runFrame(kFrame);
                wm.weapons[static_cast<size_t>(w)]->setActive(false);
            }
        }
        engine.runFrame(kFrame);
        const auto [idle0, tickers] = threadCpu("zs-ticker");
        const auto wall0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        const double idleCpu = threadCpu("zs-ticker").first - idle0;

        // Ten standing zombies down the street, in front of the survivors.
        std::vector<Handle<ZombieManager>> targets;
        std::vector<Object*> chests;
        const Vec3 fwd = player->animatorObj->transform().forward();
        const Vec3 right = player->animatorObj->transform().right();
        for (int i = 0; i < 10; ++i) {
            const Vec3 at = centre + fwd * (9.f + 1.5f * static_cast<float>(i / 5)) + right * (-3.f + 1.5f * static_cast<float>(i % 5));
            Object* z = rc.instantiate(kZombieKinds[i % 4], at, LookRotation(-fwd, kVec3Up));
            ZombieManager* zm = z ? z->getComponentInChildren<ZombieManager>(true) : nullptr;
            if (!zm) {
                std::fprintf(stderr, "no zombie template %s\n", kZombieKinds[i % 4]);
                return 1;
            }
            if (auto* nav = z->getComponentInChildren<ZombieNavAction>(true)) nav->setEnabled(false);
            targets.push_back(zm->handle<ZombieManager>());
            chests.push_back(&zm->bodies[9]->object());
        }
        ZSpawner::shared(engine).zombiesTotalOnScene = 10;
        std::vector<GunShootingBase*> guns;
        for (size_t s = 0; s < survivors.size(); ++s) {
            auto& wm = *survivors[s]->getComponent<WeaponManager>();
            Object& w = *wm.weapons[static_cast<size_t>(kAutomatic[s])].get();
            w.setActive(true);
            auto* g = w.getComponent<GunShootingBase>();
            g->aimTarget = chests[s * 2]->handle();
            g->weaponPrecision = 0.f;
            g->currentAmmo = g->ammoInCartidge = 100000;
            guns.push_back(g);
        }
        for (int i = 0; i < 30; ++i) engine.runFrame(kFrame);
        const std::vector<double> quiet = frames(engine, frameCount, targets);
        int shots0 = 0;
        for (GunShootingBase* g : guns) shots0 += g->shotsFired;
        for (Object* s : survivors) s->getComponent<ZPlayerInput>()->updateButton("Fire1", true);
        GunShootingBase::shared(engine).forbidShoot = false;
        const std::vector<double> firing = frames(engine, frameCount, targets);
        int shots = -shots0;
        for (GunShootingBase* g : guns) shots += g->shotsFired;
        // The same fire into the open sky: what the weapons themselves cost, without the zombies'
        // wounds.
        Object& sky = scene.createObject("BenchSky");
        sky.transform().setPosition(centre + fwd * 20.f + Vec3(0.f, 60.f, 0.f));
        for (GunShootingBase* g : guns) g->aimTarget = sky.handle();
        for (int i = 0; i < 240; ++i) engine.runFrame(kFrame);
        const std::vector<double> open = frames(engine, frameCount, targets);
        for (Object* s : survivors) s->getComponent<ZPlayerInput>()->updateButton("Fire1", false);
        for (int i = 0; i < 240; ++i) engine.runFrame(kFrame);
        const std::vector<double> settled = frames(engine, frameCount, targets);
        int standing = 0;
        for (const auto& h : targets)
            if (ZombieManager* z = h.get(); z && !z->isDead) ++standing;

        std::printf("weapons_bench: map_template, 4 survivors, %d ticker threads\n", tickers);
        std::printf("idle tickers: %.3f s CPU in %.2f s = %.2f %% of one core together (%.3f %% each)\n", idleCpu, wall,
                    100.0 * idleCpu / wall, tickers ? 100.0 * idleCpu / wall / tickers : 0.0);
        std::printf("triggers released: frame median %.3f ms, p95 %.3f ms (%d frames)\n", percentile(quiet, 0.5),
                    percentile(quiet, 0.95), frameCount);
        std::printf("4 automatic weapons firing: frame median %.3f ms, p95 %.3f ms; %d shots in %d frames, %d of 10 zombies standing\n",
                    percentile(firing, 0.5), percentile(firing, 0.95), shots, frameCount, standing);
        std::printf("firing adds %.3f ms per frame (median)\n", percentile(firing, 0.5) - percentile(quiet, 0.5));
        std::printf("the same fire into the open sky: frame median %.3f ms, p95 %.3f ms; released again: median %.3f ms\n",
                    percentile(open, 0.5), percentile(open, 0.95), percentile(settled, 0.5));
        std::printf("the weapons' own share: %.3f ms per frame (median, sky fire minus released)\n",
                    percentile(open, 0.5) - percentile(settled, 0.5));
        if (tickers != 12) status = 2;
    }
    return status;
}

}  // namespace
}  // namespace zs

int main(int argc, char** argv) {
    int frames = 600;
    double idle = 5.0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0) frames = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--idle") == 0) idle = std::max(0.5, std::atof(argv[i + 1]));
    }
    return zs::run(frames, idle);
}
