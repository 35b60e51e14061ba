// What dragging the window's corner leaves behind: the editor painted at 200 widths from the
// smallest to the largest size, on both pages, at display scale 1 or 2 (the argument). One
// iteration is the whole sweep. Counters: the shared picture cache's pictures and megabytes
// afterwards ("cacheMB" is -1 where the cache cannot tell its bytes), and how much the
// process's resident memory grew over the sweep.

#include "editor/EditorCanvas.h"
#include "editor/TambrelEditor.h"
#include "editor/look/PictureCache.h"
#include "engine/plugin/TambrelProcessor.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <unistd.h>

namespace
{

double residentMegabytes()
{
    long pages = 0, resident = 0;
    std::ifstream ("/proc/self/statm") >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

template <typename Cache>
auto cacheMegabytes (const Cache& cache, int) -> decltype ((double) cache.bytes())
{
    return (double) cache.bytes() / (1024.0 * 1024.0);
}

template <typename Cache>
double cacheMegabytes (const Cache&, long)
{
    return -1.0;
}

void BM_EditorResizeSweep (benchmark::State& state)
{
    const float displayScale = (float) state.range (0);
    tambrel::TambrelProcessor processor;
    std::unique_ptr<tambrel::TambrelEditor> editor (dynamic_cast<tambrel::TambrelEditor*> (processor.createEditor()));
    juce::SharedResourcePointer<tambrel::look::PictureCache> pictures;

    const auto paintAt = [&] (int width, bool mixer) {
        editor->setSize (width, width * tambrel::canvasHeight / tambrel::canvasWidth);
        editor->showPage (mixer);
        juce::Image image (juce::Image::RGB, (int) (displayScale * (float) editor->getWidth()),
                           (int) (displayScale * (float) editor->getHeight()), false, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (displayScale));
        editor->paintEntireComponent (g, true);
    };
    paintAt (1280, false);
    paintAt (1280, true);
    const double startMB = residentMegabytes();
    const double startPictures = (double) pictures->size();

    for (auto _ : state)
        for (int i = 0; i < 200; ++i)
            for (bool mixer : { false, true })
                paintAt (tambrel::minEditorWidth + (tambrel::maxEditorWidth - tambrel::minEditorWidth) * i / 199, mixer);

    state.counters["picturesBefore"] = startPictures;
    state.counters["pictures"] = (double) pictures->size();
    state.counters["cacheMB"] = cacheMegabytes (*pictures, 0);
    state.counters["residentGrowthMB"] = residentMegabytes() - startMB;
    editor.reset();
}
} // namespace

BENCHMARK (BM_EditorResizeSweep)->ArgName ("displayScale")->Arg (1)->Arg (2)->Iterations (1)->Unit (benchmark::kSecond);
