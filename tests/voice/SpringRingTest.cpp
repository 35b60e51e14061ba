#include "voice/VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tambrel
{
namespace
{
using namespace voicetest;

// The stiffest springs (inharm 1) on a ring without damping coupling (tone 0), struck
// hard, once or over and over: the ring must die away at its decay time, not lock into
// a buzz with its masses held at the position limit.
TEST (SpringRing, StiffestSpringsStruckHardStillDieAway)
{
    const auto voice = makeVoice (bodySpringRing, exciterStick,
                                  { { param::inharm, 1.0f }, { param::tone, 0.0f }, { param::hardness, 1.0f }, { param::decay, 1.0f } });

    for (const int hits : { 1, 20 })
    {
        SCOPED_TRACE (hits);
        VoiceEngine engine;
        engine.prepare (fs);
        std::vector<float> out ((size_t) (8.0 * fs), 0.0f);
        int heldAtLimit = 0;
        for (size_t pos = 0, hit = 0; pos < out.size(); pos += 32)
        {
            if ((int) hit < hits && pos % (size_t) (0.05 * fs) < 32)
            {
                engine.trigger (voice, makeHit (1.0f));
                ++hit;
            }
            engine.render (out.data() + pos, 32, nullptr);
            if (pos > (size_t) (1.5 * fs))
                heldAtLimit += (int) std::count_if (std::begin (engine.ringPos), std::end (engine.ringPos),
                                                    [] (float x) { return std::abs (x) >= 6.0f; });
        }

        auto rms = [&out] (double from, double to)
        {
            double sum = 0.0;
            for (size_t i = (size_t) (from * fs); i < (size_t) (to * fs); ++i)
                sum += (double) out[i] * out[i];
            return std::sqrt (sum / ((to - from) * fs));
        };
        // A decay of 1 falls 60 dB in 12 s: at least 30 dB within the first seven.
        EXPECT_LT (rms (7.0, 8.0), rms (0.0, 1.0) * 0.03) << "the ring keeps buzzing";
        EXPECT_EQ (heldAtLimit, 0);
    }
}

} // namespace
} // namespace tambrel
