/*
 * Checks the conversions between a voice parameter's stored value and its physical unit, and the
 * rule that decides whether two voice settings differ in their sound model. Each physical value
 * goes through the inverse and then the forward function, so an error in either shows up as a
 * distance from the start. The same stored value is also read through the parameter table, which
 * must agree exactly.
 */
#include "model/VoiceParamUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tambrel;

TEST (VoiceParamUnits, TheFactoryInversesLeadBackToTheEnginesUnits)
{
    // Tolerance is absolute and in the row's own unit, so 1000 Hz is allowed ten times the error
    // of 54 Hz.
    struct Case { int param; float physical; double (*forward) (float); float (*inverse) (float); double tolerance; };
    const Case cases[] = {
        { param::pitch, 54.0f, pitchHz, pitchFromHz, 0.01 },
        { param::pitch, 1000.0f, pitchHz, pitchFromHz, 0.1 },
        { param::decay, 0.35f, decaySeconds, decayFromSeconds, 0.0001 },
        { param::length, 0.02f, lengthSeconds, lengthFromSeconds, 0.00001 },
        { param::level, -6.0f, [] (float v) noexcept -> double { return levelDb (v); }, levelFromDb, 0.0001 },
        { param::pan, -0.4f, [] (float v) noexcept -> double { return panPosition (v); }, panFromPosition, 0.000001 },
        { param::tension, -4.0f, [] (float v) noexcept -> double { return tensionSemitones (v); }, tensionFromSemitones, 0.00001 },
    };

    for (const auto& c : cases)
    {
        const float v = c.inverse (c.physical);
        EXPECT_NEAR (c.forward (v), c.physical, c.tolerance) << voiceParamTable[c.param].key;
        EXPECT_EQ (paramToUnit (c.param, v), c.forward (v)) << "the table row gives the same mapping";
    }

    // Beyond a span the stored value is clamped, NaN included.
    EXPECT_EQ (pitchFromHz (15.0f), 0.0f);
    EXPECT_EQ (levelFromDb (10.0f), 1.0f);
    // Ordered comparisons with NaN are false, so a clamp built from them alone can let it through.
    EXPECT_EQ (pitchHz (std::numeric_limits<float>::quiet_NaN()), 20.0);
}

TEST (VoiceParamUnits, OnlyTheParametersThatShapeTheModelCountAsAModelChange)
{
    // The strip's parameters act after the calibrated voice; every other one, the body and
    // the exciter change what is measured.
    const VoiceSettings base;
    for (int p = 0; p < param::count; ++p)
    {
        VoiceSettings moved = base;
        moved.params[(size_t) p] = base.params[(size_t) p] + 0.01f;
        // The last term relies on the enum's order: a parameter placed after eqOn is expected to
        // belong to the strip.
        const bool strip = p == param::drive || p == param::room || p == param::level || p == param::pan
                        || p == param::delaySend || p == param::plateSend || p >= param::eqOn;
        EXPECT_EQ (soundModelDiffers (base, moved), ! strip) << voiceParamTable[p].key;

        moved.params[(size_t) p] = std::numeric_limits<float>::quiet_NaN();
        // Both arguments are the same object, so strip parameters pass only if they are not
        // compared at all.
        EXPECT_EQ (soundModelDiffers (moved, moved), ! strip) << "NaN never equals itself: " << voiceParamTable[p].key;
    }

    // The two checks below need defaults other than bodyBell and exciterBow, or nothing would
    // differ.
    VoiceSettings body = base, exciter = base;
    body.body = bodyBell;
    exciter.exciter = exciterBow;
    EXPECT_TRUE (soundModelDiffers (base, body));
    EXPECT_TRUE (soundModelDiffers (base, exciter));
}
