/*
 * Wires the level session into an engine from the command-line options. installSession() registers
 * the component types, sees to a device identity, writes the location keys, decides between online
 * and offline play, and then adds the advertising, the room client and DirectLaunch, which starts
 * the level or the connection. An absent or unreadable room address leads to offline play, not to
 * a failed start. The presence of the DirectLaunch system is what marks an engine as installed.
 */
#include "session/SessionModule.h"

#include "data/PrefKeys.h"
#include "engine/app/AppOptions.h"
#include "engine/core/Log.h"
#include "engine/core/UserDataDir.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/Engine.h"
#include "engine/scene/EngineSystem.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/services/Advertising.h"
#include "engine/services/DeviceIdentity.h"
#include "engine/services/SimulatedAdvertising.h"
#include "net/NetTypes.h"
#include "net/RoomClient.h"
#include "session/DirectLaunch.h"
#include "session/LevelManager.h"
#include "session/PlayerSpawn.h"

#include <charconv>
#include <memory>
#include <optional>

namespace zs {
namespace {

struct HostPort {
    std::string host;
    uint16_t port = 0;
};

std::optional<HostPort> parseHostPort(const std::string& text) {
    // The last colon splits the text, so the host may hold colons itself: "::1:9000" gives host
    // "::1" and port 9000. The next test refuses a text with no colon, ":9000" without a host and
    // "host:" without a port.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return std::nullopt;
    unsigned port = 0;
    const char* first = text.data() + colon + 1;
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(first, last, port);
    // from_chars stops at the first character that is no digit, so "80x" is caught by end != last.
    // The number is read as unsigned, not as 16 bits, so 70000 parses and then fails the range
    // test; after that test the cast loses nothing.
    if (ec != std::errc() || end != last || port == 0 || port > 65535) return std::nullopt;
    return HostPort{text.substr(0, colon), static_cast<uint16_t>(port)};
}

// Answers the advertising provider's requests every frame, whichever scene made them (the HUD
// at a level's end, the menu before a level).
class AdvertisingPump : public EngineSystem {
public:
    using EngineSystem::EngineSystem;
    void beginFrame() override {
        // Unscaled time keeps the requests moving while the game's time scale is 0. The service is
        // looked up each frame, so a missing provider is no error.
        if (Advertising* ads = engine().service<Advertising>()) ads->update(engine().time().unscaledDeltaTime());
    }
};

}  // namespace

void registerSessionTypes() {
    registerNetTypes();
    TypeRegistry::registerType<LevelManager>("LevelManager");
    TypeRegistry::registerType<PlayerSpawn>("PlayerSpawn");
}

void installSession(Engine& engine, const AppOptions& options) {
    registerSessionTypes();

    if (!engine.service<DeviceIdentity>()) {
        const std::string dir = options.dataDir.empty() ? defaultUserDataDir() : options.dataDir;
        // If loading fails, the engine stays without an identity, and PlayerSpawn then builds its
        // signature from the salt alone.
        if (auto identity = DeviceIdentity::loadOrCreate(dir))
            engine.setService(std::make_unique<DeviceIdentity>(std::move(*identity)));
    }

    // The level reads the location keys as it is created, so they are in place before the
    // start scene loads.
    if (!options.scene.empty() && options.sector) {
        if (PrefStore* prefs = engine.service<PrefStore>()) {
            keys::locationName.write(*prefs, options.scene);
            keys::locationNum.write(*prefs, *options.sector);
            if (!prefs->save()) logWarning("The location of ", options.scene, " could not be saved");
        } else {
            logWarning("No preference store: --sector ", *options.sector, " is not passed to the level");
        }
    }

    RoomClient::Settings settings;
    DirectLaunch::Settings launch;
    launch.mapName = options.scene;
    launch.sector = options.sector.value_or(0);
    bool online = false;
    // The offline option wins over a room address, which is then not even parsed.
    if (!options.rooms.empty() && !options.offline) {
        if (auto address = parseHostPort(options.rooms)) {
            settings.host = address->host;
            settings.port = address->port;
            online = true;
        } else {
            logError("--rooms wants HOST:PORT, not \"", options.rooms, "\"; playing offline");
        }
    }
    if (online && options.room.empty())
        logWarning("--rooms without --room: connected, but no room is joined until the menu asks");
    if (!online && !options.room.empty()) logWarning("--room ", options.room, " needs --rooms HOST:PORT; playing offline");
    // Offline, the room name stays unset, so a room named without a usable address does not reach
    // DirectLaunch.
    if (online) launch.roomName = options.room;

    // Returning here keeps a second install from adding another advertising pump and another
    // DirectLaunch to the same engine.
    if (engine.findSystem<DirectLaunch>()) {
        logWarning("The session is installed already; the options of the second install are ignored");
        return;
    }
    // The game's provider is the simulated one: no real adverts are ever shown.
    if (!engine.service<Advertising>()) engine.setService<Advertising>(std::make_unique<SimulatedAdvertising>());
    engine.addSystem<AdvertisingPump>();

    RoomClient* client = engine.service<RoomClient>();
    if (!client) {
        // A client that is there already is kept, and only its address changes. Offline it is left
        // untouched, so the default settings do not replace an address it was given before.
        client = &RoomClient::install(engine, settings);
    } else if (online) {
        client->settings().host = settings.host;
        client->settings().port = settings.port;
    }
    DirectLaunch& direct = engine.addSystem<DirectLaunch>(*client, launch);
    // With a server but no room the game only connects; in the other cases, offline or with a
    // named room, DirectLaunch takes over.
    if (online && options.room.empty())
        client->connectUsingSettings();
    else
        direct.begin();
}

}  // namespace zs
