// Puts the content kit into an engine: its component types (creatable from scene files) with the
// survivor's and the session's, the shared look, every template (weapons, pick-ups, explosives,
// effects, humanoids, survivors, the levels' and the demo's) and the scenes (the demo and the
// first level).
//
// Templates: "humanoid_survivor", "humanoid_zombie", "weapon_<name>" for the ten weapons,
// "pickup_ammo", "pickup_medkit", "pickup_armor", "grenade", "bomb", the "fx_..." effects
// (EffectTemplates.h), the survivors "Mult_MainPlayerLocal_S", "..._M", "..._F"
// (SurvivorTemplate.h), "level_camera" (MapTemplateScene.h) and the demo's (DemoScene.h).
// Scenes: "demo", "map_template" and the campaign's maps (CampaignScenes.h).
#pragma once

namespace zs {

class Engine;

/// Registers the kit's component types with the type registry (idempotent).
void registerContentTypes();
/// Types, look, templates and scenes; call once per engine before the first scene loads.
void registerContent(Engine& engine);

}  // namespace zs
