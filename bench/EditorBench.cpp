// Editor painting figures: one full repaint of the window with the software renderer once its
// background is cached (what every resize-free repaint costs at most), and the cost of
// building that background (paid once per size, page or display scale).

#include "editor/TambrelEditor.h"
#include "engine/plugin/TambrelProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

    // An editor at the size the benchmark's two arguments give, and an image of that size.
    struct EditorAtSize
    {
        explicit EditorAtSize (const benchmark::State& state)
            : image (juce::Image::RGB, (int) state.range (0), (int) state.range (1), false, juce::SoftwareImageType())
        {
            editor.reset (dynamic_cast<tambrel::TambrelEditor*> (processor.createEditor()));
            editor->setSize (image.getWidth(), image.getHeight());
        }

        ~EditorAtSize() { editor.reset(); }

        void paint()
        {
            juce::Graphics g (image);
            editor->paintEntireComponent (g, true);
        }

        tambrel::TambrelProcessor processor;
        std::unique_ptr<tambrel::TambrelEditor> editor;
        juce::Image image;
    };

    void BM_EditorFullRepaint (benchmark::State& state)
    {
        EditorAtSize window (state);
        window.paint(); // builds and caches the background

        for (auto _ : state)
        {
            window.paint();
            benchmark::ClobberMemory();
        }
        state.counters["backgroundBuilds"] = window.editor->getBackgroundBuildCount();
    }

    void BM_EditorBackgroundBuild (benchmark::State& state)
    {
        EditorAtSize window (state);

        bool mixer = false;
        for (auto _ : state)
        {
            // A page switch forces the next paint to rebuild the background.
            mixer = ! mixer;
            window.editor->showPage (mixer);
            window.paint();
            benchmark::ClobberMemory();
        }
    }
} // namespace

BENCHMARK (BM_EditorFullRepaint)->Args ({ 1280, 820 })->Args ({ 1920, 1230 })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorBackgroundBuild)->Args ({ 1280, 820 })->Args ({ 1920, 1230 })->Unit (benchmark::kMillisecond);
