// The first scene of the windowed game, "intro": the title over a dark street-light backdrop,
// the login panel (play as guest, play offline, quit) that the intro shows after six seconds,
// the black cover while the account is fetched, and the loading panel with its bar. It also
// brings the interface-sound player, which then stays for every later scene.
#pragma once

namespace zs {

class Engine;
class Scene;

class IntroScene {
public:
    static constexpr const char* kName = "intro";
    /// Registers the scene (and the intro's component types).
    static void registerScene(Engine& engine);
    static void build(Scene& scene);
};

}  // namespace zs
