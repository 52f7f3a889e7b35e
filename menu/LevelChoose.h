// The level screen's switch between the map panels; it remembers the last panel shown.
#pragma once

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <cstdint>
#include <vector>

namespace zs {

class Object;

class LevelChoose : public Component {
public:
    static constexpr int32_t kMaxStoredMap = 10;

    static void describe(TypeBuilder<LevelChoose>& t);

    /// The map panels, by map number.
    std::vector<Handle<Object>> maps;

    /// Shows the panel of "lastMap".
    void start() override;
    /// Shows panel `num` alone and stores "lastMap" (kept within 0..10).
    void SelectMap(int32_t num);
    /// The next and previous panel, wrapping (the arrows of the level screen).
    void NextMap();
    void PreviousMap();
    int32_t shown() const { return shown_; }

private:
    int32_t shown_ = 0;
};

}  // namespace zs
