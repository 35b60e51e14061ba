// Renders sixteen sounding voices offline and reports the real-time factor: seconds of audio
// rendered per second of CPU time on one core.
//
//   VoiceBench/WorstCase: sixteen cymbals with all 96 modes, tension away from 0.5 so every
//                         mode's coefficients are recomputed every 16 samples.
//   VoiceBench/WorstCaseClamped: the same with clamp 0.2, which adds the per-sample buzz.
//   VoiceBench/MixedKit:  one voice of every body, with a spread of exciters and body noises.
//   VoiceBench/SpringRing: one Spring ring, the body with the most work per sample (forty
//                         masses on non-linear springs, walked round one after another).

#include "engine/voice/VoiceEngine.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace tambrel;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int retriggerSamples = 24000; // a fresh hit on every voice each half second

    VoiceSettings voice (int body, int exciter, std::initializer_list<std::pair<int, float>> params)
    {
        VoiceSettings v;
        v.body = body;
        v.exciter = exciter;
        for (const auto& p : params)
            v.params[(size_t) p.first] = p.second;
        return v;
    }

    std::vector<VoiceSettings> worstCaseKit (float clamp)
    {
        std::vector<VoiceSettings> kit;
        for (int d = 0; d < numVoices; ++d) // low enough that all 96 cymbal modes stay below 0.46 fs
            kit.push_back (voice (bodyCymbal, exciterStick, { { param::pitch, 0.25f + 0.01f * (float) d }, { param::decay, 0.85f },
                                                              { param::tension, 0.9f }, { param::clamp, clamp } }));
        return kit;
    }

    std::vector<VoiceSettings> mixedKit()
    {
        return {
            voice (bodyMembrane, exciterStick, { { param::pitch, 0.12f }, { param::decay, 0.5f }, { param::tension, 0.3f } }),
            voice (bodyMembrane, exciterStick, { { param::pitch, 0.35f }, { param::wires, 0.7f } }),
            voice (bodyCymbal, exciterStick, { { param::pitch, 0.4f }, { param::decay, 0.3f } }),
            voice (bodyCymbal, exciterBrush, { { param::pitch, 0.3f }, { param::decay, 0.7f }, { param::tension, 0.6f } }),
            voice (bodyPlate, exciterStick, { { param::pitch, 0.3f }, { param::rivets, 0.5f } }),
            voice (bodyBar, exciterStick, { { param::pitch, 0.45f } }),
            voice (bodyTunedBar, exciterHand, { { param::pitch, 0.4f } }),
            voice (bodyBell, exciterStick, { { param::pitch, 0.5f }, { param::decay, 0.6f } }),
            voice (bodyShell, exciterHand, { { param::pitch, 0.25f } }),
            voice (bodyBlock, exciterStick, { { param::pitch, 0.55f } }),
            voice (bodyTube, exciterNoise, { { param::pitch, 0.3f } }),
            voice (bodyString, exciterPluck, { { param::pitch, 0.3f }, { param::decay, 0.6f } }),
            voice (bodyAirPocket, exciterClap, { { param::pitch, 0.4f } }),
            voice (bodySpringRing, exciterStick, { { param::pitch, 0.3f } }),
            voice (bodyMembrane, exciterShaker, { { param::pitch, 0.6f }, { param::clamp, 0.5f } }),
            voice (bodyString, exciterBow, { { param::pitch, 0.35f }, { param::feedback, 0.3f } }),
        };
    }

    void renderVoices (benchmark::State& state, const std::vector<VoiceSettings>& kit)
    {
        const int blockSize = (int) state.range (0);
        std::vector<VoiceEngine> voices (kit.size());
        VoiceHit hit;
        hit.velocity = 1.0f;
        for (size_t d = 0; d < kit.size(); ++d)
        {
            voices[d].prepare (sampleRate);
            voices[d].trigger (kit[d], hit);
        }
        std::vector<float> out ((size_t) blockSize, 0.0f);
        int sinceHit = 0;

        for (auto _ : state)
        {
            if (sinceHit >= retriggerSamples)
            {
                for (size_t d = 0; d < kit.size(); ++d)
                    voices[d].trigger (kit[d], hit);
                sinceHit = 0;
            }
            // The mixer renders in runs of at most 32 samples.
            for (auto& v : voices)
                for (int pos = 0; pos < blockSize; pos += 32)
                    v.render (out.data() + pos, std::min (32, blockSize - pos), nullptr);
            sinceHit += blockSize;
            benchmark::DoNotOptimize (out.data());
            benchmark::ClobberMemory();
        }

        state.counters["realtime_x"] = benchmark::Counter ((double) blockSize / sampleRate,
                                                           benchmark::Counter::kIsIterationInvariantRate);
    }

    void WorstCase (benchmark::State& state) { renderVoices (state, worstCaseKit (0.0f)); }
    void WorstCaseClamped (benchmark::State& state) { renderVoices (state, worstCaseKit (0.2f)); }
    void MixedKit (benchmark::State& state) { renderVoices (state, mixedKit()); }
    void SpringRing (benchmark::State& state)
    {
        renderVoices (state, { voice (bodySpringRing, exciterStick, { { param::pitch, 0.3f }, { param::decay, 0.8f } }) });
    }
}

BENCHMARK (WorstCase)->Name ("VoiceBench/WorstCase")->Arg (64)->Arg (512);
BENCHMARK (WorstCaseClamped)->Name ("VoiceBench/WorstCaseClamped")->Arg (64)->Arg (512);
BENCHMARK (MixedKit)->Name ("VoiceBench/MixedKit")->Arg (64)->Arg (512);
BENCHMARK (SpringRing)->Name ("VoiceBench/SpringRing")->Arg (512);
