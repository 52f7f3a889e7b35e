// The campaign's levels, the maps the menu launches: "map_tutor" (the training yard every new
// player starts in, two sectors), "map1" (the town and the survivors' base), "map2" (the village
// and its base with the helicopter pad) and "map3" (the road to the lab and the lab's grounds),
// three sectors each. Each is a level file content/scenes/<map>.json built as the first level is
// (MapTemplateScene::build: geometry, navigation mesh, objects, then the session's zones and sun).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zs {

class Engine;

class CampaignScenes {
public:
    struct Map {
        std::string_view name;
        int sectors;
    };
    static constexpr std::array<Map, 4> kMaps = {{{"map_tutor", 2}, {"map1", 3}, {"map2", 3}, {"map3", 3}}};

    /// The level file of `map`.
    static std::string path(std::string_view map);
    /// Registers every map's scene under its name.
    static void registerScenes(Engine& engine);
};

}  // namespace zs
