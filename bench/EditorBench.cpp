// Editor painting figures: one full repaint of the window, on either page, with the software
// renderer once its background is cached (what every resize-free repaint costs at most), and the cost of
// a page switch and a new window size, which paid for building that background.

#include "editor/EditorCanvas.h"
#include "editor/TambrelEditor.h"
#include "editor/look/EditorBackground.h"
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

    // The third argument picks the page: 0 the Grid page, 1 the Mixer page.
    void BM_EditorFullRepaint (benchmark::State& state)
    {
        EditorAtSize window (state);
        window.editor->showPage (state.range (2) != 0);
        window.paint(); // builds and caches the background

        for (auto _ : state)
        {
            window.paint();
            benchmark::ClobberMemory();
        }
        state.counters["backgroundBuilds"] = window.editor->getBackgroundBuildCount();
    }

    // The arguments of a new-size benchmark (width, height and the display's scale in percent)
    // and an image of that size at that scale. Each paint alternates between that size and one
    // two pixels narrower, so that every paint meets a new size.
    struct NewSizes
    {
        explicit NewSizes (const benchmark::State& state)
            : scale ((float) state.range (2) / 100.0f),
              width ((int) state.range (0)),
              height ((int) state.range (1)),
              image (juce::Image::RGB, (int) ((float) width * scale), (int) ((float) height * scale), false,
                     juce::SoftwareImageType())
        {
        }

        int nextWidth()
        {
            narrower = ! narrower;
            return narrower ? width - 2 : width;
        }

        float scale;
        int width, height;
        juce::Image image;
        bool narrower = false;
    };

    // A new window size, as every step of a corner drag gives: the background and the
    // controls' pictures are drawn again for it. The fourth argument picks the page, as for
    // BM_EditorFullRepaint.
    void BM_EditorNewSize (benchmark::State& state)
    {
        tambrel::TambrelProcessor processor;
        std::unique_ptr<tambrel::TambrelEditor> editor (
            dynamic_cast<tambrel::TambrelEditor*> (processor.createEditor()));
        editor->showPage (state.range (3) != 0);
        NewSizes sizes (state);

        for (auto _ : state)
        {
            editor->setSize (sizes.nextWidth(), sizes.height);
            juce::Graphics g (sizes.image);
            g.addTransform (juce::AffineTransform::scale (sizes.scale));
            editor->paintEntireComponent (g, true);
            benchmark::ClobberMemory();
        }
        state.counters["backgroundBuilds"] = editor->getBackgroundBuildCount();
    }

    // The background alone at a new size (the part of BM_EditorNewSize that the editor's own
    // paint pays; the rest is its controls' pictures at the new size). The fourth argument is
    // the number of threads that draw it, 0 for as many as the editor takes on this machine.
    void BM_EditorBackdropNewSize (benchmark::State& state)
    {
        tambrel::look::EditorBackdrop backdrop ((int) state.range (3));
        NewSizes sizes (state);

        for (auto _ : state)
        {
            const int w = sizes.nextWidth();
            const juce::Point<int> pixels { (int) ((float) w * sizes.scale), (int) ((float) sizes.height * sizes.scale) };
            juce::Graphics g (sizes.image);
            g.addTransform (juce::AffineTransform::scale (sizes.scale));
            backdrop.draw (g, { (float) w, (float) sizes.height }, pixels,
                           tambrel::canvasPlacement (w, sizes.height).transform().scaled (sizes.scale), false);
            benchmark::ClobberMemory();
        }
    }

    void BM_EditorBackgroundBuild (benchmark::State& state)
    {
        EditorAtSize window (state);

        bool mixer = false;
        for (auto _ : state)
        {
            // A page switch at an unchanged size: the background of the other page.
            mixer = ! mixer;
            window.editor->showPage (mixer);
            window.paint();
            benchmark::ClobberMemory();
        }
    }
} // namespace

BENCHMARK (BM_EditorFullRepaint)
    ->Args ({ 1280, 820, 0 })
    ->Args ({ 1280, 820, 1 })
    ->Args ({ 1920, 1230, 0 })
    ->Args ({ 1920, 1230, 1 })
    ->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorBackgroundBuild)->Args ({ 1280, 820 })->Args ({ 1920, 1230 })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorBackdropNewSize)
    ->Args ({ 1280, 820, 100, 0 })
    ->Args ({ 1920, 1230, 100, 0 })
    ->Args ({ 1920, 1230, 200, 0 })
    ->Args ({ 1920, 1230, 200, 1 })
    ->Args ({ 1920, 1230, 200, 4 })
    ->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorNewSize)
    ->Args ({ 1280, 820, 100, 0 })
    ->Args ({ 1920, 1230, 100, 0 })
    ->Args ({ 1920, 1230, 200, 0 })
    ->Args ({ 1920, 1230, 100, 1 })
    ->Args ({ 1920, 1230, 200, 1 })
    ->Unit (benchmark::kMillisecond);
