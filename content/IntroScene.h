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
    /// The interface-sound player with its click and box clips; it keeps itself across scenes
    /// (a later scene's copy, the menu's when the game starts there, removes itself).
    static void addSoundPlayer(Scene& scene);
};

}  // namespace zs
