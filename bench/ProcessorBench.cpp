// Whole-processor figures: how long a host waits for a new instance (construction
// calibrates the sixteen voices of "Studio"), and how fast the full engine plays a
// factory set, as a real-time factor on one core; and how long a host thread that asks for
// the state waits on the model lock while the editor's voices are being recalibrated.

#include "engine/plugin/TambrelProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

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

    // A host thread saves the state over and over while the message thread edits one
    // voice's pitch and recalibrates it (the timer's path after an edit), or switches
    // factory programs (a document applied: sixteen voices). The figures are the host
    // thread's waits for the model lock and the time of its getStateInformation after it,
    // the longest and the median of each, in ms.
    void BM_HostStateWaitWhileCalibrating (benchmark::State& state)
    {
        const bool programs = state.range (0) != 0;
        tambrel::TambrelProcessor processor;
        uint32_t now = 1000;
        processor.millisecondClock = [&now] { return now; };

        std::atomic<bool> stop { false };
        std::thread message ([&]
        {
            for (int i = 0; ! stop.load(); ++i)
            {
                if (programs)
                {
                    processor.setCurrentProgram (i % 6);
                    continue;
                }
                {
                    const juce::ScopedLock sl (processor.modelLock);
                    processor.song.kit.voices[(size_t) (i % 16)].params[0] = 0.2f + 0.01f * (float) (i % 50);
                    ++processor.song.version;
                }
                processor.commitEdit();
                now += 200;
                processor.timerCallback();
            }
        });

        // The host thread's wait for the model lock alone, and its whole call.
        std::vector<double> lockWaits, calls;
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            processor.modelLock.enter();
            const auto locked = std::chrono::steady_clock::now();
            processor.modelLock.exit();
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            const auto end = std::chrono::steady_clock::now();
            lockWaits.push_back (std::chrono::duration<double, std::milli> (locked - start).count());
            calls.push_back (std::chrono::duration<double, std::milli> (end - locked).count());
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        stop = true;
        message.join();

        std::sort (lockWaits.begin(), lockWaits.end());
        std::sort (calls.begin(), calls.end());
        state.counters["lock_max_ms"] = lockWaits.back();
        state.counters["lock_median_ms"] = lockWaits[lockWaits.size() / 2];
        state.counters["state_max_ms"] = calls.back();
        state.counters["state_median_ms"] = calls[calls.size() / 2];
    }
}

BENCHMARK (BM_ProcessorConstruction)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (10);
BENCHMARK (BM_HostStateWaitWhileCalibrating)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (300);
BENCHMARK (BM_ProcessorPlaysFactorySet)->ArgsProduct ({ { 64, 512 }, { 0, 1, 2, 3, 4, 5 } });
