/*
 * Builds filter coefficients and shapes sample buffers in place. The three Biquad factories take
 * their shared terms from Rbj and pass raw coefficients through normalized(). makeLoop shortens
 * its buffer while the other shapers keep its length, and fading the edges after makeLoop would
 * put a dip at the loop's seam.
 */
#include "engine/audio/detail/Synth.h"

#include "engine/core/Hash.h"

#include <algorithm>

namespace zs::synth {

uint32_t hashName(std::string_view name) { return fnv1a32(name); }

namespace {
struct Rbj {
    float w, cs, alpha;
    Rbj(float freq, float q, float rate) {
        // The frequency is capped at 0.45 of the rate, 21600 Hz at 48000, below the half-rate
        // point where sin(w) and so alpha vanish.
        w = kTau * std::min(freq, rate * 0.45f) / rate;
        cs = std::cos(w);
        alpha = std::sin(w) / (2.f * q);
    }
};
Biquad normalized(float b0, float b1, float b2, float a0, float a1, float a2) {
    Biquad f;
    f.b0 = b0 / a0;
    f.b1 = b1 / a0;
    f.b2 = b2 / a0;
    f.a1 = a1 / a0;
    f.a2 = a2 / a0;
    return f;
}
}  // namespace

Biquad Biquad::bandpass(float freq, float q, float rate) {
    Rbj r(freq, q, rate);
    return normalized(r.alpha, 0.f, -r.alpha, 1.f + r.alpha, -2.f * r.cs, 1.f - r.alpha);
}

Biquad Biquad::lowpass(float freq, float q, float rate) {
    Rbj r(freq, q, rate);
    float k = (1.f - r.cs) * 0.5f;
    return normalized(k, 1.f - r.cs, k, 1.f + r.alpha, -2.f * r.cs, 1.f - r.alpha);
}

Biquad Biquad::highpass(float freq, float q, float rate) {
    Rbj r(freq, q, rate);
    float k = (1.f + r.cs) * 0.5f;
    return normalized(k, -(1.f + r.cs), k, 1.f + r.alpha, -2.f * r.cs, 1.f - r.alpha);
}

std::vector<float> silence(float seconds, int rate) {
    return std::vector<float>(size_t(std::max(1.f, seconds * float(rate))), 0.f);
}

void normalize(std::vector<float>& samples, float peak) {
    float m = 0.f;
    for (float s : samples) m = std::max(m, std::fabs(s));
    // A silent buffer stays as it is; dividing by its zero peak would fill it with NaN.
    if (m <= 1e-9f) return;
    float k = peak / m;
    for (float& s : samples) s *= k;
}

void fadeEdges(std::vector<float>& samples, int rate, float inSeconds, float outSeconds) {
    size_t n = samples.size();
    size_t in = std::min(n, size_t(inSeconds * float(rate)));
    size_t out = std::min(n, size_t(outSeconds * float(rate)));
    for (size_t i = 0; i < in; ++i) samples[i] *= float(i) / float(in);
    for (size_t i = 0; i < out; ++i) samples[n - 1 - i] *= float(i) / float(out);
}

void makeLoop(std::vector<float>& samples, int rate, float seconds) {
    size_t x = std::min(samples.size() / 2, size_t(seconds * float(rate)));
    if (x == 0) return;
    size_t n = samples.size() - x;
    // Blends the tail into the head before it is cut off. With 1000 samples and x = 100, sample 0
    // becomes old sample 900, which followed the new last sample 899, so the wrap is continuous.
    for (size_t i = 0; i < x; ++i) {
        float t = float(i) / float(x);
        samples[i] = samples[i] * t + samples[n + i] * (1.f - t);
    }
    samples.resize(n);
}

}  // namespace zs::synth
