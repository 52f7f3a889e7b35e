// Creates a list of templates one after another, half a second apart, so a scene's heavy pieces
// arrive over several frames. Whoever owns the loader starts LoadAsync (nothing starts it alone).
#pragma once

#include "engine/core/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <string>
#include <vector>

namespace zs {

class AsyncLoader : public Component {
public:
    /// Seconds waited after each creation.
    static constexpr float kPause = 0.5f;

    static void describe(TypeBuilder<AsyncLoader>& t);

    /// Template names, created in this order.
    std::vector<std::string> templatesToLoad;

    /// Starts the creation routine ("LoadAsync" by name); its id (null when the loader is inactive).
    RoutineId startLoading();
    /// The routine: each template in order, kPause seconds after each.
    Routine LoadAsync();
    /// Templates created so far.
    int created() const { return created_; }

private:
    int created_ = 0;
};

}  // namespace zs
