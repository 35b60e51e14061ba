/*
 * Pins down the helpers that build the factory content: unit conversion into 0..1 knob values,
 * whole voices and kits, and step patterns typed as text. The numeric tests feed physical values
 * such as Hz, seconds or dB to a setter and compare the stored parameter with the mapping worked
 * out by hand, both inside and beyond the knob's range. The pattern and kit tests first put
 * recognisable content in the target and then look for what was overwritten and what survived.
 * Exact equality is used where the stored bits matter, and a tolerance where a logarithm is
 * involved.
 */
#include "model/factory/FactoryTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace tambrel;

namespace
{
// Takes plain ints so that the tables below need no casts; the narrowing to uint8_t keeps the low
// eight bits, so pass 0..255. Chance, nudge and strike keep the defaults of Step.
Step makeStep (int velocity, int repeats = 1, bool flam = false, bool dead = false)
{
    Step s;
    s.velocity = (uint8_t) velocity;
    s.repeats = (uint8_t) repeats;
    s.flam = flam;
    s.dead = dead;
    return s;
}

// A step that differs from the off step in every field, to show what a character overwrites.
Step busyStep()
{
    Step s = makeStep (120, 4, true, true);
    // These three are not parameters of makeStep, so they are set here to values the tests can
    // tell from an off step.
    s.chance = 50;
    s.nudge = -20;
    s.strike = 33;
    return s;
}
} // namespace

TEST (FactoryTools, PitchFromHzMapsTwentyHertzToTenKilohertzOnALogScale)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The position is log (hz / 20) / log (500), since 10000 / 20 = 500. For 54 Hz that is log
    // (2.7) / log (500) = 0.993 / 6.215 = 0.1598. A tolerance of zero demands the exact end value
    // where the input is clamped, and a NaN result would fail every row, because a comparison with
    // NaN is false.
    const struct { float hz; float expected; float tolerance; } cases[] = {
        { 15.0f, 0.0f, 0.0f },      // below the range
        { 20.0f, 0.0f, 0.0f },
        { 54.0f, 0.1598f, 1e-4f },  // the Studio kick
        { 1000.0f, 0.6295f, 1e-4f },
        { 10000.0f, 1.0f, 1e-6f },
        { 20000.0f, 1.0f, 0.0f },   // above the range
        { 0.0f, 0.0f, 0.0f },
        { -100.0f, 0.0f, 0.0f },    // a nonsense frequency must not reach the engine as NaN
        { nan, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (pitchFromHz (c.hz), c.expected, c.tolerance) << c.hz << " Hz";
}

TEST (FactoryTools, UnitSettersStoreTheInverseOfTheEngineMappingClampedToTheKnobRange)
{
    using Setter = VoiceSettings& (*) (VoiceSettings&, float) noexcept;
    // The expected values show each knob's range. Decay runs from 0.02 s to 0.02 * 600 = 12 s, so
    // 20 s ends at 1; length runs from 0.005 s to 0.005 * 400 = 2 s, so 5 s does too. Level spans
    // 36 dB from -30 to +6, which puts 0 dB at 30 / 36. Pan is (x + 1) / 2, so 0.25 gives 0.625.
    const struct { const char* what; Setter set; int index; float argument; float expected; } cases[] = {
        { "decay 0.01 s", setDecaySeconds, param::decay, 0.01f, 0.0f },
        { "decay 0.02 s", setDecaySeconds, param::decay, 0.02f, 0.0f },
        { "decay 20 s", setDecaySeconds, param::decay, 20.0f, 1.0f },
        { "decay 0.42 s", setDecaySeconds, param::decay, 0.42f, (float) (std::log (0.42 / 0.02) / std::log (600.0)) },
        { "length 0.001 s", setLengthSeconds, param::length, 0.001f, 0.0f },
        { "length 0.3 s", setLengthSeconds, param::length, 0.3f, (float) (std::log (0.3 / 0.005) / std::log (400.0)) },
        { "length 5 s", setLengthSeconds, param::length, 5.0f, 1.0f },
        { "level -40 dB", setLevelDb, param::level, -40.0f, 0.0f },
        { "level 0 dB", setLevelDb, param::level, 0.0f, 30.0f / 36.0f },
        { "level +10 dB", setLevelDb, param::level, 10.0f, 1.0f },
        { "pan -1.5", setPan, param::pan, -1.5f, 0.0f },
        { "pan centre", setPan, param::pan, 0.0f, 0.5f },
        { "pan 0.25", setPan, param::pan, 0.25f, 0.625f },
        { "pan +2", setPan, param::pan, 2.0f, 1.0f },
        { "tension -12 st", setTensionSemitones, param::tension, -12.0f, 0.0f },
        { "tension +12 st", setTensionSemitones, param::tension, 12.0f, 1.0f },
        { "tension +20 st", setTensionSemitones, param::tension, 20.0f, 1.0f },
        { "tone -0.5", setTone, param::tone, -0.5f, 0.0f },
        { "rivets 1.5", setRivets, param::rivets, 1.5f, 1.0f },
        { "pitch 1000 Hz", setPitchHz, param::pitch, 1000.0f, 0.6295f },
    };

    for (const auto& c : cases)
    {
        // Fresh settings for each row, so a value left by an earlier row cannot satisfy a later
        // one.
        VoiceSettings s;
        EXPECT_NEAR (c.set (s, c.argument).params[(size_t) c.index], c.expected, 1e-4f) << c.what;
    }
}

TEST (FactoryTools, SingleSettersReturnTheSameSettingsAndLeaveOtherParametersAlone)
{
    VoiceSettings s;
    const VoiceSettings defaults;
    // The inner setHardness runs first and its returned reference is handed to setClick. The
    // address check below therefore fails if either of them returns a copy, which would make
    // chained calls lose their changes.
    VoiceSettings& returned = setClick (setHardness (s, 0.9f), 0.4f);
    EXPECT_EQ (&returned, &s);

    for (int i = 0; i < param::count; ++i)
    {
        // Everything except the two parameters just set must still equal a default-constructed
        // VoiceSettings, compared exactly because no arithmetic should have touched it.
        if (i != param::hardness && i != param::click)
        {
            EXPECT_EQ (s.params[(size_t) i], defaults.params[(size_t) i]) << voiceParamTable[i].key;
        }
    }

    EXPECT_FLOAT_EQ (s.params[param::hardness], 0.9f);
    EXPECT_FLOAT_EQ (s.params[param::click], 0.4f);

    // These setters take the knob value itself, with no unit to convert, so 0.77 must come back
    // bit for bit.
    const struct { VoiceSettings& (*set) (VoiceSettings&, float) noexcept; int index; } named[] = {
        { setTone, param::tone }, { setInharm, param::inharm }, { setClamp, param::clamp },
        { setPosition, param::position }, { setHardness, param::hardness }, { setClick, param::click },
        { setDensity, param::density }, { setCouple, param::couple }, { setFeedback, param::feedback },
        { setDrive, param::drive }, { setRoom, param::room }, { setRivets, param::rivets },
    };

    for (const auto& n : named)
    {
        VoiceSettings v;
        EXPECT_EQ (n.set (v, 0.77f).params[(size_t) n.index], 0.77f) << voiceParamTable[n.index].key;
    }

    VoiceSettings w;
    // One call fills two parameters: the first argument goes to wires, the second to wireTone,
    // where 1.3 is clamped to 1.
    setWires (w, 0.75f, 1.3f);
    EXPECT_EQ (w.params[param::wires], 0.75f);
    EXPECT_EQ (w.params[param::wireTone], 1.0f);

    VoiceSettings p;
    EXPECT_EQ (setParam (p, param::eqHighGain, 0.9f).params[param::eqHighGain], 0.9f);
    // Called without a group, setChoke selects group 1.
    EXPECT_EQ (setChoke (p).choke, 1);
}

// The factory values must be bit-identical on every machine, so the arithmetic is
// single precision in the written order; these are the values that order gives.
TEST (FactoryTools, SetterArithmeticIsSinglePrecisionInTheWrittenOrder)
{
    VoiceSettings s;
    // The exact result is (-4 + 12) / 24 = 1/3, yet the expected float is the one just below the
    // nearest float to 1/3. Dividing 8 by 24 directly would round to 1.0f / 3.0f instead, so
    // together with the next check this catches a rearranged formula.
    EXPECT_EQ (setTensionSemitones (s, -4.0f).params[param::tension], 0.33333331f);
    EXPECT_LT (s.params[param::tension], 1.0f / 3.0f);
    // Here (2.5 + 12) / 24 = 14.5 / 24 = 29 / 48. Reusing s is fine, since each call overwrites
    // the parameter that is then read.
    EXPECT_EQ (setTensionSemitones (s, 2.5f).params[param::tension], 29.0f / 48.0f);
    EXPECT_EQ (setLevelDb (s, -1.0f).params[param::level], 29.0f / 36.0f);
    EXPECT_EQ (setLevelDb (s, 0.0f).params[param::level], 0.8333333f); // the table's 0 dB
}

TEST (FactoryTools, FactoryVoiceStartsFromTheTableDefaultsWithItsBodyAndExciter)
{
    const FactoryVoice voice ("Gong", bodyCymbal, exciterBow);
    const VoiceSettings defaults;

    EXPECT_EQ (voice.name, juce::String ("Gong"));
    EXPECT_EQ (voice.settings.body, bodyCymbal);
    EXPECT_EQ (voice.settings.exciter, exciterBow);
    EXPECT_EQ (voice.settings.choke, 0);
    // The whole parameter and calibration arrays are compared, so a constructor that adjusted any
    // single entry would fail.
    EXPECT_EQ (voice.settings.params, defaults.params);
    EXPECT_EQ (voice.settings.calibration, defaults.calibration);
}

TEST (FactoryTools, MakeFactoryVoiceAppliesEachTweakInItsOwnUnit)
{
    // Pitch and decay are positional, in Hz and seconds; each tweak pairs a parameter index with a
    // value in that parameter's own unit, so length 2.0 means seconds and level -1.0 means dB.
    const FactoryVoice v = makeFactoryVoice ("Hat", bodyCymbal, exciterStick, Choke::group1, 390.0f, 1.6f,
                                             { { param::tension, -4.0f }, { param::length, 2.0f },
                                               { param::level, -1.0f }, { param::pan, -1.0f },
                                               { param::clamp, 0.85f }, { param::wires, 0.6f } });
    // The expectation goes through the single setters in the same units. Exact equality then holds
    // only if the tweaks end in the same float arithmetic. The wires tweak carries one number, and
    // wireTone is expected at 0.5 beside it.
    VoiceSettings expected;
    expected.body = bodyCymbal;
    expected.choke = 1;
    setPitchHz (expected, 390.0f);
    setDecaySeconds (expected, 1.6f);
    setTensionSemitones (expected, -4.0f);
    setLengthSeconds (expected, 2.0f);
    setLevelDb (expected, -1.0f);
    setPan (expected, -1.0f);
    setClamp (expected, 0.85f);
    setWires (expected, 0.6f, 0.5f);

    EXPECT_EQ (v.settings.choke, 1);
    EXPECT_EQ (v.settings.params, expected.params);
    EXPECT_EQ (makeFactoryVoice ("Kick", bodyMembrane, exciterStick, Choke::none, 54.0f, 0.42f, {}).settings.choke, 0);
}

TEST (FactoryTools, StepAlphabet)
{
    // Characters outside the alphabet count as rests: they write an off step instead of leaving
    // the old one or stopping the parse.
    const struct { char character; Step expected; } cases[] = {
        { 'X', makeStep (127) },           // accent
        { 'x', makeStep (96) },            // normal
        { 'o', makeStep (58) },            // soft
        { 'g', makeStep (36) },            // ghost
        { 'r', makeStep (88, 2) },         // roll of two
        { 't', makeStep (80, 3) },         // roll of three
        { 'f', makeStep (96, 1, true) },   // flam
        { 'd', makeStep (96, 1, false, true) }, // dead stroke
        { '.', Step {} },
        { '-', Step {} },
        { 'Z', Step {} },
        { ' ', Step {} },
        { 'O', Step {} },                  // case matters
        { 'G', Step {} },
    };

    for (const auto& c : cases)
    {
        Pattern p;
        // Starting from a busy step shows that a character replaces the whole step; a parser that
        // set only the velocity would leave chance 50 or nudge -20 behind.
        p.steps[3][0] = busyStep();
        const char text[] = { c.character, '\0' };
        parseLaneString (p, 3, text, 0);

        const Step& got = p.steps[3][0];
        // The casts to int print numbers, as a uint8_t would be streamed as a character.
        EXPECT_TRUE (got == c.expected) << "'" << c.character << "' gave velocity " << (int) got.velocity
                                        << ", repeats " << (int) got.repeats << ", chance " << (int) got.chance;
    }
}

TEST (FactoryTools, ParseLaneStringWritesExactlyItsCharactersAndTheLaneLength)
{
    Pattern p;
    // Fills the whole pattern with a step that no character produces, so an untouched step can be
    // told from a written one.
    for (auto& lane : p.steps)
        for (auto& s : lane)
            s = busyStep();

    // An empty string changes only the lane length.
    parseLaneString (p, 2, "", 12);
    EXPECT_EQ (p.laneLength[2], 12);
    EXPECT_TRUE (p.steps[2][0] == busyStep());

    // A short string leaves the steps after it as they were.
    parseLaneString (p, 5, "x.X", 0);
    EXPECT_EQ (p.laneLength[5], 0);
    EXPECT_EQ (p.steps[5][0].velocity, 96);
    // A dot inside the string clears its step, while step 3, past the end of the string, keeps its
    // content.
    EXPECT_TRUE (p.steps[5][1] == Step {});
    EXPECT_EQ (p.steps[5][2].velocity, 127);
    EXPECT_TRUE (p.steps[5][3] == busyStep());

    // 70 characters write steps 0..63 and nothing else, the next lane included.
    const std::string seventy (70, 'o');
    parseLaneString (p, 7, seventy.c_str(), 64);
    for (int i = 0; i < maxSteps; ++i)
        EXPECT_EQ (p.steps[7][(size_t) i].velocity, 58) << "step " << i;
    // The six surplus characters would land at the start of lane 8 if the write ran past lane 7.
    // The last step of lane 6 guards the other side.
    EXPECT_TRUE (p.steps[8][0] == busyStep());
    EXPECT_TRUE (p.steps[6][63] == busyStep());

    // A string longer than the pattern is stored whole.
    Pattern q;
    parseLaneString (q, 4, "x.x..............", 0);
    // Parsing leaves the pattern's own length alone, even when the text reaches beyond it.
    EXPECT_EQ (q.length, 16);
    EXPECT_TRUE (q.steps[4][16] == Step {});
    EXPECT_EQ (q.steps[4][2].velocity, 96);
}

TEST (FactoryTools, SetKitVoicesFillsFromTheStartAndKeepsTheRest)
{
    const FactoryVoice three[] = {
        FactoryVoice ("A", bodyBar, exciterHand),
        FactoryVoice ("B", bodyBell, exciterBrush),
        FactoryVoice ("C", bodyTube, exciterNoise),
    };

    Kit kit;
    // A body set beforehand on the first voice past the three copied ones, to show that it
    // survives. Its name stays the default, which counts from one: index 3 is "Voice 4".
    kit.voices[3].body = bodySpringRing;
    setKitVoices (kit, "Short", three, 3);
    EXPECT_EQ (kit.name, juce::String ("Short"));
    EXPECT_EQ (kit.voiceNames[0], juce::String ("A"));
    EXPECT_EQ (kit.voices[2].exciter, exciterNoise);
    EXPECT_EQ (kit.voiceNames[3], juce::String ("Voice 4"));
    EXPECT_EQ (kit.voices[3].body, bodySpringRing);

    std::vector<FactoryVoice> twenty;
    // Four entries more than the kit is expected to take, named "out" so that a copy of the wrong
    // entry shows up by name.
    for (int i = 0; i < 20; ++i)
        twenty.push_back (FactoryVoice (i < 16 ? "in" : "out", bodyPlate, exciterPluck));
    twenty[15].settings.calibration = { 0.5f, 2.0f, 3.0f }; // copied whole, calibration included

    Kit full;
    setKitVoices (full, "Long", twenty.data(), (int) twenty.size());
    for (int i = 0; i < numVoices; ++i)
    {
        EXPECT_EQ (full.voiceNames[(size_t) i], juce::String ("in"));
        EXPECT_EQ (full.voices[(size_t) i].body, bodyPlate);
    }
    EXPECT_EQ (full.voices[15].calibration[2], 3.0f);
}

TEST (FactoryTools, SetupPatternResetsThePatternAndSetsItsHeader)
{
    Song song;
    // Dirties fields that the call below takes no argument for, so they can only change through
    // the reset.
    auto& old = song.patterns[5];
    old.steps[0][0].velocity = 100;
    old.moves.push_back ({ 0, 0, param::pitch, 0.5f });
    old.swing = 60;
    old.fill = 2;
    old.laneLength[9] = 7;

    Pattern& p = setupPattern (song, 5, 20, 1, 5);
    // The pattern is reset in place, so the returned reference and the old one name the same
    // object and the caller can go on filling it.
    EXPECT_EQ (&p, &song.patterns[5]);
    EXPECT_EQ (p.length, 20);
    EXPECT_EQ (p.resolution, 1);
    EXPECT_EQ (p.beatsPerBar, 5);
    // After the reset swing and fill hold -1 and the lane length 0, not the 60, 2 and 7 stored
    // above.
    EXPECT_EQ (p.swing, -1);
    EXPECT_EQ (p.fill, -1);
    EXPECT_EQ (p.laneLength[9], 0);
    EXPECT_TRUE (p.steps[0][0] == Step {});
    EXPECT_TRUE (p.moves.empty());
}
