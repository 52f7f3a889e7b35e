// Puts the content kit into an engine: its component types (creatable from scene files), the
// shared look, every template (weapons, pick-ups, explosives, effects, humanoids, the demo's)
// and the scenes (the demo).
//
// Templates: "humanoid_survivor", "humanoid_zombie", "weapon_<name>" for the ten weapons,
// "pickup_ammo", "pickup_medkit", "pickup_armor", "grenade", "bomb", the "fx_..." effects
// (EffectTemplates.h), and the demo's (DemoScene.h).
#pragma once

namespace zs {

class Engine;

/// Registers the kit's component types with the type registry (idempotent).
void registerContentTypes();
/// Types, look, templates and scenes; call once per engine before the first scene loads.
void registerContent(Engine& engine);

}  // namespace zs
