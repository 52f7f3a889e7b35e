// An engine-level service called once per frame: input and network pumping at the start,
// rendering and presentation, bookkeeping at the end. Add with engine.addSystem<T>(...).
#pragma once

namespace zs {

class Engine;

class EngineSystem {
public:
    explicit EngineSystem(Engine& engine) : engine_(engine) {}
    virtual ~EngineSystem() = default;
    EngineSystem(const EngineSystem&) = delete;
    EngineSystem& operator=(const EngineSystem&) = delete;

    /// First thing in a frame, after the clock advanced and before the fixed steps: scripted
    /// input, network receive, pending scene loads' progress.
    virtual void beginFrame() {}
    /// In the render phase after the scenes' systems rendered (the platform draws here).
    virtual void render() {}
    /// Last thing in a frame, after deferred destruction (network send, statistics).
    virtual void endFrame() {}
    /// Systems run in ascending order within each phase (then in creation order).
    virtual int order() const { return 0; }

    Engine& engine() const { return engine_; }

private:
    Engine& engine_;
};

}  // namespace zs
