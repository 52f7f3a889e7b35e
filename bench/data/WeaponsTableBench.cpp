// Encoding and decoding the weapon table's text form, as a survivor does when it starts and when
// a peer's table arrives. Target: each under 20 microseconds.
#include "data/Constants.h"
#include "engine/core/Log.h"

#include <benchmark/benchmark.h>

namespace zs {
namespace {

void BM_EncodeWeaponsTable(benchmark::State& state) {
    const WeaponsClass table;
    for (auto _ : state) {
        std::string text = Constants::getWeaponsB64(table);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_EncodeWeaponsTable);

void BM_DecodeWeaponsTable(benchmark::State& state) {
    const WeaponsClass fallback;
    const std::string text = Constants::getWeaponsB64(fallback);
    for (auto _ : state) {
        WeaponsClass table = Constants::LoadWeaponsClassFromString(text, fallback);
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK(BM_DecodeWeaponsTable);

// The store path: decode the stored text, as the menu and each survivor do.
void BM_LoadStoredWeaponsTable(benchmark::State& state) {
    Log::setQuiet(true);
    PrefStore prefs("/nonexistent-zs-bench/prefs");  // never saved: the store stays in memory
    const WeaponsClass fallback;
    Constants::SaveWeaponsClass(prefs, fallback);
    for (auto _ : state) {
        WeaponsClass table = Constants::LoadWeaponsClass(prefs, fallback);
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK(BM_LoadStoredWeaponsTable);

}  // namespace
}  // namespace zs

BENCHMARK_MAIN();
