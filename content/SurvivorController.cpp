#include "content/SurvivorController.h"

#include "content/SurvivorClips.h"
#include "player/animatorFireEnd.h"
#include "player/resetState.h"

#include <string>
#include <vector>

namespace zs {

namespace {

using Conditions = std::vector<AnimatorCondition>;

struct Region {
    std::string state;
    int dx = 0;  // sign of "Horizontal"
    int dz = 0;  // sign of "Vertical"
    bool run = false;
};

const char* directionSuffix(int dx, int dz) {
    static const char* names[3][3] = {{"BL", "L", "FL"}, {"B", "", "F"}, {"BR", "R", "FR"}};
    return names[dx + 1][dz + 1];
}

void axisSign(Conditions& c, const char* axis, int sign) {
    constexpr float t = SurvivorController::kMoveThreshold;
    if (sign > 0) c.push_back({ConditionMode::Greater, axis, t});
    else if (sign < 0) c.push_back({ConditionMode::Less, axis, -t});
    else {
        c.push_back({ConditionMode::Greater, axis, -t});
        c.push_back({ConditionMode::Less, axis, t});
    }
}

// The ways (each a conjunction) a region's conditions can hold: an OR of ANDs, since a
// transition only ANDs its conditions.
std::vector<Conditions> regionConditions(const Region& r) {
    constexpr float run = SurvivorController::kRunThreshold;
    constexpr float t = SurvivorController::kMoveThreshold;
    if (r.state == "Idle") {
        return {{{ConditionMode::Less, "InputMagnitude", 0.5f}},
                {{ConditionMode::Greater, "Horizontal", -t},
                 {ConditionMode::Less, "Horizontal", t},
                 {ConditionMode::Greater, "Vertical", -t},
                 {ConditionMode::Less, "Vertical", t}}};
    }
    Conditions base{{ConditionMode::Greater, "InputMagnitude", 0.5f}};
    axisSign(base, "Horizontal", r.dx);
    axisSign(base, "Vertical", r.dz);
    std::vector<Conditions> out;
    if (r.run) {
        // Only the fast axes that agree with the direction can be beyond the threshold.
        if (r.dx > 0) out.push_back(base), out.back().push_back({ConditionMode::Greater, "Horizontal", run});
        if (r.dx < 0) out.push_back(base), out.back().push_back({ConditionMode::Less, "Horizontal", -run});
        if (r.dz > 0) out.push_back(base), out.back().push_back({ConditionMode::Greater, "Vertical", run});
        if (r.dz < 0) out.push_back(base), out.back().push_back({ConditionMode::Less, "Vertical", -run});
    } else {
        Conditions c = base;
        c.push_back({ConditionMode::Greater, "Horizontal", -run});
        c.push_back({ConditionMode::Less, "Horizontal", run});
        c.push_back({ConditionMode::Greater, "Vertical", -run});
        c.push_back({ConditionMode::Less, "Vertical", run});
        out.push_back(std::move(c));
    }
    return out;
}

AnimatorTransition to(std::string destination, Conditions conditions, float duration) {
    AnimatorTransition t;
    t.destination = std::move(destination);
    t.conditions = std::move(conditions);
    t.duration = duration;
    return t;
}

AnimatorTransition afterExit(std::string destination, float exitTime, float duration) {
    AnimatorTransition t;
    t.destination = std::move(destination);
    t.hasExitTime = true;
    t.exitTime = exitTime;
    t.duration = duration;
    return t;
}

AnimatorState state(std::string name, std::shared_ptr<const AnimationClip> clip) {
    AnimatorState s;
    s.name = std::move(name);
    s.clip = std::move(clip);
    return s;
}

const AnimatorCondition kAlive{ConditionMode::IfNot, "IsDead", 0.f};

AnimatorLayer baseLayer() {
    AnimatorLayer layer;
    layer.name = std::string(SurvivorController::kBaseLayer);
    layer.defaultState = "Idle";
    // The hand IK (and the aim twist before it) runs on this layer's pass.
    layer.ikPass = true;

    std::vector<Region> regions{{"Idle", 0, 0, false}};
    for (bool run : {false, true})
        for (int dx = -1; dx <= 1; ++dx)
            for (int dz = -1; dz <= 1; ++dz)
                if (dx || dz) regions.push_back({std::string(run ? "Run_" : "Walk_") + directionSuffix(dx, dz), dx, dz, run});

    for (const Region& r : regions) {
        AnimatorState s = r.state == "Idle"
                              ? state("Idle", SurvivorClips::idle())
                              : state(r.state, SurvivorClips::locomotion(r.state, float(r.dx), float(r.dz), r.run));
        for (const Region& other : regions) {
            if (other.state == r.state) continue;
            const float fade = other.state == "Idle" ? 0.25f : 0.2f;
            for (Conditions& c : regionConditions(other)) s.transitions.push_back(to(other.state, std::move(c), fade));
        }
        layer.states.push_back(std::move(s));
    }

    // Standing in the behind-the-shoulder view ("HorAimAngleFake" is only fed there), the body
    // steps round once the aim is well off to one side, until it faces the aim again (the fresh
    // "HorAimAngle" ends it, so a value left over from that view cannot keep it turning).
    for (bool right : {false, true}) {
        const char* name = right ? "Turn_R" : "Turn_L";
        const ConditionMode beyond = right ? ConditionMode::Greater : ConditionMode::Less;
        const ConditionMode within = right ? ConditionMode::Less : ConditionMode::Greater;
        const float sign = right ? 1.f : -1.f;
        AnimatorState turn = state(name, SurvivorClips::turnInPlace(right));
        // The damped angle trails the turn by about a fifth of a second: stop that much early.
        turn.transitions.push_back(to("Idle", {{within, "HorAimAngle", 40.f * sign}}, 0.1f));
        turn.transitions.push_back(to("Idle", {{ConditionMode::Greater, "InputMagnitude", 0.5f}}, 0.15f));
        layer.states.push_back(std::move(turn));
        layer.states[0].transitions.push_back(to(name,
                                                 {{beyond, "HorAimAngleFake", 70.f * sign},
                                                  {beyond, "HorAimAngle", 70.f * sign},
                                                  {ConditionMode::Less, "InputMagnitude", 0.5f}},
                                                 0.2f));
    }

    // Entered by the controller's cross-fade; the trigger or letting go of the stick leaves it.
    AnimatorState sprint = state("SprintLoop", SurvivorClips::sprint());
    // One run clip for every direction: it travels where the stick points (the side view's
    // survivor faces into the level while it runs along the street), and the aim pose turns the
    // hips the same way.
    sprint.rootYawParameter = "InputAngle";
    for (const Region& other : regions) {
        for (Conditions& c : regionConditions(other)) {
            c.push_back({ConditionMode::If, "SprintEnd", 0.f});
            sprint.transitions.push_back(to(other.state, std::move(c), 0.25f));
        }
    }
    sprint.transitions.push_back(to("Idle", {{ConditionMode::Less, "InputMagnitude", 0.5f}}, 0.3f));
    layer.states.push_back(std::move(sprint));

    AnimatorState falling = state("Rifle_FallingLoop", SurvivorClips::fallingLoop());
    falling.transitions.push_back(to("Idle", {{ConditionMode::IfNot, "IsFalling", 0.f}}, 0.15f));
    layer.states.push_back(std::move(falling));

    AnimatorState grenade = state("Grenade_Throw", SurvivorClips::grenadeThrow());
    grenade.transitions.push_back(to("Idle", {{ConditionMode::IfNot, "IsGrenade", 0.f}}, 0.35f));
    layer.states.push_back(std::move(grenade));

    static const char* kHitStates[4] = {"Hit_Front", "Hit_Left", "Hit_Right", "Hit_Stagger"};
    for (int v = 0; v < 4; ++v) {
        AnimatorState hit = state(kHitStates[v], SurvivorClips::hit(v));
        hit.transitions.push_back(to("Idle", {{ConditionMode::IfNot, "IsHit1", 0.f}}, 0.2f));
        hit.behaviours.push_back(std::make_shared<resetState>());
        layer.states.push_back(std::move(hit));
    }

    AnimatorState melee = state("Melee_Kick", SurvivorClips::meleeKick());
    melee.transitions.push_back(afterExit("Idle", 0.92f, 0.2f));
    layer.states.push_back(std::move(melee));

    // The body lies still once it has fallen: the animator switches itself off.
    AnimatorState death = state("Death", SurvivorClips::death());
    death.behaviours.push_back(std::make_shared<animatorFireEnd>());
    layer.states.push_back(std::move(death));

    // Any state, in priority order: death, hit, grenade, melee.
    layer.anyStateTransitions.push_back(to("Death", {{ConditionMode::If, "IsDead", 0.f}}, 0.2f));
    for (int v = 0; v < 4; ++v) {
        Conditions c{{ConditionMode::If, "IsHit1", 0.f}, kAlive};
        // "HitVariant" holds 0..3: each state takes the values nearest its number.
        if (v > 0) c.push_back({ConditionMode::Greater, "HitVariant", float(v) - 0.5f});
        if (v < 3) c.push_back({ConditionMode::Less, "HitVariant", float(v) + 0.5f});
        layer.anyStateTransitions.push_back(to(kHitStates[v], std::move(c), 0.08f));
    }
    layer.anyStateTransitions.push_back(
        to("Grenade_Throw", {{ConditionMode::If, "IsGrenade", 0.f}, {ConditionMode::IfNot, "IsHit1", 0.f}, kAlive}, 0.15f));
    layer.anyStateTransitions.push_back(to("Melee_Kick", {{ConditionMode::If, "IsMelee", 0.f}, kAlive}, 0.1f));
    return layer;
}

AnimatorLayer upperLayer() {
    AnimatorLayer layer;
    layer.name = std::string(SurvivorController::kUpperLayer);
    layer.mask = {"upTorso"};
    layer.defaultState = "Rifle_Aim";
    AnimatorState hold = state("Rifle_Aim", SurvivorClips::rifleHold());
    layer.states.push_back(std::move(hold));
    AnimatorState hit = state("Upper_Hit", SurvivorClips::upperHit());
    hit.transitions.push_back(to("Rifle_Aim", {{ConditionMode::IfNot, "IsHit1", 0.f}}, 0.2f));
    layer.states.push_back(std::move(hit));
    AnimatorState sw = state("Weapon_Switch", SurvivorClips::weaponSwitch());
    sw.transitions.push_back(afterExit("Rifle_Aim", 0.95f, 0.15f));
    layer.states.push_back(std::move(sw));
    layer.anyStateTransitions.push_back(to("Upper_Hit", {{ConditionMode::If, "IsHit1", 0.f}, kAlive}, 0.08f));
    layer.anyStateTransitions.push_back(to("Weapon_Switch", {{ConditionMode::If, "SwitchWeapon", 0.f}, kAlive}, 0.15f));
    return layer;
}

AnimatorLayer additiveLayer(std::string_view name, const char* stateName, const char* boolName,
                            std::shared_ptr<const AnimationClip> clip) {
    AnimatorLayer layer;
    layer.name = std::string(name);
    layer.blending = LayerBlending::Additive;
    layer.mask = {"upTorso"};
    layer.defaultState = "Empty";
    AnimatorState empty = state("Empty", nullptr);
    empty.transitions.push_back(to(stateName, {{ConditionMode::If, boolName, 0.f}}, 0.05f));
    layer.states.push_back(std::move(empty));
    AnimatorState active = state(stateName, std::move(clip));
    // Finishes the cycle under way (a single cross-faded shot plays once).
    AnimatorTransition back = afterExit("Empty", 1.f, 0.1f);
    back.conditions.push_back({ConditionMode::IfNot, boolName, 0.f});
    active.transitions.push_back(std::move(back));
    layer.states.push_back(std::move(active));
    return layer;
}

}  // namespace

std::shared_ptr<const AnimatorController> SurvivorController::controller() {
    static const std::shared_ptr<const AnimatorController> shared = [] {
        auto c = std::make_shared<AnimatorController>();
        c->name = "Survivor";
        c->floatParam("HorAimAngle").floatParam("HorAimAngleFake").floatParam("VerAimAngle");
        c->floatParam("Horizontal").floatParam("Vertical").floatParam("InputAngle").floatParam("InputMagnitude");
        c->floatParam("WalkStartAngle").floatParam("WalkStopAngle").floatParam("HitVariant");
        c->boolParam("IsStopRU", true).boolParam("IsFalling").boolParam("IsGrenade").boolParam("IsHit1").boolParam("IsDead");
        c->triggerParam("IsMelee").triggerParam("SprintEnd");
        // The weapons' vocabulary: fire and reload flags, the switch, the weapon in hand.
        c->boolParam("IsShoot").boolParam("IsReload").triggerParam("SwitchWeapon");
        c->floatParam("WeaponNumber").floatParam("PistolNumber");
        // Cleared by the reset behaviour when a state carrying it is left.
        c->boolParam("hitFlag");
        c->layers.push_back(baseLayer());
        c->layers.push_back(upperLayer());
        c->layers.push_back(additiveLayer(kShootLayer, "Rifle_ShootLoop_Additive", "IsShoot", SurvivorClips::recoil()));
        c->layers.push_back(additiveLayer(kReloadLayer, "Rifle_Reload_2", "IsReload", SurvivorClips::reload()));
        return std::shared_ptr<const AnimatorController>(std::move(c));
    }();
    return shared;
}

}  // namespace zs
