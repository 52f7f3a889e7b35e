// The game's one account object: the guest login bound to the device, the display name and
// country, the e-mail link and recovery, the player record "PlayerData", the currencies "GM"
// (gems) and "TK" (boxes), the "zombie-kill" statistic and its leaderboard, the kill counters of
// the level being played, and the information panel where messages and backend errors show.
//
// Usage (every call on the main thread; backend answers arrive inside the frame's pump):
//   LoginData* login = LoginData::instance(engine);   // nullptr only in engines without it
//   if (login && login->recordLoaded()) {
//       const DataUser& rec = *login->record();         // first element of DataOnline
//       show(login->Tname, rec.Exp, login->gems, login->ticket);
//   }
//   int id = login->subscribe([](LoginData::Event e) { if (e == LoginData::Event::BalancesChanged) ...; });
//   login->unsubscribe(id);                              // in the subscriber's onDestroy
//   login->UpdateTutorialGuide(1);                       // sets the field, writes the record
//   login->loginEmail(user, email, password);            // the menu's e-mail form: checks, then links
//   login->RequestLeaderboardActive();                   // rows in leaderboardRows, then OwnRankText
//
// installAccount() makes it the engine's LoginData service (main does so, next to the
// session); it survives every scene change, and its backend client is pumped once per frame.
#pragma once

#include "account/DataUser.h"
#include "backend/Json.h"
#include "engine/core/Handle.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zs {

class Engine;
class InformationPanel;
struct AppOptions;
namespace backend {
class BackendClient;
struct BackendError;
}  // namespace backend

/// One row of the kill leaderboard, as the ranking screen lists it.
struct LeaderboardRow {
    int32_t place = 0;  ///< counts from 1 (the backend's position + 1)
    std::string playerId;
    std::string displayName;
    int32_t value = 0;  ///< "zombie-kill"
    std::string countryCode;
};

class LoginData {
public:
    /// What subscribers hear; each follows the state change it names.
    enum class Event {
        LoggedIn,            ///< the guest or e-mail login succeeded (player id known)
        AccountInfo,         ///< the account information arrived (Tname, locationFlag, info)
        DisplayNameChanged,  ///< Tname changed
        RecordReady,         ///< DataOnline is loaded: the menu may open (Loginsucces is true)
        RecordChanged,       ///< a record operation changed DataOnline (the write is on its way)
        BalancesChanged,     ///< gems and ticket were refreshed
        EmailLinked,         ///< the e-mail link finished: the menu closes its login screen
        LeaderboardChanged,  ///< leaderboardRows were replaced
        OwnRankChanged,      ///< OwnRankText was set
        InfoPanelChanged,    ///< the information panel was shown or hidden
        Failed,              ///< a backend request failed (its text is in the panel)
    };
    using Listener = std::function<void(Event)>;

    /// Messages of the e-mail form checks, in the order they are checked.
    static constexpr const char* kUserNameMessage = "Username can't be empty / can't be more than 10 characters";
    static constexpr const char* kEmailMessage = "Email can't be empty";
    static constexpr const char* kPasswordMessage = "Password can't be empty / can't be less than 6 characters";

    /// The engine's account, or nullptr.
    static LoginData* instance(Engine& engine);

    /// `client` may be null (no backend): every request then fails with a shown error.
    LoginData(Engine& engine, std::unique_ptr<backend::BackendClient> client, std::string deviceId,
              std::string titleId);
    ~LoginData();
    LoginData(const LoginData&) = delete;
    LoginData& operator=(const LoginData&) = delete;

    // ---- account (login and profile) ------------------------------------------------------------
    std::string Tname;               ///< display name of the account
    std::string Temail, Tpassword;   ///< of the last successful link, in memory only
    bool Loginsucces = false;        ///< login, account information and record are in
    std::string loggedInBackendId;   ///< the backend's player id
    std::string myTittleID;          ///< title id of the guest login and the recovery request
    std::string tempID;              ///< first 5 characters of the player id (new display names)
    std::string locationFlag;        ///< country code of the profile's first location
    backend::Json info;              ///< the last combined account information
    const backend::Json& Info() const { return info; }
    void setInfo(backend::Json value) { info = std::move(value); }

    /// Guest login by the device identity (creates the account on first use).
    void LoginAsGuest();
    /// E-mail login (not offered by the screens).
    void Login(const std::string& email, const std::string& password);
    void GetAccountInfo(const std::string& playerId);
    /// The menu's e-mail form: click sound, checks the three fields in order (user name 1..9
    /// characters, e-mail, password not empty); the first failure is logged and shown and false
    /// returned; otherwise logs "Login Now", keeps the fields for the link and starts it.
    bool loginEmail(const std::string& userName, const std::string& email, const std::string& password);
    /// Links the device identity to the logged-in account, then adds the form's user name,
    /// e-mail and password and makes the user name the display name.
    void LinkWithEmailPassword();
    /// Asks the backend to send the recovery e-mail to `email`.
    void RequestPassword(const std::string& email);

    // ---- information panel ---------------------------------------------------------------------
    /// Shows (`data` true) or hides the panel with the text `desc`.
    void ShowHidePanelInfo(bool data, const std::string& desc);
    /// Hides the panel ("no message") with the click sound.
    void closeNotification();
    bool panelShown() const { return panelShown_; }
    const std::string& InfoTxT() const { return infoText_; }
    /// Logs the full report and shows the error's text.
    void OnApiError(const backend::BackendError& error);

    // ---- player record -------------------------------------------------------------------------
    std::vector<DataUser> DataOnline;  ///< the decoded record; empty until loaded
    int32_t gems = 0;                  ///< balance of "GM" as last fetched
    int32_t ticket = 0;                ///< balance of "TK" as last fetched
    bool modeStage = false;            ///< the next or current level is online
    int32_t ADVzombieKiller = 0;       ///< kills of the current offline level
    int32_t MULzombieKiller = 0;       ///< kills of the current online level
    int32_t expKill = 0;               ///< experience of the current level

    bool recordLoaded() const { return !DataOnline.empty(); }
    /// The first record element, nullptr until loaded.
    DataUser* record() { return DataOnline.empty() ? nullptr : &DataOnline.front(); }
    /// A zombie died: online +1 MULzombieKiller +2 expKill, else +1 ADVzombieKiller +1 expKill.
    void countZombieKill();
    /// A level starts: the three level counters back to 0.
    void resetLevelCounters();

    // Each sets the field of the first element and writes the whole record; nothing before load.
    void UpdateTutorialGuide(int32_t value);
    void UpdateTotalWeapon(int32_t value);
    void UpdateColorSkins(int32_t value);
    void UpdateExpKill(int32_t value);
    void UpdateExpTotal(int32_t value);
    void UpdateAdventureKill(int32_t value);
    void UpdateMultiplayerKill(int32_t value);
    void UpdateCurrentWeapon(int32_t value);
    void UpdateCurrentSkin(int32_t value);
    void AddRateUs(int32_t value);
    /// `Skins` of outfit `pos`; an index outside the record is logged and ignored.
    void UpdateSkinsData(int pos, int32_t value);
    /// `Events` of event `pos`; an index outside the record is logged and ignored.
    void UpdateEventData(int pos, int32_t value);

    void GetDataUser();
    void GetTitleData();
    /// Writes "PlayerData" = the JSON text of DataOnline.
    void UpdateValueUserData();
    void GetVirtualCurrencies();
    void GrantGemsToken(int32_t amount);
    void SubtractGems(int32_t amount);
    void GrantTicketToken(int32_t amount);
    void SubtractTicket(int32_t amount);
    void SubmitScoreActive(int32_t playerScore);

    // ---- leaderboard ---------------------------------------------------------------------------
    /// Top ten of "zombie-kill" into leaderboardRows, then the player's own place.
    void RequestLeaderboardActive();
    void GetLeaderboardAroundActive();
    std::vector<LeaderboardRow> leaderboardRows;
    /// "place | name | kills" of the logged-in player, empty until known.
    std::string OwnRankText;

    // ---- listeners and hooks -------------------------------------------------------------------
    int subscribe(Listener listener);
    void unsubscribe(int id);
    /// The interface click (the scene flow installs the sound player's); none plays silence.
    void setClickSound(std::function<void()> play) { clickSound_ = std::move(play); }
    void playClick() const;
    /// Runs the backend answers that arrived (once per frame, by the account's engine system).
    void pump();
    /// Requests sent and not answered yet.
    int pending() const;
    Engine& engine() const { return engine_; }

private:
    void OnLoginGuest(const backend::Json& result);
    void OnLogin(const backend::Json& result);
    void OnGetPlayerProfileSuccess(const backend::Json& result);
    void OnUpdateDisplayNameSuccess(const backend::Json& result);
    void OnGotAccountInfo(const backend::Json& result);
    void OnLinkCustomIDSuccess(const backend::Json& result);
    void OnAddOrUpdateEmailSuccess(const backend::Json& result);
    void OnRequestPassword(const backend::Json& result);
    void OnSkinDataReceived(const backend::Json& result);
    void OnTitleDataReceived(const backend::Json& result);
    void OnGetInventorySucces(const backend::Json& result);
    void DisplayLeaderboardActive(const backend::Json& result);
    void OnLeaderboardAroundActive(const backend::Json& result);

    /// Sets one field of the first record element and writes the record.
    void changeRecord(const char* what, const std::function<void(DataUser&)>& change);
    void requestDisplayName(const std::string& name);
    void changeCurrency(const char* code, int32_t amount, bool add, const char* logLine);
    /// The failure handler of every request: OnApiError.
    std::function<void(const backend::BackendError&)> failure();
    /// A failure found here rather than by the backend, shown as the backend's are.
    void failLocally(const char* operation, const char* code, const std::string& message);
    /// The client, or nullptr after showing "no backend" as an error.
    backend::BackendClient* client(const char* operation);
    void notify(Event event);

    Engine& engine_;
    std::unique_ptr<backend::BackendClient> client_;
    std::string deviceId_;
    std::string formUserName_, formEmail_, formPassword_;
    Handle<InformationPanel> panel_;
    bool panelShown_ = false;
    std::string infoText_;
    std::function<void()> clickSound_;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextListener_ = 1;
};

/// Makes the engine's LoginData: the backend of --backend (a zs-backend URL, "embedded" or
/// unset for the one run in-process on the data folder), the device identity, the title id of
/// content/title/title.json; and the system that pumps it each frame. A backend that cannot
/// start is logged and every request then fails visibly. Safe to call once per engine.
void installAccount(Engine& engine, const AppOptions& options);

}  // namespace zs
