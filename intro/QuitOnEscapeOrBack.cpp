/*
 * Checks the key each frame, logs the press and asks the engine to quit.
 */
#include "intro/QuitOnEscapeOrBack.h"

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/scene/Engine.h"

namespace zs {

void QuitOnEscapeOrBack::update() {
    if (!input().getKeyDown("escape")) return;
    logInfo("Quit on Escape");
    engine().requestQuit();
}

}  // namespace zs
