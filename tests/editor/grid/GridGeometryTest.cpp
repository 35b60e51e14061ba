// Where the grid's columns fall for each pattern length and page, and that hit testing finds the
// step of the drawn cell at every pixel.

#include "editor/grid/GridGeometry.h"

#include <gtest/gtest.h>

namespace tambrel
{
namespace
{

TEST (GridGeometry, ColumnsFollowTheStepsLeftOnThePage)
{
    struct Case
    {
        int length, page, columns;
        float width;
        int visible;
    };
    const Case cases[] {
        { 16, 0, 16, 45.5f, 16 },  // a bar of sixteenths: wide columns
        { 17, 0, 32, 22.75f, 17 }, // one step more: narrow columns, 17 of them usable
        { 12, 0, 16, 45.5f, 12 },  // the last four columns stay empty
        { 40, 0, 32, 22.75f, 32 },
        { 40, 1, 16, 45.5f, 8 },   // steps 33-40
        { 64, 1, 32, 22.75f, 32 },
        { 1, 0, 16, 45.5f, 1 },
    };
    for (const auto& c : cases)
    {
        const GridGeometry geo (892, c.length, c.page);
        SCOPED_TRACE ("length " + std::to_string (c.length) + " page " + std::to_string (c.page));
        EXPECT_EQ (geo.getColumns(), c.columns);
        EXPECT_FLOAT_EQ (geo.getColumnWidth(), c.width);
        EXPECT_EQ (geo.getVisible(), c.visible);
    }
}

TEST (GridGeometry, CellsShareEdgesAndFillTheStepArea)
{
    const GridGeometry geo (892, 64, 1);
    EXPECT_EQ (geo.cellBounds (0, 32), juce::Rectangle<int> (156, 24, 23, 25));
    EXPECT_EQ (geo.cellBounds (15, 33), juce::Rectangle<int> (179, 399, 23, 25));
    for (int s = 32; s < 63; ++s)
        EXPECT_EQ (geo.cellBounds (3, s).getRight(), geo.cellBounds (3, s + 1).getX());
    EXPECT_EQ (geo.cellBounds (3, 63).getRight(), 892 - 8);
}

TEST (GridGeometry, EveryPixelOfADrawnCellHitsItsStep)
{
    for (int length : { 12, 16, 17, 40, 64 })
        for (int page = 0; page * 32 < length; ++page)
        {
            const GridGeometry geo (892, length, page);
            for (int s = geo.firstStep(); s < geo.firstStep() + geo.getVisible(); ++s)
            {
                const auto cell = geo.cellBounds (0, s);
                for (int x = cell.getX(); x < cell.getRight(); ++x)
                    ASSERT_EQ (geo.stepAt (x), s) << "length " << length << ", x " << x;
            }
        }
}

TEST (GridGeometry, OutsideTheUsableColumnsNothingIsHit)
{
    const GridGeometry twelve (892, 12, 0);
    EXPECT_EQ (twelve.stepAt (155), -1);
    EXPECT_EQ (twelve.stepAt (twelve.cellBounds (0, 12).getCentreX()), -1) << "column 13 of a 12-step pattern";
    EXPECT_EQ (twelve.stepAt (884), -1);

    const GridGeometry fortyPageTwo (892, 40, 1);
    EXPECT_EQ (fortyPageTwo.stepAt (fortyPageTwo.cellBounds (0, 39).getCentreX()), 39);
    EXPECT_EQ (fortyPageTwo.stepAt (fortyPageTwo.cellBounds (0, 40).getCentreX()), -1);
}

TEST (GridGeometry, ValueAndPageTabsLeaveGaps)
{
    const GridGeometry geo (892, 16, 0);
    EXPECT_FLOAT_EQ (geo.valueTabWidth(), 87.0f);
    EXPECT_EQ (geo.valueTabAt (156), 0);
    EXPECT_EQ (geo.valueTabAt (242), 0);
    EXPECT_EQ (geo.valueTabAt (244), -1) << "the 4-pixel gap";
    EXPECT_EQ (geo.valueTabAt (247), 1);
    EXPECT_EQ (geo.valueTabAt (156 + 7 * 91 + 87), -1) << "right of the last tab";

    EXPECT_EQ (geo.pageTabAt (892 - 142), 0);
    EXPECT_EQ (geo.pageTabAt (892 - 78), -1);
    EXPECT_EQ (geo.pageTabAt (892 - 76), 1);
    EXPECT_EQ (geo.pageTabAt (892 - 14), -1);
}

TEST (GridGeometry, MoveCountsMatchAScanOfTheMoveList)
{
    // Several moves on one step, steps with none, the last lane's last step, and moves a hostile
    // file could hold outside the grid (which no cell may count).
    Pattern pattern;
    juce::Random random (5);
    for (int i = 0; i < 3000; ++i)
        pattern.moves.push_back ({ random.nextInt (numLanes), random.nextInt (24), random.nextInt (32), 0.5f });
    pattern.moves.push_back ({ numLanes - 1, maxSteps - 1, 3, 0.1f });
    pattern.moves.push_back ({ -1, 5, 0, 0.2f });
    pattern.moves.push_back ({ 3, maxSteps, 0, 0.2f });
    pattern.moves.push_back ({ numLanes, 0, 0, 0.2f });

    const StepMoveCounts counts (pattern);
    for (int lane = 0; lane < numLanes; ++lane)
        for (int step = 0; step < maxSteps; ++step)
            ASSERT_EQ (counts.at (lane, step), countMovesAt (pattern, lane, step)) << "lane " << lane << " step " << step;
    EXPECT_EQ (counts.at (numLanes - 1, maxSteps - 1), 1);
    EXPECT_EQ (counts.at (-1, 5), 0);
    EXPECT_EQ (counts.at (3, maxSteps), 0);
}

} // namespace
} // namespace tambrel
