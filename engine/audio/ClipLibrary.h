// The game's sounds by name, synthesised at start-up from noise, filters, FM tones and
// envelopes (no sound files). The same build makes the same samples every time; the silent
// device plays them with the same lengths. Reached through engine.service<ClipLibrary>().
//
// Names (variants end in _0, _1, ...; `variants("shot_pistol")` lists them):
//   shot_pistol, shot_revolver, shot_rifle, shot_smg, shot_minigun, shot_shotgun, shot_sniper
//   (2 each), flamethrower_loop; reload_pistol, reload_rifle, reload_shotgun, reload_sniper,
//   reload_flamethrower, pump_shotgun, bolt_sniper, fire_rate_switch;
//   impact_concrete, impact_metal, impact_wood, impact_flesh, impact_dirt, impact_water (2 each);
//   zombie_idle, zombie_pursuit, zombie_rage, zombie_attack, zombie_hurt, zombie_burning (3 each),
//   zombie_death (2); the same sets in other throats, zombie_<kind>_idle ... zombie_<kind>_burning
//   (2 each) for the kinds fat, soldier and woman; zombie_flesh (6: two wet hits, two with a
//   cracking bone, two bursts); player_hurt (3), player_death (2); explosion (3); grenade_bounce;
//   ui_click, ui_box_open, pickup_weapon, pickup_ammo, pickup_health, pickup_armor, headshot,
//   alarm_proximity, alarm_deadzone (loops); win (2), fail (2); music (3 loops); the level's
//   music_calm and music_combat (1 loop each) and its closing stingers music_victory and
//   music_defeat (2 each).
#pragma once

#include "engine/audio/AudioClip.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zs {

class ClipLibrary {
public:
    /// An empty library; call synthesizeStandard() or add().
    ClipLibrary() = default;

    /// Builds every clip listed above (tens of milliseconds on a desktop).
    void synthesizeStandard();
    /// Adds or replaces a clip under its own name.
    void add(AudioClipPtr clip);
    /// The clip, or nullptr with a warning naming it.
    AudioClipPtr get(std::string_view name) const;
    /// True when the name is known (no warning).
    bool contains(std::string_view name) const;
    /// `base`_0, `base`_1, ... in order; empty with a warning when there is none.
    std::vector<AudioClipPtr> variants(std::string_view base) const;
    /// Every name, sorted.
    std::vector<std::string> names() const;
    /// Sample memory of all clips in bytes.
    size_t bytes() const;

private:
    std::map<std::string, AudioClipPtr, std::less<>> clips_;
};

}  // namespace zs
