/*
 * Pins the default values of the song document and the behaviour of its pattern helpers. A fresh
 * document and the parameter table are compared with literal values, so a default changed in the
 * model has to be changed here too. The helpers that clear, reset and filter a pattern are run on
 * patterns filled with non-default data, and the last test changes a copy and then looks at the
 * original. The tests share no state, so their order does not matter.
 */
#include "model/Song.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace tambrel;

TEST (Song, DefaultDocument)
{
    const Song song;
    EXPECT_EQ (song.kit.name, "Init");
    for (int i = 0; i < numVoices; ++i)
    {
        // Names count from 1 while indices count from 0: index 15 is "Voice 16".
        EXPECT_EQ (song.kit.voiceNames[(size_t) i], "Voice " + juce::String (i + 1));
        const auto& v = song.kit.voices[(size_t) i];
        EXPECT_EQ (v.body, bodyMembrane);
        EXPECT_EQ (v.exciter, exciterStick);
        EXPECT_EQ (v.choke, 0);
        // This ties a fresh voice to the table; the table's own numbers are checked against
        // literals in the next test.
        for (int p = 0; p < param::count; ++p)
            EXPECT_EQ (v.params[(size_t) p], voiceParamTable[p].defaultValue);
        EXPECT_EQ (v.calibration, (std::array<float, 3> { 1.0f, 1.0f, 1.0f }));
    }

    // ASSERT stops the test here on an empty chain, because chain[0] below would read outside the
    // vector.
    ASSERT_EQ (song.chain.size(), 1u);
    EXPECT_EQ (song.chain[0], (ChainItem { 0, 1 }));
    EXPECT_FALSE (song.songMode);
    EXPECT_TRUE (song.loopSong);
    EXPECT_EQ (song.tempo, 120.0);
    EXPECT_EQ (song.swing, 50);
    EXPECT_FLOAT_EQ (song.humanize, 0.2f);
    EXPECT_EQ (song.delayTime, 3);
    EXPECT_TRUE (song.delayPing);
    EXPECT_EQ (song.version, 0u);

    for (const auto& pattern : song.patterns)
    {
        EXPECT_EQ (pattern.length, 16);
        EXPECT_EQ (pattern.resolution, 2);
        EXPECT_EQ (pattern.swing, -1);
        EXPECT_EQ (pattern.fill, -1);
        for (const auto& lane : pattern.steps)
            for (const auto& step : lane)
                EXPECT_EQ (step, (Step { 0, 100, 1, 0, 0, false, false }));
    }
}

TEST (Song, ParameterTableKeysAreUniqueAndTheListsStartAtZero)
{
    // One default per parameter, in table order. A parameter added to the table needs its number
    // at the same position, or the loop below compares shifted values and runs past the end of
    // this array.
    const float defaults[] = { 0.35f, 0.45f, 0.5f, 0.5f, 0.5f, 0, 0.25f, 0.6f, 0.2f, 0.4f, 0.5f, 0, 0.5f, 0, 0, 0,
                               0.2f, 0.8333333f, 0.5f, 0.25f, 0, 0, 0, 0, 0, 0.4f, 0.5f, 0.45f, 0.5f, 0.35f, 0.45f, 0.5f };
    std::set<std::string> keys;
    for (int i = 0; i < param::count; ++i)
    {
        keys.insert (voiceParamTable[i].key);
        EXPECT_EQ (voiceParamTable[i].defaultValue, defaults[i]) << i;
    }
    // A set drops duplicates, so its size reaches param::count only when no two rows share a key.
    EXPECT_EQ (keys.size(), (size_t) param::count);

    EXPECT_STREQ (voiceParamTable[param::delaySend].label, "Delay");
    EXPECT_STREQ (voiceParamTable[param::plateSend].label, "Plate");
    EXPECT_STREQ (voiceParamTable[param::room].key, "room");
    EXPECT_STREQ (bodyNames[bodySpringRing], "Spring ring");
    EXPECT_STREQ (exciterNames[exciterStick], "Stick");

    EXPECT_EQ (findBodyIndex ("Tuned bar"), bodyTunedBar);
    EXPECT_EQ (findBodyIndex ("membrane"), -1); // names match case and all
    EXPECT_EQ (findExciterIndex ("Noise"), exciterNoise);
    EXPECT_EQ (findParamIndex ("eqHighGain"), param::eqHighGain);
    EXPECT_EQ (findParamIndex ("Pitch"), -1);
    EXPECT_EQ (findParamIndex (nullptr), -1);
}

TEST (Song, ClearKeepsTheHeaderAndResetReturnsEverythingToDefault)
{
    Pattern p;
    p.length = 48;
    p.resolution = 4;
    p.beatsPerBar = 3;
    p.swing = 60;
    p.fill = 5;
    p.laneLength[2] = 7;
    p.steps[1][3] = Step { 100, 50, 3, -20, 9, true, true };
    p.moves.push_back ({ 1, 3, 0, 0.5f });

    // The copy is cleared so that p keeps its altered values for resetPattern further down.
    Pattern cleared = p;
    clearPattern (cleared);
    EXPECT_EQ (cleared.length, 48);
    EXPECT_EQ (cleared.resolution, 4);
    EXPECT_EQ (cleared.beatsPerBar, 3);
    EXPECT_EQ (cleared.swing, -1);
    EXPECT_EQ (cleared.fill, -1);
    EXPECT_EQ (cleared.laneLength[2], 0);
    EXPECT_TRUE (cleared.steps[1][3].isDefault());
    EXPECT_TRUE (cleared.moves.empty());

    resetPattern (p);
    EXPECT_EQ (p.length, 16);
    EXPECT_EQ (p.resolution, 2);
    EXPECT_EQ (p.beatsPerBar, 4);
    EXPECT_TRUE (p.moves.empty());
    // Calling clear() on a vector keeps its storage; a capacity of 0 shows that resetPattern gives
    // the memory back as well.
    EXPECT_EQ (p.moves.capacity(), 0u);
}

TEST (Song, RemoveMovesByLaneOrByLaneAndStepKeepsTheRestInOrder)
{
    Pattern p;
    // Lane 3 occurs three times, twice at step 7. Removing lane 3, step 7 drops the first and last
    // entries; removing the whole lane also drops the one at step 1.
    p.moves = { { 3, 7, 0, 0.1f }, { 2, 7, 0, 0.2f }, { 3, 1, 4, 0.3f }, { 4, 7, 1, 0.4f }, { 3, 7, 2, 0.5f } };

    Pattern oneStep = p;
    removeMoves (oneStep, 3, 7);
    EXPECT_EQ (oneStep.moves, (std::vector<Move> { { 2, 7, 0, 0.2f }, { 3, 1, 4, 0.3f }, { 4, 7, 1, 0.4f } }));

    // A step of -1 stands for every step of the lane.
    removeMoves (p, 3, -1);
    EXPECT_EQ (p.moves, (std::vector<Move> { { 2, 7, 0, 0.2f }, { 4, 7, 1, 0.4f } }));

    Pattern empty;
    removeMoves (empty, 3, -1);
    removeMoves (empty, 3, 7);
    EXPECT_TRUE (empty.moves.empty());
}

TEST (Song, ACopyIsIndependentOfItsOriginal)
{
    Song original;
    original.patterns[2].moves.push_back ({ 0, 0, 0, 0.5f });
    original.patterns[2].steps[0][0].velocity = 90;

    // The moves, the chain and the names must not share storage between the two songs, or the
    // edits below would show up in the original.
    Song copy = original;
    copy.patterns[2].moves.clear();
    copy.patterns[2].steps[0][0].velocity = 10;
    copy.chain.push_back ({ 3, 2 });
    copy.kit.voiceNames[0] = "Kick";

    EXPECT_EQ (original.patterns[2].moves.size(), 1u);
    EXPECT_EQ (original.patterns[2].steps[0][0].velocity, 90);
    EXPECT_EQ (original.chain.size(), 1u);
    EXPECT_EQ (original.kit.voiceNames[0], "Voice 1");

    SongPtr heap (new Song (original));
    EXPECT_EQ (heap->patterns[2].moves.size(), 1u);
    deleteSong (nullptr); // harmless
}
