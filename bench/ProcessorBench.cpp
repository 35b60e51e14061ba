// Whole-processor figures: how long a host waits for a new instance (construction
// calibrates the sixteen voices of "Studio"), and how fast the full engine plays a
// factory set, as a real-time factor on one core.

#include "engine/plugin/TambrelProcessor.h"

#include <benchmark/benchmark.h>

namespace
{

    void BM_ProcessorConstruction (benchmark::State& state)
    {
        for (auto _ : state)
        {
            tambrel::TambrelProcessor processor;
            benchmark::DoNotOptimize (&processor);
        }
    }

    void BM_ProcessorPlaysFactorySet (benchmark::State& state)
    {
        const int blockSize = (int) state.range (0);
        const int program = (int) state.range (1);
        constexpr double sampleRate = 48000.0;

        tambrel::TambrelProcessor processor;
        processor.setCurrentProgram (program);
        processor.prepareToPlay (sampleRate, blockSize);
        processor.playRequested = true;

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        int64_t samples = 0;

        for (auto _ : state)
        {
            processor.processBlock (buffer, midi);
            samples += blockSize;
        }

        state.counters["realtime_factor"] = benchmark::Counter ((double) samples / sampleRate, benchmark::Counter::kIsRate);
    }
}

BENCHMARK (BM_ProcessorConstruction)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (10);
BENCHMARK (BM_ProcessorPlaysFactorySet)->ArgsProduct ({ { 64, 512 }, { 0, 1, 2, 3, 4, 5 } });
