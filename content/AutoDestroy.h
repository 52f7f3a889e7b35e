// Removes its object a set time after it starts: effects that nobody else cleans up (a large
// blood burst, a fountain on a wound, an explosion).
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

namespace zs {

class AutoDestroy : public Component {
public:
    /// Field "seconds".
    static void describe(TypeBuilder<AutoDestroy>& t);
    void start() override;

    /// Scaled seconds from start to removal.
    float seconds = 5.f;
};

}  // namespace zs
