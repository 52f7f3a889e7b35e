#include "account/LoginData.h"

#include "account/InformationPanel.h"
#include "backend/TitleConfig.h"
#include "backend/client/BackendClient.h"
#include "engine/app/AppOptions.h"
#include "engine/core/ContentDir.h"
#include "engine/core/Log.h"
#include "engine/core/UserDataDir.h"
#include "engine/scene/Engine.h"
#include "engine/scene/EngineSystem.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/services/DeviceIdentity.h"

#include <memory>

namespace zs {
namespace {

// Runs the account's backend answers on the main thread, once per frame.
class AccountPump : public EngineSystem {
public:
    AccountPump(Engine& engine, LoginData& login) : EngineSystem(engine), login_(login) {}
    void beginFrame() override { login_.pump(); }

private:
    LoginData& login_;
};

// The title a remote backend is asked for: the id of the game's own title configuration.
std::string configuredTitleId() {
    std::string error;
    auto title = backend::TitleConfig::load(contentPath("title/title.json").string(), &error);
    if (!title) {
        logError("The title configuration cannot be read: ", error);
        return {};
    }
    return title->titleId;
}

}  // namespace

void installAccount(Engine& engine, const AppOptions& options) {
    TypeRegistry::registerType<InformationPanel>("InformationPanel");
    if (LoginData::instance(engine)) {
        logWarning("The account is installed already");
        return;
    }
    const std::string dataDir = options.dataDir.empty() ? defaultUserDataDir() : options.dataDir;
    if (!engine.service<DeviceIdentity>()) {
        if (auto identity = DeviceIdentity::loadOrCreate(dataDir))
            engine.setService(std::make_unique<DeviceIdentity>(std::move(*identity)));
    }
    const DeviceIdentity* identity = engine.service<DeviceIdentity>();

    backend::BackendClientSettings settings;
    settings.address = options.backend.empty() ? "embedded" : options.backend;
    settings.dataDir = dataDir;
    // One request at a time: record writes then reach the backend in the order they were made.
    settings.workers = 1;
    std::string error;
    std::unique_ptr<backend::BackendClient> client = backend::BackendClient::create(settings, &error);
    std::string titleId;
    if (!client)
        logError("The game backend ", settings.address, " cannot be used: ", error);
    else
        titleId = client->embeddedTitleId().empty() ? configuredTitleId() : client->embeddedTitleId();
    LoginData& login = engine.setService(
        std::make_unique<LoginData>(engine, std::move(client), identity ? identity->id() : std::string(), titleId));
    engine.addSystem<AccountPump>(login);
}

}  // namespace zs
