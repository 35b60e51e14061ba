// How long the message thread is held when the preset menu loads something: a factory set
// whole (the new document, the recalibration of its sixteen voices and the publication), or
// only its kit. Goal: under 150 ms for each factory set.

#include "engine/plugin/TambrelProcessor.h"
#include "model/factory/FactorySets.h"

#include <benchmark/benchmark.h>

namespace
{

using namespace tambrel;

// One load as the menu item makes it, on the calling (message) thread.
template <void (TambrelProcessor::*load) (int)>
void BM_Load (benchmark::State& state)
{
    TambrelProcessor processor;
    const int set = (int) state.range (0);
    for (auto _ : state)
        (processor.*load) (set);
    state.SetLabel (factorySets[set].name);
}

} // namespace

BENCHMARK_TEMPLATE (BM_Load, &TambrelProcessor::loadFactorySet)
    ->Name ("BM_LoadFactorySet")->DenseRange (0, numFactorySets - 1)->Unit (benchmark::kMillisecond);
BENCHMARK_TEMPLATE (BM_Load, &TambrelProcessor::loadFactoryKitOnly)
    ->Name ("BM_LoadFactoryKitOnly")->DenseRange (0, numFactorySets - 1)->Unit (benchmark::kMillisecond);
