// Weak references to scene objects and components: an index plus a generation. A handle whose
// target is gone resolves to null, never to whatever later took the same slot.
#pragma once

#include <cstdint>
#include <type_traits>

namespace zs {

/// Base of everything a Handle can point at (Object, Component). Allocates a slot on
/// construction and retires it on destruction, so stale handles stop resolving at once.
class HandleTarget {
public:
    HandleTarget();
    virtual ~HandleTarget();
    HandleTarget(const HandleTarget&) = delete;
    HandleTarget& operator=(const HandleTarget&) = delete;

    /// Slot index (never 0) and generation of this target.
    uint32_t handleIndex() const { return index_; }
    uint32_t handleGeneration() const { return generation_; }

    /// The live target in a slot, or nullptr when the generation no longer matches.
    /// Safe to call from any thread; the target itself belongs to its engine's thread.
    static HandleTarget* resolve(uint32_t index, uint32_t generation);
    /// Targets alive in the whole process (every engine); for leak checks.
    static uint64_t liveCount();

private:
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

/// A weak reference to a T (Object or a Component type). Copy it freely, keep it across frames,
/// and call get() each time: nullptr once the target has been freed.
template <typename T>
class Handle {
public:
    Handle() = default;
    /// Handle of a live target (nullptr gives the null handle).
    explicit Handle(const T* target) {
        if (target) {
            index_ = target->handleIndex();
            generation_ = target->handleGeneration();
        }
    }
    /// Widening conversion (Handle<BoxCollider> to Handle<Collider>).
    template <typename U>
        requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>)
    Handle(const Handle<U>& other) : index_(other.index()), generation_(other.generation()) {}

    /// The target, or nullptr when it is gone (or the handle is null).
    /// Do not keep the pointer past the current call (see Handle's header).
    T* get() const {
        HandleTarget* t = index_ ? HandleTarget::resolve(index_, generation_) : nullptr;
        return t ? static_cast<T*>(t) : nullptr;
    }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    /// True for a default-constructed handle (says nothing about liveness).
    bool isNull() const { return index_ == 0; }

    /// The target as U when it is one (dynamic check), else nullptr.
    template <typename U>
    U* as() const { return dynamic_cast<U*>(get()); }

    uint32_t index() const { return index_; }
    uint32_t generation() const { return generation_; }
    static Handle fromRaw(uint32_t index, uint32_t generation) {
        Handle h;
        h.index_ = index;
        h.generation_ = generation;
        return h;
    }
    friend bool operator==(const Handle& a, const Handle& b) {
        return a.index_ == b.index_ && a.generation_ == b.generation_;
    }

private:
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace zs
