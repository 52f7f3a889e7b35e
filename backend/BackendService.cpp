/*
 * Serves the requests of a player backend: accounts, sessions, player data, currencies, statistics
 * and leaderboards, kept in an SQL database. handle finds the endpoint, decodes the body, turns a
 * session ticket into a player where the endpoint needs one, and lets dispatch pick the handler.
 * Handlers refuse by throwing ApiFailure, which handle turns into an answer, and reach the store
 * through transact. Requests share the session cache and the failure counters, each behind its own
 * mutex, and the rate limiter. Tickets handed out by openSession are what playerForTicket later
 * looks up by hash.
 */
#include "backend/BackendService.h"

#include "backend/ApiFailure.h"
#include "backend/PasswordHasher.h"
#include "backend/RequestDecoder.h"
#include "backend/Secrets.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <set>

namespace zs::backend {
namespace {

// Counts the first try too, so a request that keeps meeting conflicts is run again twice before
// the 409 goes out.
constexpr int kConflictAttempts = 3;
// Reaching this size empties the whole cache in playerForTicket; the sessions stay in the store
// and come back one read at a time.
constexpr std::size_t kMaxCachedSessions = 100000;
// Bounds how long a cached session is used without asking the store again, so a session deleted
// there by something other than this object is noticed within 5 seconds.
constexpr int64_t kSessionRecheckMs = 5000;
constexpr int64_t kFailureLogIntervalMs = 1000;

// Measures ages only: the steady clock never jumps back, so a change of the system time cannot
// stretch or cut the cache and log intervals. Its values must not be compared with those of now(),
// which count from another origin.
int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Builds the email_key and username_key values, so each lookup on those columns has to fold its
// input through here as well. It works byte by byte, and the unsigned char parameter matters
// because tolower is undefined for negative values.
std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string uppercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Only an absent field yields the fallback. A field of another JSON type makes get throw, which
// handle answers with a 500; flag and integer behave the same way.
std::string text(const Json& request, const char* name, std::string fallback = {}) {
    auto it = request.find(name);
    return it == request.end() ? fallback : it->get<std::string>();
}

bool flag(const Json& request, const char* name, bool fallback) {
    auto it = request.find(name);
    return it == request.end() ? fallback : it->get<bool>();
}

int64_t integer(const Json& request, const char* name, int64_t fallback) {
    auto it = request.find(name);
    return it == request.end() ? fallback : it->get<int64_t>();
}

// Binds SQL NULL for an empty string. The login updates rely on it: COALESCE(?3, country) then
// keeps the stored country when the request names none.
SqlValue optionalText(const std::string& value) {
    return value.empty() ? SqlValue{nullptr} : SqlValue{value};
}

// Leaving playerId out is fine, since the ticket already names the player; only a different id is
// refused.
void requireOwnPlayer(const Json& request, const std::string& player) {
    auto it = request.find("playerId");
    if (it != request.end() && it->get<std::string>() != player)
        throw ApiFailure(403, "forbidden", "A session ticket acts only on its own player");
}

void requireTitle(const Json& request, const TitleConfig& title) {
    if (text(request, "titleId") != title.titleId)
        throw ApiFailure(400, "unknown_title", "This backend serves another title");
}

// Selects the optional parts of a profile. The e-mail address is the one part that has to be asked
// for; the other two appear unless the request turns them off.
struct ProfileShape {
    bool displayName = true;
    bool contactEmail = false;
    bool locations = true;
};

ProfileShape profileShape(const Json& request) {
    return {flag(request, "showDisplayName", true), flag(request, "showContactEmail", false),
            flag(request, "showLocations", true)};
}

// Runs inside the caller's transaction, so getAccountInfo can combine it with other reads. The
// numbers passed to row follow the column order of the SELECT: changing one means changing the
// other.
Json readProfile(SqlTransaction& tx, const std::string& player, ProfileShape shape) {
    SqlRows rows = tx.query(
        "SELECT display_name, email, country, created_at, last_login FROM players WHERE id = ?1", {player});
    if (rows.empty()) throw ApiFailure(404, "account_not_found", "The account no longer exists");
    const SqlRow& row = rows[0];
    Json profile{{"playerId", player}, {"created", row.integer(3)}, {"lastLogin", row.integer(4)}};
    if (shape.displayName) profile["displayName"] = row.text(0);
    if (shape.contactEmail) profile["contactEmail"] = row.text(1);
    if (shape.locations) {
        // The array is present even without a stored country, so a client reads an empty list
        // rather than a missing field.
        profile["locations"] = Json::array();
        if (!row.isNull(2)) profile["locations"].push_back({{"countryCode", row.text(2)}});
    }
    return profile;
}

// Begins with 0 for each configured currency and then overwrites with the stored rows, so a player
// without a row still sees the currency. Rows whose code the title does not configure are included
// too.
Json readBalances(SqlTransaction& tx, const std::string& player, const TitleConfig& title) {
    Json balances = Json::object();
    for (const auto& [code, start] : title.startingBalances) balances[code] = 0;
    for (const SqlRow& row : tx.query("SELECT code, balance FROM currencies WHERE player_id = ?1", {player}))
        balances[row.text(0)] = row.integer(1);
    return balances;
}

// Null keys and an empty list both mean every key. The filter runs here and not in the SQL: with
// keys a and b asked for and a and c stored, the result holds only a, and b is left out rather
// than returned as null.
Json readUserData(SqlTransaction& tx, const std::string& player, const Json* keys) {
    std::set<std::string> wanted;
    if (keys)
        for (const Json& key : *keys) wanted.insert(key.get<std::string>());
    Json data = Json::object();
    for (const SqlRow& row :
         tx.query("SELECT data_key, data_value, updated_at FROM user_data WHERE player_id = ?1", {player}))
        if (wanted.empty() || wanted.count(row.text(0)))
            data[row.text(0)] = {{"value", row.text(1)}, {"updatedAt", row.integer(2)}};
    return data;
}

Json readStatistics(SqlTransaction& tx, const std::string& player, const Json* names) {
    std::set<std::string> wanted;
    if (names)
        for (const Json& name : *names) wanted.insert(name.get<std::string>());
    // An array sorted by name, unlike the object that readUserData returns; names the player has
    // no row for are absent instead of showing 0.
    Json statistics = Json::array();
    for (const SqlRow& row :
         tx.query("SELECT name, value FROM statistics WHERE player_id = ?1 ORDER BY name", {player}))
        if (wanted.empty() || wanted.count(row.text(0)))
            statistics.push_back({{"name", row.text(0)}, {"value", row.integer(1)}});
    return statistics;
}

Json titleDataFor(const TitleConfig& title, const Json* keys) {
    Json data = Json::object();
    // Walks the configured data instead of the requested keys, so an unknown or repeated key in
    // the request has no effect on the result.
    for (const auto& [key, value] : title.titleData) {
        // The capture is written as &key = key because a lambda cannot portably capture a
        // structured binding by its plain name in C++17.
        bool wanted = !keys || keys->empty() ||
                      std::any_of(keys->begin(), keys->end(), [&key = key](const Json& k) { return k == key; });
        if (wanted) data[key] = value;
    }
    return data;
}

// Returns a pointer into the request, or null when the field is absent, which the read helpers
// take as no filter. It is valid only as long as the request is alive and unchanged.
const Json* member(const Json& request, const char* name) {
    auto it = request.find(name);
    return it == request.end() ? nullptr : &*it;
}

// Positions count from firstPosition in row order, so the rows must already be ranked and
// firstPosition must equal the OFFSET they were read with. Positions are zero-based: a page read
// from offset 20 starts with position 20.
Json leaderboardEntries(const SqlRows& rows, int64_t firstPosition) {
    Json entries = Json::array();
    int64_t position = firstPosition;
    for (const SqlRow& row : rows)
        entries.push_back({{"position", position++},
                           {"playerId", row.text(0)},
                           {"value", row.integer(1)},
                           {"displayName", row.text(2)},
                           {"countryCode", row.text(3)}});
    return entries;
}

// Equal values are ranked by reached_order, the lower one first. getLeaderboardAroundPlayer counts
// the players ahead by the same two columns, so a change of this order has to be made in both
// places.
constexpr const char* kLeaderboardPage =
    "SELECT s.player_id, s.value, p.display_name, p.country FROM statistics s"
    " JOIN players p ON p.id = s.player_id WHERE s.name = ?1"
    " ORDER BY s.value DESC, s.reached_order ASC LIMIT ?2 OFFSET ?3";

// Translates a storage error for the client without its text, which goes to the log through
// noteFailure instead. Conflict arrives here only once handle has used up its attempts.
ApiError storageAnswer(const StorageError& error) {
    switch (error.kind()) {
    case StorageError::Kind::Conflict:
        return {409, "conflict", "The request met a concurrent change of the same data; send it again"};
    case StorageError::Kind::Unavailable:
        return {503, "storage_unavailable", "The store is not reachable at the moment; send the request again"};
    case StorageError::Kind::Failed:
        break;
    }
    // Placed after the switch so that Failed, and a kind the switch does not list, still produce
    // an answer.
    return {500, "internal", "The store failed to run the request"};
}

}  // namespace

BackendService::BackendService(Database& database, BackendServiceConfig config)
    : database_(database), config_(std::move(config)) {}

BackendService::~BackendService() {
    // Failures held back by the log interval are reported here, because no later failure will come
    // to carry their count.
    std::lock_guard lock(failuresMutex_);
    if (failuresUnlogged_ > 0)
        logError("Backend: ", failuresUnlogged_, " more requests failed since the last report; the last: ", lastFailure_);
}

// During a store outage every request fails alike: one line a second with the count says it
// without flooding the log.
void BackendService::noteFailure(const EndpointDef& def, const std::string& what) {
    std::lock_guard lock(failuresMutex_);
    int64_t time = steadyMs();
    // Stored before the interval check, so that a failure which is only counted can still be
    // quoted as the last one by a later report or by the destructor.
    lastFailure_ = std::string(def.operation) + ": " + what;
    if (time - failureLoggedAt_ < kFailureLogIntervalMs) {
        ++failuresUnlogged_;
        return;
    }
    // The present failure is added to the held-back ones and the elapsed time is rounded up to
    // whole seconds. After a line logged at 0 ms, failures at 300 and 600 ms are only counted; one
    // at 1200 ms reports 3 requests in the last 2 s, as (1200 + 999) / 1000 gives 2.
    if (failuresUnlogged_ > 0)
        logError("Backend: ", failuresUnlogged_ + 1, " requests failed in the last ",
                 (time - failureLoggedAt_ + 999) / 1000, " s; the last: ", lastFailure_);
    else
        logError("Backend request ", lastFailure_);
    failuresUnlogged_ = 0;
    failureLoggedAt_ = time;
}

// Callers take a count before checking a password and hand it back with giveBack after a correct
// one. The key and the limit given to giveBack must match those used here.
void BackendService::takeFailure(const std::string& key) {
    take(key, config_.limits.loginFailuresPerAccount, "wrong passwords for this account");
}

// Counts one use of the key, or throws a 429 carrying the wait in seconds, which handle also
// passes on as the retry time. Keys begin with a prefix such as "login:" or "recovery:", which
// keeps the different limits on one peer apart.
void BackendService::take(const std::string& key, const RateLimit& limit, const char* what) {
    int64_t wait = 0;
    if (!limiter_.take(key, limit, now(), &wait))
        throw ApiFailure(429, "too_many_requests",
                         std::string("Too many ") + what + "; try again in " + std::to_string(wait) + " s", wait);
}

// Wall-clock milliseconds since the epoch, the unit of the stored times, unless the configuration
// supplies its own clock. That clock then governs expiry and rate limits alike, while the cache
// age and the log interval stay on steadyMs.
int64_t BackendService::now() const {
    if (config_.clock) return config_.clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

ServiceAnswer BackendService::handle(std::string_view path, std::string_view ticket, std::string_view body,
                                     const std::string& peer) {
    const EndpointDef* def = findEndpoint(path);
    if (!def) return {404, ApiError{404, "not_found", "No endpoint at this path; see /openapi.json"}.body()};
    // Path and body are settled before the loop: neither changes between attempts, and a malformed
    // request is answered without touching the store.
    DecodedRequest decoded = RequestDecoder::decode(*def, body);
    if (!decoded) return {decoded.error->status, decoded.error->body()};
    for (int attempt = 1;; ++attempt) {
        try {
            // Built afresh for each attempt, so a repeated request looks its ticket up again. The
            // player and the ticket hash stay empty for endpoints that need no ticket.
            Caller caller{{}, {}, peer};
            if (def->needsTicket) {
                caller.player = playerForTicket(ticket);
                caller.ticketHash = Secrets::tokenHash(ticket);
            }
            Json answer = dispatch(*def, decoded.fields, caller);
            // With the replace handler, invalid UTF-8 in a stored string becomes a replacement
            // character; the default handler would throw and turn the answer into a 500.
            return {200, answer.dump(-1, ' ', false, Json::error_handler_t::replace)};
        } catch (const ApiFailure& failure) {
            return {failure.error().status, failure.error().body(), failure.retryAfterSeconds()};
        } catch (const StorageError& error) {
            // A lost race on a unique key (two first logins of one device): the second attempt sees
            // the winner's row.
            if (error.kind() == StorageError::Kind::Conflict && attempt < kConflictAttempts) continue;
            // Conflicts are an expected result of concurrent requests and stay out of the failure
            // log, even when the attempts run out.
            if (error.kind() != StorageError::Kind::Conflict)
                noteFailure(*def, std::string("failed in storage: ") + error.what());
            ApiError answer = storageAnswer(error);
            return {answer.status, answer.body()};
        } catch (const std::exception& error) {
            noteFailure(*def, std::string("failed: ") + error.what());
            return {500, ApiError{500, "internal", "The request failed inside the backend"}.body()};
        }
    }
}

// Looks in the cache first and then in the store, and throws a 401 unless the ticket belongs to an
// unexpired session. The database is read without holding sessionsMutex_, so a slow store does not
// block requests whose sessions are cached.
std::string BackendService::playerForTicket(std::string_view ticket) {
    if (ticket.empty())
        throw ApiFailure(401, "missing_ticket",
                         "This request needs the session ticket of a login in the X-Session-Ticket header");
    std::string player;
    int64_t expires = 0;
    // A longer ticket is neither hashed nor looked up; player stays empty and the request ends as
    // invalid_ticket below.
    if (ticket.size() <= 128) {
        std::string hash = Secrets::tokenHash(ticket);
        // Taken before the store is read, so the age of the cache entry includes the time of the
        // read and the entry never counts as newer than the row it came from.
        int64_t checked = steadyMs();
        {
            std::lock_guard lock(sessionsMutex_);
            auto it = sessions_.find(hash);
            if (it != sessions_.end()) {
                // An entry checked 4999 ms ago is still used; at 5000 ms it is dropped and the
                // store is asked again.
                if (checked - it->second.checkedAt < kSessionRecheckMs) {
                    player = it->second.player;
                    expires = it->second.expiresAt;
                } else {
                    sessions_.erase(it);
                }
            }
        }
        if (player.empty()) {
            database_.transact(TxKind::Read, [&](SqlTransaction& tx) {
                SqlRows rows = tx.query("SELECT player_id, expires_at FROM sessions WHERE ticket_hash = ?1", {hash});
                if (!rows.empty()) {
                    player = rows[0].text(0);
                    expires = rows[0].integer(1);
                }
            });
            if (!player.empty()) {
                std::lock_guard lock(sessionsMutex_);
                // Emptying everything keeps the bound simple, with no record of which entries were
                // used last. The price is one extra store read for each session still in use.
                if (sessions_.size() >= kMaxCachedSessions) sessions_.clear();
                sessions_[hash] = Session{player, expires, checked};
            }
        }
    }
    if (player.empty()) throw ApiFailure(401, "invalid_ticket", "The session ticket is not known; log in again");
    // Checked on every request, for cached sessions too, so an expired ticket is refused at once
    // and not only at the next recheck. The comparison uses now() because openSession derived the
    // expiry from that clock.
    if (expires <= now()) throw ApiFailure(401, "expired_ticket", "The session ticket has expired; log in again");
    return player;
}

// Adding and subtracting currency share one handler, told apart by the last argument. Endpoints
// served without a ticket are handed the peer or only the request, since player is empty for them.
Json BackendService::dispatch(const EndpointDef& def, const Json& request, const Caller& caller) {
    const std::string& player = caller.player;
    switch (def.id) {
    case EndpointId::LoginWithCustomId: return loginWithCustomId(request, caller.peer);
    case EndpointId::LoginWithEmail: return loginWithEmail(request, caller.peer);
    case EndpointId::SendRecoveryEmail: return sendRecoveryEmail(request, caller.peer);
    case EndpointId::ResetPassword: return resetPassword(request, caller.peer);
    case EndpointId::LinkCustomId: return linkCustomId(request, player);
    case EndpointId::AddUsernamePassword: return addUsernamePassword(request, caller);
    case EndpointId::UpdateDisplayName: return updateDisplayName(request, player);
    case EndpointId::GetPlayerProfile: return getPlayerProfile(request, player);
    case EndpointId::GetAccountInfo: return getAccountInfo(request, player);
    case EndpointId::GetUserData: return getUserData(request, player);
    case EndpointId::UpdateUserData: return updateUserData(request, player);
    case EndpointId::GetTitleData: return getTitleData(request);
    case EndpointId::GetInventory: return getInventory(player);
    case EndpointId::AddCurrency: return changeCurrency(request, player, true);
    case EndpointId::SubtractCurrency: return changeCurrency(request, player, false);
    case EndpointId::UpdateStatistics: return updateStatistics(request, player);
    case EndpointId::GetStatistics: return getStatistics(request, player);
    case EndpointId::GetLeaderboard: return getLeaderboard(request);
    case EndpointId::GetLeaderboardAroundPlayer: return getLeaderboardAroundPlayer(request, player);
    }
    // Reached only by an id the switch has no case for.
    throw ApiFailure(404, "not_found", "No endpoint at this path");
}

// A new session for `player`, inside the login's transaction; only the hash is stored. The
// player's oldest sessions beyond the limit end with it.
Json BackendService::openSession(SqlTransaction& tx, const std::string& player, int64_t time) {
    std::string ticket = Secrets::randomHex(32);
    // The lifetime is configured in seconds and times are kept in milliseconds: 3600 seconds add
    // 3,600,000. The client gets this same value as ticketExpiresAt.
    int64_t expires = time + config_.ticketLifetimeSeconds * 1000;
    // Expired rows go first. They need no forgetSessions, because playerForTicket compares the
    // expiry of cached entries as well.
    tx.execute("DELETE FROM sessions WHERE player_id = ?1 AND expires_at <= ?2", {player, time});
    tx.execute("INSERT INTO sessions (ticket_hash, player_id, expires_at) VALUES (?1, ?2, ?3)",
               {Secrets::tokenHash(ticket), player, expires});
    // A limit of 0 or less switches the cap off. The new row is inserted before the cut and so
    // takes part in it: with a limit of 3 and three live sessions there are four for a moment, and
    // the one expiring first is deleted. RETURNING supplies the hashes that must leave the cache.
    if (config_.limits.sessionsPerPlayer > 0) {
        std::vector<std::string> ended;
        for (const SqlRow& row :
             tx.query("DELETE FROM sessions WHERE player_id = ?1 AND ticket_hash NOT IN (SELECT ticket_hash FROM"
                      " sessions WHERE player_id = ?1 ORDER BY expires_at DESC, ticket_hash LIMIT ?2)"
                      " RETURNING ticket_hash",
                      {player, static_cast<int64_t>(config_.limits.sessionsPerPlayer)}))
            ended.push_back(row.text(0));
        forgetSessions(ended);
    }
    return Json{{"playerId", player}, {"sessionTicket", ticket}, {"ticketExpiresAt", expires}};
}

// Ends the player's sessions except the one whose ticket hash is keepHash. It runs in the caller's
// write transaction, so the sessions end together with the password change that calls for it.
void BackendService::endSessions(SqlTransaction& tx, const std::string& player, const std::string& keepHash) {
    std::vector<std::string> ended;
    for (const SqlRow& row : tx.query("DELETE FROM sessions WHERE player_id = ?1 AND ticket_hash <> ?2"
                                      " RETURNING ticket_hash",
                                      {player, keepHash}))
        ended.push_back(row.text(0));
    forgetSessions(ended);
}

// Dropped from the cache before the transaction commits: a request in between reads the store,
// which still has the session until then, and cannot cache it for longer than the recheck time.
void BackendService::forgetSessions(const std::vector<std::string>& hashes) {
    if (hashes.empty()) return;
    std::lock_guard lock(sessionsMutex_);
    for (const std::string& hash : hashes) sessions_.erase(hash);
}

// Logs in by custom id and, when createAccount is set, creates the account on first use. The
// lookup, the creation and the new session share one write transaction, so an account is not left
// behind without its custom id or starting balances.
Json BackendService::loginWithCustomId(const Json& request, const std::string& peer) {
    requireTitle(request, config_.title);
    std::string customId = text(request, "customId");
    std::string country = text(request, "countryCode");
    bool create = flag(request, "createAccount", false);
    int64_t time = now();
    Json answer;
    database_.transact(TxKind::Write, [&](SqlTransaction& tx) {
        SqlRows rows = tx.query("SELECT player_id FROM custom_ids WHERE custom_id = ?1", {customId});
        std::string player;
        bool created = false;
        if (rows.empty()) {
            if (!create) throw ApiFailure(404, "account_not_found", "No account has this custom id");
            // Counted only when an account is about to be created, so logins to existing accounts
            // do not use up this allowance.
            take("create:" + peer, config_.limits.accountsPerAddress, "new accounts from this address");
            player = uppercase(Secrets::randomHex(16));
            tx.execute("INSERT INTO players (id, created_at, last_login, country) VALUES (?1, ?2, ?2, ?3)",
                       {player, time, optionalText(country)});
            // Zero inserted rows mean another request claimed the custom id after the lookup
            // above. Throwing a conflict makes handle run the login again, which then finds that
            // row; the player row inserted just before must be rolled back with the transaction,
            // or an account without a custom id would remain.
            if (tx.execute("INSERT INTO custom_ids (custom_id, player_id) VALUES (?1, ?2) ON CONFLICT DO NOTHING",
                           {customId, player}) == 0)
                throw StorageError(StorageError::Kind::Conflict, "custom id created concurrently");
            for (const auto& [code, start] : config_.title.startingBalances)
                tx.execute("INSERT INTO currencies (player_id, code, balance) VALUES (?1, ?2, ?3)",
                           {player, code, start});
            created = true;
        } else {
            player = rows[0].text(0);
            tx.execute("UPDATE players SET last_login = ?2, country = COALESCE(?3, country) WHERE id = ?1",
                       {player, time, optionalText(country)});
        }
        answer = openSession(tx, player, time);
        answer["newlyCreated"] = created;
    });
    return answer;
}

// Works in two transactions with the password hashing between them, so that the deliberately slow
// hashing does not hold a transaction open. Everything that changes the account happens in the
// second one.
Json BackendService::loginWithEmail(const Json& request, const std::string& peer) {
    requireTitle(request, config_.title);
    std::string emailKey = lowercase(text(request, "email"));
    std::string password = text(request, "password");
    const RateLimits& limits = config_.limits;
    take("login:" + peer, limits.emailLoginsPerAddress, "logins from this address");
    // Wrong passwords are counted per address whether or not an account has it, so the limit
    // tells nobody which addresses have accounts either. Each attempt counts while it runs (so
    // guesses in parallel cannot pass the limit) and a right password gives its count back.
    std::string failuresKey = "login-failed:" + emailKey;
    takeFailure(failuresKey);
    std::string player, hash;
    database_.transact(TxKind::Read, [&](SqlTransaction& tx) {
        SqlRows rows = tx.query("SELECT id, password_hash FROM players WHERE email_key = ?1", {emailKey});
        if (!rows.empty()) {
            player = rows[0].text(0);
            // An account can exist without a password, for example one created by custom id. Its
            // empty hash leads to the same refusal as an unknown address.
            hash = rows[0].isNull(1) ? std::string() : rows[0].text(1);
        }
    });
    // One answer, after the same hashing work, for an unknown address and a wrong password.
    bool valid = player.empty() || hash.empty() ? PasswordHasher::verifyNobody(password)
                                                : PasswordHasher::verify(password, hash);
    if (!valid) throw ApiFailure(401, "invalid_credentials", "Wrong e-mail address or password");
    // Reached only with a correct password. A wrong one leaves through the throw above and keeps
    // its count.
    limiter_.giveBack(failuresKey, limits.loginFailuresPerAccount);
    // A hash made with older costs is replaced while the password is at hand.
    std::string newHash = PasswordHasher::needsRehash(hash) ? PasswordHasher::hash(password) : std::string();
    std::string country = text(request, "countryCode");
    int64_t time = now();
    Json answer;
    database_.transact(TxKind::Write, [&](SqlTransaction& tx) {
        tx.execute("UPDATE players SET last_login = ?2, country = COALESCE(?3, country) WHERE id = ?1",
                   {player, time, optionalText(country)});
        if (!newHash.empty())
            tx.execute("UPDATE players SET password_hash = ?2 WHERE id = ?1 AND password_hash = ?3",
                       {player, newHash, hash});
        answer = openSession(tx, player, time);
        answer["newlyCreated"] = false;
    });
    return answer;
}

// Writes the recovery token and the message carrying the code in one transaction, so neither
// exists without the other. Nothing is sent here: the message is left as a row in the outbox.
Json BackendService::sendRecoveryEmail(const Json& request, const std::string& peer) {
    requireTitle(request, config_.title);
    std::string email = text(request, "email");
    take("recovery:" + peer, config_.limits.recoveryPerAddress, "recovery requests from this address");
    // Counted for every address asked about, so the answer is the same with or without an account.
    take("recovery-to:" + lowercase(email), config_.limits.recoveryPerAccount, "recovery messages to this address");
    int64_t time = now();
    int64_t expires = time + config_.recoveryLifetimeSeconds * 1000;
    database_.transact(TxKind::Write, [&](SqlTransaction& tx) {
        SqlRows rows = tx.query("SELECT id, email FROM players WHERE email_key = ?1", {lowercase(email)});
        // Returns quietly, so the caller receives the same empty object as for an address with an
        // account.
        if (rows.empty()) return;
        std::string code = Secrets::randomHex(16);
        // Only the hash of the code is kept in this table. resetPassword hashes the code it
        // receives and searches for that, so both sides must go through Secrets::tokenHash.
        tx.execute("INSERT INTO recovery_tokens (token_hash, player_id, expires_at) VALUES (?1, ?2, ?3)",
                   {Secrets::tokenHash(code), rows[0].text(0), expires});
        // The minutes come from an integer division: 1800 seconds are shown as 30 minutes, and 90
        // seconds would be shown as 1.
        std::string body = "Someone asked to set a new password for the " + config_.title.titleId +
                           " account of this address.\n\nRecovery code: " + code + "\n\nThe code works once and for " +
                           std::to_string(config_.recoveryLifetimeSeconds / 60) +
                           " minutes. If you did not ask, ignore this message.";
        tx.execute("INSERT INTO outbox (id, recipient, subject, body, created_at, expires_at)"
                   " VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                   {Secrets::randomHex(16), rows[0].text(1), std::string("Account recovery"), body, time, expires});
    });
    return Json::object();
}

// Sets a new password in three steps: check the code, hash the password, then claim the code and
// write the hash together. Only the last step changes anything, so a failure before it leaves the
// code usable.
Json BackendService::resetPassword(const Json& request, const std::string& peer) {
    // Uses the same key as sendRecoveryEmail, so asking for codes and trying them draw on one
    // allowance per peer.
    take("recovery:" + peer, config_.limits.recoveryPerAddress, "recovery requests from this address");
    std::string tokenHash = Secrets::tokenHash(text(request, "token"));
    int64_t time = now();
    // The code is checked before any hashing: a bogus reset costs one read.
    bool known = false;
    database_.transact(TxKind::Read, [&](SqlTransaction& tx) {
        known = !tx.query("SELECT player_id FROM recovery_tokens WHERE token_hash = ?1 AND used_at IS NULL"
                          " AND expires_at > ?2",
                          {tokenHash, time})
                     .empty();
    });
    if (!known) throw ApiFailure(400, "invalid_token", "The recovery code is unknown, used or expired");
    std::string hash = PasswordHasher::hash(text(request, "password"));
    // An empty result means that hashing failed. Storing it would leave the account looking as if
    // it had no password.
    if (hash.empty()) throw ApiFailure(503, "busy", "The backend cannot hash a password at the moment");
    database_.transact(TxKind::Write, [&](SqlTransaction& tx) {
        // Used up here, once, even when two resets with the same code pass the check together.
        SqlRows rows = tx.query(
            "UPDATE recovery_tokens SET used_at = ?2 WHERE token_hash = ?1 AND used_at IS NULL AND expires_at > ?2"
            " RETURNING player_id",
            {tokenHash, time});
        if (rows.empty())
            throw ApiFailure(400, "invalid_token", "The recovery code is unknown, used or expired");
        tx.execute("UPDATE players SET password_hash = ?2 WHERE id = ?1", {rows[0].text(0), hash});
        // Whoever held a ticket of the account before the reset holds it no longer.
        endSessions(tx, rows[0].text(0), std::string());
    });
    return Json::object();
}

// Three cases: a free id is linked, an id already linked to this player is left as it is and
// reported as success, and an id of another account is moved only with force. After a move, a
// login with that id opens this player's account.
Json BackendService::linkCustomId(const Json& request, const std::string& player) {
    std::string customId = text(request, "customId");
    bool force = flag(request, "force", false);
    database_.transact(TxKind::Write, [&](SqlTransaction& tx) {
        SqlRows rows = tx.query("SELECT player_id FROM custom_ids WHERE custom_id = ?1", {customId});
        if (rows.empty()) {
            tx.execute("INSERT INTO custom_ids (custom_id, player_id) VALUES (?1, ?2)", {customId, player});
        } else if (rows[0].text(0) != player) {
            if (!force)
                throw ApiFailure(409, "custom_id_linked", "This custom id is linked to another account");
            tx.execute("UPDATE custom_ids SET player_id = ?2 WHERE custom_id = ?1", {customId, player});
        }
    });
    return Json::object();
}

// Sets the user name, e-mail and password together, for the first time or as a replacement.
// oldHash, read at the start, decides whether the old password is needed and later shows whether
// the account changed while the hashing ran.
Json BackendService::addUsernamePassword(const Json& request, const Caller& caller) {
    const std::string& player = caller.player;
    std::string username = text(request, "username");
    std::string email = text(request, "email");
    std::string oldHash;
    database_.transact(TxKind::Read, [&](SqlTransaction& tx) {
        SqlRows rows = tx.query("SELECT password_hash FROM players WHERE id = ?1", {player});
        if (!rows.empty() && !rows[0].isNull(0)) oldHash = rows[0].text(0);
    });
    // A ticket alone does not replace the credentials of an account that has a password.
    if (!oldHash.empty()) {
        if (!request.contains("oldPassword"))
            throw ApiFailure(403, "old_password_required",
                             "This account has a password: send it as oldPassword to replace it");
        // Keyed by player, since the ticket names the account here, and separate from the key of
        // the e-mail login. Wrong guesses in one place do not use up the allowance of the other.
        std::string failuresKey = "change-failed:" + player;
        takeFailure(failuresKey);
        if (!PasswordHasher::verify(text(request, "oldPassword"), oldHash))
            throw ApiFailure(401, "invalid_credentials", "The old password is wrong");
        limiter_.giveBack(failuresKey, config_.limits.loginFailuresPerAccount);
    }
    std::string hash = PasswordHasher::hash(text(request, "password"));
    if (hash.empty()) throw ApiFailure(503, "busy", "The backend cannot hash a password at the moment");
    database_.transact(TxKind::Write, [&](SqlTransaction& tx) {
        // The player's own row is left out of both searches, so an account can change its password
        // while keeping its user name and e-mail address.
        if (!tx.query("SELECT id FROM players WHERE username_key = ?1 AND id <> ?2", {lowercase(username), player}).empty())
            throw ApiFailure(409, "username_taken", "This user name belongs to another account");
        if (!tx.query("SELECT id FROM players WHERE email_key = ?1 AND id <> ?2", {lowercase(email), player}).empty())
            throw ApiFailure(409, "email_taken", "This e-mail address belongs to another account");
        // Changed under us (another change won the race): the old password checked is no longer it.
        SqlRows current = tx.query("SELECT password_hash FROM players WHERE id = ?1", {player});
        std::string stored = current.empty() || current[0].isNull(0) ? std::string() : current[0].text(0);
        // Also covers a first password: oldHash is empty then, and a password stored meanwhile by
        // another request makes the two differ. This 409 is an ApiFailure, which handle passes to
        // the client and does not retry, because the old password would have to be checked anew.
        if (stored != oldHash) throw ApiFailure(409, "conflict", "The password changed meanwhile; send it again");
        // Each name is written in two forms, as typed for display and folded for lookup. Both must
        // change together, or logins and the searches above would miss the account.
        tx.execute("UPDATE players SET username = ?2, username_key = ?3, email = ?4, email_key = ?5,"
                   " password_hash = ?6 WHERE id = ?1",
                   {player, username, lowercase(username), email, lowercase(email), hash});
        // The session making the request goes on; the player's others end. Setting a first
        // password ends none.
        if (!oldHash.empty()) endSessions(tx, player, caller.ticketHash);
    });
    return Json{{"username", username}};
}

Json BackendService::updateDisplayName(const Json& request, const std::string& player) {
    std::string name = text(request, "displayName");
    database_.transact(TxKind::Write, [&](SqlTransaction& tx) {
        tx.execute("UPDATE players SET display_name = ?2 WHERE id = ?1", {player, name});
    });
    return Json{{"displayName", name}};
}

Json BackendService::getPlayerProfile(const Json& request, const std::string& player) {
    requireOwnPlayer(request, player);
    Json answer;
    database_.transact(TxKind::Read, [&](SqlTransaction& tx) {
        answer = Json{{"profile", readProfile(tx, player, profileShape(request))}};
    });
    return answer;
}

// Gathers the sections the request's flags ask for, reading them in one transaction, and leaves
// out those not asked for.
Json BackendService::getAccountInfo(const Json& request, const std::string& player) {
    requireOwnPlayer(request, player);
    Json answer{{"playerId", player}};
    database_.transact(TxKind::Read, [&](SqlTransaction& tx) {
        if (flag(request, "getAccountInfo", false)) {
            SqlRows rows = tx.query("SELECT created_at, username, email FROM players WHERE id = ?1", {player});
            if (rows.empty()) throw ApiFailure(404, "account_not_found", "The account no longer exists");
            Json ids = Json::array();
            for (const SqlRow& row : tx.query("SELECT custom_id FROM custom_ids WHERE player_id = ?1 ORDER BY custom_id", {player}))
                ids.push_back(row.text(0));
            answer["accountInfo"] = {{"playerId", player},
                                     {"created", rows[0].integer(0)},
                                     {"username", rows[0].text(1)},
                                     {"email", rows[0].text(2)},
                                     {"customIds", ids}};
        }
        if (flag(request, "getProfile", false)) answer["profile"] = readProfile(tx, player, profileShape(request));
        if (flag(request, "getStatistics", false)) answer["statistics"] = readStatistics(tx, player, nullptr);
        if (flag(request, "getUserData", false)) answer["userData"] = readUserData(tx, player, member(request, "userDataKeys"));
        if (flag(request, "getReadOnlyData", false)) answer["readOnlyData"] = Json::object();
        if (flag(request, "getInventory", false))
            answer["inventory"] = {{"items", Json::array()},
                                   {"virtualCurrency", readBalances(tx, player, config_.title)}};
    });
    // Comes from the configuration and not from the store, so it needs no transaction.
    if (flag(request, "getTitleData", false))
        answer["titleData"] = titleDataFor(config_.title, member(request, "titleDataKeys"));
    return answer;
}

Json BackendService::getUserData(const Json& request, const std::string& player) {
    requireOwnPlayer(request, player);
    Json answer;
    database_.transact(TxKind::Read, [&](SqlTransaction& tx) {
        answer = Json{{"data", readUserData(tx, player, member(request, "keys"))}};
    });
    return answer;
}

// Applies the writes, then the removals, and checks the key limit last, in one transaction; the
// throw at the end undoes the whole request. A key named in both data and removeKeys ends up
// removed.
Json BackendService::updateUserData(const Json& request, const std::string& player) {
    const Json* data = member(request, "data");
    const Json* remove = member(request, "removeKeys");
    if ((!data || data->empty()) && (!remove || remove->empty()))
        throw ApiFailure(400, "missing_field", "Field 'data' or 'removeKeys' must name at least one key");
    int64_t time = now();
    database_.transact(TxKind::Write, [&](SqlTransaction& tx) {
        // Concurrent updates of one player take turns here, so the count below sees the others'
        // keys (SQLite's write transactions already take turns).
        if (tx.dialect() == Dialect::Postgres) tx.query("SELECT id FROM players WHERE id = ?1 FOR UPDATE", {player});
        if (data)
            for (auto it = data->begin(); it != data->end(); ++it)
                tx.execute("INSERT INTO user_data (player_id, data_key, data_value, updated_at) VALUES (?1, ?2, ?3, ?4)"
                           " ON CONFLICT (player_id, data_key) DO UPDATE SET data_value = excluded.data_value,"
                           " updated_at = excluded.updated_at",
                           {player, it.key(), it.value().get<std::string>(), time});
        if (remove)
            for (const Json& key : *remove)
                tx.execute("DELETE FROM user_data WHERE player_id = ?1 AND data_key = ?2", {player, key.get<std::string>()});
        // Counted after the changes, so only the final number matters: a player at the limit may
        // add one key and remove another in one request, and overwriting an existing key does not
        // raise the count.
        SqlRows count = tx.query("SELECT COUNT(*) FROM user_data WHERE player_id = ?1", {player});
        if (count[0].integer(0) > kMaxUserDataKeys)
            throw ApiFailure(413, "too_many_keys",
                             "A player holds at most " + std::to_string(kMaxUserDataKeys) + " user-data keys");
    });
    return Json::object();
}

Json BackendService::getTitleData(const Json& request) const {
    return Json{{"data", titleDataFor(config_.title, member(request, "keys"))}};
}

Json BackendService::getInventory(const std::string& player) {
    Json answer;
    database_.transact(TxKind::Read, [&](SqlTransaction& tx) {
        answer = Json{{"items", Json::array()}, {"virtualCurrency", readBalances(tx, player, config_.title)}};
    });
    return answer;
}

// Both directions run a single conditional statement whose RETURNING clause gives the new balance.
// No returned row means the condition failed and nothing was changed.
Json BackendService::changeCurrency(const Json& request, const std::string& player, bool add) {
    std::string code = text(request, "currency");
    if (!config_.title.hasCurrency(code))
        throw ApiFailure(400, "unknown_currency", "This title has no currency \"" + code + "\"");
    int64_t amount = integer(request, "amount", 0);
    int64_t balance = 0;
    database_.transact(TxKind::Write, [&](SqlTransaction& tx) {
        // The check and the change are one statement, so concurrent requests cannot both pass it.
        SqlRows rows =
            add ? tx.query("INSERT INTO currencies (player_id, code, balance) VALUES (?1, ?2, ?3)"
                           " ON CONFLICT (player_id, code) DO UPDATE SET balance = currencies.balance + excluded.balance"
                           " WHERE currencies.balance + excluded.balance <= ?4 RETURNING balance",
                           {player, code, amount, kMaxBalance})
                : tx.query("UPDATE currencies SET balance = balance - ?3"
                           " WHERE player_id = ?1 AND code = ?2 AND balance >= ?3 RETURNING balance",
                           {player, code, amount});
        if (rows.empty()) {
            if (add)
                throw ApiFailure(409, "balance_limit",
                                 "The balance would pass " + std::to_string(kMaxBalance));
            throw ApiFailure(409, "insufficient_funds", "insufficient funds");
        }
        balance = rows[0].integer(0);
    });
    // change carries the sign: subtracting 5 is reported as -5.
    return Json{{"currency", code}, {"balance", balance}, {"change", add ? amount : -amount}};
}

Json BackendService::updateStatistics(const Json& request, const std::string& player) {
    const Json& statistics = request.at("statistics");
    // All names are checked before the transaction opens, so one unknown statistic rejects the
    // request with nothing written.
    for (const Json& s : statistics)
        if (!config_.title.hasStatistic(s["name"].get<std::string>()))
            throw ApiFailure(400, "unknown_statistic", "This title keeps no statistic \"" + s["name"].get<std::string>() + "\"");
    int64_t time = now();
    database_.transact(TxKind::Write, [&](SqlTransaction& tx) {
        // reached_order only moves when the value changes: ties go to who reached the value first.
        const char* sql =
            tx.dialect() == Dialect::Postgres
                ? "INSERT INTO statistics (player_id, name, value, reached_order, updated_at)"
                  " VALUES (?1, ?2, ?3, nextval('statistics_reached_seq'), ?4)"
                  " ON CONFLICT (player_id, name) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at,"
                  " reached_order = CASE WHEN statistics.value = excluded.value THEN statistics.reached_order"
                  " ELSE excluded.reached_order END"
                : "INSERT INTO statistics (player_id, name, value, reached_order, updated_at)"
                  " VALUES (?1, ?2, ?3, (SELECT COALESCE(MAX(reached_order), 0) + 1 FROM statistics), ?4)"
                  " ON CONFLICT (player_id, name) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at,"
                  " reached_order = CASE WHEN statistics.value = excluded.value THEN statistics.reached_order"
                  " ELSE excluded.reached_order END";
        for (const Json& s : statistics)
            tx.execute(sql, {player, s["name"].get<std::string>(), s["value"].get<int64_t>(), time});
    });
    return Json::object();
}

Json BackendService::getStatistics(const Json& request, const std::string& player) {
    Json answer;
    database_.transact(TxKind::Read, [&](SqlTransaction& tx) {
        answer = Json{{"statistics", readStatistics(tx, player, member(request, "names"))}};
    });
    return answer;
}

Json BackendService::getLeaderboard(const Json& request) {
    std::string name = text(request, "statistic");
    if (!config_.title.hasStatistic(name))
        throw ApiFailure(400, "unknown_statistic", "This title keeps no statistic \"" + name + "\"");
    // startPosition is zero-based and serves both as the SQL offset and as the position of the
    // first entry.
    int64_t start = integer(request, "startPosition", 0);
    int64_t count = integer(request, "maxResults", 10);
    Json answer;
    database_.transact(TxKind::Read, [&](SqlTransaction& tx) {
        answer = Json{{"statistic", name},
                      {"entries", leaderboardEntries(tx.query(kLeaderboardPage, {name, count, start}), start)}};
    });
    return answer;
}

// Returns a window of the ranking with the player near its middle: first count the players ahead,
// then read an ordinary leaderboard page from an offset derived from that count.
Json BackendService::getLeaderboardAroundPlayer(const Json& request, const std::string& player) {
    requireOwnPlayer(request, player);
    std::string name = text(request, "statistic");
    if (!config_.title.hasStatistic(name))
        throw ApiFailure(400, "unknown_statistic", "This title keeps no statistic \"" + name + "\"");
    int64_t count = integer(request, "maxResults", 10);
    Json answer{{"statistic", name}, {"entries", Json::array()}};
    database_.transact(TxKind::Read, [&](SqlTransaction& tx) {
        SqlRows mine = tx.query("SELECT value, reached_order FROM statistics WHERE player_id = ?1 AND name = ?2",
                                {player, name});
        // A player without a value for this statistic has no rank, and the answer keeps its empty
        // list of entries.
        if (mine.empty()) return;
        // The number of rows ahead is the player's zero-based position. A tied player counts as
        // ahead only with a lower reached_order, which matches the order of the page query.
        SqlRows rank = tx.query(
            "SELECT COUNT(*) FROM statistics WHERE name = ?1 AND (value > ?2 OR (value = ?2 AND reached_order < ?3))",
            {name, mine[0].integer(0), mine[0].integer(1)});
        // With 12 players ahead and 10 results, the page starts at 12 - 5 = 7 and covers positions
        // 7 to 16, with 5 entries before the player and up to 4 after. With 3 ahead the result
        // would be -2, so it is raised to 0 and the player appears as the fourth entry.
        int64_t start = std::max<int64_t>(0, rank[0].integer(0) - count / 2);
        answer["entries"] = leaderboardEntries(tx.query(kLeaderboardPage, {name, count, start}), start);
    });
    return answer;
}

}  // namespace zs::backend
