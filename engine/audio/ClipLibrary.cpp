/*
 * Builds sound effects, voices and music from oscillators, filtered noise and envelopes, and keeps
 * the clips by name. Each generator fills a float buffer, sample by sample or by layering short
 * events with addEvent, and passes it to finish, which sets the peak and makes the AudioClip.
 * Random numbers are seeded from the clip's name, so a new name or a changed order of draws gives
 * a different sound. synthesizeStandard gathers one job per clip, runs the jobs on several threads
 * and adds the results once all threads have joined. Numbered clips end in _0, _1 and so on, which
 * is how variants finds them.
 */
#include "engine/audio/ClipLibrary.h"

#include "engine/audio/detail/Synth.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <cmath>
#include <functional>

namespace zs {

using namespace synth;

namespace {

// Effects keep enough top end for cracks and clicks; music is long, so it is stored leaner.
constexpr int kSfxRate = 32000;
constexpr int kMusicRate = 22050;

// The generators and ClipLibrary::variants both build names here, so they agree on the form:
// "impact_metal" and 1 give "impact_metal_1".
std::string variantName(std::string_view base, int v) { return std::string(base) + "_" + std::to_string(v); }

// Adds fn(t) for t in [0, duration) starting at `start` seconds; with `wrap` the part past the
// end comes back at the start (loops keep their tails).
void addEvent(std::vector<float>& buf, int rate, float start, float duration,
              const std::function<float(float)>& fn, bool wrap = false) {
    // Needs a start of 0 or later, since the index is only tested against the end of the buffer,
    // and with wrap a buffer that is not empty, since the index is taken modulo its size.
    auto n = int64_t(buf.size());
    auto first = int64_t(start * float(rate));
    auto count = int64_t(duration * float(rate));
    for (int64_t i = 0; i < count; ++i) {
        int64_t j = first + i;
        if (j >= n) {
            if (!wrap) break;
            // For example, in an 8 s loop at 22050 Hz (176400 samples) a 2.25 s pad starting at 6
            // s runs 5512 samples past the end, and these are mixed into the first quarter of a
            // second.
            j %= n;
        }
        // Events add to what is there, so they may overlap freely, and the sum can pass 1 until
        // finish scales it. The function is called once per sample in order of time, which lets
        // callers keep oscillator phases and filter state in captured variables.
        buf[size_t(j)] += fn(float(i) / float(rate));
    }
}

// A mechanical click: a noise tick and a short resonant ping.
void addClick(std::vector<float>& buf, Rng& rng, float at, float freq, float amp, float decay = 0.012f) {
    Osc osc;
    Biquad bp = Biquad::bandpass(freq * 1.7f, 2.f, float(kSfxRate));
    // Eight decay times leave the ping room to die away: the default 0.012 s gives an event of
    // 0.096 s, cut short if the buffer ends first. The bandpass sits at 1.7 times the ping's
    // frequency, so the tick sounds brighter than the ring after it.
    addEvent(buf, kSfxRate, at, decay * 8.f, [&](float t) {
        float tick = bp.process(rng.noise()) * attackDecay(t, 0.0003f, 0.003f) * 2.f;
        return amp * (tick + 0.6f * osc.sine(freq, float(kSfxRate)) * attackDecay(t, 0.0005f, decay));
    });
}

// Metal or plastic sliding: band-passed noise swept between two frequencies.
void addSlide(std::vector<float>& buf, Rng& rng, float at, float duration, float from, float to, float amp) {
    Biquad bp;
    addEvent(buf, kSfxRate, at, duration, [&](float t) {
        float u = t / duration;
        // The filter is rebuilt in steps of about 2 ms (64 samples at 32 kHz) instead of per
        // sample, which is fine enough for the sweep to sound smooth. The test also holds at t =
        // 0, so the band is set before the first sample goes through.
        if (int(t * kSfxRate) % 64 == 0) bp = Biquad::bandpass(from + (to - from) * u, 3.f, float(kSfxRate));
        float env = std::sin(3.14159f * u);
        return amp * env * bp.process(rng.noise());
    });
}

// A struck bell: FM with a decaying index, so it starts bright and mellows. Decays run as
// per-sample factors (no exp per sample).
struct Bell {
    // The level falls to 1/e in `decay` seconds and the modulation index in 0.4 of that, so a bell
    // with a decay of 0.9 s mellows with a time constant of 0.36 s. Both factors apply per sample,
    // so `rate` must be the rate of the buffer the bell is written to.
    Bell(float freq, float decay, float rate)
        : freq(freq), rate(rate), attackStep(1.f / (0.002f * rate)),
          envK(std::exp(-1.f / (decay * rate))), indexK(std::exp(-1.f / (decay * 0.4f * rate))) {}
    float next() {
        float m = modulator.sine(freq * 1.4f, rate) * index;
        index *= indexK;
        // These pushes add up in the carrier's phase and so bend its frequency. As the index
        // shrinks the overtones fade, and in the end almost a plain sine is left.
        carrier.phase += m / (kTau * 40.f);
        float a = attack < 1.f ? (attack += attackStep, std::min(attack, 1.f)) : 1.f;
        float out = carrier.sine(freq, rate) * a * env;
        // The level holds until the attack is complete, about 2 ms or 64 samples at 32 kHz, and
        // only then starts to decay.
        if (attack >= 1.f) env *= envK;
        return out;
    }
    Osc carrier, modulator;
    float freq, rate, attackStep, envK, indexK;
    float attack = 0.f, env = 1.f, index = 2.5f;
};

// The last step of every generator: it scales the samples to `peak`, so the generators need only
// get the balance between their layers right. `loop` skips the edge fades, which would leave a dip
// at the seam. It is not stored in the clip, so whoever plays a loop has to ask for looping.
AudioClipPtr finish(std::string name, std::vector<float> s, int rate, float peak, bool loop = false) {
    normalize(s, peak);
    if (!loop) fadeEdges(s, rate, 0.0005f, 0.01f);
    return std::make_shared<AudioClip>(std::move(name), std::move(s), rate);
}

// Times are in seconds and frequencies in Hz. bodyDecay sets the body's length and also the speed
// of the cutoff sweep and the length of the thump, while `length` stretches the tail along with
// the buffer. thump, crack and tail are levels of their layers.
struct GunRecipe {
    const char* name;
    float length, bodyDecay, cutStart, cutEnd, thump, thumpFreq, crack, tail;
};
constexpr GunRecipe kGuns[] = {
    {"shot_pistol", 0.45f, 0.05f, 7000.f, 900.f, 0.6f, 110.f, 0.5f, 0.25f},
    {"shot_revolver", 0.65f, 0.08f, 6000.f, 700.f, 0.9f, 90.f, 0.6f, 0.35f},
    {"shot_rifle", 0.7f, 0.06f, 9000.f, 1000.f, 0.7f, 100.f, 0.9f, 0.35f},
    {"shot_smg", 0.3f, 0.035f, 8000.f, 1200.f, 0.5f, 130.f, 0.5f, 0.18f},
    {"shot_minigun", 0.2f, 0.025f, 8500.f, 1500.f, 0.45f, 140.f, 0.6f, 0.12f},
    {"shot_shotgun", 0.9f, 0.11f, 4500.f, 500.f, 1.f, 70.f, 0.5f, 0.45f},
    {"shot_sniper", 1.1f, 0.09f, 10000.f, 800.f, 0.9f, 80.f, 1.f, 0.5f},
};

AudioClipPtr gunshot(const GunRecipe& g, int v) {
    std::string name = variantName(g.name, v);
    Rng rng(hashName(name));
    const float rate = float(kSfxRate);
    // Take 1 gets 1.08: its body is brighter and rings longer while its thump, which is divided by
    // the factor, is lower. Repeated shots then don't sound like copies.
    float vary = 1.f + 0.08f * float(v);
    auto s = silence(g.length, kSfxRate);
    OnePole body, tail, crackHp;
    Osc thump;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = float(i) / rate;
        float n = rng.noise();
        // The cutoff starts at cutStart and falls towards cutEnd, so the shot opens bright and
        // dulls. For the pistol it is 7000 Hz at first and about 3140 Hz after 0.075 s, one time
        // constant. The same noise sample feeds body, crack and tail, which makes the layers sound
        // like one event.
        float cutoff = g.cutEnd + (g.cutStart - g.cutEnd) * std::exp(-t / (g.bodyDecay * 1.5f));
        float b = body.lowpass(n, cutoff * vary, rate) * attackDecay(t, 0.0008f, g.bodyDecay * vary);
        float c = crackHp.highpass(n, 3000.f, rate) * attackDecay(t, 0.0002f, 0.006f) * g.crack;
        // The thump drops by an octave with a time constant of 30 ms; the pistol's goes from 110
        // Hz towards 55 Hz.
        float f = g.thumpFreq / vary * (0.5f + 0.5f * std::exp(-t / 0.03f));
        float th = thump.sine(f, rate) * attackDecay(t, 0.001f, g.bodyDecay * 1.3f) * g.thump;
        float tl = tail.lowpass(n, 600.f, rate) * attackDecay(t, 0.01f, g.length * 0.3f) * g.tail * 3.f;
        s[i] = b * 1.5f + c + th + tl;
    }
    return finish(std::move(name), std::move(s), kSfxRate, 0.9f);
}

AudioClipPtr flameLoop() {
    const char* name = "flamethrower_loop";
    Rng rng(hashName(name));
    const float rate = float(kSfxRate);
    auto s = silence(2.2f, kSfxRate);
    Biquad bp;
    OnePole rumble;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = float(i) / rate;
        // The band drifts between 500 and 1300 Hz, so the roar breathes. At i = 0 the test holds,
        // which sets the filter before its first use.
        if (i % 64 == 0) bp = Biquad::bandpass(900.f + 400.f * sinCycles(0.7f * t), 1.2f, rate);
        float n = rng.noise();
        float crackle = rng.uniform() < 0.002f ? rng.noise() * 3.f : 0.f;
        s[i] = bp.process(n) * 1.2f + rumble.lowpass(n, 200.f, rate) * 2.f + crackle;
    }
    // The seam is made before finish sets the level, and finish is told it is a loop so that it
    // leaves the ends as they are.
    makeLoop(s, kSfxRate, 0.2f);
    return finish(name, std::move(s), kSfxRate, 0.7f, true);
}

// The meaning of a and b depends on the kind. For a click, a is the frequency and b the decay:
// {'c', 0.08, 2200, 0.01, 0.6} clicks at 0.08 s with a 2200 Hz ping decaying over 10 ms. For a
// slide, a is the duration and b the starting frequency, and the sweep ends an octave higher:
// {'s', 0.12, 0.1, 900, 0.3} slides from 900 to 1800 Hz between 0.12 and 0.22 s.
struct MechEvent {
    char kind;  // 'c' click, 's' slide
    float at, a, b, amp;
};
struct MechRecipe {
    const char* name;
    float length;
    std::vector<MechEvent> events;
};

AudioClipPtr mechanical(const MechRecipe& r) {
    Rng rng(hashName(r.name));
    // The recipe's length is a hard limit: whatever part of an event runs past it is cut off, so a
    // later event may need a longer clip.
    auto s = silence(r.length, kSfxRate);
    for (const MechEvent& e : r.events) {
        if (e.kind == 'c') addClick(s, rng, e.at, e.a, e.amp, e.b);
        else addSlide(s, rng, e.at, e.a, e.b, e.b * 2.f, e.amp);
    }
    return finish(r.name, std::move(s), kSfxRate, 0.8f);
}

std::vector<MechRecipe> mechanicalRecipes() {
    return {
        {"reload_pistol", 1.2f, {{'c', 0.08f, 2200.f, 0.01f, 0.6f}, {'s', 0.12f, 0.1f, 900.f, 0.3f},
                                 {'c', 0.55f, 1600.f, 0.015f, 1.f}, {'s', 0.85f, 0.1f, 1200.f, 0.4f},
                                 {'c', 0.97f, 3000.f, 0.01f, 0.9f}}},
        {"reload_rifle", 1.8f, {{'c', 0.1f, 2000.f, 0.012f, 0.7f}, {'s', 0.15f, 0.15f, 700.f, 0.3f},
                                {'c', 0.9f, 1400.f, 0.018f, 1.f}, {'s', 1.3f, 0.18f, 1000.f, 0.4f},
                                {'c', 1.5f, 2600.f, 0.012f, 0.9f}}},
        {"reload_shotgun", 1.f, {{'s', 0.1f, 0.06f, 800.f, 0.3f}, {'c', 0.15f, 1100.f, 0.02f, 0.9f},
                                 {'s', 0.4f, 0.06f, 800.f, 0.3f}, {'c', 0.45f, 1150.f, 0.02f, 0.9f},
                                 {'s', 0.7f, 0.06f, 800.f, 0.3f}, {'c', 0.75f, 1080.f, 0.02f, 0.9f}}},
        {"reload_sniper", 1.6f, {{'c', 0.1f, 1900.f, 0.012f, 0.7f}, {'s', 0.2f, 0.12f, 600.f, 0.3f},
                                 {'c', 0.8f, 1300.f, 0.02f, 1.f}, {'c', 1.3f, 2400.f, 0.012f, 0.8f}}},
        {"reload_flamethrower", 1.5f, {{'c', 0.2f, 500.f, 0.05f, 1.f}, {'s', 0.4f, 0.6f, 3000.f, 0.5f},
                                       {'c', 1.2f, 650.f, 0.04f, 0.9f}}},
        {"pump_shotgun", 0.45f, {{'s', 0.f, 0.12f, 700.f, 0.5f}, {'c', 0.12f, 1300.f, 0.015f, 1.f},
                                 {'s', 0.2f, 0.1f, 900.f, 0.5f}, {'c', 0.32f, 1700.f, 0.015f, 1.f}}},
        {"bolt_sniper", 0.6f, {{'c', 0.05f, 2100.f, 0.01f, 0.8f}, {'s', 0.1f, 0.15f, 800.f, 0.4f},
                               {'c', 0.28f, 1500.f, 0.015f, 1.f}, {'s', 0.35f, 0.1f, 1000.f, 0.4f},
                               {'c', 0.48f, 2500.f, 0.01f, 0.9f}}},
        {"fire_rate_switch", 0.14f, {{'c', 0.01f, 2800.f, 0.006f, 1.f}, {'c', 0.06f, 3300.f, 0.006f, 0.8f}}},
        {"grenade_bounce", 0.3f, {{'c', 0.005f, 600.f, 0.05f, 1.f}}},
        {"pickup_weapon", 0.4f, {{'c', 0.01f, 1200.f, 0.03f, 1.f}, {'c', 0.16f, 2500.f, 0.02f, 0.8f}}},
        {"pickup_ammo", 0.35f, {{'c', 0.01f, 3000.f, 0.03f, 0.8f}, {'c', 0.1f, 3400.f, 0.03f, 0.7f},
                                {'c', 0.2f, 2800.f, 0.03f, 0.8f}}},
        {"ui_click", 0.07f, {{'c', 0.002f, 1800.f, 0.012f, 1.f}}},
    };
}

// Take 1 raises the main frequencies by a tenth. A surface name that matches no branch gets the
// water sound, but under the name it was asked for, so a misspelt surface raises no error.
AudioClipPtr impact(std::string_view surface, int v) {
    std::string name = variantName(std::string("impact_") + std::string(surface), v);
    Rng rng(hashName(name));
    const float rate = float(kSfxRate);
    float vary = 1.f + 0.1f * float(v);
    std::vector<float> s;
    if (surface == "concrete") {
        s = silence(0.35f, kSfxRate);
        Biquad bp = Biquad::bandpass(2500.f * vary, 0.8f, rate);
        OnePole lp;
        for (size_t i = 0; i < s.size(); ++i) {
            float t = float(i) / rate;
            // The chance of a speck starts at 1 in 100 samples, about 320 a second, and fades with
            // a time constant of 0.1 s. That makes some thirty specks in the clip, crowded towards
            // its start.
            float debris = rng.uniform() < 0.01f * std::exp(-t / 0.1f) ? rng.noise() * 2.f : 0.f;
            s[i] = bp.process(rng.noise()) * attackDecay(t, 0.0005f, 0.03f) * 2.f + lp.lowpass(debris, 3000.f, rate);
        }
    } else if (surface == "metal") {
        s = silence(0.5f, kSfxRate);
        Osc a, b, c;
        float f = 1100.f * vary;
        for (size_t i = 0; i < s.size(); ++i) {
            float t = float(i) / rate;
            // The partials stand at 1, 2.76 and 5.4 times the base, 1100, 3036 and 5940 Hz for
            // take 0. Such uneven ratios sound like struck metal and not like a musical note, and
            // the higher ones die sooner, as they do in a real plate.
            s[i] = a.sine(f, rate) * attackDecay(t, 0.0005f, 0.25f) + 0.6f * b.sine(f * 2.76f, rate) * attackDecay(t, 0.0005f, 0.15f) +
                   0.4f * c.sine(f * 5.4f, rate) * attackDecay(t, 0.0005f, 0.08f) + rng.noise() * attackDecay(t, 0.0002f, 0.004f);
        }
    } else if (surface == "wood") {
        s = silence(0.25f, kSfxRate);
        Biquad bp = Biquad::bandpass(700.f * vary, 3.f, rate);
        Osc o;
        for (size_t i = 0; i < s.size(); ++i) {
            float t = float(i) / rate;
            s[i] = bp.process(rng.noise()) * attackDecay(t, 0.0005f, 0.04f) * 3.f + o.sine(220.f * vary, rate) * attackDecay(t, 0.001f, 0.05f);
        }
    } else if (surface == "flesh") {
        s = silence(0.25f, kSfxRate);
        OnePole lp;
        Osc o;
        for (size_t i = 0; i < s.size(); ++i) {
            float t = float(i) / rate;
            float wobble = 0.6f + 0.4f * sinCycles(35.f * t);
            s[i] = lp.lowpass(rng.noise(), 500.f * vary, rate) * attackDecay(t, 0.002f, 0.06f) * wobble * 4.f +
                   o.sine(90.f, rate) * attackDecay(t, 0.002f, 0.04f);
        }
    } else if (surface == "dirt") {
        s = silence(0.3f, kSfxRate);
        OnePole lp, grains;
        for (size_t i = 0; i < s.size(); ++i) {
            float t = float(i) / rate;
            float grain = rng.uniform() < 0.006f * std::exp(-t / 0.12f) ? rng.noise() : 0.f;
            s[i] = lp.lowpass(rng.noise(), 1200.f * vary, rate) * attackDecay(t, 0.001f, 0.05f) * 3.f +
                   grains.lowpass(grain, 2500.f, rate) * 2.f;
        }
    } else {  // water
        s = silence(0.45f, kSfxRate);
        OnePole lp;
        for (size_t i = 0; i < s.size(); ++i) {
            float t = float(i) / rate;
            s[i] = lp.lowpass(rng.noise(), 2000.f * vary, rate) * attackDecay(t, 0.003f, 0.08f) * 3.f;
        }
        for (int k = 0; k < 4; ++k) {
            Osc o;
            float at = rng.range(0.03f, 0.3f), f0 = rng.range(350.f, 600.f);
            // A bubble rises to three times its starting pitch within 40 ms, for example from 400
            // to 1200 Hz. The half sine is zero at both ends, so no bubble clicks, and the latest
            // possible start of 0.3 s still leaves it inside the 0.45 s clip.
            addEvent(s, kSfxRate, at, 0.04f, [&](float t) {
                return 0.3f * o.sine(f0 * (1.f + 2.f * t / 0.04f), rate) * std::sin(3.14159f * t / 0.04f);
            });
        }
    }
    return finish(std::move(name), std::move(s), kSfxRate, 0.85f);
}

// f1 to f3 are the formant centres in Hz, and the pitch glides in a straight line from pitchStart
// to pitchEnd over the clip. `noise` is breath mixed into the buzz, and `crackle` at 0 turns the
// random pops off.
struct VoiceRecipe {
    const char* name;
    int variants;
    float length, pitchStart, pitchEnd, f1, f2, f3, noise, tremoloHz, tremoloDepth, rough, crackle;
};
constexpr VoiceRecipe kVoices[] = {
    {"zombie_idle", 3, 1.6f, 85.f, 70.f, 500.f, 900.f, 2400.f, 0.25f, 6.f, 0.5f, 0.5f, 0.f},
    {"zombie_pursuit", 3, 1.1f, 120.f, 100.f, 700.f, 1200.f, 2600.f, 0.35f, 9.f, 0.4f, 0.5f, 0.f},
    {"zombie_rage", 3, 1.3f, 230.f, 180.f, 800.f, 1300.f, 2800.f, 0.5f, 14.f, 0.3f, 0.7f, 0.f},
    {"zombie_attack", 3, 0.6f, 160.f, 120.f, 750.f, 1250.f, 2700.f, 0.4f, 11.f, 0.3f, 0.6f, 0.f},
    {"zombie_hurt", 3, 0.55f, 200.f, 110.f, 650.f, 1100.f, 2500.f, 0.3f, 8.f, 0.2f, 0.4f, 0.f},
    {"zombie_burning", 3, 1.8f, 260.f, 200.f, 850.f, 1400.f, 2900.f, 0.6f, 5.f, 0.4f, 0.7f, 1.f},
    {"zombie_death", 2, 1.4f, 140.f, 60.f, 500.f, 850.f, 2300.f, 0.3f, 4.f, 0.3f, 0.5f, 0.f},
    {"player_hurt", 3, 0.45f, 190.f, 160.f, 750.f, 1200.f, 2600.f, 0.15f, 5.f, 0.1f, 0.1f, 0.f},
    {"player_death", 2, 1.2f, 200.f, 90.f, 700.f, 1100.f, 2500.f, 0.2f, 4.f, 0.2f, 0.2f, 0.f},
};

// The zombie kinds' throats over the zombie recipes (the man speaks them as they are): pitch and
// formant factors (a big body is lower and darker, the woman higher and thinner) and extra
// roughness and breath. Two takes of each, at a rate that still carries every formant, keep the
// library small.
struct Throat {
    // pitch and formant multiply the recipe's values, while rough and breath are added to them. A
    // negative value is allowed as long as the sum stays sensible: the woman's -0.15 takes
    // zombie_idle from 0.5 to 0.35.
    const char* kind;
    float pitch, formant, rough, breath;
};
constexpr int kThroatTakes = 2;
// Half this rate, 8000 Hz, is the highest frequency a clip can hold. The highest formant voiced
// here is the burning woman's, 2900 × 1.24 = 3596 Hz, well below it. Check this again when raising
// a formant factor or adding takes, which shift the formants up.
constexpr int kThroatRate = 16000;
constexpr Throat kThroats[] = {
    {"fat", 0.7f, 0.8f, 0.2f, 0.05f},
    {"soldier", 0.88f, 0.94f, 0.35f, 0.f},
    {"woman", 1.6f, 1.24f, -0.15f, 0.12f},
};
constexpr std::string_view kZombiePrefix = "zombie_";

// A throat: a buzzing source with pitch glide and roughness, shaped by three formant filters.
// With `throat`, the zombie recipe `r` is voiced by that kind ("zombie_<kind>_<set>").
AudioClipPtr voice(const VoiceRecipe& r, int v, const Throat* throat = nullptr) {
    // The set is what follows the seven characters of the prefix, and it is used only with a
    // throat: "zombie_idle" voiced by "fat" becomes "zombie_fat_idle_0". Recipe names must be at
    // least that long, since substr throws beyond the end.
    const std::string_view set = std::string_view(r.name).substr(kZombiePrefix.size());
    std::string name = throat ? variantName("zombie_" + std::string(throat->kind) + "_" + std::string(set), v)
                              : variantName(r.name, v);
    Rng rng(hashName(name));
    const int sampleRate = throat ? kThroatRate : kSfxRate;
    const float rate = float(sampleRate);
    const float pitchScale = throat ? throat->pitch : 1.f;
    const float formant = throat ? throat->formant : 1.f;
    const float rough = r.rough + (throat ? throat->rough : 0.f);
    const float breath = r.noise + (throat ? throat->breath : 0.f);
    // Takes 0, 1 and 2 get 0.93, 1 and 1.07 on both pitch and formants, so take 1 is the recipe as
    // written. Each take is also longer than the one before by 5 % of the recipe's length.
    float shift = 1.f + 0.07f * float(v - 1);
    auto s = silence(r.length * (1.f + 0.05f * float(v)), sampleRate);
    float len = float(s.size()) / rate;
    Biquad f1 = Biquad::bandpass(r.f1 * shift * formant, 5.f, rate), f2 = Biquad::bandpass(r.f2 * shift * formant, 6.f, rate),
           f3 = Biquad::bandpass(r.f3 * shift * formant, 8.f, rate);
    Osc src, sub;
    OnePole jitter;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = float(i) / rate;
        float u = t / len;
        float pitch = (r.pitchStart + (r.pitchEnd - r.pitchStart) * u) * shift * pitchScale;
        // A 5 Hz vibrato of 3 % keeps the pitch from sounding mechanical, and noise slowed by the
        // 30 Hz lowpass adds an irregular waver that grows with the roughness.
        pitch *= 1.f + 0.03f * sinCycles(5.f * t) + rough * 0.3f * jitter.lowpass(rng.noise(), 30.f, rate);
        // A sine at half the pitch swings the level, so every second cycle of the buzz is
        // stronger; this gives the growl an octave below. With a roughness of 0.5 the factor moves
        // between 0.5 and 1.5.
        float x = src.buzz(pitch, rate) * (1.f + rough * sub.sine(pitch * 0.5f, rate));
        x += rng.noise() * breath * 2.f;
        // With crackle at 0 the test ends before drawing a random number, so the noise sequence of
        // the other voices does not depend on this line.
        if (r.crackle > 0.f && rng.uniform() < 0.003f) x += rng.noise() * 20.f * r.crackle;
        float y = f1.process(x) + 0.6f * f2.process(x) + 0.3f * f3.process(x);
        // The voice fades in over 60 ms and out over the last 150 ms. `len` comes from the real
        // sample count, so the fade ends just where the buffer does. The tremolo then takes away
        // up to tremoloDepth of the level.
        float env = std::min(1.f, t / 0.06f) * std::min(1.f, (len - t) / 0.15f);
        env *= 1.f - r.tremoloDepth * (0.5f + 0.5f * sinCycles(r.tremoloHz * t));
        s[i] = y * env;
    }
    return finish(std::move(name), std::move(s), sampleRate, 0.85f);
}

// Bullets in zombie flesh: wet thuds (0, 1), a thud with a cracking bone (2, 3) and the heavy
// splatter of a bursting head or body (4, 5).
AudioClipPtr fleshHit(int v) {
    std::string name = variantName("zombie_flesh", v);
    Rng rng(hashName(name));
    const float rate = float(kSfxRate);
    const bool burst = v >= 4, crack = v == 2 || v == 3;
    auto s = silence(burst ? 0.7f : 0.3f, kSfxRate);
    OnePole body, wet;
    Osc thump;
    // Both takes of a kind share its recipe, and the odd one is 8 % higher.
    const float vary = 1.f + 0.08f * float(v % 2);
    for (size_t i = 0; i < s.size(); ++i) {
        float t = float(i) / rate;
        float squelch = wet.lowpass(rng.noise(), (burst ? 900.f : 650.f) * vary, rate) * (0.5f + 0.5f * sinCycles(28.f * t));
        float x = body.lowpass(rng.noise(), 380.f * vary, rate) * attackDecay(t, 0.002f, burst ? 0.12f : 0.05f) * 4.f;
        x += squelch * attackDecay(t, 0.01f, burst ? 0.3f : 0.09f) * 3.f;
        x += thump.sine((burst ? 70.f : 95.f) * vary, rate) * attackDecay(t, 0.002f, 0.05f);
        // The bone cracks only between 10 and 50 ms, just after the thud lands. About 8 % of those
        // 1280 samples get a tick, around a hundred in all, dense enough to be heard as one
        // crunch.
        if (crack && t > 0.01f && t < 0.05f && rng.uniform() < 0.08f) x += rng.noise() * 1.5f;
        if (burst && rng.uniform() < 0.004f * std::exp(-t / 0.25f)) x += rng.noise() * 2.f;
        s[i] = x;
    }
    return finish(std::move(name), std::move(s), kSfxRate, 0.9f);
}

AudioClipPtr explosion(int v) {
    std::string name = variantName("explosion", v);
    Rng rng(hashName(name));
    const float rate = float(kSfxRate);
    auto s = silence(2.2f + 0.2f * float(v), kSfxRate);
    OnePole body, rumble, crack;
    Osc sub;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = float(i) / rate;
        float n = rng.noise();
        // The blast opens at 3000 Hz and closes towards 200 Hz with a time constant of 0.15 s,
        // leaving the sub tone and the rumble to carry the rest.
        float cutoff = 200.f + 2800.f * std::exp(-t / 0.15f);
        float b = body.lowpass(n, cutoff, rate) * attackDecay(t, 0.002f, 0.35f) * 2.f;
        float sb = sub.sine(30.f + 25.f * std::exp(-t / 0.2f), rate) * attackDecay(t, 0.003f, 0.5f);
        float r = rumble.lowpass(n, 150.f, rate) * attackDecay(t, 0.05f, 0.8f) * 6.f;
        float c = t < 0.6f && rng.uniform() < 0.004f ? crack.highpass(rng.noise() * 3.f, 1500.f, rate) : 0.f;
        s[i] = b + sb + r + c;
    }
    return finish(std::move(name), std::move(s), kSfxRate, 0.95f);
}

// Notes as semitones above A4 (440 Hz).
float noteHz(float semis) { return 440.f * std::pow(2.f, semis / 12.f); }

// Each note is a start time in seconds and a pitch in semitones above A4: {0.f, 20.f} is about
// 1397 Hz. A note rings for six decay times, when it is down to a quarter of a percent, or until
// the clip ends; a start later than `length` adds nothing.
AudioClipPtr chime(const char* name, float length, std::vector<std::pair<float, float>> notes, float decay, float peak) {
    const float rate = float(kSfxRate);
    auto s = silence(length, kSfxRate);
    for (auto [at, semis] : notes) {
        Bell b(noteHz(semis), decay, rate);
        addEvent(s, kSfxRate, at, std::min(length - at, decay * 6.f), [&](float) { return b.next(); });
    }
    return finish(name, std::move(s), kSfxRate, peak);
}

AudioClipPtr stinger(bool win, int v) {
    std::string name = variantName(win ? "win" : "fail", v);
    const float rate = float(kSfxRate);
    auto s = silence(2.6f, kSfxRate);
    float root = v == 0 ? 3.f : -2.f;  // C5 or G4
    std::vector<float> steps = win ? std::vector<float>{0.f, 4.f, 7.f, 12.f} : std::vector<float>{7.f, 3.f, 0.f, -5.f};
    // The notes come every 0.18 s, so the fourth falls at 0.54 s, the time at which the chord
    // below enters. Changing the spacing or the number of steps means moving the chord too. The
    // last note gets the longer decay, so that it rings out over the chord.
    for (size_t k = 0; k < steps.size(); ++k) {
        float at = 0.18f * float(k);
        float decay = k + 1 == steps.size() ? 0.9f : 0.35f;
        Bell b(noteHz(root + steps[k]), decay, rate);
        addEvent(s, kSfxRate, at, std::min(2.6f - at, decay * 6.f), [&](float) { return b.next(); });
    }
    // The closing chord (major or minor) under the last note.
    float third = win ? 4.f : 3.f;
    for (float semis : {0.f, third, 7.f}) {
        Osc o;
        // The chord lies an octave under the melody's root. For a failure it is tuned half a
        // percent flat, so it beats against the bells and sounds sour.
        float f = noteHz(root + semis - 12.f) * (win ? 1.f : 0.995f);
        float env = 1.f, k = std::exp(-1.f / (0.8f * rate));
        addEvent(s, kSfxRate, 0.54f, 2.0f, [&](float t) {
            env *= k;
            return 0.25f * o.buzz(f, rate) * std::min(1.f, t / 0.1f) * env;
        });
    }
    return finish(std::move(name), std::move(s), kSfxRate, 0.85f);
}

AudioClipPtr alarmProximity() {
    const float rate = float(kSfxRate);
    auto s = silence(1.f, kSfxRate);
    for (int k = 0; k < 4; ++k) {
        Osc o;
        float f = k % 2 == 0 ? 660.f : 880.f;
        addEvent(s, kSfxRate, 0.25f * float(k), 0.25f, [&](float t) {
            // Each beep ramps up and down within 5 ms, so neither the change between 660 and 880
            // Hz nor the jump from the end back to the start clicks.
            float edge = std::min(1.f, std::min(t, 0.25f - t) / 0.005f);
            return 0.5f * o.buzz(f, rate) * edge;
        });
    }
    return finish("alarm_proximity", std::move(s), kSfxRate, 0.7f, true);
}

AudioClipPtr alarmDeadzone() {
    // A siren whose mean pitch makes a whole number of cycles per period, so it loops seamlessly.
    const float rate = float(kSfxRate);
    const float period = 1.2f;
    auto s = silence(period, kSfxRate);
    Osc o;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = float(i) / rate;
        // The pitch swings from 500 Hz up to 1000 Hz and back. Its mean of 750 Hz over 1.2 s makes
        // 900 whole cycles, so the phase at the end meets the phase at the start; a new mean or
        // period must keep that product whole.
        float f = 750.f - 250.f * std::cos(kTau * t / period);
        s[i] = o.buzz(f, rate);
    }
    return finish("alarm_deadzone", std::move(s), kSfxRate, 0.6f, true);
}

struct MusicRecipe {
    float bpm;
    float root;                 // semitones above A4 of the key
    std::vector<float> chords;  // chord roots per bar, semitones from the key
    std::vector<float> bass;    // per beat, semitones from the bar's chord root
    bool minor;
    const char* base = "music";
    float drums = 1.f;          // kick and hat level: the calm loops keep them low
    float padLevel = 1.f;
};

AudioClipPtr music(int v, const MusicRecipe& r) {
    std::string name = variantName(r.base, v);
    Rng rng(hashName(name));
    const float rate = float(kMusicRate);
    const float beat = 60.f / r.bpm;
    // A bar has four beats. 120 bpm and four chords give beats of 0.5 s, 16 beats and a loop of 8
    // s.
    const int beats = int(r.chords.size()) * 4;
    auto s = silence(beat * float(beats), kMusicRate);
    for (int b = 0; b < beats; ++b) {
        float at = beat * float(b);
        float chord = r.chords[size_t(b / 4)];
        Osc kick;
        addEvent(s, kMusicRate, at, 0.3f, [&](float t) {
            return 0.9f * r.drums * kick.sine(45.f + 80.f * std::exp(-t / 0.03f), rate) * attackDecay(t, 0.002f, 0.12f);
        }, true);
        OnePole hp;
        addEvent(s, kMusicRate, at + beat * 0.5f, 0.08f, [&](float t) {
            return 0.15f * r.drums * hp.highpass(rng.noise(), 5000.f, rate) * attackDecay(t, 0.001f, 0.02f);
        }, true);
        Osc bass, mod;
        // The bass plays three octaves below the key: root -9 with chord and bass at 0 is -45
        // semitones, about 32.7 Hz. The pattern repeats after its own length, so {0, 7} alternates
        // root and fifth, and it must hold at least one entry.
        float f = noteHz(r.root + chord + r.bass[size_t(b % int(r.bass.size()))] - 36.f);
        addEvent(s, kMusicRate, at, beat, [&](float t) {
            float m = mod.sine(f * 2.f, rate) * 1.5f * std::exp(-t / 0.1f);
            bass.phase += m / (kTau * 30.f);
            return 0.5f * bass.sine(f, rate) * attackDecay(t, 0.005f, 0.25f);
        }, true);
    }
    for (size_t bar = 0; bar < r.chords.size(); ++bar) {
        float at = beat * 4.f * float(bar);
        for (float semis : {0.f, r.minor ? 3.f : 4.f, 7.f}) {
            Osc o;
            float f = noteHz(r.root + r.chords[bar] + semis - 12.f);
            float env = 1.f, k = std::exp(-1.f / (beat * 3.f * rate));
            // A pad lasts half a beat longer than its bar, so it overlaps the next chord's slow
            // 0.4 s rise. Wrapping carries the last bar's tail into the first, which keeps the
            // loop from dropping out at the seam.
            addEvent(s, kMusicRate, at, beat * 4.5f, [&](float t) {
                env *= k;
                return 0.12f * r.padLevel * o.buzz(f, rate) * std::min(1.f, t / 0.4f) * env;
            }, true);
        }
    }
    return finish(std::move(name), std::move(s), kMusicRate, 0.8f, true);
}

// The closing phrase of a level in the music's own voice: a brass-like fanfare up to a held
// major chord (victory), or a slow fall to a low minor chord under a timpani roll (defeat).
AudioClipPtr musicStinger(bool victory, int v) {
    std::string name = variantName(victory ? "music_victory" : "music_defeat", v);
    Rng rng(hashName(name));
    const float rate = float(kMusicRate);
    const float length = 3.4f;
    auto s = silence(length, kMusicRate);
    const float key = v == 0 ? -9.f : -5.f;  // C or E flat
    struct Note { float at, semis, hold; };
    const std::vector<Note> line = victory
        ? std::vector<Note>{{0.f, 0.f, 0.16f}, {0.18f, 4.f, 0.16f}, {0.36f, 7.f, 0.16f}, {0.54f, 12.f, 2.6f}}
        : std::vector<Note>{{0.f, 7.f, 0.5f}, {0.55f, 6.f, 0.5f}, {1.1f, 3.f, 0.5f}, {1.65f, 0.f, 1.6f}};
    for (const Note& n : line) {
        Osc o, vib;
        const float f = noteHz(key + n.semis);
        addEvent(s, kMusicRate, n.at, n.hold + 0.25f, [&](float t) {
            // A note stays level while held and then dies away quickly; the extra 0.25 s in the
            // event's length gives this release about three of its 0.08 s time constants.
            float env = std::min(1.f, t / 0.03f) * (t < n.hold ? 1.f : std::exp(-(t - n.hold) / 0.08f));
            float wobble = 1.f + 0.006f * vib.sine(5.5f, rate) * std::min(1.f, t / 0.4f);
            return 0.3f * o.buzz(f * wobble, rate) * env;
        });
    }
    const float chordAt = victory ? 0.54f : 1.65f;
    for (float semis : {0.f, victory ? 4.f : 3.f, 7.f, -12.f}) {
        Osc o;
        const float f = noteHz(key + semis - 12.f);
        addEvent(s, kMusicRate, chordAt, length - chordAt, [&](float t) {
            float env = std::min(1.f, t / 0.08f) * std::exp(-t / (victory ? 1.4f : 1.0f));
            return 0.16f * o.buzz(f, rate) * env;
        });
    }
    OnePole drum;
    Osc boom;
    const int hits = victory ? 4 : 14;
    for (int k = 0; k < hits; ++k) {
        // In a victory the hits fall together with the fanfare's notes, the last and loudest on
        // the held one. In a defeat, 14 hits 0.045 s apart run from 1.05 to 1.635 s and swell from
        // 0.25 to 0.9, leading into the chord at 1.65 s.
        float at = victory ? 0.18f * float(k) : chordAt - 0.6f + 0.045f * float(k);
        float amp = victory ? (k + 1 == hits ? 1.f : 0.5f) : 0.25f + 0.05f * float(k);
        addEvent(s, kMusicRate, at, 0.5f, [&](float t) {
            return amp * (drum.lowpass(rng.noise(), 300.f, rate) * 2.f + boom.sine(victory ? 90.f : 60.f, rate)) *
                   attackDecay(t, 0.002f, 0.15f);
        });
    }
    return finish(std::move(name), std::move(s), kMusicRate, 0.85f);
}

}  // namespace

void ClipLibrary::synthesizeStandard() {
    std::vector<std::function<AudioClipPtr()>> jobs;
    for (const GunRecipe& g : kGuns) {
        // The jobs may hold references to recipes because the tables are constants that live as
        // long as the program.
        for (int v = 0; v < 2; ++v) jobs.push_back([&g, v] { return gunshot(g, v); });
    }
    jobs.push_back(flameLoop);
    // These recipes come from a temporary vector that is gone when the loop ends, so each job
    // keeps its own copy.
    for (MechRecipe r : mechanicalRecipes()) jobs.push_back([r] { return mechanical(r); });
    for (const char* surface : {"concrete", "metal", "wood", "flesh", "dirt", "water"}) {
        for (int v = 0; v < 2; ++v) jobs.push_back([surface, v] { return impact(surface, v); });
    }
    for (const VoiceRecipe& r : kVoices) {
        for (int v = 0; v < r.variants; ++v) jobs.push_back([&r, v] { return voice(r, v); });
        // Every zombie kind voices the zombie sets its own way (not the death cry: the ragdoll
        // falls silent).
        const std::string_view name = r.name;
        // Only the general zombie recipes pass, and players' voices are left out. Code that asks
        // for a kind's death cry, such as "zombie_fat_death_0", will not find one.
        if (name.substr(0, kZombiePrefix.size()) != kZombiePrefix || name == "zombie_death") continue;
        for (const Throat& throat : kThroats)
            for (int v = 0; v < std::min(r.variants, kThroatTakes); ++v)
                jobs.push_back([&r, v, &throat] { return voice(r, v, &throat); });
    }
    for (int v = 0; v < 6; ++v) jobs.push_back([v] { return fleshHit(v); });
    for (int v = 0; v < 3; ++v) jobs.push_back([v] { return explosion(v); });
    jobs.push_back([] { return chime("ui_box_open", 0.9f, {{0.f, 3.f}, {0.1f, 7.f}, {0.2f, 10.f}, {0.3f, 15.f}}, 0.25f, 0.7f); });
    jobs.push_back([] { return chime("pickup_health", 0.6f, {{0.f, 7.f}, {0.12f, 14.f}}, 0.2f, 0.7f); });
    jobs.push_back([] { return chime("pickup_armor", 0.6f, {{0.f, -2.f}, {0.12f, 5.f}}, 0.2f, 0.7f); });
    jobs.push_back([] { return chime("headshot", 0.5f, {{0.f, 20.f}}, 0.15f, 0.7f); });
    jobs.push_back(alarmProximity);
    jobs.push_back(alarmDeadzone);
    for (int v = 0; v < 2; ++v) {
        jobs.push_back([v] { return stinger(true, v); });
        jobs.push_back([v] { return stinger(false, v); });
    }
    jobs.push_back([] { return music(0, {120.f, -9.f, {0.f, 5.f, 7.f, 5.f}, {0.f, 0.f, 7.f, 12.f}, true}); });
    jobs.push_back([] { return music(1, {132.f, -7.f, {0.f, 3.f, 8.f, 7.f}, {0.f, 7.f, 0.f, 10.f}, true}); });
    jobs.push_back([] { return music(2, {100.f, -5.f, {0.f, 8.f, 3.f, 10.f}, {0.f, 0.f, 12.f, 7.f}, false}); });
    // The level's two moods: a slow loop with soft drums and a driving one.
    jobs.push_back([] { return music(0, {76.f, -7.f, {0.f, 8.f, 5.f, 3.f}, {0.f, 7.f}, true, "music_calm", 0.25f, 1.3f}); });
    jobs.push_back([] {
        return music(0, {150.f, -9.f, {0.f, 0.f, 3.f, 5.f, 0.f, 0.f, 8.f, 7.f}, {0.f, 0.f, 12.f, 0.f}, true, "music_combat", 1.2f, 0.8f});
    });
    for (int v = 0; v < 2; ++v) {
        jobs.push_back([v] { return musicStinger(true, v); });
        jobs.push_back([v] { return musicStinger(false, v); });
    }

    // Every clip is independent (its noise is seeded by its name), so they are made on a few
    // threads and the result does not depend on the thread count.
    std::vector<AudioClipPtr> made(jobs.size());
    // Each index is handed out once, so no two threads write the same slot, and `made` has its
    // full size beforehand and never moves. That is why the results need no lock.
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i = next++; i < jobs.size(); i = next++) made[i] = jobs[i]();
    };
    // hardware_concurrency may return 0 when it can't tell, and the lower bound turns that into
    // one thread. The calling thread works too, so only threads - 1 are started.
    unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (std::thread& t : pool) t.join();
    // Adding waits until all threads have joined, because add changes the map without a lock.
    // Going through the jobs in order also settles which clip stays if two share a name: the later
    // one.
    for (AudioClipPtr& clip : made) add(std::move(clip));
}

// A null clip is ignored, and a clip whose name is already taken replaces the old one. Anyone
// still holding the old pointer keeps that clip.
void ClipLibrary::add(AudioClipPtr clip) {
    if (!clip) return;
    std::string name = clip->name();
    clips_[std::move(name)] = std::move(clip);
}

// An unknown name gives a warning and null, so callers must check the result; contains asks the
// same question without the warning.
AudioClipPtr ClipLibrary::get(std::string_view name) const {
    auto it = clips_.find(name);
    if (it == clips_.end()) {
        logWarning("No audio clip named \"", name, "\"");
        return nullptr;
    }
    return it->second;
}

bool ClipLibrary::contains(std::string_view name) const { return clips_.find(name) != clips_.end(); }

// Counting stops at the first missing number, so takes must be numbered from 0 without gaps: with
// _0, _1 and _3 stored, only two are returned. "music" finds music_0 to music_2 but not
// music_calm_0, which has a base name of its own.
std::vector<AudioClipPtr> ClipLibrary::variants(std::string_view base) const {
    std::vector<AudioClipPtr> out;
    for (int v = 0;; ++v) {
        auto it = clips_.find(variantName(base, v));
        if (it == clips_.end()) break;
        out.push_back(it->second);
    }
    if (out.empty()) logWarning("No audio clips named \"", base, "_0\" and on");
    return out;
}

std::vector<std::string> ClipLibrary::names() const {
    std::vector<std::string> out;
    for (const auto& [name, clip] : clips_) out.push_back(name);
    return out;
}

size_t ClipLibrary::bytes() const {
    size_t total = 0;
    for (const auto& [name, clip] : clips_) total += clip->bytes();
    return total;
}

}  // namespace zs
