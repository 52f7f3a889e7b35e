// Marker on the redeemer's falling bomb: it notes in the log when a particle strikes it.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

namespace zs {

class RedeemerBomb : public Component {
public:
    static void describe(TypeBuilder<RedeemerBomb>& t);
    /// Logs "redeemer coll".
    void onParticleCollision(Object& other) override;
};

}  // namespace zs
