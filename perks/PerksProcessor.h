// The perk bar of every survivor: the gauge that charges in game time, the perk panel that
// slows the game to 5 % while it is open (the slow-down and speed-up run in real time), and the
// six perks it fires (redeemer, all ammunition, fear, airstrike, fire bullets, undead). The
// firing peer runs a perk and sends one message through the survivor's NetView; every other peer
// runs the same effect on its replica. Its per-peer block tells the camera fly-out and the
// zombies where the last strike falls.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/core/Value.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/TypeBuilder.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zs {

class AudioClip;
class AudioSource;
class Image;
class MeshRenderer;
class NetView;
class Object;
class Text;
class ZPlayerInput;

class PerksProcessor : public Component {
public:
    /// One block per peer.
    struct Shared {
        /// Impact point of the last redeemer or airstrike.
        Vec3 redeemerPos{0.f};
    };
    static Shared& shared(Engine& e) { return e.shared<Shared>(); }

    /// Perk order: index into perkButtons and into the availability row.
    enum Perk : int { kRedeemer = 0, kAllAmmo = 1, kFear = 2, kAirstrike = 3, kFireBullets = 4, kUndead = 5, kPerkCount = 6 };
    /// Game-time seconds between two gauge steps of 2.
    static constexpr float kChargeStep = 0.1f;
    /// Time scale while the panel is open.
    static constexpr float kPanelTimeScale = 0.05f;
    /// Seconds of game time from firing a strike to its blast.
    static constexpr float kStrikeDelay = 1.5f;
    /// Height of the airstrike's drop point above the survivor.
    static constexpr float kAirstrikeHeight = 10.f;
    /// A strike position from a peer farther than this from the origin on any axis is refused.
    static constexpr float kMaxPeerCoordinate = 10000.f;

    static void describe(TypeBuilder<PerksProcessor>& t);
    void start() override;
    void update() override;
    void onDisable() override;

    /// The on-screen perk button: toggles the panel on the owner.
    void PerkButtonPress();
    /// Opens or closes the panel (arming mode).
    void ChangeState();

    /// The six firing operations, bound to the perk buttons; each does nothing unless the
    /// gauge is full.
    void InitiateRedeemer();
    void InitiateAllAmmo();
    void InitiateFear();
    void InitiateAirstrike();
    void InitiateFireBullets();
    void InitiateUndead();

    /// Peer messages: the same perk fired by the survivor's owner.
    void RPC_InitiateAirstrike(const Vec3& pos);
    void RPC_InitiateRedeemer(const Vec3& pos);
    void RPC_InitiateFear();
    void RPC_InitiateFireBullets();
    void RPC_InitiateUndead();
    void RPC_InitiateAllAmmo();

    /// The refill of all ammunition on this survivor: every firearm's and the flamethrower's
    /// magazines, the HUD of the weapon in hand, grenades from the stored kill total.
    void AllAmmo();
    /// Grenades the refill gives for `totalFrags` stored kills.
    static int32_t grenadesFor(int32_t totalFrags) { return totalFrags / 500 + 3; }

    // ---- template fields ------------------------------------------------------------------
    /// The gauge's radial fill image and its "NN%" / "READY" text.
    Handle<Image> perkCircle;
    Handle<Text> perkCircleText;
    /// Shown while the gauge is full.
    Handle<Object> perkReady;
    /// The panel with the six perk buttons.
    Handle<Object> perksPanel;
    /// One button object per perk, in perk order.
    std::vector<Handle<Object>> perkButtons;
    /// The survivor's crosshair, hidden while the panel is open.
    Handle<Object> crosshair;
    /// The glow whose material's "_EmissionColor" the timed perks animate.
    Handle<MeshRenderer> ggRenderer;
    /// Where the survivor stands (its body) and the point it aims at.
    Handle<Object> player;
    Handle<Object> aimObject;
    std::string airStrikeTemplate = "cluster_bomb";
    std::string redeemerRocketTemplate = "redeemer_rocket";
    std::string redeemerExplosionTemplate = "redeemer_explosion";
    std::shared_ptr<const AudioClip> redeemerSound, redeemerPre, fearClip, fireAmmoClip, undeadClip, allAmmoClip;

    // ---- state ------------------------------------------------------------------------------
    /// Gauge value, 0..100.
    int32_t fillPercent = 0;
    /// The gauge is full and a perk may be fired.
    bool perkArmed = false;
    /// The panel is open.
    bool state = false;
    /// Perks fired on this survivor in this level (by its owner, or seen from it).
    std::array<bool, kPerkCount> used{};
    Handle<AudioSource> sfxSource;
    Handle<ZPlayerInput> zInput;
    Handle<NetView> netView;

private:
    /// The per-peer flags each glow perk holds while it runs.
    enum class Flag { Fear, FireBullets, Undead };
    static constexpr int kFlagCount = 3;

    bool isOwner() const;
    /// The firing steps common to every perk; false when the gauge is not full.
    bool fire(Perk perk, const std::shared_ptr<const AudioClip>& clip);
    /// A peer message may run `perk` on this replica: sent by the owner, not run before.
    bool acceptPeer(Perk perk, std::string_view message);
    bool acceptPeerPosition(const Vec3& pos, std::string_view message);
    void send(std::string_view message, const std::vector<Value>& args = {});
    void play(const std::shared_ptr<const AudioClip>& clip);
    void setGauge(int32_t value);
    void setFlag(Flag flag, bool on);
    void setGlow(const Color& c);
    Vec3 playerPosition() const;
    Vec3 aimPosition() const;
    void launchRocket(const Vec3& from);

    Routine PerkCharger();
    Routine timeStop();
    Routine timeStart();
    Routine airstrikeRoutine(Vec3 pos);
    Routine redeemerRoutine();
    Routine glowRoutine(Flag flag);

    RoutineId charger_;
    RoutineId timeStop_;
    RoutineId timeStart_;
    Color glow_{0.f, 0.f, 0.f, 1.f};
    bool badPeerLogged_ = false;
    /// This survivor's strike or glow set these shared flags and has not cleared them yet.
    bool redeeming_ = false;
    std::array<bool, kFlagCount> flagsHeld_{};
};

}  // namespace zs
