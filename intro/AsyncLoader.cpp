#include "intro/AsyncLoader.h"

#include "engine/scene/Scene.h"

namespace zs {

void AsyncLoader::describe(TypeBuilder<AsyncLoader>& t) { t.invokable("LoadAsync", &AsyncLoader::startLoading); }

RoutineId AsyncLoader::startLoading() { return startRoutine(LoadAsync()); }

Routine AsyncLoader::LoadAsync() {
    // By index: the list may be changed while the routine waits.
    for (size_t i = 0; i < templatesToLoad.size(); ++i) {
        // An unknown name is an error line; the next template still comes.
        scene().instantiate(templatesToLoad[i]);
        ++created_;
        co_await waitSeconds(kPause);
    }
}

}  // namespace zs
