/*
 * Gives each live target a numbered slot and turns index and generation pairs back into pointers.
 * Construction and destruction change slots under one mutex, while resolve takes no lock and
 * relies on acquire loads paired with release stores. Freed indices are reused, and the raised
 * generation tells the new target from the old one.
 */
#include "engine/core/Handle.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace zs {
namespace {

// Slots live in fixed chunks that never move, so resolve() reads without a lock while other
// threads (other engines) allocate. A slot's generation rises when its target dies.
constexpr uint32_t kChunkBits = 12;
constexpr uint32_t kChunkSize = 1u << kChunkBits;
constexpr uint32_t kMaxChunks = 1u << 14;  // 64 M slots

struct Slot {
    std::atomic<HandleTarget*> target{nullptr};
    std::atomic<uint32_t> generation{1};
};

struct SlotTable {
    std::array<std::atomic<Slot*>, kMaxChunks> chunks{};
    std::mutex mutex;
    std::vector<uint32_t> freeList;
    uint32_t next = 1;  // index 0 is the null handle
    std::atomic<uint64_t> live{0};

    // Index 5000 is entry 904 of chunk 1 (5000 & 4095 and 5000 >> 12). The chunk must already
    // exist: unlike resolve, this does not test for null.
    Slot& slot(uint32_t index) {
        return chunks[index >> kChunkBits].load(std::memory_order_acquire)[index & (kChunkSize - 1)];
    }
};

SlotTable& table() {
    static SlotTable* t = new SlotTable();  // never freed: targets may die during static teardown
    return *t;
}

}  // namespace

HandleTarget::HandleTarget() {
    SlotTable& t = table();
    std::lock_guard lock(t.mutex);
    uint32_t index;
    if (!t.freeList.empty()) {
        index = t.freeList.back();
        t.freeList.pop_back();
    } else {
        index = t.next++;
        uint32_t chunk = index >> kChunkBits;
        // A relaxed load is enough because chunks are stored only under the mutex. The release
        // store makes the constructed slots visible to resolve along with their pointer.
        if (!t.chunks[chunk].load(std::memory_order_relaxed))
            t.chunks[chunk].store(new Slot[kChunkSize], std::memory_order_release);
    }
    Slot& s = t.slot(index);
    index_ = index;
    generation_ = s.generation.load(std::memory_order_relaxed);
    s.target.store(this, std::memory_order_release);
    t.live.fetch_add(1, std::memory_order_relaxed);
}

HandleTarget::~HandleTarget() {
    SlotTable& t = table();
    std::lock_guard lock(t.mutex);
    Slot& s = t.slot(index_);
    s.target.store(nullptr, std::memory_order_release);
    uint32_t g = s.generation.load(std::memory_order_relaxed) + 1;
    // Zero is skipped on wrap-around, so a generation of 0 never matches a slot.
    s.generation.store(g == 0 ? 1 : g, std::memory_order_release);
    t.freeList.push_back(index_);
    t.live.fetch_sub(1, std::memory_order_relaxed);
}

HandleTarget* HandleTarget::resolve(uint32_t index, uint32_t generation) {
    if (index == 0 || (index >> kChunkBits) >= kMaxChunks) return nullptr;
    SlotTable& t = table();
    Slot* chunk = t.chunks[index >> kChunkBits].load(std::memory_order_acquire);
    if (!chunk) return nullptr;
    Slot& s = chunk[index & (kChunkSize - 1)];
    if (s.generation.load(std::memory_order_acquire) != generation) return nullptr;
    return s.target.load(std::memory_order_acquire);
}

uint64_t HandleTarget::liveCount() { return table().live.load(std::memory_order_relaxed); }

}  // namespace zs
