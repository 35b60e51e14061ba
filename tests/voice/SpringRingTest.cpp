#include "voice/VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tambrel
{
namespace
{
using namespace voicetest;

struct ExtremeRing
{
    const char* name;
    float everyParam;                                // the value of every parameter (below 0: the defaults) ...
    std::initializer_list<std::pair<int, float>> set; // ... but these
    int hits;                                        // hard hits 50 ms apart
    double coupledSeconds;                           // loud sympathetic input for this long
};

// A spring ring at the extremes of its settings, struck hard, once or over and over, or
// driven by the other voices for a while: once the hits and the input have stopped, it
// must die away at close to the rate its decay promises, not lock into a buzz with its
// masses held at the position limit. Feedback keeps a ring going on purpose while it
// lasts, so these rings have none (full feedback has a test of its own below).
TEST (SpringRing, ExtremeSettingsDieAwayAtTheirDecayTime)
{
    const ExtremeRing cases[] = {
        { "stiffest springs, tone 0, one hit", -1.0f, { { param::inharm, 1.0f }, { param::tone, 0.0f }, { param::hardness, 1.0f }, { param::decay, 1.0f } }, 1, 0.0 },
        { "stiffest springs, tone 0, 20 hits", -1.0f, { { param::inharm, 1.0f }, { param::tone, 0.0f }, { param::hardness, 1.0f }, { param::decay, 1.0f } }, 20, 0.0 },
        { "every parameter 1, one hit", 1.0f, { { param::feedback, 0.0f }, { param::vary, 0.0f } }, 1, 0.0 },
        { "every parameter 1, 20 hits", 1.0f, { { param::feedback, 0.0f }, { param::vary, 0.0f } }, 20, 0.0 },
        { "every parameter 1, coupled", 1.0f, { { param::feedback, 0.0f }, { param::vary, 0.0f } }, 1, 1.0 },
        { "every parameter 0, 20 hits", 0.0f, {}, 20, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto voice = makeVoice (bodySpringRing, exciterStick);
        if (c.everyParam >= 0.0f)
            for (auto& p : voice.params)
                p = c.everyParam;
        for (const auto& p : c.set)
            voice.params[(size_t) p.first] = p.second;

        VoiceEngine engine;
        engine.prepare (fs);
        std::vector<float> out (32), coupling (32);
        uint32_t noise = 1;
        int heldAtLimit = 0;
        double motion[8] {}; // the ring's motion each second: its masses' speeds and stretches, squared
        for (size_t pos = 0, hit = 0; pos < (size_t) (8.0 * fs); pos += 32)
        {
            if ((int) hit < c.hits && pos % (size_t) (0.05 * fs) < 32)
            {
                engine.trigger (voice, makeHit (1.0f));
                ++hit;
            }
            const bool coupled = (double) pos < c.coupledSeconds * fs;
            for (auto& s : coupling)
            {
                noise = noise * 1664525u + 1013904223u;
                s = (float) (noise >> 8) / 8388608.0f - 1.0f;
            }
            engine.render (out.data(), 32, coupled ? coupling.data() : nullptr);
            for (int m = 0; m < VoiceEngine::ringMasses; ++m)
            {
                const double stretch = engine.ringPos[(m + 1) % VoiceEngine::ringMasses] - engine.ringPos[m];
                motion[(size_t) ((double) pos / fs)] += (double) engine.ringVel[m] * engine.ringVel[m] + stretch * stretch;
            }
            if (pos > (size_t) (2.0 * fs))
                heldAtLimit += (int) std::count_if (std::begin (engine.ringPos), std::end (engine.ringPos),
                                                    [] (float x) { return std::abs (x) >= 6.0f; });
        }

        // The decay time is the fall of 60 dB: from its third second to its eighth the ring
        // must fall at least two thirds of what that promises (or already be silent).
        const double promised = 60.0 / decaySecondsFor (voice.params[param::decay]) * 5.0;
        const double fell = 10.0 * std::log10 ((motion[2] + 1.0e-30) / (motion[7] + 1.0e-30));
        EXPECT_TRUE (fell >= promised * 2.0 / 3.0 || motion[7] == 0.0)
            << "the ring keeps buzzing: it fell " << fell << " dB where its decay promises " << promised;
        EXPECT_EQ (heldAtLimit, 0);
    }
}

// Full feedback keeps the ring going while the feedback lasts, but must not run away: its
// velocities once grew without bound until the voice produced a non-finite sample and was
// cut off within a quarter of a second. It must sound on, then fall silent once the
// feedback has faded.
TEST (SpringRing, FullFeedbackSustainsWithoutRunningAway)
{
    const auto voice = makeVoice (bodySpringRing, exciterStick, { { param::feedback, 1.0f } });
    VoiceEngine engine;
    engine.prepare (fs);
    engine.trigger (voice, makeHit (1.0f));
    std::vector<float> out (32);
    double soundedFor = 0.0;
    for (size_t pos = 0; pos < (size_t) (12.0 * fs) && engine.active; pos += 32)
    {
        engine.render (out.data(), 32, nullptr);
        soundedFor = (double) (pos + 32) / fs;
    }
    EXPECT_GT (soundedFor, 1.0) << "cut off: the ring ran away";
    EXPECT_FALSE (engine.active) << "still sounding after 12 s";
}

} // namespace
} // namespace tambrel
