// The benchmarks' entry point. JUCE's message manager and desktop live for exactly the run:
// started before the first benchmark and shut down before static objects are destroyed, which
// a function-local static initialiser could not promise (it crashed the binary at exit).

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
