/*
 * Checks how parameter values read as text and how a knob answers the mouse. The text tests call
 * the formatting functions directly with tables of expected strings, then measure those texts in
 * the font the knob picks for them. The mouse tests lay a knob over a real editor and send
 * gestures through the rig, while callbacks record the changes and releases. The last test paints
 * the knob and looks at the pixels of its value text.
 */
#include "editor/EditorRig.h"
#include "editor/widgets/ParamKnob.h"
#include "editor/widgets/ValueTexts.h"
#include "model/VoiceParamUnits.h"
#include "model/VoiceParams.h"

#include <gtest/gtest.h>

#include <array>

namespace tambrel
{
namespace
{

TEST (ValueTexts, EveryParameterAtTheEndsAnEighthAndTheMiddle)
{
    // The texts show the shape of each scale. Decay grows by equal factors, so its middle is 20 ms
    // * sqrt(600) = 490 ms; level is even in dB, so an eighth is -30 + 36 / 8 = -25.5 dB. The EQ
    // switch counts as on from the middle.
    const struct
    {
        int index;
        std::array<const char*, 4> texts; // at 0, 0.125, 0.5, 1
    } rows[] {
        { param::pitch, { "20.0 Hz  D#-1", "43.5 Hz  F0", "447 Hz  A3", "10.00 kHz  D#8" } },
        { param::decay, { "20 ms", "44 ms", "490 ms", "12.00 s" } },
        { param::tone, { "0%", "13%", "50%", "100%" } },
        { param::inharm, { "0.50x", "0.59x", "natural", "2.00x" } },
        { param::tension, { "rises 12.0 st", "rises 9.0 st", "none", "falls 12.0 st" } },
        { param::clamp, { "0%", "13%", "50%", "100%" } },
        { param::position, { "0%", "13%", "50%", "100%" } },
        { param::hardness, { "0%", "13%", "50%", "100%" } },
        { param::click, { "0%", "13%", "50%", "100%" } },
        { param::length, { "5 ms", "11 ms", "100 ms", "2.00 s" } },
        { param::density, { "0%", "13%", "50%", "100%" } },
        { param::wires, { "0%", "13%", "50%", "100%" } },
        { param::wireTone, { "0%", "13%", "50%", "100%" } },
        { param::couple, { "0%", "13%", "50%", "100%" } },
        { param::feedback, { "0%", "13%", "50%", "100%" } },
        { param::drive, { "0%", "13%", "50%", "100%" } },
        { param::room, { "0%", "13%", "50%", "100%" } },
        { param::level, { "-30.0 dB", "-25.5 dB", "-12.0 dB", "6.0 dB" } },
        { param::pan, { "100 L", "75 L", "C", "100 R" } },
        { param::vary, { "0%", "13%", "50%", "100%" } },
        { param::rivets, { "0%", "13%", "50%", "100%" } },
        { param::delaySend, { "0%", "13%", "50%", "100%" } },
        { param::plateSend, { "0%", "13%", "50%", "100%" } },
        { param::eqOn, { "off", "off", "on", "on" } },
        { param::eqCut, { "off", "29 Hz", "89 Hz", "400 Hz" } },
        { param::eqLowFreq, { "40 Hz", "53 Hz", "126 Hz", "400 Hz" } },
        { param::eqLowGain, { "-15.0 dB", "-11.2 dB", "0.0 dB", "+15.0 dB" } },
        { param::eqMidFreq, { "200 Hz", "317 Hz", "1.3 kHz", "8.0 kHz" } },
        { param::eqMidGain, { "-15.0 dB", "-11.2 dB", "0.0 dB", "+15.0 dB" } },
        { param::eqMidQ, { "Q 0.4", "Q 0.6", "Q 1.5", "Q 6.0" } },
        { param::eqHighFreq, { "2.0 kHz", "2.6 kHz", "5.7 kHz", "16.0 kHz" } },
        { param::eqHighGain, { "-15.0 dB", "-11.2 dB", "0.0 dB", "+15.0 dB" } },
    };

    for (const auto& row : rows)
    {
        // Must stay in the order of the four texts in each row.
        const float values[] { 0.0f, 0.125f, 0.5f, 1.0f };
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ (formatParamValue (row.index, values[k]), juce::String (row.texts[k]))
                << voiceParamTable[row.index].key << " at " << values[k];
    }
}

TEST (ValueTexts, WorkedExamplesAndBoundaries)
{
    // Pan keeps a small dead zone around the centre: 0.504 would be 0.8 to the right, but still
    // reads "C". The indices -1 and 32 stand for no parameter with units of its own and fall back
    // to a percentage.
    const struct
    {
        int index;
        float value;
        const char* text;
    } rows[] {
        { param::pitch, 0.35f, "176 Hz  F2" },
        { param::pitch, -0.5f, "20.0 Hz  D#-1" },     // pitch holds itself to the knob's range
        { param::decay, 0.45f, "356 ms" },
        { param::decay, 2.0f, "12.00 s" },
        { param::level, 0.8333333f, "0.0 dB" },       // a hair under 0 dB, never "-0.0 dB"
        { param::pan, 0.25f, "50 L" },
        { param::pan, 0.504f, "C" },
        { param::eqMidQ, 0.35f, "Q 1.0" },
        // Rounded before the unit is chosen: a text just under a boundary reads as those above it.
        { param::pitch, pitchFromHz (99.94f), "99.9 Hz  G1" },
        { param::pitch, pitchFromHz (99.97f), "100 Hz  G1" },    // not "100.0 Hz"
        { param::pitch, pitchFromHz (999.4f), "999 Hz  B4" },
        { param::pitch, pitchFromHz (999.7f), "1.00 kHz  B4" },  // not "1000 Hz"
        { param::decay, decayFromSeconds (0.9994f), "999 ms" },
        { param::decay, decayFromSeconds (0.9997f), "1.00 s" },  // not "1000 ms"
        { param::length, lengthFromSeconds (0.9997f), "1.00 s" },
        { param::tension, 0.75f, "falls 6.0 st" },
        { param::tension, 0.25f, "rises 6.0 st" },
        { param::eqCut, 0.005f, "off" },
        { param::eqLowGain, 0.501f, "0.0 dB" },       // +0.03 dB is no boost worth a plus sign
        { param::eqLowGain, 0.499f, "0.0 dB" },
        { param::tone, 0.125f, "13%" },               // halves round away from zero
        { param::tone, 1.5f, "150%" },                // owners' values outside 0..1 show as they are
        { -1, 0.125f, "13%" },
        { 32, 0.5f, "50%" },
    };

    // The message prints the bare index, because -1 cannot be used to look up a key in
    // voiceParamTable.
    for (const auto& row : rows)
        EXPECT_EQ (formatParamValue (row.index, row.value), juce::String (row.text)) << row.index << " at " << row.value;

    EXPECT_EQ (frequencyText (999.4f), "999 Hz");
    EXPECT_EQ (frequencyText (1260.0f), "1.3 kHz");
    // frequencyText gives kHz one decimal where the pitch text gives two, but it too rounds before
    // choosing the unit.
    EXPECT_EQ (frequencyText (999.7f), "1.0 kHz"); // not "1000 Hz"
}

TEST (ValueTexts, TheStudioKickReadsInItsOwnUnits)
{
    testing::EditorRig rig;
    // The lambda returns the voice by value, so the checks below work on a copy and not on the
    // live song.
    const auto kick = rig.readSong ([] (const Song& s) { return s.kit.voices[0]; });

    const struct
    {
        int index;
        const char* text;
    } rows[] {
        { param::pitch, "54.0 Hz  A0" },
        { param::decay, "420 ms" },
        { param::tone, "22%" },
        { param::tension, "falls 2.5 st" },
        { param::position, "6%" },
        { param::level, "-1.0 dB" },
        { param::pan, "C" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (formatParamValue (row.index, kick.params[(size_t) row.index]), juce::String (row.text))
            << voiceParamTable[row.index].key;
}

// The drawn width of a value text in the font its knob draws it with.
float drawnWidth (const juce::String& text, float knobWidth)
{
    juce::GlyphArrangement glyphs;
    // Takes the font from the knob's own rule, so the width includes any shrinking the knob would
    // apply to this text.
    glyphs.addLineOfText (ParamKnob::valueFont (text, knobWidth), text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

TEST (ValueTexts, EveryTextOfEveryParameterFitsTheNarrowestKnobWhole)
{
    // The voice panel's knobs are the narrowest that carry voice parameters (45 units).
    constexpr float knobWidth = 45.0f;
    // Walks each parameter in steps of 0.0005, fine enough to meet the long texts near unit
    // boundaries. ASSERT stops at the first misfit instead of reporting thousands.
    for (int index = 0; index < param::count; ++index)
        for (int k = 0; k <= 2000; ++k)
        {
            const float v = (float) k / 2000.0f;
            const auto text = formatParamValue (index, v);
            ASSERT_LE (drawnWidth (text, knobWidth), knobWidth) << text;
            // Keeps the fit from being reached by shrinking the text without limit.
            ASSERT_GE (ParamKnob::valueFont (text, knobWidth).getHeight(), 6.0f) << text << " is too small to read";
        }

    // Short texts keep the read-out's own size and width.
    EXPECT_EQ (ParamKnob::valueFont ("50%", knobWidth).getHeight(), 10.0f);
    EXPECT_EQ (ParamKnob::valueFont ("50%", knobWidth).getHorizontalScale(), 1.0f);
}

// A knob laid over the editor, so the rig's mouse reaches it through the window.
struct KnobOnEditor
{
    // The callbacks capture this, so the object has to stay where it was built. Declare it after
    // the rig: it is then destroyed first, and the knob removes itself from an editor that still
    // exists.
    explicit KnobOnEditor (testing::EditorRig& r, int index = param::tone) : rig (r), knob (index)
    {
        rig.editor().addAndMakeVisible (knob);
        knob.setBounds (100, 100, 45, 80);
        knob.onChange = [this] (float v) { changes.push_back (v); };
        knob.onRelease = [this] { ++releases; };
    }

    testing::EditorRig& rig;
    ParamKnob knob;
    // Each value passed to onChange, in order; tests clear it to look at one gesture alone.
    std::vector<float> changes;
    int releases = 0;
};

TEST (ParamKnob, DragsUpToRaiseFinerWithShiftAndStopsAtTheEnds)
{
    testing::EditorRig rig;
    KnobOnEditor k (rig);
    k.knob.value = 0.5f;

    rig.drag (k.knob, { 20, 50 }, { 20, 10 });
    // 40 units up at 200 units for the whole range add 0.2.
    EXPECT_NEAR (k.knob.value, 0.7f, 1e-6f);
    EXPECT_EQ (k.releases, 1);

    k.knob.value = 0.5f;
    rig.drag (k.knob, { 20, 50 }, { 20, 10 }, juce::ModifierKeys::shiftModifier);
    // With Shift the same 40 units add only 0.032, or 0.0008 per unit instead of 0.005.
    EXPECT_NEAR (k.knob.value, 0.532f, 1e-6f);

    k.knob.value = 0.02f;
    k.changes.clear();
    // 60 units down would take off 0.3 and end at -0.28, so the value must be held at 0.
    rig.drag (k.knob, { 20, 10 }, { 20, 70 });
    EXPECT_EQ (k.knob.value, 0.0f);
    ASSERT_FALSE (k.changes.empty());
    EXPECT_EQ (k.changes.back(), 0.0f);
    // Once at the bottom, further movement downwards is no change.
    const auto changesAtZero = std::count (k.changes.begin(), k.changes.end(), 0.0f);
    EXPECT_EQ (changesAtZero, 1);
}

TEST (ParamKnob, DoubleClickRestoresTheDefaultAndReleasesOnceAtIt)
{
    testing::EditorRig rig;
    KnobOnEditor k (rig);
    std::vector<float> valuesAtRelease;
    // Replaces the fixture's counter, and notes the knob's value at the moment of release, which
    // shows that the value is set before the release is reported.
    k.knob.onRelease = [&] { valuesAtRelease.push_back (k.knob.value); };
    // The next check relies on this: the knob has to start at its default for the double-click to
    // change nothing.
    ASSERT_EQ (k.knob.value, voiceParamTable[param::tone].defaultValue);

    rig.doubleClick (k.knob, { 20, 40 });
    EXPECT_TRUE (k.changes.empty()) << "already at its default";
    // A double-click is a finished gesture even when the value stays, so the release still comes.
    EXPECT_EQ (valuesAtRelease, std::vector<float> { 0.5f });

    k.knob.value = 0.9f;
    valuesAtRelease.clear();
    rig.doubleClick (k.knob, { 20, 40 });
    ASSERT_EQ (k.changes.size(), 1u);
    EXPECT_EQ (k.changes[0], 0.5f);
    // One release, at the value the double-click set (the owner auditions there).
    EXPECT_EQ (valuesAtRelease, std::vector<float> { 0.5f });

    // A click that moves nothing is no gesture.
    valuesAtRelease.clear();
    rig.click (k.knob, { 20, 40 });
    EXPECT_TRUE (valuesAtRelease.empty());
}

TEST (ParamKnob, WheelStepsWithoutRelease)
{
    testing::EditorRig rig;
    KnobOnEditor k (rig);
    k.knob.value = 0.5f;

    rig.wheel (k.knob, { 20, 40 }, 0.5f);
    EXPECT_NEAR (k.knob.value, 0.525f, 1e-6f);
    // -40 units would move the value by -2, so it stops at 0 and reports one change, the second in
    // all.
    rig.wheel (k.knob, { 20, 40 }, -40.0f);
    EXPECT_EQ (k.knob.value, 0.0f);
    EXPECT_EQ (k.changes.size(), 2u);
    // The wheel has no button to let go, so an owner that acts on release hears nothing from it.
    EXPECT_EQ (k.releases, 0);
}

TEST (ParamKnob, OwnValueTextAndCaption)
{
    // A knob with its own formatter belongs to no voice parameter, hence the index -1, and its
    // last argument is both the default and the starting value.
    ParamKnob knob ("Time", [] (float v) { return juce::String (v * 2.0f); }, 0.25f);
    EXPECT_EQ (knob.param, -1);
    EXPECT_EQ (knob.value, 0.25f);
    EXPECT_EQ (knob.defaultValue, 0.25f);
    EXPECT_EQ (knob.formatValue (0.25f), "0.5");

    ParamKnob level (param::level);
    EXPECT_EQ (level.caption, "Level");
    EXPECT_EQ (level.formatValue (level.value), "0.0 dB");
}

TEST (ParamKnob, ValueTextTurnsRedForARecordedMove)
{
    testing::EditorRig rig;
    KnobOnEditor k (rig, param::hardness);
    k.knob.setBounds (200, 300, 45, 80);
    k.knob.value = 1.0f;

    const auto textColourAt = [&] {
        // Painted at four times the size, so the small letters have pixels of full colour and not
        // just blended edges. The text row is the bottom 13 units, or 52 pixel rows.
        const auto image = k.knob.createComponentSnapshot (k.knob.getLocalBounds(), true, 4.0f);
        // The brightest-red pixel of the value text's row.
        juce::Colour reddest;
        for (int y = image.getHeight() - 13 * 4; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // Red minus green measures redness: white and grey give about 0 however bright
                // they are, so plain text does not count as red.
                if (c.getRed() - c.getGreen() > reddest.getRed() - reddest.getGreen())
                    reddest = c;
            }
        return reddest;
    };

    EXPECT_LT (textColourAt().getRed() - textColourAt().getGreen(), 40);
    k.knob.showsMove = true;
    k.knob.repaint();
    // The gap between the limits, under 40 before and over 120 now, keeps small shifts in the
    // palette from deciding the result.
    EXPECT_GT (textColourAt().getRed() - textColourAt().getGreen(), 120);
}

} // namespace
} // namespace tambrel
