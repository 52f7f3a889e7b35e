/*
 * Runs the player's account: login, profile, stored record, currencies and leaderboard, each as a
 * request whose answer handler updates fields here and notifies listeners. After login the account
 * info is fetched, then the player record; if none is stored, the title's template is written and
 * read back. Record changes are applied to DataOnline first and then uploaded whole. Failures,
 * local or from the backend, meet in OnApiError, which shows the panel. Answers are handled when
 * pump runs, so it must be called regularly.
 */
#include "account/LoginData.h"

#include "account/InformationPanel.h"
#include "backend/client/BackendClient.h"
#include "backend/client/BackendError.h"
#include "data/PrefKeys.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "engine/scene/Engine.h"

#include <algorithm>
#include <cstdlib>

namespace zs {
namespace {

using backend::BackendError;
using backend::Json;

constexpr const char* kRecordKey = "PlayerData";
constexpr const char* kGems = "GM";
constexpr const char* kTickets = "TK";
// Score submission and both leaderboard requests use this one name; they must agree, or the table
// would not show the submitted scores.
constexpr const char* kKillStatistic = "zombie-kill";

// A missing key and a value of another type both give an empty text, so handlers can read answers
// without checking their shape first.
std::string textOf(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Values beyond int32_t are clamped, so 5000000000 gives 2147483647. Numbers with a fraction part
// count as missing and give 0.
int32_t intOf(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return 0;
    return static_cast<int32_t>(std::clamp<int64_t>(it->get<int64_t>(), INT32_MIN, INT32_MAX));
}

// The fallback is static so that the returned reference stays valid. Otherwise it points into
// `object`, which must outlive it.
const Json& objectOf(const Json& object, const char* key) {
    static const Json empty = Json::object();
    auto it = object.find(key);
    return it != object.end() && it->is_object() ? *it : empty;
}

// The country code of a profile's first location, or empty.
std::string firstCountry(const Json& profile) {
    auto it = profile.find("locations");
    if (it == profile.end() || !it->is_array() || it->empty() || !(*it)[0].is_object()) return {};
    return textOf((*it)[0], "countryCode");
}

// The country of the device's locale ("de_DE.UTF-8" gives "DE"), sent with the login so that a
// new account has a location.
std::string localeCountry() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // The first variable that is set decides, even if it holds no country: LC_ALL=C gives an
        // empty result without a look at LANG.
        if (!value || !*value) continue;
        std::string text(value);
        const size_t under = text.find('_');
        // Two characters must follow the underscore. In "de_DE" it is at 2 and 2 + 3 equals the
        // length 5, which passes; "de_D" does not.
        if (under == std::string::npos || under + 3 > text.size()) return {};
        std::string code = text.substr(under + 1, 2);
        for (char c : code)
            if (c < 'A' || c > 'Z') return {};
        return code;
    }
    return {};
}

}  // namespace

LoginData* LoginData::instance(Engine& engine) { return engine.service<LoginData>(); }

LoginData::LoginData(Engine& engine, std::unique_ptr<backend::BackendClient> client, std::string deviceId,
                     std::string titleId)
    : myTittleID(std::move(titleId)), engine_(engine), client_(std::move(client)), deviceId_(std::move(deviceId)) {}

LoginData::~LoginData() = default;

// The callback captures this object, so it must not run after the object is destroyed.
std::function<void(const backend::BackendError&)> LoginData::failure() {
    return [this](const BackendError& e) { OnApiError(e); };
}

// Gives problems found on this side the same form as backend errors, so they take the same path to
// the log, the panel and the Failed event.
void LoginData::failLocally(const char* operation, const char* code, const std::string& message) {
    BackendError error;
    error.code = code;
    error.message = message;
    error.operation = operation;
    OnApiError(error);
}

// Reports the failure itself when there is no client, so callers just skip their request on null.
// `operation` names the request in that report.
backend::BackendClient* LoginData::client(const char* operation) {
    if (client_) return client_.get();
    failLocally(operation, "unreachable", "No game backend: the account cannot be reached");
    return nullptr;
}

void LoginData::pump() {
    if (client_) client_->pump();
}

int LoginData::pending() const { return client_ ? client_->pending() : 0; }

// The returned id is the only way to unsubscribe. Ids count upwards and are not reused when a
// listener leaves.
int LoginData::subscribe(Listener listener) {
    listeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

// Only empties the entry, because notify may be walking the list at this moment; notify removes it
// later. An unknown id does nothing.
void LoginData::unsubscribe(int id) {
    for (auto& entry : listeners_)
        if (entry.first == id) entry.second = nullptr;
}

void LoginData::notify(Event event) {
    // A listener may subscribe or unsubscribe while it hears: walk by index, compact after.
    for (size_t i = 0; i < listeners_.size(); ++i)
        if (listeners_[i].second) {
            // Calls a copy, since the listener may unsubscribe itself or add others and so destroy
            // or move the stored function while it runs. A listener added during the walk also
            // hears the current event.
            Listener copy = listeners_[i].second;
            copy(event);
        }
    std::erase_if(listeners_, [](const auto& entry) { return !entry.second; });
}

void LoginData::playClick() const {
    if (clickSound_) clickSound_();
}

// ---- login and profile ----------------------------------------------------------------------

void LoginData::LoginAsGuest() {
    // The device id is the guest's whole identity, so without one the request is not sent.
    if (deviceId_.empty()) {
        failLocally("loginWithCustomId", "no_device", "This device has no identity: the guest account cannot be found");
        return;
    }
    if (auto* c = client("loginWithCustomId"))
        c->loginWithCustomId(myTittleID, deviceId_, true, localeCountry(),
                             [this](const Json& r) { OnLoginGuest(r); },
                             failure());
}

// Asks for the profile only to give a nameless guest a default name; everything else comes from
// GetAccountInfo. The id is stored before LoggedIn goes out, so listeners can already read it.
void LoginData::OnLoginGuest(const Json& result) {
    const std::string player = textOf(result, "playerId");
    logInfo("Login :", player);
    if (auto* c = client("getPlayerProfile"))
        c->getPlayerProfile(player, [this](const Json& r) { OnGetPlayerProfileSuccess(r); },
                            failure());
    loggedInBackendId = player;
    notify(Event::LoggedIn);
    GetAccountInfo(player);
}

void LoginData::Login(const std::string& email, const std::string& password) {
    if (auto* c = client("loginWithEmailAddress"))
        c->loginWithEmail(myTittleID, email, password, localeCountry(), [this](const Json& r) { OnLogin(r); },
                          failure());
}

// Unlike the guest login, this path does not check for a missing display name. The stored id later
// serves to find the player's own leaderboard row.
void LoginData::OnLogin(const Json& result) {
    const std::string player = textOf(result, "playerId");
    logInfo("Login :", player);
    GetAccountInfo(player);
    loggedInBackendId = player;
    notify(Event::LoggedIn);
}

// One request collects all parts, and the whole answer is kept in `info`. User data is among them,
// but the player record is decoded from the separate GetDataUser request.
void LoginData::GetAccountInfo(const std::string& playerId) {
    backend::CombinedInfoRequest parts;
    parts.accountInfo = parts.profile = parts.statistics = parts.titleData = parts.userData = parts.inventory = true;
    parts.readOnlyData = false;
    parts.showContactEmail = parts.showDisplayName = parts.showLocations = true;
    if (auto* c = client("getPlayerCombinedInfo"))
        c->getAccountInfo(playerId, parts, [this](const Json& r) { OnGotAccountInfo(r); },
                          failure());
}

void LoginData::OnGetPlayerProfileSuccess(const Json& result) {
    const Json& profile = objectOf(result, "profile");
    const std::string name = textOf(profile, "displayName");
    if (!name.empty()) {
        logInfo("Display name is not empty: ", name);
        return;
    }
    logWarning("Display name is empty.");
    // Builds the default name from at most five characters of the id: "A1B2C3D4" gives
    // "PLAYER#A1B2C".
    tempID = textOf(profile, "playerId").substr(0, 5);
    requestDisplayName("PLAYER#" + tempID);
}

void LoginData::requestDisplayName(const std::string& name) {
    if (auto* c = client("updateUserTitleDisplayName"))
        c->updateDisplayName(name, [this](const Json& r) { OnUpdateDisplayNameSuccess(r); },
                             failure());
}

void LoginData::OnUpdateDisplayNameSuccess(const Json& result) {
    const std::string name = textOf(result, "displayName");
    logInfo("Display name updated successfully: ", name);
    // Takes the name from the answer, not from the request, so Tname shows what the backend
    // reports.
    Tname = name;
    notify(Event::DisplayNameChanged);
}

void LoginData::OnGotAccountInfo(const Json& result) {
    logInfo("Update Info Account");
    // The fields are filled before the event, so listeners see the new name and country.
    info = result;
    const Json& profile = objectOf(result, "profile");
    Tname = textOf(profile, "displayName");
    locationFlag = firstCountry(profile);
    notify(Event::AccountInfo);
    GetDataUser();
    // The menu opens only once the record is in (OnSkinDataReceived); the flag says the
    // account itself answered.
    Loginsucces = true;
}

// Checks the fields in order and shows only the first refusal. True means that linking was
// started, not that it succeeded; the outcome comes later as EmailLinked or Failed.
bool LoginData::loginEmail(const std::string& userName, const std::string& email, const std::string& password) {
    playClick();
    const char* refusal = nullptr;
    // Allows 1 to 9 bytes: nine ASCII letters pass and ten are refused. Letters outside ASCII take
    // more than one byte each in UTF-8.
    if (userName.empty() || userName.size() >= 10)
        refusal = kUserNameMessage;
    else if (email.empty())
        refusal = kEmailMessage;
    else if (password.empty())
        refusal = kPasswordMessage;
    if (refusal) {
        logInfo(refusal);
        ShowHidePanelInfo(true, refusal);
        return false;
    }
    logInfo("Login Now");
    playClick();
    // Kept in members because the requests that follow read them after this call has returned. A
    // second call before the answers arrive would replace them.
    formUserName_ = userName;
    formEmail_ = email;
    formPassword_ = password;
    LinkWithEmailPassword();
    return true;
}

// First of two requests: the device id is linked, and only its success sends the e-mail and
// password. A failure at either step ends the chain in OnApiError.
void LoginData::LinkWithEmailPassword() {
    if (auto* c = client("linkCustomId"))
        c->linkCustomId(deviceId_, true, [this](const Json& r) { OnLinkCustomIDSuccess(r); },
                        failure());
}

void LoginData::OnLinkCustomIDSuccess(const Json&) {
    logInfo("Custom ID linked successfully!");
    if (auto* c = client("addUsernamePassword"))
        c->addUsernamePassword(formUserName_, formEmail_, formPassword_,
                               [this](const Json& r) { OnAddOrUpdateEmailSuccess(r); },
                               failure());
}

// Runs once both links are made. The form's user name now also becomes the display name, through a
// request of its own.
void LoginData::OnAddOrUpdateEmailSuccess(const Json&) {
    logInfo("Email linked successfully!");
    requestDisplayName(formUserName_);
    Temail = formEmail_;
    Tpassword = formPassword_;
    // The preferences are optional, and a failed save gives only a warning, since the link already
    // exists on the backend.
    if (PrefStore* prefs = engine_.service<PrefStore>()) {
        keys::email.write(*prefs, Temail);
        keys::linkin.write(*prefs, 1);
        if (!prefs->save()) logWarning("The linked e-mail could not be saved in the preferences");
    }
    DataUser* rec = record();
    // Moves the first event from not reached to claimable. States 1 and 2 are left alone, so a
    // reward already claimed does not become claimable again.
    if (rec && !rec->Dataevent.empty() && rec->Dataevent[0].Events == 0) UpdateEventData(0, 1);
    // The menu sets its atOnce, closes its login screen and refreshes its profile texts.
    notify(Event::EmailLinked);
}

void LoginData::RequestPassword(const std::string& email) {
    if (auto* c = client("sendAccountRecoveryEmail"))
        c->sendAccountRecoveryEmail(myTittleID, email, [this](const Json& r) { OnRequestPassword(r); },
                                    failure());
}

void LoginData::OnRequestPassword(const Json&) { logInfo("Succes Recovery Email"); }

// ---- information panel ----------------------------------------------------------------------

void LoginData::ShowHidePanelInfo(bool data, const std::string& desc) {
    // The state must be set before the panel is built, because build reads it at once through
    // refresh. A request to hide never creates a panel.
    panelShown_ = data;
    infoText_ = desc;
    // The panel is made the first time there is something to show; it then follows the events.
    if (data && !panel_.get()) panel_ = InformationPanel::build(engine_).handle<InformationPanel>();
    notify(Event::InfoPanelChanged);
}

void LoginData::closeNotification() {
    ShowHidePanelInfo(false, "no message");
    playClick();
}

// The panel shows the message, or the code when the message is empty. Its own event goes out
// before Failed, so Failed listeners find the panel state already updated.
void LoginData::OnApiError(const BackendError& error) {
    logError("Backend request failed: ", error.report());
    ShowHidePanelInfo(true, error.message.empty() ? error.code : error.message);
    notify(Event::Failed);
}

// ---- player record --------------------------------------------------------------------------

void LoginData::countZombieKill() {
    // A kill in stage mode counts for MULzombieKiller and gives 2 experience, otherwise for
    // ADVzombieKiller and 1. Three stage kills and two others make expKill 8. Nothing is sent to
    // the backend here.
    if (modeStage) {
        MULzombieKiller += 1;
        expKill += 2;
    } else {
        ADVzombieKiller += 1;
        expKill += 1;
    }
}

void LoginData::resetLevelCounters() { ADVzombieKiller = MULzombieKiller = expKill = 0; }

// The shared path for record changes: edit the local record, tell listeners, then upload.
// Listeners see the new value before the backend answers, and a failed upload does not undo it.
// Without a loaded record nothing is changed or sent.
void LoginData::changeRecord(const char* what, const std::function<void(DataUser&)>& change) {
    DataUser* rec = record();
    if (!rec) {
        logWarning("The player record is not loaded: ", what, " is not written");
        return;
    }
    change(*rec);
    notify(Event::RecordChanged);
    UpdateValueUserData();
}

// This and the setters below store the value given, they do not add to the old one; a caller that
// counts must pass the new total.
void LoginData::UpdateTutorialGuide(int32_t v) { changeRecord("TutorialGuide", [v](DataUser& u) { u.TutorialGuide = v; }); }
void LoginData::UpdateTotalWeapon(int32_t v) { changeRecord("TotalWeapon", [v](DataUser& u) { u.TotalWeapon = v; }); }
void LoginData::UpdateColorSkins(int32_t v) { changeRecord("CurrentColors", [v](DataUser& u) { u.CurrentColors = v; }); }
void LoginData::UpdateExpKill(int32_t v) { changeRecord("Exp", [v](DataUser& u) { u.Exp = v; }); }
void LoginData::UpdateExpTotal(int32_t v) { changeRecord("ExpTotal", [v](DataUser& u) { u.ExpTotal = v; }); }
void LoginData::UpdateAdventureKill(int32_t v) { changeRecord("AdventureKill", [v](DataUser& u) { u.AdventureKill = v; }); }
void LoginData::UpdateMultiplayerKill(int32_t v) {
    changeRecord("MultiplayerKill", [v](DataUser& u) { u.MultiplayerKill = v; });
}
void LoginData::UpdateCurrentWeapon(int32_t v) { changeRecord("CurrentWeapon", [v](DataUser& u) { u.CurrentWeapon = v; }); }
void LoginData::UpdateCurrentSkin(int32_t v) { changeRecord("CurrentSkins", [v](DataUser& u) { u.CurrentSkins = v; }); }
void LoginData::AddRateUs(int32_t v) { changeRecord("RateMe", [v](DataUser& u) { u.RateMe = v; }); }

void LoginData::UpdateSkinsData(int pos, int32_t value) {
    DataUser* rec = record();
    // Guards the unchecked index in the lambda below. A missing record passes on purpose, as
    // changeRecord then logs it and never runs the lambda.
    if (rec && (pos < 0 || pos >= static_cast<int>(rec->Dataskins.size()))) {
        logWarning("No outfit ", pos, " in the player record (", rec->Dataskins.size(), " outfits)");
        return;
    }
    changeRecord("Skins", [pos, value](DataUser& u) { u.Dataskins[static_cast<size_t>(pos)].Skins = value; });
}

void LoginData::UpdateEventData(int pos, int32_t value) {
    DataUser* rec = record();
    // The same guard as for outfits: only an index inside Dataevent reaches the lambda.
    if (rec && (pos < 0 || pos >= static_cast<int>(rec->Dataevent.size()))) {
        logWarning("No event ", pos, " in the player record (", rec->Dataevent.size(), " events)");
        return;
    }
    changeRecord("Events", [pos, value](DataUser& u) { u.Dataevent[static_cast<size_t>(pos)].Events = value; });
}

void LoginData::GetDataUser() {
    if (auto* c = client("getUserData"))
        c->getUserData({}, [this](const Json& r) { OnSkinDataReceived(r); },
                       failure());
}

void LoginData::OnSkinDataReceived(const Json& result) {
    logInfo("Received Data");
    const Json& data = objectOf(result, "data");
    auto it = data.find(kRecordKey);
    // A new account has no record yet. The title's template is fetched and stored, and the record
    // is then requested again, so the normal path below completes the load.
    if (it == data.end()) {
        logInfo("No PlayerData");
        GetTitleData();
        return;
    }
    // User data wraps the record as an object whose "value" is itself JSON text, so it needs a
    // second decoding.
    const std::string text = it->is_object() ? textOf(*it, "value") : std::string();
    std::string why;
    auto decoded = decodeDataUsers(text, &why);
    // An empty list counts as unreadable too, since the game needs a first record.
    if (!decoded || decoded->empty()) {
        // The stored record stays as it is on the backend; the game goes on without one.
        failLocally("getUserData", "bad_record",
                    "The player record on the backend cannot be read (" + (decoded ? "no record" : why) + ")");
        return;
    }
    // Replaces the whole list, so pointers to earlier records are no longer valid.
    DataOnline = std::move(*decoded);
    logInfo("Ancestor: ", text);
    Loginsucces = true;
    notify(Event::RecordReady);
}

void LoginData::GetTitleData() {
    if (auto* c = client("getTitleData"))
        c->getTitleData({}, [this](const Json& r) { OnTitleDataReceived(r); },
                        failure());
}

void LoginData::OnTitleDataReceived(const Json& result) {
    logInfo("Received Data title");
    // Title data holds the record text directly under the key, without the "value" wrapper of user
    // data.
    const std::string text = textOf(objectOf(result, "data"), kRecordKey);
    std::string why;
    auto decoded = decodeDataUsers(text, &why);
    // The template is decoded only as a check, so that an unreadable one is not written to the
    // account. What gets stored is the original text.
    if (!decoded || decoded->empty()) {
        failLocally("getTitleData", "bad_template",
                    "The title's player record template cannot be read (" + (decoded ? "no record" : why) + ")");
        return;
    }
    if (auto* c = client("updateUserData"))
        c->updateUserData({{kRecordKey, text}},
                          [this](const Json&) {
                              // Reads the record back once the write has succeeded, so DataOnline
                              // is filled in one place, OnSkinDataReceived.
                              GetDataUser();
                              logInfo("Send Data Skin");
                          },
                          failure());
}

// Sends the full list, not just the changed field, so the last upload to arrive decides the stored
// record. Uploads must therefore stay in order.
void LoginData::UpdateValueUserData() {
    if (auto* c = client("updateUserData"))
        c->updateUserData({{kRecordKey, encodeDataUsers(DataOnline)}}, [](const Json&) { logInfo("Send Data Skin"); },
                          failure());
}

void LoginData::GetVirtualCurrencies() {
    if (auto* c = client("getUserInventory"))
        c->getInventory([this](const Json& r) { OnGetInventorySucces(r); },
                        failure());
}

void LoginData::OnGetInventorySucces(const Json& result) {
    const Json& balances = objectOf(result, "virtualCurrency");
    // A currency missing from the answer becomes 0 instead of keeping its old balance.
    gems = intOf(balances, kGems);
    ticket = intOf(balances, kTickets);
    // The menu refreshes its profile texts (and submits the kill total) on this.
    notify(Event::BalancesChanged);
}

void LoginData::changeCurrency(const char* code, int32_t amount, bool add, const char* logLine) {
    auto* c = client(add ? "addUserVirtualCurrency" : "subtractUserVirtualCurrency");
    if (!c) return;
    // The balances are not calculated here but fetched again after success, so a refused change
    // leaves gems and ticket as they were. `logLine` is kept as a bare pointer until the answer,
    // so it must be a string literal or live as long.
    auto done = [this, logLine](const Json&) {
        GetVirtualCurrencies();
        logInfo(logLine);
    };
    if (add)
        c->addCurrency(code, amount, done, failure());
    else
        c->subtractCurrency(code, amount, done, failure());
}

void LoginData::GrantGemsToken(int32_t amount) { changeCurrency(kGems, amount, true, "OnSuccesGranted"); }
void LoginData::SubtractGems(int32_t amount) { changeCurrency(kGems, amount, false, "OnSuccesSubstracted"); }
void LoginData::GrantTicketToken(int32_t amount) { changeCurrency(kTickets, amount, true, "OnSuccesGranted"); }
void LoginData::SubtractTicket(int32_t amount) { changeCurrency(kTickets, amount, false, "OnSuccesGranted"); }

void LoginData::SubmitScoreActive(int32_t playerScore) {
    if (auto* c = client("updatePlayerStatistics"))
        c->updateStatistics({{kKillStatistic, playerScore}},
                            [](const Json&) { logInfo("Successfully submitted high score"); },
                            failure());
}

// ---- leaderboard ----------------------------------------------------------------------------

void LoginData::RequestLeaderboardActive() {
    if (auto* c = client("getLeaderboard"))
        c->getLeaderboard(kKillStatistic, 0, 10, [this](const Json& r) { DisplayLeaderboardActive(r); },
                          failure());
}

void LoginData::DisplayLeaderboardActive(const Json& result) {
    logInfo("Leaderboard Active : ", result.dump(-1, ' ', false, Json::error_handler_t::replace));
    // The old rows go even if the answer has no entries, and the event still fires, so the view
    // then shows an empty table.
    leaderboardRows.clear();
    auto it = result.find("entries");
    if (it != result.end() && it->is_array())
        for (const Json& entry : *it) {
            if (!entry.is_object()) continue;
            // Positions count from 0 and ranks from 1, so position 0 is shown as 1.
            leaderboardRows.push_back(LeaderboardRow{intOf(entry, "position") + 1, textOf(entry, "playerId"),
                                                     textOf(entry, "displayName"), intOf(entry, "value"),
                                                     textOf(entry, "countryCode")});
        }
    notify(Event::LeaderboardChanged);
    // The player's own rank is requested only after the table has arrived.
    GetLeaderboardAroundActive();
}

void LoginData::GetLeaderboardAroundActive() {
    if (auto* c = client("getLeaderboardAroundPlayer"))
        c->getLeaderboardAroundPlayer(kKillStatistic, 1, [this](const Json& r) { OnLeaderboardAroundActive(r); },
                                      failure());
}

// Picks the player's own row by id, as the answer may hold neighbours. Position 3, name "Ann" and
// value 120 give "4 | Ann | 120". Without a matching row the old text stays and no event is sent.
void LoginData::OnLeaderboardAroundActive(const Json& result) {
    auto it = result.find("entries");
    if (it == result.end() || !it->is_array()) return;
    for (const Json& entry : *it) {
        if (!entry.is_object() || textOf(entry, "playerId") != loggedInBackendId) continue;
        OwnRankText = std::to_string(intOf(entry, "position") + 1) + " | " + textOf(entry, "displayName") + " | " +
                      std::to_string(intOf(entry, "value"));
        notify(Event::OwnRankChanged);
    }
}

}  // namespace zs
