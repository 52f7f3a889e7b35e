// Scene data from disk: any bytes must give a scene (possibly empty) or an error line, never a
// crash, a hang or unbounded memory.
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneFile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

struct Box : zs::Component {
    float size = 1.f;
    zs::Vec3 aim;
    zs::Quat turn;
    std::vector<zs::Vec3> points;
    std::string label;
    static void describe(zs::TypeBuilder<Box>& t) {
        t.field("size", &Box::size).field("aim", &Box::aim).field("turn", &Box::turn);
        t.field("points", &Box::points).field("label", &Box::label);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool setUp = [] {
        zs::Log::setQuiet(true);
        zs::TypeRegistry::registerType<Box>();
        return true;
    }();
    (void)setUp;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto file = zs::SceneFile::parse(text, "fuzz");
    if (!file) return 0;
    zs::Engine engine;
    engine.templates().add("Crate", [](zs::Scene& s) -> zs::Object& {
        zs::Object& o = s.createObject("Crate");
        o.addComponent<Box>();
        return o;
    });
    zs::Scene& scene = engine.scenes().createScene("fuzz");
    file->build(scene);
    engine.runFrame(1.f / 60.f);
    return 0;
}
