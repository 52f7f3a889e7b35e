// The input bindings file a player may edit: any text applied over the defaults gives bindings
// or warnings, never a crash; every source it keeps has a finite scale, so no axis the game
// reads turns NaN or infinite from one key press or one pixel of mouse motion.
#include "engine/core/Log.h"
#include "engine/input/Input.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zs::Log::setQuiet(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zs::Input input;
    input.bindings() = zs::InputBindings::defaults();
    input.bindings().parse(text, "fuzz");
    for (const zs::InputBinding& b : input.bindings().all()) {
        if (b.name.empty()) std::abort();
        for (const auto* side : {&b.positive, &b.negative})
            for (const zs::InputSource& s : *side) {
                if (!std::isfinite(s.scale)) std::abort();
                if (s.kind == zs::InputSource::Kind::Key) input.setKey(s.key, true);
                if (s.kind == zs::InputSource::Kind::MouseButton) input.setMouseButton(s.button, true);
            }
    }
    input.addMouseDelta({1.f, 1.f});
    input.addScroll({0.f, 1.f});
    for (const zs::InputBinding& b : input.bindings().all()) {
        (void)input.getAxis(b.name);
        (void)input.getButtonDown(b.name);
    }
    input.endFrame();
    return 0;
}
