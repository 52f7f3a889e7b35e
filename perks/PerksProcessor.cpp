/*
 * Runs one survivor's perks on a peer. PerkCharger fills the gauge and arms it; an Initiate method
 * then passes through fire(), which spends the charge and restarts the charger, starts the effect
 * and sends a message whose handler starts the same effect on the replicas. Handlers pass
 * acceptPeer instead of fire(), so a replica's gauge has no say. Effects reach zombies, guns and
 * the camera through flags in blocks shared by the whole engine, which outlive this component;
 * flagsHeld_ and redeeming_ record which ones this survivor raised, so that onDisable can lower
 * them.
 */
#include "perks/PerksProcessor.h"

#include "data/Constants.h"
#include "data/PrefKeys.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/ParseNumber.h"
#include "engine/core/Random.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "hud/HUDProcessing.h"
#include "net/NetView.h"
#include "net/RoomClient.h"
#include "player/AttackHandler.h"
#include "player/CameraSFXProcessor.h"
#include "player/PlayerMovement.h"
#include "player/ZPlayerInput.h"
#include "weapons/FirethrowerShooting.h"
#include "weapons/GunShootingBase.h"
#include "weapons/ImpactHandler.h"
#include "zombies/ZombieManager.h"
#include "zombies/ZombieNavAction.h"

#include <cmath>
#include <string>

namespace zs {

namespace {

// Indexed by Perk for the log lines, so the order must follow the enum.
constexpr const char* kPerkNames[] = {"redeemer", "all ammunition", "fear", "airstrike", "fire bullets", "undead"};

constexpr Color kBlack{0.f, 0.f, 0.f, 1.f};

// An index other than 0 or 1 gives blue; kGlows uses 0 and 2.
float channel(const Color& c, int index) { return index == 0 ? c.r : index == 1 ? c.g : c.b; }

// A glow perk's colours: peak, hold, the channel tested and the hold threshold.
struct Glow {
    Color peak;
    Color hold;
    int channel;
    float threshold;
};
// Indexed by Flag, so rows and enum must stay in step. The tested channel of a peak must exceed
// 4.9 and that of a hold must lie below its threshold, because Lerp closes in on its target
// without passing it: fear's red falls towards 3 and is stopped at 3.1, while a threshold under 3
// would keep glowRoutine waiting for good.
constexpr Glow kGlows[] = {
    {{5.f, 2.5f, 2.5f, 1.f}, {3.f, 1.5f, 1.5f, 1.f}, 0, 3.1f},  // fear
    {{5.f, 3.7f, 2.6f, 1.f}, {2.f, 1.5f, 1.f, 1.f}, 0, 2.1f},   // fire bullets
    {{1.f, 1.5f, 5.f, 1.f}, {0.f, 0.6f, 2.5f, 1.f}, 2, 2.6f},   // undead
};

bool finitePosition(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

// Each rpc name must match the text its Initiate method gives to send(), or the message finds no
// handler on the other peers.
void PerksProcessor::describe(TypeBuilder<PerksProcessor>& t) {
    t.field("airStrikeTemplate", &PerksProcessor::airStrikeTemplate)
        .field("redeemerRocketTemplate", &PerksProcessor::redeemerRocketTemplate)
        .field("redeemerExplosionTemplate", &PerksProcessor::redeemerExplosionTemplate)
        .invokable("PerkButtonPress", &PerksProcessor::PerkButtonPress)
        .invokable("ChangeState", &PerksProcessor::ChangeState)
        .invokable("InitiateRedeemer", &PerksProcessor::InitiateRedeemer)
        .invokable("InitiateAllAmmo", &PerksProcessor::InitiateAllAmmo)
        .invokable("InitiateFear", &PerksProcessor::InitiateFear)
        .invokable("InitiateAirstrike", &PerksProcessor::InitiateAirstrike)
        .invokable("InitiateFireBullets", &PerksProcessor::InitiateFireBullets)
        .invokable("InitiateUndead", &PerksProcessor::InitiateUndead)
        .rpc("RPC_InitiateAirstrike", &PerksProcessor::RPC_InitiateAirstrike)
        .rpc("RPC_InitiateRedeemer", &PerksProcessor::RPC_InitiateRedeemer)
        .rpc("RPC_InitiateFear", &PerksProcessor::RPC_InitiateFear)
        .rpc("RPC_InitiateFireBullets", &PerksProcessor::RPC_InitiateFireBullets)
        .rpc("RPC_InitiateUndead", &PerksProcessor::RPC_InitiateUndead)
        .rpc("RPC_InitiateAllAmmo", &PerksProcessor::RPC_InitiateAllAmmo);
}

// ---- lifecycle ------------------------------------------------------------------------------

void PerksProcessor::start() {
    if (auto* in = transform().root().object().getComponentInChildren<ZPlayerInput>(true)) zInput = in->handle<ZPlayerInput>();
    // Has to come before the isOwner() test below: with no view resolved, a replica would count as
    // owned here and take the cursor.
    if (auto* v = getComponent<NetView>()) netView = v->handle<NetView>();

    Engine& e = engine();
    // These flags live in the engine's shared blocks rather than in the component, so a new
    // survivor has to put them back to false itself.
    ZombieNavAction::shared(e).isFear = false;
    ZombieManager::shared(e).redeemed = false;
    ZombieManager::shared(e).fireBullets = false;
    AttackHandler::shared(e).undead = false;
    ImpactHandler::shared(e).fireBullets = false;

    // The cursor belongs to the player at this device: a replica or a bot arriving while the
    // panel is open must not take it back.
    if (isOwner() && !(zInput && zInput->isAI)) {
        input().setCursorLocked(true);
        input().setCursorVisible(false);
    }
    setGlow(kBlack);

    auto& source = object().addComponent<AudioSource>();
    source.spatialBlend = 0.f;
    source.loop = false;
    source.playOnAwake = false;
    sfxSource = source.handle<AudioSource>();

    // A row of "1;0;3" shows buttons 0 and 2 and hides the others. A missing row, an entry past
    // the row's end and text that is no number all count as 0, so the button stays hidden.
    const std::string_view* row = Constants::perksAvail.find("all_perks");
    const std::vector<std::string_view> avail = splitText(row ? *row : std::string_view{}, ';');
    for (size_t i = 0; i < perkButtons.size(); ++i) {
        int64_t value = 0;
        if (i < avail.size() && !parseInt64(std::string(avail[i]), value)) value = 0;
        if (Object* b = perkButtons[i].get()) b->setActive(value > 0);
    }

    charger_ = startRoutine(PerkCharger());
}

void PerksProcessor::update() {
    ZPlayerInput* in = zInput.get();
    if (in && isOwner() && in->GetButtonDown("Perks")) ChangeState();
}

void PerksProcessor::onDisable() {
    // Routines stop with the object: nothing this survivor set may outlive them.
    Engine& e = engine();
    if (redeeming_) ZombieManager::shared(e).redeemed = false;
    // Lowers the flags this survivor raised and leaves alone those it does not hold.
    for (int f = 0; f < kFlagCount; ++f)
        if (flagsHeld_[size_t(f)]) setFlag(Flag(f), false);
    redeeming_ = false;
    // With the panel open, time is at 5 % or on its way there and no routine is left to bring it
    // back, so the scale and the shooting lock are reset directly. A replica skips this, since the
    // clock belongs to the local player's panel.
    if (state && isOwner()) {
        state = false;
        time().setTimeScale(1.f);
        GunShootingBase::shared(e).forbidShoot = false;
    }
}

// ---- panel ------------------------------------------------------------------------------------

bool PerksProcessor::isOwner() const {
    // A survivor without a NetView counts as owned, so the perks also work without a network.
    const NetView* view = netView.get();
    return !view || view->isMine();
}

void PerksProcessor::PerkButtonPress() {
    if (isOwner()) ChangeState();
}

void PerksProcessor::ChangeState() {
    state = !state;
    GunShootingBase::shared(engine()).forbidShoot = state;
    if (state) {
        if (Object* c = crosshair.get()) c->setActive(false);
        // Both ramps begin from a fixed scale, 1 here and 5 % on closing, so toggling halfway
        // through one makes time jump before the other begins.
        time().setTimeScale(1.f);
        // The opposite ramp must stop first, or two routines would write the time scale by turns.
        stopRoutine(timeStart_);
        timeStop_ = startRoutine(timeStop());
    } else {
        if (Object* c = crosshair.get()) c->setActive(true);
        time().setTimeScale(kPanelTimeScale);
        stopRoutine(timeStop_);
        timeStart_ = startRoutine(timeStart());
    }
}

// The waits are in real time; in game time each step would last longer as the clock slows. From 1,
// the factor 0.9 needs 29 steps to get to 0.05 or below, roughly 0.3 s.
Routine PerksProcessor::timeStop() {
    if (Object* p = perksPanel.get()) p->setActive(true);
    input().setCursorLocked(false);
    input().setCursorVisible(true);
    float scale = time().timeScale();
    while (scale > kPanelTimeScale) {
        co_await waitRealSeconds(0.01f);
        scale *= 0.9f;
        time().setTimeScale(scale);
    }
    // The last step overshoots (0.9 to the 29th is about 0.047), so the exact panel scale is set
    // at the end.
    time().setTimeScale(kPanelTimeScale);
}

// Hides the panel and takes the cursor back at once, then lets time recover over several real-time
// steps.
Routine PerksProcessor::timeStart() {
    if (Object* p = perksPanel.get()) p->setActive(false);
    input().setCursorLocked(true);
    input().setCursorVisible(false);
    float scale = time().timeScale();
    while (scale < 1.f) {
        co_await waitRealSeconds(0.01f);
        // Aims at 1.1 rather than 1, since a step of a fifth of the remaining gap would only creep
        // up on its target. From 0.05 the first step gives 0.26, and the eleventh passes 1 and
        // ends the loop.
        scale += (1.1f - scale) * 0.2f;
        time().setTimeScale(scale);
    }
    time().setTimeScale(1.f);
    GunShootingBase::shared(engine()).forbidShoot = false;
}

// ---- gauge ------------------------------------------------------------------------------------

void PerksProcessor::setGauge(int32_t value) {
    fillPercent = value;
    // The image takes a fraction and the text a percentage: 46 becomes 0.46 and "46%".
    if (Image* img = perkCircle.get()) img->fillAmount = float(value) / 100.f;
    if (Text* t = perkCircleText.get()) t->text = value >= 100 ? "READY" : std::to_string(value) + "%";
}

// Adds 2 and waits 0.1 s, fifty times over, so a charge takes about 5 s of game time, or some 100
// s if the panel stays open at 5 %. Disarms first, so a restart always means a full new charge.
Routine PerksProcessor::PerkCharger() {
    perkArmed = false;
    setGauge(0);
    if (Object* r = perkReady.get()) r->setActive(false);
    while (true) {
        if (fillPercent >= 100) {
            setGauge(100);
            // Armed one wait after the text first says READY: the step that reaches 100 still
            // sleeps before the loop comes round to this test.
            perkArmed = true;
            if (Object* r = perkReady.get()) r->setActive(true);
            co_return;
        }
        setGauge(fillPercent + 2);
        co_await waitSeconds(kChargeStep);
    }
}

// ---- firing -------------------------------------------------------------------------------------

void PerksProcessor::play(const std::shared_ptr<const AudioClip>& clip) {
    // A null clip is allowed and stays silent; the airstrike passes one.
    if (AudioSource* s = sfxSource.get(); s && clip) s->playOneShot(clip);
}

void PerksProcessor::send(std::string_view message, const std::vector<Value>& args) {
    // Without a NetView nothing is sent and the perk stays a local effect.
    if (NetView* view = netView.get()) view->rpc(message, RpcTarget::Others, args);
}

// The gate for perks fired on this peer. It takes both an armed gauge and a perk not yet used on
// this survivor, and callers start their effect only on true, so a refused press changes nothing.
bool PerksProcessor::fire(Perk perk, const std::shared_ptr<const AudioClip>& clip) {
    if (!perkArmed || used[size_t(perk)]) return false;
    perkArmed = false;
    used[size_t(perk)] = true;
    Log::info(std::string("Perk fired: ") + kPerkNames[perk]);
    // Counted here and not in the peer handlers, so a strike enters the statistics of the peer
    // that fired it and not those of its watchers.
    if (perk == kAirstrike) HUDProcessing::UpdateStat(engine(), "airstrikes");
    if (perk == kRedeemer) HUDProcessing::UpdateStat(engine(), "redeemer");
    play(clip);
    if (perk == kAllAmmo) AllAmmo();
    // Closes the panel; a perk fired by name with the panel shut leaves it shut.
    if (state) ChangeState();
    // The button goes away because used[] would refuse the perk from now on anyway.
    if (size_t(perk) < perkButtons.size())
        if (Object* b = perkButtons[size_t(perk)].get()) b->setActive(false);
    // The charge just spent is replaced by a new one for the remaining perks; stopping the old
    // routine first keeps two chargers from raising the gauge together.
    stopRoutine(charger_);
    charger_ = startRoutine(PerkCharger());
    return true;
}

Vec3 PerksProcessor::playerPosition() const {
    const Object* p = player.get();
    return p ? p->transform().position() : transform().position();
}

// With no aim object, takes the point 10 units ahead: from (1, 0, 2) facing along z that is (1, 0,
// 12).
Vec3 PerksProcessor::aimPosition() const {
    const Object* a = aimObject.get();
    return a ? a->transform().position() : transform().position() + transform().forward() * 10.f;
}

void PerksProcessor::InitiateAirstrike() {
    if (!fire(kAirstrike, nullptr)) return;
    const Vec3 pos = playerPosition() + Vec3(0.f, kAirstrikeHeight, 0.f);
    startRoutine(airstrikeRoutine(pos));
    // The position sent already includes the drop height, so replicas release the strike at the
    // same point even if their copy of the survivor stands elsewhere.
    send("RPC_InitiateAirstrike", {pos});
}

void PerksProcessor::InitiateRedeemer() {
    if (!fire(kRedeemer, redeemerPre)) return;
    const Vec2 r = random().insideUnitCircle();
    // Starts the rocket 30 units above the aim point and up to 40 to the side; r = (0.5, -0.25)
    // shifts it by (20, 30, -10). The random draw is made here alone and the result sent, so peers
    // see the rocket come from the same place.
    const Vec3 from = aimPosition() + Vec3(40.f * r.x, 30.f, 40.f * r.y);
    launchRocket(from);
    startRoutine(redeemerRoutine());
    send("RPC_InitiateRedeemer", {from});
}

void PerksProcessor::InitiateAllAmmo() {
    // The refill itself has already run inside fire().
    if (fire(kAllAmmo, allAmmoClip)) send("RPC_InitiateAllAmmo");
}

void PerksProcessor::InitiateFear() {
    if (!fire(kFear, fearClip)) return;
    startRoutine(glowRoutine(Flag::Fear));
    send("RPC_InitiateFear");
}

void PerksProcessor::InitiateFireBullets() {
    if (!fire(kFireBullets, fireAmmoClip)) return;
    startRoutine(glowRoutine(Flag::FireBullets));
    send("RPC_InitiateFireBullets");
}

void PerksProcessor::InitiateUndead() {
    if (!fire(kUndead, undeadClip)) return;
    startRoutine(glowRoutine(Flag::Undead));
    send("RPC_InitiateUndead");
}

// ---- peer messages ------------------------------------------------------------------------------

bool PerksProcessor::acceptPeer(Perk perk, std::string_view message) {
    if (const RoomClient* client = engine().service<RoomClient>()) {
        const int32_t sender = client->rpcSender();
        const NetView* view = netView.get();
        // Ownership is compared only when there is a room client, a non-zero sender and a view to
        // compare with.
        if (sender != 0 && view && sender != view->ownerActor()) {
            logWarning(message, " for ", object().name(), " from player ", sender, ", who does not own it; dropped");
            return false;
        }
    }
    if (used[size_t(perk)]) {
        logWarning(message, " for ", object().name(), " again in this level; dropped");
        return false;
    }
    // Marked after both refusals, so a message dropped for its sender does not use up the owner's
    // perk.
    used[size_t(perk)] = true;
    Log::info(std::string("Perk of ") + object().name() + " from its owner: " + kPerkNames[perk]);
    return true;
}

// The bound is inclusive and applies to each axis: 10000 passes, 10000.5 does not. The first
// refusal is logged and later ones are silent, so a stream of bad positions cannot fill the log.
bool PerksProcessor::acceptPeerPosition(const Vec3& pos, std::string_view message) {
    const bool ok = finitePosition(pos) && std::fabs(pos.x) <= kMaxPeerCoordinate &&
                    std::fabs(pos.y) <= kMaxPeerCoordinate && std::fabs(pos.z) <= kMaxPeerCoordinate;
    if (!ok && !badPeerLogged_) {
        badPeerLogged_ = true;
        logWarning(message, " for ", object().name(), " with a position outside the world; ignored");
    }
    return ok;
}

void PerksProcessor::RPC_InitiateAirstrike(const Vec3& pos) {
    // The position is tested first because acceptPeer marks the perk as used; in the other order a
    // bad position would spend it without any strike.
    if (!acceptPeerPosition(pos, "RPC_InitiateAirstrike") || !acceptPeer(kAirstrike, "RPC_InitiateAirstrike")) return;
    startRoutine(airstrikeRoutine(pos));
}

void PerksProcessor::RPC_InitiateRedeemer(const Vec3& pos) {
    if (!acceptPeerPosition(pos, "RPC_InitiateRedeemer") || !acceptPeer(kRedeemer, "RPC_InitiateRedeemer")) return;
    play(redeemerPre);
    launchRocket(pos);
    // The launch point came with the message, but rocket heading and blast point are taken from
    // this replica's own aim object.
    startRoutine(redeemerRoutine());
}

void PerksProcessor::RPC_InitiateFear() {
    if (!acceptPeer(kFear, "RPC_InitiateFear")) return;
    play(fearClip);
    startRoutine(glowRoutine(Flag::Fear));
}

void PerksProcessor::RPC_InitiateFireBullets() {
    if (!acceptPeer(kFireBullets, "RPC_InitiateFireBullets")) return;
    play(fireAmmoClip);
    startRoutine(glowRoutine(Flag::FireBullets));
}

void PerksProcessor::RPC_InitiateUndead() {
    if (!acceptPeer(kUndead, "RPC_InitiateUndead")) return;
    play(undeadClip);
    startRoutine(glowRoutine(Flag::Undead));
}

void PerksProcessor::RPC_InitiateAllAmmo() {
    // No clip here: the refill is heard on the firing peer alone.
    if (acceptPeer(kAllAmmo, "RPC_InitiateAllAmmo")) AllAmmo();
}

// ---- effects --------------------------------------------------------------------------------------

void PerksProcessor::AllAmmo() {
    Object& root = transform().root().object();
    // Weapons that are not in hand are refilled too, but only an active one is told to redraw the
    // HUD, which shows the weapon in use.
    for (GunShootingBase* gun : root.getComponentsInChildren<GunShootingBase>(true)) {
        gun->cartridges = gun->defaultCartdidges;
        if (gun->object().activeInHierarchy()) gun->object().send("MSG_RefreshHUD");
    }
    for (FirethrowerShooting* flame : root.getComponentsInChildren<FirethrowerShooting>(true)) {
        flame->cartridges = flame->defaultCartdidges;
        if (flame->object().activeInHierarchy()) flame->object().send("MSG_RefreshHUD");
    }
    const PrefStore* prefs = engine().service<PrefStore>();
    // With no preference store the total counts as 0, which still gives the basic 3 grenades; 1250
    // kills would give 1250 / 500 + 3 = 5.
    const int32_t kills = prefs ? keys::totalFrags.read(*prefs) : 0;
    if (auto* pm = root.getComponentInChildren<PlayerMovement>(true)) {
        pm->grenadeCount = grenadesFor(kills);
        if (HUDProcessing* h = pm->hud.get()) h->i_currentGrenades = pm->grenadeCount;
    }
}

void PerksProcessor::launchRocket(const Vec3& from) {
    const Vec3 to = aimPosition();
    const Vec3 dir = to - from;
    // Start and aim point may coincide, and dividing by a length of zero would give an invalid
    // rotation, so very short directions use the identity.
    const Quat facing = Magnitude(dir) > 1e-4f ? LookRotation(dir / Magnitude(dir), kVec3Up) : kQuatIdentity;
    if (Object* rocket = scene().instantiate(redeemerRocketTemplate, from, facing)) scene().destroy(*rocket, 3.f);
}

// Takes the position by value: the routine resumes after its caller has returned, when a reference
// to the caller's local would be dangling.
Routine PerksProcessor::airstrikeRoutine(Vec3 pos) {
    // Published before the wait, so the strike's place can be read throughout the 1.5 s delay.
    shared(engine()).redeemerPos = playerPosition();
    if (isOwner()) CameraSFXProcessor::shared(engine()).sfxTrig = true;
    co_await waitSeconds(kStrikeDelay);
    GunShootingBase::shared(engine()).forbidShoot = false;
    scene().instantiate(airStrikeTemplate, pos, kQuatIdentity);
    co_await endOfFrame();
}

Routine PerksProcessor::redeemerRoutine() {
    // The aim is fixed when the perk fires; turning away during the delay does not move the blast.
    const Vec3 fixPos = aimPosition() + Vec3(0.f, 1.f, 0.f);
    shared(engine()).redeemerPos = fixPos;
    if (isOwner()) CameraSFXProcessor::shared(engine()).sfxTrig = true;
    co_await waitSeconds(kStrikeDelay);
    GunShootingBase::shared(engine()).forbidShoot = false;
    if (Object* blast = scene().instantiate(redeemerExplosionTemplate, fixPos, kQuatIdentity)) {
        // The sound sits on the blast object, so it can last at most the 6 s until that object is
        // destroyed.
        auto& source = blast->addComponent<AudioSource>();
        source.spatialBlend = 0.f;
        source.playOnAwake = false;
        source.clip = redeemerSound;
        if (redeemerSound) source.play();
        scene().destroy(*blast, 6.f);
    }
    ZombieManager::shared(engine()).redeemed = true;
    // Lets onDisable lower the shared flag if the survivor goes away before this routine has done
    // so.
    redeeming_ = true;
    // Keeps the flag up over a whole fixed step and to the end of a frame, so that both per-frame
    // and fixed-step code can notice it before it drops.
    co_await endOfFrame();
    co_await nextFixedStep();
    co_await endOfFrame();
    ZombieManager::shared(engine()).redeemed = false;
    redeeming_ = false;
}

void PerksProcessor::setGlow(const Color& c) {
    MeshRenderer* r = ggRenderer.get();
    if (r && r->sharedMaterial()) r->sharedMaterial()->setColor(Material::kEmissionColor, c);
}

void PerksProcessor::setFlag(Flag flag, bool on) {
    // Recorded before the shared flags change, so onDisable knows what is still to be lowered.
    flagsHeld_[size_t(flag)] = on;
    const bool value = on;
    Engine& e = engine();
    switch (flag) {
        case Flag::Fear: ZombieNavAction::shared(e).isFear = value; break;
        case Flag::FireBullets:
            // Zombies and impacts keep separate copies of this flag, which must change together.
            ZombieManager::shared(e).fireBullets = value;
            ImpactHandler::shared(e).fireBullets = value;
            break;
        case Flag::Undead: AttackHandler::shared(e).undead = value; break;
    }
}

// The shared life of the three timed perks: flare up, settle to the hold colour, stay, fade out.
// The colour moves once per frame, so those stages depend on the frame rate, while the stay is in
// game time.
Routine PerksProcessor::glowRoutine(Flag flag) {
    const Glow& glow = kGlows[int(flag)];
    Color c = kBlack;
    setFlag(flag, true);
    // The tested channel nears 5 by a tenth of the gap per frame: 0.5, 0.95, 1.355 and so on,
    // passing 4.9 on frame 38.
    while (channel(c, glow.channel) < 4.9f) {
        co_await endOfFrame();
        c = Lerp(c, glow.peak, 0.1f);
        setGlow(c);
    }
    GunShootingBase::shared(engine()).forbidShoot = false;
    // For fear, red drops from about 4.91 towards 3 and gets below 3.1 after 58 more frames.
    while (channel(c, glow.channel) > glow.threshold) {
        co_await endOfFrame();
        c = Lerp(c, glow.hold, 0.05f);
        setGlow(c);
    }
    co_await waitSeconds(20.f);
    // Fading by a fifth per frame approaches black without arriving, so the loop stops at 0.1 and
    // exact black is set after it.
    while (channel(c, glow.channel) > 0.1f) {
        co_await endOfFrame();
        c = Lerp(c, kBlack, 0.2f);
        setGlow(c);
    }
    setGlow(kBlack);
    // The effect lasts through the fade and ends with the glow, so the player can see when it is
    // over.
    setFlag(flag, false);
}

}  // namespace zs
