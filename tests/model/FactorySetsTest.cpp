// The factory sets are what every user hears first. The expected values here are
// typed from the sound designer's sheets, not derived from the builders, so a
// slip in either shows up as a mismatch.

#include "model/factory/FactorySets.h"
#include "model/setfile/SongXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace tambrel;

namespace
{
// The engine's unit mappings, inverted in double precision, independently of the builders' tools.
double clampUnit (double v) { return v < 0.0 ? 0.0 : std::min (v, 1.0); }

// Turns an amount in the sheets' units into the 0 to 1 value a parameter stores. The three
// logarithmic cases need an amount above 0; indices without a case of their own are already 0 to 1
// and are only clamped.
double normalised (int index, double amount)
{
    switch (index)
    {
        // 0 is 20 Hz and 1 is 10000 Hz, with equal steps for equal frequency ratios. 54 Hz gives
        // log 2.7 / log 500, about 0.1598.
        case param::pitch:   return clampUnit (std::log (amount / 20.0) / std::log (500.0));
        // The range runs from 0.02 s to 12 s, because 0.02 * 600 is 12.
        case param::decay:   return clampUnit (std::log (amount / 0.02) / std::log (600.0));
        // The range runs from 0.005 s to 2 s, so the 2 s of the bowed cymbal lands on 1.
        case param::length:  return clampUnit (std::log (amount / 0.005) / std::log (400.0));
        // -12 to +12 semitones map to 0 to 1 with no bend at 0.5; 2.5 semitones give 29/48.
        case param::tension: return clampUnit ((amount / 12.0 + 1.0) * 0.5);
        // -30 to +6 dB map to 0 to 1, so an unchanged level of 0 dB is 30/36 and -1 dB is 29/36.
        case param::level:   return clampUnit ((amount + 30.0) / 36.0);
        // The sheets count pan from -1 at the left to 1 at the right; -0.4 becomes 0.3.
        case param::pan:     return clampUnit ((amount + 1.0) * 0.5);
        default:             return clampUnit (amount);
    }
}

// Reads a lane back in the step alphabet; '?' marks a step no character makes.
std::string laneText (const Pattern& p, int lane, size_t count)
{
    // The caller must keep count within the stored steps of a lane, as the index is not checked.
    std::string text;
    for (size_t i = 0; i < count; ++i)
    {
        const Step& s = p.steps[(size_t) lane][i];
        char c = '?';
        // No character stands for a changed chance, nudge or strike, so such a step stays '?' and
        // fails the comparison with the sheet.
        if (s.chance == 100 && s.nudge == 0 && s.strike == 0)
        {
            // Velocity alone does not settle the character: 96 can be a plain hit, a flam or a
            // dead stroke. This flag separates the plain ones from the rest.
            const auto plain = s.repeats == 1 && ! s.flam && ! s.dead;
            // The whole step is compared, not only its velocity, so a silent step with some other
            // field changed does not pass as a rest.
            if (s == Step {}) c = '.';
            else if (plain && s.velocity == 127) c = 'X';
            else if (plain && s.velocity == 96) c = 'x';
            else if (plain && s.velocity == 58) c = 'o';
            else if (plain && s.velocity == 36) c = 'g';
            else if (s.velocity == 88 && s.repeats == 2 && ! s.flam && ! s.dead) c = 'r';
            else if (s.velocity == 80 && s.repeats == 3 && ! s.flam && ! s.dead) c = 't';
            else if (s.velocity == 96 && s.repeats == 1 && s.flam && ! s.dead) c = 'f';
            else if (s.velocity == 96 && s.repeats == 1 && ! s.flam && s.dead) c = 'd';
        }
        text += c;
    }
    return text;
}

bool laneHasHits (const Pattern& p, int lane)
{
    // The search covers every stored step, including those beyond the pattern's or the lane's
    // length, so stray hits there count too.
    for (const auto& s : p.steps[(size_t) lane])
        if (s.velocity > 0)
            return true;
    return false;
}

bool isDefaultPattern (const Pattern& p)
{
    const Pattern d;
    // Header fields are compared with a freshly made pattern, so this follows the model if its
    // defaults change.
    if (p.length != d.length || p.resolution != d.resolution || p.beatsPerBar != d.beatsPerBar
        || p.swing != d.swing || p.fill != d.fill || p.laneLength != d.laneLength || ! p.moves.empty())
        return false;
    // Steps need their own pass over all lanes; one changed field in one step is enough to make
    // the pattern count as used.
    for (const auto& lane : p.steps)
        for (const auto& s : lane)
            if (s != Step {})
                return false;
    return true;
}

void expectEveryFieldInRange (const Song& song, const char* setName)
{
    // The set's name is added to each failure message, since the same checks run for every set.
    SCOPED_TRACE (setName);
    const Song defaults;

    EXPECT_EQ (song.kit.name, juce::String (setName));
    for (int v = 0; v < numVoices; ++v)
    {
        const auto& voice = song.kit.voices[(size_t) v];
        EXPECT_TRUE (voice.body >= 0 && voice.body < bodyCount) << "voice " << v;
        EXPECT_TRUE (voice.exciter >= 0 && voice.exciter < exciterCount) << "voice " << v;
        // The factory sets use a single choke group, 1, besides 0 for none.
        EXPECT_TRUE (voice.choke == 0 || voice.choke == 1) << "voice " << v;
        for (int i = 0; i < param::count; ++i)
        {
            const float value = voice.params[(size_t) i];
            EXPECT_TRUE (value >= 0.0f && value <= 1.0f) << "voice " << v << " " << voiceParamTable[i].key << " = " << value;
        }
        // Every voice is compared with the calibration of a new song's voice 0, so a builder that
        // stored a measured value would fail.
        EXPECT_EQ (voice.calibration, defaults.kit.voices[0].calibration) << "voice " << v;
        EXPECT_FALSE (song.kit.voiceNames[(size_t) v].isEmpty());
        // A name equal to the default for the same voice shows that a builder skipped it.
        EXPECT_NE (song.kit.voiceNames[(size_t) v], defaults.kit.voiceNames[(size_t) v]) << "voice " << v << " left unnamed";
    }

    // Counts the patterns that differ from an empty one; the chain checks further down need the
    // final figure, so they have to follow this loop.
    int usedPatterns = 0;
    for (int pi = 0; pi < numPatterns; ++pi)
    {
        const auto& p = song.patterns[(size_t) pi];
        SCOPED_TRACE ("pattern " + std::to_string (pi));
        EXPECT_TRUE (p.length >= 1 && p.length <= maxSteps);
        EXPECT_TRUE (p.resolution >= 0 && p.resolution <= 4);
        EXPECT_TRUE (p.beatsPerBar >= 1 && p.beatsPerBar <= 16);
        // -1 lies outside the 50 to 75 allowed for the song's swing, so no factory pattern brings
        // a swing value of its own.
        EXPECT_EQ (p.swing, -1);
        // -1 stands for no fill; other values index a pattern.
        EXPECT_TRUE (p.fill >= -1 && p.fill < numPatterns);
        EXPECT_TRUE (p.moves.empty());
        for (int lane = 0; lane < numLanes; ++lane)
        {
            // 0 is allowed here and marks a lane without a length of its own.
            EXPECT_TRUE (p.laneLength[(size_t) lane] >= 0 && p.laneLength[(size_t) lane] <= maxSteps);
            for (const auto& s : p.steps[(size_t) lane])
            {
                EXPECT_LE (s.velocity, 127);
                EXPECT_EQ (s.chance, 100);
                EXPECT_TRUE (s.repeats >= 1 && s.repeats <= 8);
                EXPECT_EQ (s.nudge, 0);
                EXPECT_EQ (s.strike, 0);
            }
        }
        if (! isDefaultPattern (p))
        {
            // If patterns 0, 1 and 3 were used, the count would be 2 on reaching index 3 and the
            // check would fail.
            EXPECT_EQ (pi, usedPatterns) << "the used patterns come first, without gaps";
            ++usedPatterns;
        }
    }
    EXPECT_TRUE (usedPatterns == 3 || usedPatterns == 4);

    // An empty chain would pass the loop below without a single check, so it is ruled out first.
    ASSERT_FALSE (song.chain.empty());
    for (const auto& item : song.chain)
    {
        // The limit is the number of used patterns, not numPatterns, so an item pointing at an
        // existing but empty pattern fails.
        EXPECT_TRUE (item.pattern >= 0 && item.pattern < usedPatterns) << "the chain plays an empty pattern";
        EXPECT_TRUE (item.repeats >= 1 && item.repeats <= 64);
    }

    EXPECT_TRUE (song.tempo >= 30.0 && song.tempo <= 300.0);
    EXPECT_TRUE (song.swing >= 50 && song.swing <= 75);
    EXPECT_TRUE (song.roomSize >= 0.0f && song.roomSize <= 1.0f);

    // Every set keeps the document defaults outside tempo, swing and room size.
    EXPECT_EQ (song.humanize, defaults.humanize);
    EXPECT_EQ (song.songMode, defaults.songMode);
    EXPECT_EQ (song.loopSong, defaults.loopSong);
    EXPECT_EQ (song.roomDamp, defaults.roomDamp);
    // Mutes and solos are compared with 0 itself instead of the defaults, so no lane may start
    // silenced even if the defaults change.
    EXPECT_EQ (song.mutes, 0u);
    EXPECT_EQ (song.solos, 0u);
    EXPECT_EQ (song.delayTime, defaults.delayTime);
    EXPECT_EQ (song.delayFeedback, defaults.delayFeedback);
    EXPECT_EQ (song.delayTone, defaults.delayTone);
    EXPECT_EQ (song.delayPing, defaults.delayPing);
    EXPECT_EQ (song.plateSize, defaults.plateSize);
    EXPECT_EQ (song.plateTone, defaults.plateTone);
    EXPECT_EQ (song.roomReturn, defaults.roomReturn);
    EXPECT_EQ (song.delayReturn, defaults.delayReturn);
    EXPECT_EQ (song.plateReturn, defaults.plateReturn);
    EXPECT_EQ (song.returnMutes, 0);
    EXPECT_EQ (song.glue, defaults.glue);
    EXPECT_EQ (song.version, 0u);
}
} // namespace

TEST (FactorySets, TableNamesTheSixSetsInProgramOrder)
{
    // This order is part of what is tested: later tests address the sets by these indices, so
    // moving one breaks their tables as well.
    const char* const names[] = { "Studio", "Circuit", "Hands", "Foundry", "Outside", "Late Set" };

    // Stops the test if the count is wrong, before the loop reads six table entries.
    ASSERT_EQ (factorySetCount(), 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_STREQ (factorySets[i].name, names[i]);
        EXPECT_EQ (factorySetName (i), juce::String (names[i]));
        EXPECT_GT (std::strlen (factorySets[i].description), 0u);
        // Calls the table's own build function, which ties the name in the table to the name
        // written into the kit.
        EXPECT_EQ (factorySets[i].build().kit.name, juce::String (names[i]));
    }

    // An index below or past the table gives an empty name, while building falls back to Studio,
    // so a caller still gets a usable song.
    for (int outside : { -1, 6, 1000 })
    {
        EXPECT_TRUE (factorySetName (outside).isEmpty()) << outside;
        EXPECT_EQ (buildFactorySet (outside).kit.name, juce::String ("Studio")) << outside;
    }
}

TEST (FactorySets, EverySetIsAWellFormedDocument)
{
    for (int i = 0; i < factorySetCount(); ++i)
        expectEveryFieldInRange (buildFactorySet (i), factorySets[i].name);
}

TEST (FactorySets, BuildingASetTwiceWritesTheSameSetFile)
{
    for (int i = 0; i < factorySetCount(); ++i)
    {
        // Comparing the written text covers everything the set file stores without a field list
        // here. A builder that kept state between calls or left a value unset could make the two
        // differ.
        const auto first = writeSongXml (buildFactorySet (i));
        const auto second = writeSongXml (buildFactorySet (i));
        ASSERT_NE (first, nullptr);
        EXPECT_EQ (first->toString(), second->toString()) << factorySets[i].name;
    }
}

TEST (FactorySets, GlobalsPatternHeadersAndChains)
{
    // The values follow this order in the table: { 20, 2, 5, -1 } is 20 steps, resolution 2, five
    // beats per bar and no fill.
    struct Header { int length, resolution, beatsPerBar, fill; };
    const struct
    {
        int set;
        double tempo;
        int swing;
        float roomSize;
        std::vector<Header> patterns;
        // Each pair is a pattern index and its repeat count, so { 1, 3 } plays pattern 1 three
        // times.
        std::vector<std::pair<int, int>> chain;
    } cases[] = {
        { 0, 96, 54, 0.35f, { { 16, 2, 4, 3 }, { 16, 2, 4, 3 }, { 16, 2, 4, -1 }, { 16, 2, 4, -1 } },
          { { 0, 4 }, { 1, 3 }, { 3, 1 }, { 2, 2 }, { 1, 4 } } },
        { 1, 124, 56, 0.25f, { { 16, 2, 4, 3 }, { 16, 2, 4, 3 }, { 16, 2, 4, -1 }, { 16, 2, 4, -1 } },
          { { 0, 4 }, { 1, 4 }, { 2, 2 }, { 3, 1 }, { 1, 8 } } },
        { 2, 104, 50, 0.35f, { { 16, 2, 4, 3 }, { 12, 1, 4, -1 }, { 16, 2, 4, 3 }, { 16, 2, 4, -1 } },
          { { 0, 4 }, { 1, 4 }, { 2, 4 }, { 3, 1 }, { 0, 4 } } },
        { 3, 84, 50, 0.55f, { { 16, 0, 4, -1 }, { 20, 2, 5, -1 }, { 32, 2, 4, -1 } },
          { { 0, 4 }, { 1, 4 }, { 2, 2 }, { 0, 4 } } },
        { 4, 110, 52, 0.45f, { { 16, 2, 4, -1 }, { 14, 2, 4, -1 }, { 32, 2, 4, -1 } },
          { { 0, 4 }, { 1, 4 }, { 2, 2 }, { 0, 4 } } },
        { 5, 132, 50, 0.35f, { { 12, 1, 4, 2 }, { 24, 1, 4, 2 }, { 12, 1, 4, -1 } },
          { { 0, 4 }, { 1, 4 }, { 2, 1 }, { 1, 4 } } },
    };

    for (const auto& c : cases)
    {
        const Song song = buildFactorySet (c.set);
        SCOPED_TRACE (factorySets[c.set].name);

        // Tempo and room size are compared exactly, without a tolerance; the table holds the room
        // size as a single-precision constant for that reason.
        EXPECT_EQ (song.tempo, c.tempo);
        EXPECT_EQ (song.swing, c.swing);
        EXPECT_EQ (song.roomSize, c.roomSize);

        for (size_t pi = 0; pi < c.patterns.size(); ++pi)
        {
            const auto& p = song.patterns[pi];
            const auto& want = c.patterns[pi];
            EXPECT_EQ (p.length, want.length) << "pattern " << pi;
            EXPECT_EQ (p.resolution, want.resolution) << "pattern " << pi;
            EXPECT_EQ (p.beatsPerBar, want.beatsPerBar) << "pattern " << pi;
            EXPECT_EQ (p.fill, want.fill) << "pattern " << pi;
        }
        // Patterns past the table's list must be untouched. A set with three listed patterns is
        // checked from index 3 on, so an extra one cannot slip in.
        for (size_t pi = c.patterns.size(); pi < (size_t) numPatterns; ++pi)
            EXPECT_TRUE (isDefaultPattern (song.patterns[pi])) << "pattern " << pi;

        // The sizes must agree before the loop, which indexes both chains by the expected length.
        ASSERT_EQ (song.chain.size(), c.chain.size());
        for (size_t k = 0; k < c.chain.size(); ++k)
        {
            EXPECT_EQ (song.chain[k].pattern, c.chain[k].first) << "chain item " << k;
            EXPECT_EQ (song.chain[k].repeats, c.chain[k].second) << "chain item " << k;
        }
    }
}

TEST (FactorySets, SpotVoices)
{
    using namespace param;
    // Pitch and decay have their own columns because every row gives them. The list at the end
    // names only the parameters that the sheet moves away from their defaults.
    const struct
    {
        int set, voice;
        const char* name;
        BodyType body;
        ExciterType exciter;
        int choke;
        double hz, decaySeconds;
        std::vector<std::pair<int, double>> others; // in the setters' units
    } cases[] = {
        { 0, 0, "Kick", bodyMembrane, exciterStick, 0, 54, 0.42,
          { { tone, 0.22 }, { tension, 2.5 }, { position, 0.06 }, { hardness, 0.55 }, { click, 0.35 }, { room, 0.12 }, { level, -1 } } },
        { 0, 1, "Snare", bodyMembrane, exciterStick, 0, 188, 0.38,
          { { tone, 0.55 }, { tension, 0.6 }, { position, 0.33 }, { hardness, 0.86 }, { click, 0.35 }, { wires, 0.75 }, { wireTone, 0.55 }, { room, 0.28 } } },
        { 0, 5, "Pedal hat", bodyCymbal, exciterStick, 1, 390, 1.6,
          { { tone, 0.8 }, { clamp, 1 }, { position, 0.6 }, { hardness, 0.3 }, { click, 0.1 }, { room, 0.15 }, { level, -6 }, { pan, 0.25 } } },
        { 0, 13, "Shaker", bodyAirPocket, exciterShaker, 0, 3200, 0.03,
          { { hardness, 0.7 }, { click, 0.8 }, { length, 0.09 }, { density, 0.45 }, { level, -8 }, { pan, 0.45 } } },
        { 0, 15, "Conga", bodyMembrane, exciterHand, 0, 200, 0.4,
          { { inharm, 0.42 }, { tension, 0.8 }, { position, 0.7 }, { click, 0.4 }, { room, 0.25 }, { level, -3 }, { pan, 0.2 } } },

        { 1, 0, "Boom", bodyMembrane, exciterStick, 0, 47, 0.9,
          { { tone, 0.05 }, { inharm, 0.3 }, { tension, 11 }, { position, 0 }, { hardness, 0.35 }, { click, 0.15 }, { room, 0.05 } } },
        { 1, 6, "Open hat", bodyCymbal, exciterStick, 1, 620, 1.2,
          { { tone, 0.9 }, { inharm, 0.65 }, { clamp, 0.2 }, { position, 0.7 }, { hardness, 0.9 }, { level, -7 }, { pan, -0.2 } } },
        { 1, 10, "Zap", bodyMembrane, exciterStick, 0, 1900, 0.25,
          { { tone, 0.2 }, { tension, 12 }, { position, 0 }, { hardness, 0.7 }, { click, 0 }, { room, 0.3 }, { level, -8 } } },
        { 1, 14, "Blip", bodyTunedBar, exciterStick, 0, 880, 0.15,
          { { tension, -4 }, { position, 0.1 }, { hardness, 0.8 }, { room, 0.3 }, { level, -8 }, { pan, -0.4 } } },
        { 1, 15, "Hiss", bodyAirPocket, exciterNoise, 0, 6000, 0.02,
          { { hardness, 0.9 }, { click, 0.9 }, { length, 0.04 }, { level, -10 }, { pan, 0.4 } } },

        { 2, 0, "Cajon bass", bodyMembrane, exciterHand, 0, 88, 0.25,
          { { tone, 0.3 }, { position, 0.05 }, { hardness, 0.4 }, { wires, 0.35 }, { wireTone, 0.3 } } },
        { 2, 3, "Snap", bodyAirPocket, exciterClap, 0, 2000, 0.04,
          { { hardness, 0.8 }, { click, 0.8 }, { density, 0 }, { room, 0.35 }, { level, -6 }, { pan, -0.3 } } },
        { 2, 10, "Guiro", bodyTube, exciterScrape, 0, 700, 0.15,
          { { tone, 0.6 }, { hardness, 0.8 }, { click, 0.5 }, { length, 0.25 }, { density, 0.55 }, { room, 0.25 }, { level, -6 }, { pan, -0.35 } } },
        { 2, 11, "Triangle", bodyBar, exciterStick, 0, 1300, 3.5,
          { { tone, 0.9 }, { position, 0.85 }, { hardness, 1 }, { room, 0.3 }, { level, -12 }, { pan, 0.4 } } },

        { 3, 5, "Chain tight", bodyPlate, exciterShaker, 1, 1200, 0.3,
          { { clamp, 0.6 }, { hardness, 0.9 }, { click, 0.4 }, { length, 0.06 }, { density, 0.3 }, { level, -9 }, { pan, 0.3 } } },
        { 3, 6, "Bowed cymbal", bodyCymbal, exciterBow, 1, 320, 5,
          { { tone, 0.7 }, { position, 0.95 }, { length, 2 }, { room, 0.5 }, { level, -6 }, { pan, -0.3 } } },
        { 3, 10, "Gong", bodyCymbal, exciterStick, 0, 95, 8,
          { { tone, 0.6 }, { tension, -2 }, { position, 0.1 }, { hardness, 0.3 }, { click, 0.1 }, { room, 0.4 }, { level, -3 } } },
        { 3, 14, "Spring", bodySpringRing, exciterStick, 0, 220, 1.5,
          { { position, 0.3 }, { hardness, 0.7 }, { room, 0.35 }, { level, -6 }, { pan, -0.2 } } },

        { 4, 0, "Bloom kick", bodyMembrane, exciterStick, 0, 55, 1.5,
          { { tone, 0.15 }, { tension, 6 }, { position, 0.05 }, { hardness, 0.5 }, { couple, 0.3 }, { feedback, 0.55 }, { room, 0.1 }, { level, -2 } } },
        { 4, 1, "Wired bell", bodyBell, exciterStick, 0, 330, 2,
          { { tone, 0.6 }, { position, 0.3 }, { hardness, 0.9 }, { wires, 0.8 }, { wireTone, 0.6 }, { couple, 0.5 }, { room, 0.3 }, { level, -5 } } },
        { 4, 6, "Ring pluck", bodySpringRing, exciterPluck, 0, 110, 2,
          { { inharm, 0.6 }, { position, 0.3 }, { hardness, 0.8 }, { room, 0.3 }, { level, -5 }, { pan, 0.2 } } },
        { 4, 10, "Feedback plate", bodyPlate, exciterStick, 0, 300, 2,
          { { tone, 0.6 }, { position, 0.4 }, { hardness, 0.8 }, { feedback, 0.7 }, { drive, 0.3 }, { room, 0.3 }, { level, -8 }, { pan, -0.3 } } },
        { 4, 12, "Rubber", bodyMembrane, exciterStick, 0, 70, 0.3,
          { { tone, 0.1 }, { inharm, 0.2 }, { tension, -12 }, { position, 0.1 }, { hardness, 0.3 }, { level, -3 } } },

        { 5, 1, "Brush swish", bodyMembrane, exciterBrush, 0, 190, 0.4,
          { { hardness, 0.55 }, { click, 0.5 }, { length, 0.45 }, { wires, 0.6 }, { room, 0.3 }, { level, -3 } } },
        { 5, 6, "Hat open", bodyCymbal, exciterStick, 1, 360, 1.8,
          { { tone, 0.7 }, { clamp, 0.15 }, { position, 0.55 }, { level, -9 }, { pan, 0.3 } } },
        { 5, 14, "Sizzle ride", bodyCymbal, exciterStick, 0, 265, 6,
          { { tone, 0.7 }, { position, 0.45 }, { hardness, 0.75 }, { click, 0.4 }, { room, 0.3 }, { level, -7 }, { pan, -0.35 }, { rivets, 0.7 } } },
        { 5, 15, "Triangle", bodyBar, exciterStick, 0, 1250, 3,
          { { tone, 0.9 }, { position, 0.85 }, { hardness, 1 }, { room, 0.35 }, { level, -13 }, { pan, 0.4 } } },
    };

    for (const auto& c : cases)
    {
        const Song song = buildFactorySet (c.set);
        const auto& voice = song.kit.voices[(size_t) c.voice];
        // The trace names set, voice index and expected name, as the same voice number occurs in
        // several sets.
        SCOPED_TRACE (std::string (factorySets[c.set].name) + " voice " + std::to_string (c.voice) + " " + c.name);

        EXPECT_EQ (song.kit.voiceNames[(size_t) c.voice], juce::String (c.name));
        EXPECT_EQ (voice.body, c.body);
        EXPECT_EQ (voice.exciter, c.exciter);
        EXPECT_EQ (voice.choke, c.choke);

        // The expected values start from the parameter table's defaults and are then overwritten
        // by the row. A parameter that the builder changed but the sheet does not mention
        // therefore fails too.
        std::vector<double> expected;
        for (const auto& row : voiceParamTable)
            expected.push_back (row.defaultValue);
        // The defaults must already be in place, since these lines index into the vector instead
        // of appending to it.
        expected[pitch] = normalised (pitch, c.hz);
        expected[decay] = normalised (decay, c.decaySeconds);
        // The amounts are in the sheets' units and go through the same conversion; a level of -6,
        // for instance, becomes 24/36.
        for (const auto& other : c.others)
            expected[(size_t) other.first] = normalised (other.first, other.second);

        // The tolerance leaves room for single-precision rounding against the double-precision
        // values here. On the level scale 2e-6 is under 0.0001 dB, so a mistyped amount still
        // stands out.
        for (int i = 0; i < param::count; ++i)
            EXPECT_NEAR (voice.params[(size_t) i], expected[(size_t) i], 2e-6) << voiceParamTable[i].key;
    }

    // Values whose exact single-precision result the sheets fix.
    const Song studio = buildStudio();
    // Exact equality is meant here: the tolerance above would hide a change in how the value is
    // rounded.
    EXPECT_EQ (studio.kit.voices[0].params[param::level], 29.0f / 36.0f);    // -1 dB
    EXPECT_EQ (studio.kit.voices[0].params[param::tension], 29.0f / 48.0f);  // 2.5 semitones
    // The float nearest to 1/3 is 0.33333334. Working out (-4 / 12 + 1) * 0.5 with every step
    // rounded to single precision ends one float lower, and that is the value pinned here.
    EXPECT_EQ (buildCircuit().kit.voices[14].params[param::tension], 0.33333331f); // -4 semitones
}

TEST (FactorySets, SpotLanes)
{
    // Steps use the alphabet that laneText writes. A string may be longer than its lane or
    // pattern, because the hits stored past the end are checked as well; the row with lane length
    // 12 has 16 characters.
    const struct { int set, pattern, lane, laneLength; const char* steps; } cases[] = {
        { 0, 0, 4, 0, "x.x.x.x.x.x.x.xo" },
        { 0, 1, 13, 6, "x.ox.o" },
        { 0, 2, 10, 0, "x.x.x.x.x.x.x.x." },
        { 0, 3, 1, 0, "..o.x.oo.......f" },
        { 0, 3, 4, 0, "x.x.............." }, // one step longer than its pattern
        { 1, 0, 12, 5, "x..x." },
        { 1, 1, 4, 0, "x.xrx.x.x.xrx.x." },
        { 1, 1, 14, 13, "x......x....." },
        { 1, 2, 10, 12, "x.....x.....x..." }, // longer than its lane
        { 1, 3, 1, 0, "x.x.x.x.rrrrtttt" },
        { 2, 0, 14, 0, "x..x..x...x.x..." },
        { 2, 1, 5, 0, "xoxxoxxoxxox" },
        { 2, 2, 1, 0, "....X.......X..o" },
        { 2, 2, 15, 15, "x..x..x..x..x..x" },
        { 2, 3, 9, 0, "x.x.x.x........." },
        { 3, 0, 13, 12, "x.......x..." },
        { 3, 1, 5, 0, "x.x.x.x.x.x.x.x.x.x." },
        { 3, 1, 12, 8, "x......." },
        { 3, 2, 6, 0, "X..............................." },
        { 3, 2, 15, 24, "........x......................." },
        { 4, 0, 6, 9, "..x....x.." },
        { 4, 0, 7, 5, "x..." },
        { 4, 1, 12, 10, "x.....x..." },
        { 4, 2, 10, 0, "....x.......x.......x.......x..." },
        { 5, 0, 0, 0, "g..g..g..g.." },
        { 5, 0, 2, 0, ".........o.." },
        { 5, 1, 0, 0, "g..g..g..g..g..g..g..g.o" },
        { 5, 1, 14, 0, "............X..x.xX..x.x" },
        { 5, 2, 9, 0, "x.xx........" },
    };

    for (const auto& c : cases)
    {
        const Song song = buildFactorySet (c.set);
        const Pattern& p = song.patterns[(size_t) c.pattern];
        SCOPED_TRACE (std::string (factorySets[c.set].name) + " pattern " + std::to_string (c.pattern)
                      + " lane " + std::to_string (c.lane));

        // The lane length is checked apart from the text, since the steps alone do not show where
        // a lane starts over.
        EXPECT_EQ (p.laneLength[(size_t) c.lane], c.laneLength);
        // Reads exactly as many steps as the row spells out, so trailing dots in the table are
        // checked as real rests.
        EXPECT_EQ (laneText (p, c.lane, std::strlen (c.steps)), c.steps);
        // Everything after the written text must be rests up to maxSteps. A '?' fails here as
        // surely as a hit, so a changed but silent step is found too.
        EXPECT_EQ (laneText (p, c.lane, maxSteps).substr (std::strlen (c.steps)),
                   std::string (maxSteps - std::strlen (c.steps), '.'));
    }
}

TEST (FactorySets, OnlyTheWrittenLanesHoldHits)
{
    // Each list must be in ascending order, since it is compared with lanes gathered from 0
    // upwards.
    const struct { int set, pattern; std::vector<int> lanes; } cases[] = {
        { 0, 0, { 0, 1, 4, 11 } },          { 0, 1, { 0, 1, 4, 6, 13 } },
        { 0, 2, { 0, 1, 10, 12 } },         { 0, 3, { 0, 1, 4, 7, 8, 9, 14 } },
        { 1, 0, { 0, 3, 4, 5, 12 } },       { 1, 1, { 0, 1, 3, 4, 6, 13, 14 } },
        { 1, 2, { 3, 10, 14, 15 } },        { 1, 3, { 0, 1, 7, 8, 9 } },
        { 2, 0, { 0, 2, 4, 7, 8, 14 } },    { 2, 1, { 0, 5, 7, 8, 12, 13 } },
        { 2, 2, { 0, 1, 4, 6, 15 } },       { 2, 3, { 2, 7, 8, 9 } },
        { 3, 0, { 0, 2, 7, 8, 9, 13 } },    { 3, 1, { 0, 1, 5, 10, 12 } },
        { 3, 2, { 3, 6, 11, 12, 15 } },
        { 4, 0, { 0, 1, 2, 5, 6, 7, 14 } }, { 4, 1, { 0, 3, 4, 8, 12 } },
        { 4, 2, { 0, 9, 10, 11, 15 } },
        { 5, 0, { 0, 1, 2, 5, 10 } },       { 5, 1, { 0, 1, 5, 10, 13, 14 } },
        { 5, 2, { 5, 7, 8, 9 } },
    };

    for (const auto& c : cases)
    {
        const Song song = buildFactorySet (c.set);
        const Pattern& p = song.patterns[(size_t) c.pattern];
        std::vector<int> lanes;
        // A missing lane and an extra one both make the lists differ. Together with the spot
        // checks this catches a lane written to the wrong row even where its steps are not listed.
        for (int lane = 0; lane < numLanes; ++lane)
            if (laneHasHits (p, lane))
                lanes.push_back (lane);
        EXPECT_EQ (lanes, c.lanes) << factorySets[c.set].name << " pattern " << c.pattern;
    }
}

TEST (FactorySets, StudioIsWhatANewProcessorStartsWith)
{
    // Index 0 is also what an index outside the table falls back to, so these few marks fix both
    // results.
    const Song song = buildFactorySet (0);
    EXPECT_EQ (song.tempo, 96.0);
    EXPECT_EQ (song.swing, 54);
    EXPECT_EQ (song.kit.name, juce::String ("Studio"));
    EXPECT_EQ (song.kit.voiceNames[0], juce::String ("Kick"));
    EXPECT_EQ (song.kit.voices[0].body, bodyMembrane);
    EXPECT_EQ (song.kit.voices[0].exciter, exciterStick);
    // The first item is read below, so the size check has to stop the test on a mismatch.
    ASSERT_EQ (song.chain.size(), 5u);
    EXPECT_EQ (song.chain[0].pattern, 0);
    EXPECT_EQ (song.chain[0].repeats, 4);
}
