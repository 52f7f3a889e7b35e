// The main menu scene "mainmenu_mob": a dim yard at dusk with the survivor standing in the
// outfit and with the weapon of the player's record, the menu camera and its five poses, the
// menu music and the interface sounds; the screen UI of the menu (top bar with the profile and
// currencies, the main buttons, the level screen with one panel per map whose level scene
// exists, the room list, the settings window, the leave and rate prompts and the shells of the
// shop, outfits, boxes, events, ranking, daily rewards and e-mail link screens), laid out for a
// landscape window and a portrait phone. Also the room row template "menu_room_row".
//
// Object names scripts press (`call "NAME" Press`): "PlayButton", "OnlineButton",
// "WeaponsButton", "OutfitsButton", "BoxesButton", "EventsButton", "RankingButton",
// "DailyButton", "SettingsButton", "RateButton", "LeaveButton", "LinkEmailButton",
// "VersionCaption" (the god-mode taps), "<map>_Sector<N>" (N from 1), "NextMapButton",
// "PrevMapButton", "RoomsButton", "RandomRoomButton", "RoomRow<N>", "BackButton" of each screen.
#pragma once

#include <array>
#include <string_view>

namespace zs {

class Engine;
class Scene;

class MainMenuScene {
public:
    static constexpr const char* kName = "mainmenu_mob";
    static constexpr const char* kRoomRowTemplate = "menu_room_row";
    /// The maps that get a panel when their scene is registered, with their sector counts.
    struct MapEntry {
        std::string_view name;
        std::string_view title;
        int sectors;
    };
    static constexpr std::array<MapEntry, 4> kMaps = {{{"map1", "THE TOWN", 3},
                                                        {"map2", "THE VILLAGE", 3},
                                                        {"map3", "THE LAB ROAD", 3},
                                                        {"map_template", "TRAINING STREET", 3}}};

    static void build(Scene& scene);
    /// Registers the menu's types, the row template and the scene.
    static void registerScene(Engine& engine);
};

}  // namespace zs
