// Editor painting figures: one full repaint of the window with the software renderer once its
// background is cached (what every resize-free repaint costs at most), and the cost of
// building that background (paid once per size, page or display scale).

#include "editor/TambrelEditor.h"
#include "engine/plugin/TambrelProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
    void ensureJuce()
    {
        static juce::ScopedJuceInitialiser_GUI juce;
    }

    struct EditorAtSize
    {
        EditorAtSize (int width, int height)
        {
            editor.reset (dynamic_cast<tambrel::TambrelEditor*> (processor.createEditor()));
            editor->setSize (width, height);
        }

        ~EditorAtSize() { editor.reset(); }

        void paintInto (juce::Image& image)
        {
            juce::Graphics g (image);
            editor->paintEntireComponent (g, true);
        }

        tambrel::TambrelProcessor processor;
        std::unique_ptr<tambrel::TambrelEditor> editor;
    };

    void BM_EditorFullRepaint (benchmark::State& state)
    {
        ensureJuce();
        const int width = (int) state.range (0);
        const int height = (int) state.range (1);
        EditorAtSize window (width, height);
        juce::Image image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
        window.paintInto (image); // builds and caches the background

        for (auto _ : state)
        {
            window.paintInto (image);
            benchmark::ClobberMemory();
        }
        state.counters["backgroundBuilds"] = window.editor->getBackgroundBuildCount();
    }

    void BM_EditorBackgroundBuild (benchmark::State& state)
    {
        ensureJuce();
        const int width = (int) state.range (0);
        const int height = (int) state.range (1);
        EditorAtSize window (width, height);
        juce::Image image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());

        bool mixer = false;
        for (auto _ : state)
        {
            // A page switch forces the next paint to rebuild the background.
            mixer = ! mixer;
            window.editor->showPage (mixer);
            window.paintInto (image);
            benchmark::ClobberMemory();
        }
    }
} // namespace

BENCHMARK (BM_EditorFullRepaint)->Args ({ 1280, 820 })->Args ({ 1920, 1230 })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorBackgroundBuild)->Args ({ 1280, 820 })->Args ({ 1920, 1230 })->Unit (benchmark::kMillisecond);
