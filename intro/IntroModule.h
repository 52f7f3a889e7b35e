// The scene flow's start: the intro's component types.
#pragma once

namespace zs {

/// Registers IntroManager, QuitOnEscapeOrBack and AsyncLoader by name; safe to call more than once.
void registerIntroTypes();

}  // namespace zs
