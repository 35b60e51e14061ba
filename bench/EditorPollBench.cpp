// The editor's steady cost while the machine plays: one 33 ms timer tick plus the repaints it
// asks for, painted with the software renderer into an image the size of the window. The
// audio between two ticks (one 33 ms block) is rendered outside the timing. "coreShare" is
// the CPU time the editor takes per second of playing at 30 ticks a second, printed as a
// time: 8ms means 0.8 % of one core.

#include "editor/TambrelEditor.h"
#include "engine/plugin/TambrelProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

    // Stands in for a window's peer: collects the areas the editor asks to repaint.
    class RepaintRecorder : public juce::CachedComponentImage
    {
    public:
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override
        {
            all = true;
            return false;
        }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            areas.add (area);
            return false;
        }
        void releaseResources() override {}

        bool all = false;
        juce::RectangleList<int> areas;
    };

    void BM_EditorPollWhilePlaying (benchmark::State& state)
    {
        const bool mixerPage = state.range (0) != 0;
        constexpr double sampleRate = 48000.0;
        constexpr int blockForOneTick = 1600; // 33.3 ms

        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        tambrel::TambrelProcessor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor.prepareToPlay (sampleRate, blockForOneTick);

        std::unique_ptr<tambrel::TambrelEditor> editor (
            dynamic_cast<tambrel::TambrelEditor*> (processor.createEditor()));
        editor->setSize (1280, 820);
        editor->setVisible (true);
        editor->showPage (mixerPage);
        auto* recorder = new RepaintRecorder();
        editor->setCachedComponentImage (recorder);

        juce::Image image (juce::Image::RGB, editor->getWidth(), editor->getHeight(), false,
                           juce::SoftwareImageType());
        const auto paintRequested = [&] {
            juce::Graphics g (image);
            if (! recorder->all)
                g.reduceClipRegion (recorder->areas);
            editor->paintEntireComponent (g, true);
            recorder->all = false;
            recorder->areas.clear();
        };
        editor->timerCallback();
        paintRequested(); // the first paint builds the cached background

        juce::AudioBuffer<float> buffer (2, blockForOneTick);
        juce::MidiBuffer midi;
        processor.playRequested = true;

        double repaintedPixels = 0.0;
        for (auto _ : state)
        {
            state.PauseTiming();
            midi.clear();
            processor.processBlock (buffer, midi);
            state.ResumeTiming();

            editor->timerCallback();
            for (const auto& area : recorder->areas)
                repaintedPixels += (double) area.getWidth() * area.getHeight();
            paintRequested();
            benchmark::ClobberMemory();
        }

        const double ticks = (double) state.iterations();
        state.counters["repaintedPixelsPerTick"] = repaintedPixels / ticks;
        state.counters["coreShare"] =
            benchmark::Counter (ticks / 30.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        editor.reset();
    }
} // namespace

BENCHMARK (BM_EditorPollWhilePlaying)->ArgName ("mixer")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
