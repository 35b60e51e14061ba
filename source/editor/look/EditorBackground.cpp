#include "editor/look/EditorBackground.h"

#include "editor/look/BrushedMetal.h"
#include "editor/look/DrawingHelpers.h"
#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

namespace tambrel::look
{

namespace
{
constexpr int pitTile = 187;

// One dent: a faint light rim down and to the right, the dark hollow over it.
void drawPit (juce::Graphics& g, float cx, float cy, float radius, float opacity)
{
    // Drawn again one tile away wherever it overhangs an edge, so the tile repeats seamlessly.
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j)
        {
            const float x = cx + (float) (pitTile * i);
            const float y = cy + (float) (pitTile * j);
            if (x < -6.0f || x > 193.0f || y < -6.0f || y > 193.0f)
                continue;

            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x11));
            g.fillEllipse (x - radius + 0.9f, y - radius + 0.9f, 2.0f * radius, 2.0f * radius);
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) std::lround (255.0f * opacity)));
            g.fillEllipse (x - radius, y - radius, 2.0f * radius, 2.0f * radius);
        }
}

// One grid of dents, each moved a little off its place and varied in size and depth.
struct PitGrid
{
    int count;           // columns and rows
    float spacing;       // between neighbouring places
    float rowOffset;     // of the first row's places
    float jitter;        // largest random shift from the place
    float jitterShift;   // subtracted from the shift
    float columnOffset;  // of the first column's places
    float radius, radiusSpread;
    float opacity, opacitySpread;
};

void drawPitGrid (juce::Graphics& g, juce::Random& random, const PitGrid& grid)
{
    for (int column = 0; column < grid.count; ++column)
        for (int row = 0; row < grid.count; ++row)
        {
            // Each draw is its own statement, so the order of the draws (and the picture) is
            // the same with every compiler.
            const float r1 = random.nextFloat();
            const float r2 = random.nextFloat();
            const float r3 = random.nextFloat();
            const float r4 = random.nextFloat();
            const float cy = grid.spacing * (float) row + grid.rowOffset + grid.jitter * r3 - grid.jitterShift;
            const float cx = grid.spacing * (float) column + grid.columnOffset + grid.jitter * r4 - grid.jitterShift;
            drawPit (g, cx, cy, grid.radius + grid.radiusSpread * r2, grid.opacity + grid.opacitySpread * r1);
        }
}

// Lettering that is wider than its place is set smaller until it fits, rather than cut short:
// the product's name must never read as "Ta...".
void drawText (juce::Graphics& g, const juce::String& text, juce::Colour colour, const juce::Font& font,
               juce::Rectangle<float> area, juce::Justification justification)
{
    g.setColour (colour);
    g.setFont (shrunkToFit (font, text, area.getWidth()));
    g.drawText (text, area, justification, true);
}

void paintHeader (juce::Graphics& g)
{
    drawBrushedMetal (g, { 0.0f, 0.0f, 1280.0f, 92.0f }, 0.0f);

    g.setColour (juce::Colours::white.withAlpha (0.7f));
    g.fillRect (0.0f, 0.0f, 1280.0f, 1.0f);
    g.setColour (juce::Colour (0xff6e7277));
    g.fillRect (0.0f, 91.0f, 1280.0f, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.12f));
    g.fillRect (0.0f, 89.0f, 1280.0f, 2.0f);

    for (auto screw : { juce::Point<float> (11, 11), { 1269, 11 }, { 11, 81 }, { 1269, 81 } })
        drawScrew (g, screw);

    drawInset (g, { 182.0f, 15.0f, 300.0f, 62.0f }, 5.0f);

    // Engraved separators: a dark cut with a lit edge to its right.
    for (float x : { 688.0f, 848.0f })
    {
        g.setColour (juce::Colour (0xff8d9196));
        g.fillRect (x, 16.0f, 1.0f, 60.0f);
        g.setColour (juce::Colours::white.withAlpha (0.45f));
        g.fillRect (x + 1.0f, 16.0f, 1.0f, 60.0f);
    }
}

// The header's lettering, drawn last: it overlaps nothing else of the header.
void paintHeaderLettering (juce::Graphics& g)
{
    const auto left = juce::Justification::centredLeft;
    drawText (g, "Tambrel", juce::Colour (0xff17181a), uiFont (1, 40.0f), { 26, 16, 100, 42 }, left);
    drawText (g, "HALVORN", juce::Colour (0xff3a3e43), uiFont (1, 10.5f).withExtraKerningFactor (0.18f),
              { 128, 36, 54, 14 }, left);
    drawText (g, "PHYSICAL MODELLING DRUMS", juce::Colour (0xff3a3e43),
              uiFont (1, 9.5f).withExtraKerningFactor (0.14f), { 26, 58, 156, 14 }, left);

    const auto caption = uiFont (1, 10.0f).withExtraKerningFactor (0.12f);
    drawText (g, "TRANSPORT", juce::Colour (0xff24272b), caption, { 498, 18, 176, 14 }, juce::Justification::centred);
    drawText (g, "PAGE", juce::Colour (0xff24272b), caption, { 700, 18, 136, 14 }, juce::Justification::centred);
}

// The recess the pattern buttons and their row of controls sit in.
void paintPatternRowWell (juce::Graphics& g)
{
    const juce::Rectangle<float> area { 14.0f, 104.0f, 892.0f, 44.0f };
    juce::Path well;
    well.addRoundedRectangle (area, 6.0f);

    g.setColour (juce::Colours::black.withAlpha (0.08f));
    g.drawRoundedRectangle (13.5f, 104.5f, 893.0f, 45.0f, 6.5f, 1.0f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff141517), 104.0f,
                                                       juce::Colour (0xff1c1e20), 148.0f));
    g.fillPath (well);
    drawInnerShadow (g, well, area, 8.0f, 0.85f);
}

// drawVignette, without filling the middle that it leaves clear (within 0.62 of its radius, a
// little less for the edge's antialiasing), which costs as much as the rest of it.
void drawVignetteRing (juce::Graphics& g, juce::Rectangle<float> area, float alpha)
{
    const float clearX = 0.98f * 0.62f * 0.72f * area.getWidth();
    const float clearY = clearX * area.getHeight() / area.getWidth();
    const juce::Point<float> centre { area.getCentreX(), area.getY() + 0.45f * area.getHeight() };

    juce::Path ring;
    ring.addRectangle (area.withY (centre.y - area.getHeight()).withHeight (2.0f * area.getHeight()).expanded (2.0f));
    ring.addEllipse (juce::Rectangle<float> (2.0f * clearX, 2.0f * clearY).withCentre (centre));
    ring.setUsingNonZeroWinding (false);

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (ring);
    drawVignette (g, area, alpha);
}

// The raised plate the voice panel is mounted on, screwed at its corners.
void paintVoicePlate (juce::Graphics& g)
{
    {
        // The plate itself covers the shadow's middle: only its rim is drawn.
        juce::Graphics::ScopedSaveState state (g);
        g.excludeClipRegion ({ 930, 114, 326, 682 });
        for (int i = 4; i >= 1; --i)
        {
            const float d = 2.5f * (float) i;
            g.setColour (juce::Colours::black.withAlpha (0.125f));
            g.fillRoundedRectangle (920.0f - d, 111.0f - d, 346.0f + 2.0f * d, 702.0f + 2.0f * d, 7.0f + d);
        }
    }

    const juce::Rectangle<float> area { 920.0f, 104.0f, 346.0f, 702.0f };
    juce::Path plate;
    plate.addRoundedRectangle (area, 7.0f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff36393d), 104.0f,
                                                       juce::Colour (0xff2c2e31), 806.0f));
    g.fillPath (plate);

    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (plate);
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.075f), 1093.0f, 104.0f,
                                                 juce::Colours::white.withAlpha (0.0f), 1093.0f, 384.8f, true));
        // The light reaches 280.8 units from the plate's top edge; below that it adds nothing.
        g.fillRect (area.withHeight (282.0f));
        drawVignetteRing (g, area, 0.3f);
        // Bevels: lit top and left edges, shaded bottom and right ones.
        g.setColour (juce::Colours::white.withAlpha (0.14f));
        g.fillRect (923.5f, 104.0f, 339.0f, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.05f));
        g.fillRect (920.0f, 107.5f, 1.0f, 695.0f);
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillRect (923.5f, 804.0f, 339.0f, 2.0f);
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.fillRect (1265.0f, 107.5f, 1.0f, 695.0f);
    }

    g.setColour (juce::Colour (0xff121314));
    g.strokePath (plate, juce::PathStrokeType (1.0f));

    for (auto screw : { juce::Point<float> (929, 113), { 1257, 113 }, { 929, 797 }, { 1257, 797 } })
        drawScrew (g, screw);
}
} // namespace

PitTexture::PitTexture()
    : image (juce::Image::ARGB, pitTile, pitTile, true)
{
    juce::Graphics g (image);
    juce::Random random (61);

    // A dense grid of small, deeper dents, then a sparser one of large, shallower ones; the
    // generator runs on from the first grid into the second.
    drawPitGrid (g, random, { 17, 11.0f, 5.5f, 1.6f, 0.8f, 5.5f, 1.9f, 0.5f, 0.26f, 0.08f });
    drawPitGrid (g, random, { 11, 17.0f, 9.0f, 2.0f, 0.0f, 3.0f, 2.4f, 0.6f, 0.2f, 0.06f });
}

namespace
{
// Rows of another image's pixels, which one thread draws on: to the framework an image of its
// own (with change listeners of its own, which are not made for several threads at once),
// drawing straight into the rows it stands for.
class BandOfRows : public juce::ImagePixelData
{
public:
    BandOfRows (const juce::Image::BitmapData& whole, int top, int rows)
        : ImagePixelData (whole.pixelFormat, whole.width, rows),
          first (whole.getLinePointer (top)),
          lineStride (whole.lineStride),
          pixelStride (whole.pixelStride)
    {
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        sendDataChangeMessage();
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
    }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode mode) override
    {
        const auto offset = (size_t) x * (size_t) pixelStride + (size_t) y * (size_t) lineStride;
        bitmap.data = first + offset;
        bitmap.size = (size_t) height * (size_t) lineStride - offset;
        bitmap.pixelFormat = pixelFormat;
        bitmap.lineStride = lineStride;
        bitmap.pixelStride = pixelStride;
        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }

    Ptr clone() override
    {
        juce::Image copy (pixelFormat, width, height, false, juce::SoftwareImageType());
        const juce::Image::BitmapData target (copy, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
            std::memcpy (target.getLinePointer (y), first + (size_t) y * (size_t) lineStride, (size_t) (width * pixelStride));
        return copy.getPixelData();
    }

    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<juce::SoftwareImageType>(); }

private:
    juce::uint8* first;
    int lineStride, pixelStride;
};

// Draws `image` in bands of rows on up to `threads` threads at once, three bands per thread so
// that costlier rows even out, none shorter than `minRows`. `paintBand` draws the rows from
// `top` on, given as an image of their own the band's height, on which it makes a graphics
// context of its own: the bands draw straight into `image`, each into its own rows, and take no
// memory of their own. A new window size redraws millions of pixels of background: this is
// what keeps it from stalling the window.
void drawInBands (juce::Image& image, int threads, int minRows,
                  const std::function<void (juce::Image& band, int top)>& paintBand)
{
    const int height = image.getHeight();
    const int bands = std::clamp (height / std::max (minRows, 1), 1, 3 * std::max (threads, 1));
    std::atomic<int> nextBand { 0 };

    const juce::Image::BitmapData whole (image, juce::Image::BitmapData::readWrite);
    const auto drawBands = [&] {
        for (int b = nextBand++; b < bands; b = nextBand++)
        {
            const int top = height * b / bands;
            juce::Image band (new BandOfRows (whole, top, height * (b + 1) / bands - top));
            paintBand (band, top);
        }
    };

    std::vector<std::thread> helpers;
    for (int i = 1; i < std::min (threads, bands); ++i)
    {
        try
        {
            helpers.emplace_back (drawBands);
        }
        catch (const std::system_error&)
        {
            break; // no more threads to be had: the ones running draw the rest
        }
    }
    drawBands();
    for (auto& helper : helpers)
        helper.join();
}

// The case's dents at the device's resolution: the 187-unit tile redrawn once to a whole number
// of pixels close to its size at this scale, then repeated pixel for pixel. Resampling the tile
// at every pixel of the window instead costs more than all the rest of the background. The
// repeat differs from the exact one by under half a pixel per tile, which no one can see in a
// random texture.
juce::Image pitTileAt (float pixelsPerUnit, int threads)
{
    const juce::SharedResourcePointer<PitTexture> pits;
    const int size = std::max (1, juce::roundToInt ((float) pitTile * pixelsPerUnit));
    juce::Image tile (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    drawInBands (tile, threads, 32, [&] (juce::Image& band, int top) {
        juce::Graphics g (band);
        g.setTiledImageFill (pits->image, 0, 0, 1.0f);
        g.addTransform (juce::AffineTransform::scale ((float) size / (float) pitTile).translated (0.0f, (float) -top));
        g.fillRect (0.0f, 0.0f, (float) pitTile, (float) pitTile);
    });
    return tile;
}

// The case's light and shade, worked out for each pixel below the header: a faint white light
// from above the middle (alpha 0.05 at (512, 147.6), none from 467.4 units away) and a darkening
// towards the edges (clear within 0.62 of a radius of 0.72 of the width, squashed to the case's
// proportions, then black rising to alpha 0.42 at the radius). The framework's radial gradients
// cost more than all the rest of the background; here each row's values are worked out at every
// eighth pixel and run straight in between, which no eye can tell from the exact curves.
class CaseShading
{
public:
    static constexpr int span = 8;

    CaseShading (const juce::AffineTransform& canvasToDevice, juce::Rectangle<int> shadedArea)
        : k (canvasToDevice.mat00), ox (canvasToDevice.mat02), oy (canvasToDevice.mat12), area (shadedArea),
          times ((size_t) (shadedArea.getWidth() / span + 2)), plus (times.size())
    {
    }

    // Lights and shades the device row y (within the shaded area) of a bitmap that starts at x 0.
    void shadeRow (juce::uint8* line, int pixelStride, int y)
    {
        const float v = ((float) y - oy) / k;
        for (size_t n = 0; n < times.size(); ++n)
            light (((float) (area.getX() + (int) n * span) - ox) / k, v, times[n], plus[n]);

        // In 16.16 fixed point; spans that neither light nor shade touches are left alone.
        const int width = area.getWidth();
        line += area.getX() * pixelStride;
        for (int i = 0; i < width; i += span)
        {
            const auto n = (size_t) (i / span);
            if (times[n] >= 1.0f && times[n + 1] >= 1.0f && plus[n] <= 0.0f && plus[n + 1] <= 0.0f)
                continue;
            int t = (int) (65536.0f * times[n]), p = (int) (65536.0f * (plus[n] + 0.5f));
            const int dt = (int) (65536.0f * (times[n + 1] - times[n]) / (float) span);
            const int dp = (int) (65536.0f * (plus[n + 1] - plus[n]) / (float) span);
            auto* pixel = line + i * pixelStride;
            for (int e = std::min (i + span, width), x = i; x < e; ++x, t += dt, p += dp, pixel += pixelStride)
                for (int c = 0; c < 3; ++c)
                    pixel[c] = (juce::uint8) std::min (255, (pixel[c] * t + p) >> 16);
        }
    }

private:
    static void light (float u, float v, float& times, float& plus)
    {
        constexpr float glowAlpha = 13.0f / 255.0f, glowReach = 615.0f - 147.6f;
        constexpr float shadeAlpha = 107.0f / 255.0f, shadeRadius = 0.72f * 1280.0f, squash = 1280.0f / 728.0f;
        // Distances of a few thousand units at most: the plain square root needs none of
        // std::hypot's care against overflow, which costs several times as much.
        const auto distance = [] (float x, float y) { return std::sqrt (x * x + y * y); };
        const float glow = glowAlpha * std::max (0.0f, 1.0f - distance (u - 512.0f, v - 147.6f) / glowReach);
        const float d = distance (u - 640.0f, (v - (92.0f + 0.45f * 728.0f)) * squash) / shadeRadius;
        const float shade = shadeAlpha * std::clamp ((d - 0.62f) / 0.38f, 0.0f, 1.0f);
        times = (1.0f - glow) * (1.0f - shade);
        plus = 255.0f * glow * (1.0f - shade);
    }

    float k, ox, oy;
    juce::Rectangle<int> area;
    std::vector<float> times, plus;
};

// The case, in one pass over its rows: its colour darkening downwards, its dents (the pit tile
// at this scale, anchored at the canvas's corner) and, below the header, its light and shade.
// Row by row, each pixel is written while it is in the cache, where a fill, a tiled image fill
// and the shading one after the other each walked the whole window.
void paintCase (juce::Image& image, const juce::AffineTransform& canvasToDevice, const juce::Image& tile)
{
    const auto canvas = juce::Rectangle<float> (0.0f, 0.0f, 1280.0f, 820.0f).transformedBy (canvasToDevice);
    const auto rows = canvas.toNearestInt().getIntersection (image.getBounds());
    const auto shaded = juce::Rectangle<float> (0.0f, 92.0f, 1280.0f, 728.0f)
                            .transformedBy (canvasToDevice)
                            .getSmallestIntegerContainer()
                            .getIntersection (image.getBounds());
    const auto all = rows.getUnion (shaded);
    if (all.isEmpty())
        return;

    const juce::Image::BitmapData tilePixels (tile, juce::Image::BitmapData::readOnly);
    const auto corner = canvas.getPosition().roundToInt();
    const int tileSize = tile.getWidth(); // square
    const auto wrap = [tileSize] (int i) { return ((i % tileSize) + tileSize) % tileSize; };

    CaseShading shading (canvasToDevice, shaded);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    jassert (pixels.pixelFormat == juce::Image::RGB && pixels.pixelStride == (int) sizeof (juce::PixelRGB));
    std::vector<juce::PixelRGB> dentedRow ((size_t) tileSize);
    for (int y = all.getY(); y < all.getBottom(); ++y)
    {
        auto* line = pixels.getLinePointer (y);
        if (y >= rows.getY() && y < rows.getBottom())
        {
            // One tile's width of the row, its colour with the dents on it, then repeated along
            // the row: the colour is the same all along a row, so the blends are too.
            const float along = std::clamp (((float) y - canvas.getY()) / std::max (canvas.getHeight(), 1.0f), 0.0f, 1.0f);
            const auto colour = juce::Colour (0xff2c2e31).interpolatedWith (juce::Colour (0xff222427), along).getPixelARGB();
            const auto* tileLine = tilePixels.getLinePointer (wrap (y - corner.y));
            for (int u = 0; u < tileSize; ++u)
            {
                auto& pixel = dentedRow[(size_t) u];
                pixel.set (colour);
                const auto& dent = *reinterpret_cast<const juce::PixelARGB*> (tileLine + u * tilePixels.pixelStride);
                if (dent.getAlpha() != 0)
                    pixel.blend (dent);
            }
            for (int x = rows.getX(), u = wrap (rows.getX() - corner.x); x < rows.getRight(); u = 0)
            {
                const int run = std::min (tileSize - u, rows.getRight() - x);
                std::memcpy (line + x * pixels.pixelStride, dentedRow.data() + u, (size_t) run * sizeof (juce::PixelRGB));
                x += run;
            }
        }
        if (y >= shaded.getY() && y < shaded.getBottom())
            shading.shadeRow (line, pixels.pixelStride, y);
    }
}

// Everything on the case after its light and shade but the lettering: the header's shadow,
// the header and the voice panel's plate.
void paintOverCase (juce::Graphics& g)
{
    // The header casts a short shadow on the case below it.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::black.withAlpha (0.55f), 92.0f,
                                                       juce::Colours::transparentBlack, 102.0f));
    g.fillRect (0.0f, 92.0f, 1280.0f, 10.0f);

    paintHeader (g);
    paintVoicePlate (g);
}
} // namespace

void EditorBackdrop::draw (juce::Graphics& g, juce::Rectangle<float> window, juce::Point<int> pixels,
                           const juce::AffineTransform& canvasToDevice, bool forMixer)
{
    if (shared.isNull() || shared.getWidth() != pixels.x || shared.getHeight() != pixels.y
        || sharedTransform != canvasToDevice)
        build (pixels, canvasToDevice);

    g.drawImage (shared, window, juce::RectanglePlacement::stretchToFit);

    if (forMixer)
        return;
    if (well.isNull())
        buildWell();
    const auto toWindow = juce::AffineTransform::scale (window.getWidth() / (float) pixels.x,
                                                        window.getHeight() / (float) pixels.y)
                              .translated (window.getPosition());
    g.drawImage (well, wellPixels.toFloat().transformedBy (toWindow), juce::RectanglePlacement::stretchToFit);
}

EditorBackdrop::EditorBackdrop (int threadsToUse)
    : threads (threadsToUse > 0 ? threadsToUse : std::clamp ((int) std::thread::hardware_concurrency(), 1, 8))
{
}

void EditorBackdrop::build (juce::Point<int> pixels, const juce::AffineTransform& canvasToDevice)
{
    ++buildCount;
    sharedTransform = canvasToDevice;
    well = {};

    shared = juce::Image (juce::Image::RGB, std::max (1, pixels.x), std::max (1, pixels.y), false);

    // Made before the bands start; the bands only read them.
    const auto pits = pitTileAt (canvasToDevice.mat00, threads); // a uniform scale and a shift
    const juce::SharedResourcePointer<BrushedMetalGrain> grain;

    drawInBands (shared, threads, 32, [&] (juce::Image& band, int top) {
        juce::Graphics g (band);
        const auto toBand = canvasToDevice.translated (0.0f, (float) -top);
        const auto canvas = juce::Rectangle<float> (0.0f, 0.0f, 1280.0f, 820.0f).transformedBy (toBand);
        {
            // The bands beside the canvas.
            juce::Graphics::ScopedSaveState state (g);
            g.excludeClipRegion (canvas.toNearestInt());
            g.fillAll (Palette::windowBackground);
        }
        paintCase (band, toBand, pits);
        g.addTransform (toBand);
        paintOverCase (g);
    });

    // Text is set on this thread only: the framework's fonts are not made for several at once.
    juce::Graphics g (shared);
    g.addTransform (canvasToDevice);
    paintHeaderLettering (g);
}

void EditorBackdrop::buildWell()
{
    // The well with what lies under it: its faint outer outline blends with the case.
    wellPixels = juce::Rectangle<float> (12.0f, 103.0f, 896.0f, 48.0f)
                     .transformedBy (sharedTransform)
                     .getSmallestIntegerContainer()
                     .getIntersection (shared.getBounds());
    well = shared.getClippedImage (wellPixels).createCopy();
    juce::Graphics g (well);
    g.addTransform (sharedTransform.translated ((float) -wellPixels.getX(), (float) -wellPixels.getY()));
    paintPatternRowWell (g);
}

} // namespace tambrel::look
