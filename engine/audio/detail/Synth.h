// Small signal blocks the clip library builds its sounds from: a seeded noise source,
// one-pole and biquad filters, envelopes and buffer finishing. Deterministic: the same seed
// and calls give the same samples. Private to engine/audio.
#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zs::synth {

inline constexpr float kTau = 6.28318530717958647692f;

/// xorshift32 noise; a clip seeds it from its name so every start-up makes the same sound.
struct Rng {
    explicit Rng(uint32_t seed) : state(seed ? seed : 0x9e3779b9u) {}
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    /// 0..1
    float uniform() { return float(next() >> 8) * (1.f / 16777216.f); }
    /// -1..1
    float noise() { return uniform() * 2.f - 1.f; }
    float range(float a, float b) { return a + (b - a) * uniform(); }
    uint32_t state;
};

/// FNV-1a of a clip name, the seed of its noise.
uint32_t hashName(std::string_view name);

/// One-pole filter with a cutoff that may change every sample.
struct OnePole {
    float z = 0.f;
    float lowpass(float x, float cutoff, float rate) {
        float w = kTau * cutoff / rate;
        float a = w / (1.f + w);
        z += a * (x - z);
        return z;
    }
    float highpass(float x, float cutoff, float rate) { return x - lowpass(x, cutoff, rate); }
};

/// Direct-form biquad; coefficients from the usual cookbook formulas.
struct Biquad {
    float b0 = 1.f, b1 = 0.f, b2 = 0.f, a1 = 0.f, a2 = 0.f;
    float x1 = 0.f, x2 = 0.f, y1 = 0.f, y2 = 0.f;
    static Biquad bandpass(float freq, float q, float rate);
    static Biquad lowpass(float freq, float q, float rate);
    static Biquad highpass(float freq, float q, float rate);
    float process(float x) {
        float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

/// Linear rise over `attack` seconds, then exponential fall with time constant `decay`.
inline float attackDecay(float t, float attack, float decay) {
    if (t < 0.f) return 0.f;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

/// sin(2π·cycles) to about 0.1 %: a refined parabola, several times cheaper than std::sin,
/// which keeps start-up synthesis short.
inline float sinCycles(float cycles) {
    float p = cycles - std::floor(cycles);
    float y = 2.f * p - 1.f;                     // sin(2πp) = -sin(πy)
    float s = 4.f * y * (1.f - std::fabs(y));
    s = 0.225f * (s * std::fabs(s) - s) + s;
    return -s;
}

/// Phase accumulator for tones whose frequency changes over time.
struct Osc {
    float phase = 0.f;
    float sine(float freq, float rate) {
        phase += freq / rate;
        phase -= std::floor(phase);
        return sinCycles(phase);
    }
    /// Band-limited enough for low voices: a sine shaped toward a saw (harmonics 2 and 3
    /// from the double- and triple-angle identities).
    float buzz(float freq, float rate) {
        phase += freq / rate;
        phase -= std::floor(phase);
        float s = sinCycles(phase);
        float c = sinCycles(phase + 0.25f);
        return s + 0.5f * (2.f * s * c) + 0.25f * (3.f * s - 4.f * s * s * s);
    }
};

std::vector<float> silence(float seconds, int rate);
/// Scales so the largest magnitude is `peak`.
void normalize(std::vector<float>& samples, float peak);
/// Short ramps at both ends so a clip never starts or ends mid-wave.
void fadeEdges(std::vector<float>& samples, int rate, float inSeconds, float outSeconds);
/// Crossfades the last `seconds` into the start so the clip loops without a seam; the
/// clip gets shorter by that much.
void makeLoop(std::vector<float>& samples, int rate, float seconds);

}  // namespace zs::synth
