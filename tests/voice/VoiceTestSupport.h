#pragma once

// Helpers shared by the voice tests: rendering a hit and measuring partials in it.

#include "engine/voice/VoiceEngine.h"

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace tambrel::voicetest
{

constexpr double fs = 48000.0;
constexpr double pi = 3.14159265358979323846;

inline VoiceSettings makeVoice (int body, int exciter, std::initializer_list<std::pair<int, float>> params = {})
{
    VoiceSettings v;
    v.body = body;
    v.exciter = exciter;
    v.params[param::vary] = 0.0f; // no hit-to-hit detuning unless a test asks for it
    for (const auto& p : params)
        v.params[(size_t) p.first] = p.second;
    return v;
}

inline VoiceHit makeHit (float velocity, float strike = -1.0f, bool dead = false)
{
    VoiceHit h;
    h.velocity = velocity;
    h.strike = strike;
    h.dead = dead;
    return h;
}

// Renders in runs of 32 samples, as the mixer does.
inline void renderInto (VoiceEngine& engine, std::vector<float>& out, size_t from, size_t count)
{
    for (size_t pos = from; pos < from + count; pos += 32)
        engine.render (out.data() + pos, (int) std::min<size_t> (32, from + count - pos), nullptr);
}

inline std::vector<float> renderHit (const VoiceSettings& v, double seconds, float velocity = 1.0f)
{
    VoiceEngine engine;
    engine.prepare (fs);
    engine.trigger (v, makeHit (velocity));
    std::vector<float> out ((size_t) (seconds * fs), 0.0f);
    renderInto (engine, out, 0, out.size());
    return out;
}

// Magnitude of the Hann-windowed transform of x[start .. start + length) at freq.
inline double magnitudeAt (const std::vector<float>& x, size_t start, size_t length, double freq)
{
    double re = 0.0, im = 0.0;
    const double w = 2.0 * pi * freq / fs;
    for (size_t n = 0; n < length; ++n)
    {
        const double win = 0.5 - 0.5 * std::cos (2.0 * pi * (double) n / (double) (length - 1));
        const double s = x[start + n] * win;
        re += s * std::cos (w * (double) n);
        im -= s * std::sin (w * (double) n);
    }
    return std::sqrt (re * re + im * im);
}

// The frequency of the strongest partial within +-range cents of guess, refined by a
// parabola through the three best points of a 0.5-cent grid.
inline double peakFrequency (const std::vector<float>& x, size_t start, size_t length, double guess, double rangeCents = 80.0)
{
    const double stepCents = 0.5;
    const int steps = (int) (rangeCents / stepCents);
    std::vector<double> mags;
    int best = 0;
    for (int k = -steps; k <= steps; ++k)
    {
        mags.push_back (std::log (magnitudeAt (x, start, length, guess * std::pow (2.0, k * stepCents / 1200.0)) + 1e-30));
        if (mags.back() > mags[(size_t) best])
            best = (int) mags.size() - 1;
    }
    double offset = 0.0;
    if (best > 0 && best + 1 < (int) mags.size())
    {
        const double a = mags[(size_t) best - 1], b = mags[(size_t) best], c = mags[(size_t) best + 1];
        const double denom = a - 2.0 * b + c;
        if (denom != 0.0)
            offset = 0.5 * (a - c) / denom;
    }
    const double cents = ((best - steps) + offset) * stepCents;
    return guess * std::pow (2.0, cents / 1200.0);
}

inline double centsBetween (double f, double reference) { return 1200.0 * std::log2 (f / reference); }

inline double pitchHzFor (float p) { return 20.0 * std::pow (500.0, (double) p); }
inline double decaySecondsFor (float d) { return 0.02 * std::pow (600.0, (double) d); }

// The time to fall 60 dB, from the level of the partial at freq in two windows.
inline double t60At (const std::vector<float>& x, double freq, double t1, double t2, double window)
{
    const size_t len = (size_t) (window * fs);
    const double m1 = magnitudeAt (x, (size_t) (t1 * fs), len, freq);
    const double m2 = magnitudeAt (x, (size_t) (t2 * fs), len, freq);
    const double dbPerSecond = 20.0 * std::log10 (m1 / m2) / (t2 - t1);
    return 60.0 / dbPerSecond;
}

} // namespace tambrel::voicetest
