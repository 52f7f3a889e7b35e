// A component that records the hooks, messages and calls it gets, for lifecycle tests.
#pragma once

#include "engine/scene/Engine.h"

#include <string>
#include <vector>

namespace zs::test {

using Record = std::vector<std::string>;

// The record must outlive the probe, since teardown hooks write to it as well. Several probes can
// share one record and are told apart by their labels.
class Probe : public Component {
public:
    Probe() = default;
    Probe(Record* record, std::string label) : record_(record), label_(std::move(label)) {}

    // These strings are the names that tests send and call. Changing one breaks the lookup at run
    // time while the code still compiles.
    static void describe(TypeBuilder<Probe>& t) {
        t.field("label", &Probe::label_).field("count", &Probe::count).field("offset", &Probe::offset);
        t.handles("MSG_Hit", &Probe::onHit);
        t.handles("MSG_Ping", &Probe::onPing);
        t.invokable("Tick", &Probe::Tick);
        t.invokable("SetCount", &Probe::SetCount);
        t.rpc("RPC_Move", &Probe::RPC_Move);
    }

    void awake() override { note("awake"); }
    void onEnable() override { note("onEnable"); }
    void start() override { note("start"); }
    void update() override { note("update"); }
    void lateUpdate() override { note("lateUpdate"); }
    void fixedUpdate() override { note("fixedUpdate"); }
    void onDisable() override { note("onDisable"); }
    void onDestroy() override { note("onDestroy"); }

    void onHit(int damage) { note("hit " + std::to_string(damage)); }
    void onPing() { note("ping"); }
    void Tick() { note("Tick"); }
    // Leaves no note, so a test reads count to see that the call arrived.
    void SetCount(int n) { count = n; }
    // std::to_string prints six decimals: x = 2 and speed = 1.5 give "move 2.000000 1.500000". The
    // y and z parts are not recorded.
    void RPC_Move(Vec3 to, float speed) { note("move " + std::to_string(to.x) + " " + std::to_string(speed)); }

    void note(const std::string& what) {
        // Label "leaf" and text "hit 5" give "leaf.hit 5"; a probe without a label writes just
        // "hit 5", and one without a record writes nothing.
        if (record_) record_->push_back(label_.empty() ? what : label_ + "." + what);
    }
    void setRecord(Record* record) { record_ = record; }

    int count = 0;
    Vec3 offset;

private:
    Record* record_ = nullptr;
    std::string label_;
};

/// Keeps only the entries that start with `prefix` (or contain `part`).
inline Record only(const Record& r, const std::string& part) {
    // A match anywhere in the entry counts, so "ping" picks "leaf.ping"; the order of the entries
    // is kept.
    Record out;
    for (auto& s : r)
        if (s.find(part) != std::string::npos) out.push_back(s);
    return out;
}

}  // namespace zs::test
