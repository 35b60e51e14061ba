// What one drag that stays on one value costs the message thread: a press and eight drag
// events in the grid's value editor (velocity, one step, one height) and on the body picture
// (one strike position). Each commit publishes a whole copy of the document to the audio
// thread; "versionSteps" counts the commits of one drag. The timer's collection of old
// snapshots runs after every drag, outside the timing, as the processor's timer would.

#include "editor/grid/GridView.h"
#include "editor/voice/BodyView.h"
#include "editor/voice/VoicePanel.h"
#include "engine/plugin/TambrelProcessor.h"

#include <benchmark/benchmark.h>

namespace
{

constexpr int dragLane = 2; // the "Studio" set leaves it empty
constexpr int dragStep = 3;
constexpr int eventsPerDrag = 9;

void collect (tambrel::TambrelProcessor& processor)
{
    const juce::ScopedLock lock (processor.modelLock);
    processor.snapshots.collectSnapshots();
}

uint64_t versionOf (tambrel::TambrelProcessor& processor)
{
    const juce::ScopedLock lock (processor.modelLock);
    return processor.song.version;
}

void BM_ValueEditorDragOnOneValue (benchmark::State& state)
{
    tambrel::TambrelProcessor processor;
    tambrel::GridView grid { processor };
    grid.setBounds (0, 0, 892, 548);
    processor.selectedVoice = dragLane;

    uint64_t steps = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            const juce::ScopedLock lock (processor.modelLock);
            processor.song.patterns[0].steps[dragLane][dragStep].velocity = 80;
        }
        collect (processor);
        const auto before = versionOf (processor);
        state.ResumeTiming();

        // The velocity tab at the bars' top: 127 for the press and every move.
        for (int event = 0; event < eventsPerDrag; ++event)
            grid.laneSet (dragStep, 466, event == 0);

        state.PauseTiming();
        steps += versionOf (processor) - before;
        state.ResumeTiming();
    }
    state.counters["versionSteps"] = (double) steps / (double) state.iterations();
}

void BM_BodyDragOnOneStrike (benchmark::State& state)
{
    tambrel::TambrelProcessor processor;
    tambrel::VoicePanel panel { processor };
    tambrel::BodyView* body = nullptr;
    for (auto* child : panel.getChildren())
        if (auto* view = dynamic_cast<tambrel::BodyView*> (child))
            body = view;
    if (body == nullptr)
    {
        state.SkipWithError ("no body view");
        return;
    }

    uint64_t steps = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            const juce::ScopedLock lock (processor.modelLock);
            processor.song.kit.voices[0].params[tambrel::param::position] = 0.2f;
        }
        collect (processor);
        const auto before = versionOf (processor);
        state.ResumeTiming();

        for (int event = 0; event < eventsPerDrag; ++event)
            body->onStrike (0.5f);

        state.PauseTiming();
        steps += versionOf (processor) - before;
        state.ResumeTiming();
    }
    state.counters["versionSteps"] = (double) steps / (double) state.iterations();
}
} // namespace

BENCHMARK (BM_ValueEditorDragOnOneValue)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_BodyDragOnOneStrike)->Unit (benchmark::kMicrosecond);
