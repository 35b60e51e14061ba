// The whole processor in the four situations that decide how many instances a musician can
// run: the heaviest kit with every effect at work, two factory sets playing, and a loaded
// set with its transport stopped after the tails have died away. 48 kHz, blocks of 512; the
// counter is the real-time factor on one core.

#include "engine/plugin/TambrelProcessor.h"
#include "model/factory/FactorySets.h"

#include <benchmark/benchmark.h>

namespace
{

using namespace tambrel;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

int factoryIndex (const char* name)
{
    for (int i = 0; i < numFactorySets; ++i)
        if (juce::String (factorySets[i].name) == name)
            return i;
    return 0;
}

// Sixteen cymbals of 96 modes each, long and gliding, every send and return up and the
// glue on, all struck together every two seconds: the most work a kit can ask for.
Song worstKit()
{
    Song song = buildFactorySet (0);
    song.tempo = 120.0;
    song.songMode = false;
    song.glue = 1.0f;
    song.roomReturn = song.delayReturn = song.plateReturn = 1.0f;
    song.returnMutes = 0;

    auto& pattern = song.patterns[0];
    pattern = Pattern {};
    pattern.length = 16; // four steps per beat: one bar, two seconds at 120 BPM
    for (int v = 0; v < numVoices; ++v)
    {
        auto& voice = song.kit.voices[(size_t) v];
        voice.body = bodyCymbal;
        voice.choke = 0;
        auto& p = voice.params;
        p[param::pitch] = 0.3f + 0.008f * (float) v; // low enough to keep all 96 modes
        p[param::decay] = 1.0f;
        p[param::tension] = 0.9f;
        p[param::room] = p[param::delaySend] = p[param::plateSend] = 1.0f;
        pattern.steps[(size_t) v][0].velocity = 110;
    }
    return song;
}

Song factorySetAt (const char* name, double bpm)
{
    Song song = buildFactorySet (factoryIndex (name));
    song.tempo = bpm;
    return song;
}

void playScenario (benchmark::State& state, const Song& song, bool playing, double settleSeconds)
{
    TambrelProcessor processor;
    processor.applySong (song);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    // Play a few bars first, so voices, reverbs and echoes are all in full swing; a stopped
    // scenario then waits for the tails to die away.
    processor.playRequested = true;
    for (int64_t done = 0; done < (int64_t) (4.0 * sampleRate); done += blockSize)
        processor.processBlock (buffer, midi);
    processor.playRequested = playing;
    for (int64_t done = 0; done < (int64_t) (settleSeconds * sampleRate); done += blockSize)
        processor.processBlock (buffer, midi);

    int64_t samples = 0;
    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        samples += blockSize;
    }
    state.counters["realtime_factor"] = benchmark::Counter ((double) samples / sampleRate, benchmark::Counter::kIsRate);
}

void BM_Scenario_WorstKitWithEffects (benchmark::State& state)
{
    playScenario (state, worstKit(), true, 0.0);
}

void BM_Scenario_StudioPlaying96 (benchmark::State& state)
{
    playScenario (state, factorySetAt ("Studio", 96.0), true, 0.0);
}

void BM_Scenario_OutsidePlaying110 (benchmark::State& state)
{
    playScenario (state, factorySetAt ("Outside", 110.0), true, 0.0);
}

void BM_Scenario_StudioStoppedAfterTails (benchmark::State& state)
{
    playScenario (state, factorySetAt ("Studio", 96.0), false, 30.0);
}

} // namespace

BENCHMARK (BM_Scenario_WorstKitWithEffects)->MinTime (2.0);
BENCHMARK (BM_Scenario_StudioPlaying96)->MinTime (2.0);
BENCHMARK (BM_Scenario_OutsidePlaying110)->MinTime (2.0);
BENCHMARK (BM_Scenario_StudioStoppedAfterTails)->MinTime (2.0);
