// Wall time of the loudness calibration, which a set load, a host's state restore, a new
// instance and the recalibration after an edit wait for (outside the model lock). Target:
// a kit of sixteen long voices in under 150 ms.

#include "engine/calibration/LoudnessCalibration.h"
#include "engine/voice/ModeTables.h"

#include <benchmark/benchmark.h>

#include <array>
#include <ctime>

namespace
{

using namespace tambrel;

// The slowest kind of voice to calibrate: bells that ring 12 s and feed themselves back,
// so every measurement renders the full 1.5 s.
std::array<VoiceSettings, numVoices> longKit()
{
    std::array<VoiceSettings, numVoices> kit;
    for (int i = 0; i < numVoices; ++i)
    {
        auto& v = kit[(size_t) i];
        v.body = bodyBell;
        v.params[param::decay] = 1.0f;
        v.params[param::feedback] = 0.35f + 0.02f * (float) i;
        v.params[param::pitch] = 0.2f + 0.03f * (float) i;
    }
    return kit;
}

// A mixed kit of one voice per body, the sort a factory set holds.
std::array<VoiceSettings, numVoices> mixedKit()
{
    std::array<VoiceSettings, numVoices> kit;
    for (int i = 0; i < numVoices; ++i)
    {
        auto& v = kit[(size_t) i];
        v.body = i % bodyCount;
        v.exciter = (i * 7) % exciterCount;
        v.params[param::pitch] = 0.15f + 0.04f * (float) i;
    }
    return kit;
}

// Times calibrate on a fresh copy of what make() builds. A knob edit or a set load finds
// the processor's mode tables built, so they are built before the clock starts (the first
// calibration in a process pays for them). cpu_ms is the processor time of all the
// process's threads per calibration: what it takes from the cores a host's audio thread
// also needs (a thread that waits by spinning counts here, one that sleeps does not).
template <typename Make, typename Calibrate>
void timeCalibration (benchmark::State& state, Make&& make, Calibrate&& calibrate)
{
    buildModeTables();
    const std::clock_t cpuStart = std::clock();
    for (auto _ : state)
    {
        auto voices = make();
        calibrate (voices);
        benchmark::DoNotOptimize (voices);
    }
    state.counters["cpu_ms"] = 1000.0 * (double) (std::clock() - cpuStart) / CLOCKS_PER_SEC / (double) state.iterations();
}

void BM_CalibrateAllVoices_LongBells (benchmark::State& state)
{
    timeCalibration (state, longKit, [] (auto& kit) { calibrateAllVoices (kit); });
}
BENCHMARK (BM_CalibrateAllVoices_LongBells)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);

void BM_CalibrateAllVoices_MixedKit (benchmark::State& state)
{
    timeCalibration (state, mixedKit, [] (auto& kit) { calibrateAllVoices (kit); });
}
BENCHMARK (BM_CalibrateAllVoices_MixedKit)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);

// One long voice, as the timer recalibrates it after a knob edit: its independent hits
// render side by side and the last pass is scaled from the one before, so the wall time
// is about three hit renders. Target: under 16 ms, one frame of the editor.
void BM_CalibrateVoice_LongBell (benchmark::State& state)
{
    timeCalibration (state, [] { return longKit()[0]; }, [] (auto& v) { calibrateVoice (v); });
}
BENCHMARK (BM_CalibrateVoice_LongBell)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);

// The longest render there is: a noise burst of 2 s into a long bell that feeds itself
// back hard, 2.1 s per hit.
VoiceSettings longNoiseBell()
{
    auto v = longKit()[15];
    v.exciter = exciterNoise;
    v.params[param::length] = 1.0f;
    v.params[param::feedback] = 0.95f;
    return v;
}

void BM_CalibrateVoice_LongNoiseBell (benchmark::State& state)
{
    timeCalibration (state, longNoiseBell, [] (auto& v) { calibrateVoice (v); });
}
BENCHMARK (BM_CalibrateVoice_LongNoiseBell)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);

// The same voice's two standard hits, one after the other on one thread: the cost of the
// renders and their weighing alone, which sets the floor of the wall time above (three
// such renders one after another). The voice is calibrated first, as in the later passes:
// an uncalibrated one is far too loud and spends its time in the output's soft clip.
void BM_CalibrationHitPair_LongNoiseBell (benchmark::State& state)
{
    buildModeTables();
    auto v = longNoiseBell();
    calibrateVoice (v);
    CalibrationSetup setup;
    setup.buffer.assign ((size_t) calibrationRenderLength (v), 0.0f);
    for (auto _ : state)
    {
        float peak = 0.0f;
        benchmark::DoNotOptimize (renderCalibrationHit (setup, v, peak));
    }
}
BENCHMARK (BM_CalibrationHitPair_LongNoiseBell)->Unit (benchmark::kMillisecond);

} // namespace
