#pragma once

#include <algorithm>

namespace tambrel
{

// When an effect whose input fell silent may let its tail go. Letting go drops what the
// lines still hold below the sleep level, so the moment must not depend on how the host
// cuts the stream into blocks: quiet is counted in cells of 512 samples of the effect's
// own running count, and the tail is let go only where a cell ends. The same input then
// gives the same bits at any block size.
class TailRest
{
public:
    static constexpr int cellLength = 512;

    void reset() noexcept
    {
        filled = 0;
        loud = false;
        quietSamples = 0;
    }

    // Samples left in the current cell: a span given to noteSpan never crosses its end.
    int untilCellEnd() const noexcept { return cellLength - filled; }

    // A span of n samples ran: spanLoud when its input sounded or it wrote anything at or
    // above the sleep level. True when the span ends a cell after which everything written
    // for tailLength samples stayed below that level, so the tail can be let go here.
    bool noteSpan (int n, bool spanLoud, int tailLength) noexcept
    {
        loud = loud || spanLoud;
        filled += n;
        if (filled < cellLength)
            return false;
        filled = 0;
        quietSamples = loud ? 0 : std::min (quietSamples + cellLength, tailLength);
        loud = false;
        return quietSamples >= tailLength;
    }

    // n silent samples pass while the effect rests: its output is silence too.
    void restThrough (float* left, float* right, int n) noexcept
    {
        std::fill_n (left, n, 0.0f);
        std::fill_n (right, n, 0.0f);
        filled = (filled + n % cellLength) % cellLength;
        loud = false;
    }

    // The effect woke or went to rest: the quiet counts from the start again.
    void restart() noexcept { quietSamples = 0; }

private:
    int filled = 0;         // samples of the current cell already run
    bool loud = false;      // the current cell had sound in or above the sleep level out
    int quietSamples = 0;   // samples, in whole cells, since the last loud cell
};

} // namespace tambrel
