// Real-time factors of the master stage (seconds of audio rendered per CPU second,
// counter "realtime"), and the cost of silent blocks after a reverb tail has died.

#include "engine/mix/ChannelEq.h"
#include "engine/effects/Limiter.h"
#include "engine/effects/Reverb.h"
#include "engine/effects/SendEffects.h"
#include "model/Song.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

namespace
{
using namespace tambrel;

constexpr double fs = 48000.0;
constexpr int blockSize = 512;

std::vector<float> noise (int n, uint32_t seed)
{
    std::vector<float> v (static_cast<size_t> (n));
    for (auto& x : v)
    {
        seed = seed * 1664525u + 1013904223u;
        x = (float (seed >> 8) / float (1u << 24) - 0.5f) * 0.5f;
    }
    return v;
}

void countRealtime (benchmark::State& state)
{
    state.counters["realtime"] = benchmark::Counter (double (state.iterations()) * blockSize / fs, benchmark::Counter::kIsRate);
}

void reverbBlock (benchmark::State& state, bool plate)
{
    Reverb reverb;
    reverb.plate = plate;
    reverb.prepare (fs);
    const auto source = noise (blockSize, 3);
    std::vector<float> l (blockSize), r (blockSize);
    for (auto _ : state)
    {
        l = source;
        r = source;
        reverb.process (l.data(), r.data(), blockSize, 0.6f, 0.4f);
        benchmark::DoNotOptimize (l.data());
    }
    countRealtime (state);
}

void BM_RoomReverb (benchmark::State& state) { reverbBlock (state, false); }
void BM_PlateReverb (benchmark::State& state) { reverbBlock (state, true); }

// Silent blocks once a tail has run out: with subnormal numbers in the feedback paths
// this would cost many times a busy block on CPUs without flush-to-zero. The argument
// is the time since the hit in tenths of a second: 2 still rings, 35 is where an
// unflushed tail of the smallest room sits in subnormal numbers, 100 is long gone.
void BM_RoomReverbSilenceAfterTail (benchmark::State& state)
{
    Reverb reverb;
    reverb.prepare (fs);
    std::vector<float> l (blockSize, 0.0f), r (blockSize, 0.0f);
    l[0] = r[0] = 1.0f;
    const int warmBlocks = int (double (state.range (0)) * 0.1 * fs / blockSize);
    for (int b = 0; b < warmBlocks; ++b)
    {
        reverb.process (l.data(), r.data(), blockSize, 0.0f, 0.45f);
        std::fill (l.begin(), l.end(), 0.0f);
        std::fill (r.begin(), r.end(), 0.0f);
    }
    for (auto _ : state)
    {
        std::fill (l.begin(), l.end(), 0.0f);
        std::fill (r.begin(), r.end(), 0.0f);
        reverb.process (l.data(), r.data(), blockSize, 0.0f, 0.45f);
        benchmark::DoNotOptimize (l.data());
    }
    countRealtime (state);
}

void BM_MasterStage (benchmark::State& state)
{
    SendEffects effects;
    effects.prepare (fs);
    Limiter limiter;
    limiter.prepare (fs);
    auto settings = sendSettingsOf (Song {});
    settings.glue = 0.5f;
    const auto source = noise (blockSize, 7);
    std::array<std::vector<float>, 8> channels;
    for (auto _ : state)
    {
        for (auto& c : channels)
            c = source;
        const SendBuses buses { channels[0].data(), channels[1].data(), channels[2].data(),
                                channels[3].data(), channels[4].data(), channels[5].data() };
        benchmark::DoNotOptimize (effects.process (settings, 120.0, buses, channels[6].data(), channels[7].data(), blockSize));
        limiter.process (channels[6].data(), channels[7].data(), blockSize);
    }
    countRealtime (state);
}

void BM_Limiter (benchmark::State& state)
{
    Limiter limiter;
    limiter.prepare (fs);
    const auto source = noise (blockSize, 11);
    std::vector<float> l (blockSize), r (blockSize);
    for (auto _ : state)
    {
        l = source;
        r = source;
        limiter.process (l.data(), r.data(), blockSize);
        benchmark::DoNotOptimize (l.data());
    }
    countRealtime (state);
}

std::array<float, param::count> everyEqBandInUse()
{
    std::array<float, param::count> p {};
    p[param::eqOn] = 1.0f;
    p[param::eqCut] = 0.3f;
    p[param::eqLowGain] = p[param::eqMidGain] = p[param::eqHighGain] = 0.7f;
    return p;
}

std::array<ChannelEq, 16> sixteenEqs (const std::array<float, param::count>& p)
{
    std::array<ChannelEq, 16> eqs;
    for (auto& eq : eqs)
    {
        eq.prepare (fs);
        eq.update (p);
    }
    return eqs;
}

// Sixteen channel equalisers, every band and the low cut in use.
void BM_SixteenChannelEqs (benchmark::State& state)
{
    const auto p = everyEqBandInUse();
    auto eqs = sixteenEqs (p);
    const auto source = noise (blockSize, 5);
    std::vector<float> out (blockSize);
    for (auto _ : state)
    {
        for (auto& eq : eqs)
        {
            eq.update (p); // the idle per-block check
            for (int i = 0; i < blockSize; ++i)
                out[size_t (i)] = eq.process (source[size_t (i)]);
        }
        benchmark::DoNotOptimize (out.data());
    }
    countRealtime (state);
}

// The same sixteen equalisers as the mixer runs them: four channels side by side, in runs
// of 32 samples.
void BM_SixteenChannelEqsFourAtATime (benchmark::State& state)
{
    const auto p = everyEqBandInUse();
    auto eqs = sixteenEqs (p);
    const auto source = noise (blockSize, 5);
    std::vector<float> channels[16];
    for (auto& c : channels)
        c = source;
    for (auto _ : state)
    {
        for (auto& eq : eqs)
            eq.update (p);
        for (auto& c : channels) // fresh input each block (in place, the boosts would run away)
            std::copy (source.begin(), source.end(), c.begin());
        for (int start = 0; start < blockSize; start += 32)
            for (int g = 0; g < 16; g += 4)
            {
                ChannelEq* const group[4] = { &eqs[(size_t) g], &eqs[(size_t) g + 1], &eqs[(size_t) g + 2], &eqs[(size_t) g + 3] };
                float* const runs[4] = { channels[g].data() + start, channels[g + 1].data() + start,
                                         channels[g + 2].data() + start, channels[g + 3].data() + start };
                processFourChannels (group, runs, 32);
            }
        benchmark::DoNotOptimize (channels[0].data());
    }
    countRealtime (state);
}

} // namespace

BENCHMARK (BM_RoomReverb);
BENCHMARK (BM_PlateReverb);
BENCHMARK (BM_RoomReverbSilenceAfterTail)->Arg (2)->Arg (35)->Arg (100);
BENCHMARK (BM_MasterStage);
BENCHMARK (BM_Limiter);
BENCHMARK (BM_SixteenChannelEqs);
BENCHMARK (BM_SixteenChannelEqsFourAtATime);
