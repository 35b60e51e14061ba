// One full paint of the step grid with a busy 32-step pattern (every lane lit in places, with
// repeats, flams, dead strokes, chance, nudges and moves) at the design size and at 1.5x, and a
// playhead move, which repaints only the two columns it leaves and enters; the full paint again
// with up to 32,768 recorded moves.

#include "editor/grid/GridView.h"
#include "engine/plugin/TambrelProcessor.h"

#include <benchmark/benchmark.h>

namespace
{

struct BusyGrid
{
    BusyGrid()
    {
        {
            const juce::ScopedLock lock (processor.modelLock);
            auto& p = processor.song.patterns[0];
            p.length = 32;
            for (int l = 0; l < tambrel::numLanes; ++l)
                for (int s = 0; s < p.length; ++s)
                {
                    auto& step = p.steps[(size_t) l][(size_t) s];
                    step.velocity = (s * 7 + l * 3) % 5 > 1 ? 0 : (uint8_t) (36 + (s * 13 + l * 29) % 92);
                    step.repeats = (uint8_t) ((s + l) % 6 == 0 ? 3 : 1);
                    step.flam = (s + 2 * l) % 7 == 0;
                    step.dead = (s + l) % 9 == 0;
                    step.chance = (uint8_t) ((s + l) % 4 == 0 ? 50 : 100);
                    step.nudge = (int8_t) ((s + l) % 5 == 0 ? 20 : 0);
                }
            p.laneLength[6] = 12;
            p.moves = { { 0, 3, 1, 0.5f }, { 4, 10, 1, 0.2f } };
        }
        grid.setBounds (0, 0, 892, 548);
        grid.setShownStep (5);
    }

    tambrel::TambrelProcessor processor;
    tambrel::GridView grid { processor };
};

// Paints the whole grid at a scale for every iteration of the benchmark.
void paintWhole (benchmark::State& state, BusyGrid& busy, float scale)
{
    juce::Image image (juce::Image::ARGB, (int) (892 * scale), (int) (548 * scale), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        busy.grid.paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }
}

void BM_GridFullPaint (benchmark::State& state)
{
    BusyGrid busy;
    paintWhole (state, busy, (float) state.range (0) / 100.0f);
}

// The same full paint at 1.5x with a document's worth of recorded moves on the busy pattern,
// recorded as a player would, on two lanes: every step of lanes 1 and 5 holds its share of the
// argument's moves, the other fourteen lanes none.
void BM_GridFullPaintWithMoves (benchmark::State& state)
{
    BusyGrid busy;
    {
        const juce::ScopedLock lock (busy.processor.modelLock);
        auto& moves = busy.processor.song.patterns[0].moves;
        moves.clear();
        for (int i = 0; i < (int) state.range (0); ++i)
            moves.push_back ({ 4 * (i % 2), (i / 2) % 32, i % 32, 0.5f });
        ++busy.processor.song.version;
    }
    paintWhole (state, busy, 1.5f);
}

// What one timer tick's playhead move costs to redraw: the grid painted clipped to the cells
// of the two columns involved.
void BM_GridPlayheadRepaint (benchmark::State& state)
{
    BusyGrid busy;
    juce::Image image (juce::Image::ARGB, 892, 548, true, juce::SoftwareImageType());
    const auto columns = busy.grid.cellBounds (0, 5).getUnion (busy.grid.cellBounds (15, 6)).expanded (3, 2);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (columns);
        busy.grid.paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (BM_GridFullPaint)->Arg (100)->Arg (150)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_GridFullPaintWithMoves)->Arg (0)->Arg (4096)->Arg (32768)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_GridPlayheadRepaint)->Unit (benchmark::kMicrosecond);
