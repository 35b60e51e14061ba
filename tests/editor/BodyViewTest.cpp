// The body picture of the voice panel: where a click strikes each body, where the mark is
// drawn, how the body lights up with the voice's meter, and a picture of all twelve.

#include "editor/EditorRig.h"
#include "editor/voice/BodyView.h"
#include "editor/voice/VoicePanel.h"
#include "editor/look/Palette.h"

namespace tambrel::testing
{
namespace
{

// The view is 310 x 118: inside its margin of 10, w = 290 and h = 98 about (155, 59).
constexpr float w = 290.0f, h = 98.0f, cx = 155.0f, cy = 59.0f, m = 98.0f;

struct BodyBench
{
    BodyBench() : view (*rig.find<BodyView>()) { EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (18, 112, 310, 118)); }

    void setBody (int body)
    {
        {
            const juce::ScopedLock lock (rig.processor().modelLock);
            rig.processor().song.kit.voices[0].body = body;
            ++rig.processor().song.version;
        }
        rig.processor().commitEdit();
    }

    float position() { return rig.readSong ([] (const Song& s) { return s.kit.voices[0].params[param::position]; }); }

    EditorRig rig;
    BodyView& view;
};

TEST (BodyView, AClickStrikesWhereThePictureSaysAndTheMarkIsDrawnThere)
{
    const int bars[] { bodyBar, bodyTunedBar, bodyCymbal };
    const int tubes[] { bodyTube, bodyString };
    const int rounds[] { bodyMembrane, bodyBell, bodyShell, bodyBlock, bodyAirPocket, bodySpringRing };

    struct Row
    {
        juce::Point<float> click;
        float position;
        juce::Point<float> mark;
    };
    // Either side of the centre strikes a bar or a cymbal alike; the mark is always to the right.
    const Row barRows[] {
        { { 10.0f, cy }, 1.0f, { cx + 0.42f * w, cy } },
        { { cx, cy }, 0.0f, { cx, cy } },
        { { cx - 0.21f * w, cy + 20.0f }, 0.5f, { cx + 0.21f * w, cy } },
    };
    // Leftwards from 53 % of the width, the mark climbing as it goes.
    const Row plateRows[] {
        { { 10.0f + 0.53f * w, cy }, 0.0f, { 10.0f + 0.53f * w, 10.0f + 0.57f * h } },
        { { 10.0f + 0.13f * w, cy }, 1.0f, { 10.0f + 0.13f * w, 10.0f + 0.24f * h } },
        { { 10.0f + 0.33f * w, 20.0f }, 0.5f, { 10.0f + 0.33f * w, 10.0f + 0.405f * h } },
        { { 250.0f, cy }, 0.0f, { 10.0f + 0.53f * w, 10.0f + 0.57f * h } },
    };
    // Along the tube or string from its left end; the mark is not the click's inverse.
    const Row tubeRows[] {
        { { 10.0f + 0.08f * w, cy }, 0.0f, { 10.0f + 0.1136f * w, cy } },
        { { 10.0f + 0.5f * w, cy }, 0.520833f, { 10.0f + 0.5336f * w, cy } },
        { { 10.0f + 0.8864f * w, cy }, 1.0f, { 10.0f + 0.92f * w, cy } },
        { { 300.0f, 100.0f }, 1.0f, { 10.0f + 0.92f * w, cy } },
    };
    // Outwards from the centre in any direction.
    const Row roundRows[] {
        { { cx, cy }, 0.0f, { cx, cy } },
        { { cx + 0.215f * m, cy }, 0.5f, { cx + 0.215f * m, cy } },
        { { cx, cy - 0.215f * m }, 0.5f, { cx + 0.215f * m, cy } },
        { { cx - 60.0f, cy }, 1.0f, { cx + 0.43f * m, cy } },
    };

    BodyBench bench;
    const auto check = [&] (int body, const Row& row) {
        bench.setBody (body);
        bench.rig.click (bench.view, row.click);
        const auto label = juce::String (bodyNames[body]) + " clicked at " + row.click.toString();
        EXPECT_NEAR (bench.position(), row.position, 0.001f) << label;

        const auto image = bench.view.createComponentSnapshot (bench.view.getLocalBounds(), true, 1.0f);
        EXPECT_TRUE (colourNear (image.getPixelAt ((int) row.mark.x, (int) row.mark.y), look::Palette::alert, 12))
            << label << ": no mark at " << row.mark.toString();
    };

    for (int body : bars)
        for (const auto& row : barRows)
            check (body, row);
    for (const auto& row : plateRows)
        check (bodyPlate, row);
    for (int body : tubes)
        for (const auto& row : tubeRows)
            check (body, row);
    for (int body : rounds)
        for (const auto& row : roundRows)
            check (body, row);
}

TEST (BodyView, DraggingStrikesAndRecordsLikeTheKnob)
{
    BodyBench bench;
    bench.setBody (bodyMembrane);
    const auto before = bench.rig.readSong ([] (const Song& s) { return s.version; });
    bench.rig.drag (bench.view, { cx, cy }, { cx + 0.43f * m, cy });
    EXPECT_NEAR (bench.position(), 1.0f, 0.001f);
    EXPECT_EQ (bench.rig.readSong ([] (const Song& s) { return s.version; }), before + 9) << "the press and eight moves";

    // With "Rec moves" on while the edited pattern plays, a drag records the strike on the
    // playing step, as the position knob does, and leaves the voice's own position.
    auto& p = bench.rig.processor();
    bench.rig.find<VoicePanel>()->recordMoves = true;
    p.prepareToPlay (48000.0, 512);
    p.playRequested = true;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 100 && p.playingPattern.load() != p.editedPattern.load(); ++block)
        p.processBlock (buffer, midi);
    ASSERT_EQ (p.playingPattern.load(), p.editedPattern.load());

    bench.rig.drag (bench.view, { cx + 0.43f * m, cy }, { cx, cy });
    EXPECT_NEAR (bench.position(), 1.0f, 0.001f) << "the voice keeps its own position";
    const auto moves = bench.rig.readSong ([&] (const Song& s) { return s.patterns[(size_t) p.editedPattern.load()].moves; });
    ASSERT_EQ (moves.size(), 1u) << "one move for the playing step, however long the drag";
    EXPECT_EQ (moves[0].lane, 0);
    EXPECT_EQ (moves[0].param, param::position);
    EXPECT_NEAR (moves[0].value, 0.0f, 0.001f);
}

TEST (BodyView, ADragThatKeepsTheStrikePositionCommitsOnlyThePress)
{
    // Along a bar only the distance from the centre counts: a vertical drag strikes one place.
    BodyBench bench;
    bench.setBody (bodyBar);
    const auto versionOf = [&] { return bench.rig.readSong ([] (const Song& s) { return s.version; }); };
    const auto published = [&] { return bench.rig.processor().snapshots.pending(); };

    const auto before = versionOf();
    bench.rig.drag (bench.view, { cx + 0.21f * w, cy - 30.0f }, { cx + 0.21f * w, cy + 30.0f });
    EXPECT_NEAR (bench.position(), 0.5f, 0.001f);
    EXPECT_EQ (versionOf(), before + 1) << "the press changed the position; the eight moves did not";

    const auto* snapshot = published();
    bench.rig.drag (bench.view, { cx - 0.21f * w, cy + 30.0f }, { cx - 0.21f * w, cy - 30.0f });
    EXPECT_EQ (versionOf(), before + 1) << "the same position from the other side";
    EXPECT_EQ (published(), snapshot) << "nothing new for the audio thread";
}

TEST (BodyView, TheBodyLightsUpWithTheVoicesMeter)
{
    BodyBench bench;
    bench.setBody (bodyMembrane);
    const float R = 0.45f * m;
    const juce::Point<int> inside { (int) (cx - 0.8f * R), (int) cy }, outside { (int) (cx - R - 15.0f), (int) cy };

    const auto fillAt = [&] (float meter) {
        bench.rig.processor().voiceMeters[0] = meter;
        bench.rig.tick();
        const auto image = bench.view.createComponentSnapshot (bench.view.getLocalBounds(), true, 1.0f);
        const auto ground = image.getPixelAt (outside.x, outside.y);
        return std::make_pair (image.getPixelAt (inside.x, inside.y), ground);
    };

    const struct
    {
        float meter, alpha;
    } rows[] { { 0.0f, 0.12f }, { 0.1f, 0.12f + 0.35f * 0.3f }, { 1.0f / 3.0f, 0.47f }, { 0.9f, 0.47f } };
    for (const auto& row : rows)
    {
        const auto [fill, ground] = fillAt (row.meter);
        EXPECT_TRUE (colourNear (fill, ground.interpolatedWith (designedAccent (0), row.alpha), 4)) << "meter " << row.meter;
    }
}

TEST (BodyView, TheTimerRepaintsItOnlyWhenItsGlowMoves)
{
    BodyBench bench;
    bench.rig.tick();
    RepaintLog log (bench.view);

    bench.rig.tick (5);
    EXPECT_EQ (log.wholeRepaints + (int) log.areas.size(), 0) << "a silent voice asks for no repaint";

    const struct
    {
        float meter;
        bool repainted;
    } ticks[] {
        { 0.1f, true },     // it sounds
        { 0.1015f, false }, // within the meters' threshold of 0.002
        { 0.103f, true },
        { 0.5f, true },
        { 0.9f, false }, // a third of full scale already lights it fully
        { 0.0f, true },  // silent again
    };
    for (const auto& t : ticks)
    {
        log.clear();
        bench.rig.processor().voiceMeters[0] = t.meter;
        bench.rig.tick();
        EXPECT_EQ (log.wholeRepaints + (int) log.areas.size() > 0, t.repainted) << "meter " << t.meter;
    }
    EXPECT_EQ (bench.view.level, 0.0f);
}

TEST (BodyView, PictureOfAllTwelveBodies)
{
    BodyBench bench;
    constexpr float scale = 2.0f;
    const int cellW = (int) (310 * scale), cellH = (int) (118 * scale);
    juce::Image sheet (juce::Image::ARGB, 3 * cellW, 4 * cellH, true);
    juce::Graphics g (sheet);

    // Two places that tell the shapes apart: far left on the middle line (inside the long
    // bodies), and high above the centre (inside the drumhead and the plate only).
    const juce::Point<int> farLeft { (int) (10.0f + 0.06f * w), (int) cy }, high { (int) cx, (int) (10.0f + 0.1f * h) };
    const struct
    {
        bool farLeft, high;
    } shapes[bodyCount] {
        { false, true },  { true, false },  { true, false },  { true, true },   // membrane, bar, tuned bar, plate
        { true, false },  { false, true },  { false, false }, { false, false }, // cymbal, bell (its crown), shell, block
        { false, false }, { false, false }, { false, false }, { false, false }, // tube, string, air, spring ring
    };
    // The kick's orange, filled or outlined, on the dark well.
    const auto tinted = [] (const juce::Image& image, juce::Point<int> p) {
        const auto c = image.getPixelAt (p.x, p.y);
        return (int) c.getRed() - (int) c.getBlue() > 20;
    };

    bench.view.level = 0.1f;
    std::vector<juce::Image> pictures;
    for (int body = 0; body < bodyCount; ++body)
    {
        bench.setBody (body);
        {
            const juce::ScopedLock lock (bench.rig.processor().modelLock);
            bench.rig.processor().song.kit.voices[0].params[param::position] = 0.5f;
        }
        const auto image = bench.view.createComponentSnapshot (bench.view.getLocalBounds(), true, scale);
        g.drawImageAt (image, (body % 3) * cellW, (body / 3) * cellH);

        const auto plain = bench.view.createComponentSnapshot (bench.view.getLocalBounds(), true, 1.0f);
        EXPECT_EQ (tinted (plain, farLeft), shapes[body].farLeft) << bodyNames[body] << " far left";
        EXPECT_EQ (tinted (plain, high), shapes[body].high) << bodyNames[body] << " high above the centre";
        for (size_t other = 0; other < pictures.size(); ++other)
        {
            bool differs = false;
            for (int y = 0; y < plain.getHeight() && ! differs; ++y)
                for (int x = 0; x < plain.getWidth() && ! differs; ++x)
                    differs = plain.getPixelAt (x, y) != pictures[other].getPixelAt (x, y);
            EXPECT_TRUE (differs) << bodyNames[body] << " is drawn as " << bodyNames[other] << " is";
        }
        pictures.push_back (plain);
    }
    EditorRig::savePicture ("body-views", sheet);
}

} // namespace
} // namespace tambrel::testing
