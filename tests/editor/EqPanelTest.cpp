// The equaliser panel: the drawn response against the engine's own channel equaliser measured
// with sine waves, and the panel's switch, knobs, "Flat" and "Close".

#include "editor/MixerTestSupport.h"

#include "editor/look/Palette.h"
#include "engine/mix/ChannelEq.h"

#include <array>
#include <cmath>

namespace tambrel::testing
{
namespace
{

// The bands' normalised settings, rows eqCut .. eqHighGain.
using Bands = std::array<float, 8>;
// A gain of 0.5 is 0 dB, and the cut at 0 leaves the response alone. The "Flat" test below
// compares against these values exactly, so they must stay equal to what the button stores.
constexpr Bands flatBands { 0.0f, 0.4f, 0.5f, 0.45f, 0.5f, 0.35f, 0.45f, 0.5f };

// Writes straight into the song under the model lock, so no control is told and a panel already
// open needs syncFromModel() to refresh its controls. The copy fills eight consecutive entries
// from eqCut, which relies on the band parameters being contiguous and in the order of Bands.
void setBands (MixerRig& rig, int voice, const Bands& bands, float eqOn)
{
    const juce::ScopedLock lock (rig.processor().modelLock);
    auto& params = rig.processor().song.kit.voices[(size_t) voice].params;
    params[param::eqOn] = eqOn;
    std::copy (bands.begin(), bands.end(), params.begin() + param::eqCut);
}

// The gain of the engine's channel equaliser at 48 kHz, measured by running a sine through it
// and fitting the steady output's amplitude (a least-squares fit of a sine and a cosine).
double measuredGainDb (std::array<float, param::count> params, double hz)
{
    // The parameters come in by value, so forcing the switch on here leaves the caller's copy off
    // while the filter still runs.
    params[param::eqOn] = 1.0f;
    ChannelEq eq;
    eq.prepare (48000.0);
    eq.update (params);

    const double w = 2.0 * 3.14159265358979323846 * hz / 48000.0;
    // One second lets the filter's start-up transient die away before anything is summed. The next
    // half second is fitted, which at 20 Hz, the lowest frequency asked for, is still ten full
    // cycles.
    constexpr int settle = 48000, fit = 24000;
    double yc = 0, ys = 0, cc = 0, ss = 0, cs = 0;
    for (int n = 0; n < settle + fit; ++n)
    {
        const double y = eq.process ((float) std::sin (w * n));
        if (n < settle)
            continue;
        const double c = std::cos (w * n), s = std::sin (w * n);
        yc += y * c, ys += y * s, cc += c * c, ss += s * s, cs += c * s;
    }
    // Keeping the cross term cs makes the fit right even when the window does not hold a whole
    // number of cycles, where sine and cosine are not quite orthogonal.
    const double det = cc * ss - cs * cs;
    const double a = (yc * ss - ys * cs) / det, b = (ys * cc - yc * cs) / det;
    // The input has amplitude 1, so the fitted amplitude is the gain itself. The floor turns a
    // silent output into -240 dB instead of the logarithm of zero.
    return 20.0 * std::log10 (std::max (std::sqrt (a * a + b * b), 1e-12));
}

TEST (EqPanel, TheDrawnCurveIsTheEnginesEqualiserWithinATenthOfADecibel)
{
    const struct
    {
        const char* what;
        Bands bands;
    } rows[] {
        { "flat", flatBands },
        { "low cut at 400 Hz", { 1.0f, 0.4f, 0.5f, 0.45f, 0.5f, 0.35f, 0.45f, 0.5f } },
        { "low cut at 49 Hz", { 0.3f, 0.4f, 0.5f, 0.45f, 0.5f, 0.35f, 0.45f, 0.5f } },
        { "low shelf +12 dB at 126 Hz", { 0.0f, 0.5f, 0.9f, 0.45f, 0.5f, 0.35f, 0.45f, 0.5f } },
        { "high shelf -9 dB at 10.6 kHz", { 0.0f, 0.4f, 0.5f, 0.45f, 0.5f, 0.35f, 0.8f, 0.2f } },
        { "narrow mid peak +15 dB", { 0.0f, 0.4f, 0.5f, 0.5f, 1.0f, 0.9f, 0.45f, 0.5f } },
        { "wide mid cut -15 dB at 8 kHz", { 0.0f, 0.4f, 0.5f, 1.0f, 0.0f, 0.0f, 0.45f, 0.5f } },
        { "everything at once", { 0.2f, 0.0f, 1.0f, 0.3f, 0.75f, 0.5f, 1.0f, 1.0f } },
    };

    MixerRig rig;
    // The caption alone is not enough to pick a strip's button, so the parent is compared as well.
    rig.click (*rig.find<juce::TextButton> ([&] (juce::TextButton& b) {
        return b.getButtonText() == "EQ" && b.getParentComponent() == &rig.strip (4);
    }), { 5, 5 });
    auto& panel = rig.eqPanel();
    ASSERT_EQ (panel.voice, 4);
    const auto area = panel.getCurveArea();
    EXPECT_EQ (area, juce::Rectangle<float> (0, 34, 306, 150));

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        setBands (rig, 4, row.bands, 0.0f); // the curve shows the bands even while the equaliser is off
        const auto params = rig.readSong ([] (const Song& s) { return s.kit.voices[4].params; });
        const auto points = panel.curvePoints();
        ASSERT_EQ (points.size(), 201u);

        for (int k = 0; k < 20; ++k)
        {
            // Spreads 20 probes over the 201 points with both ends included: k = 0 gives 0, k = 1
            // gives 11 and k = 19 gives 200.
            const int i = (int) std::lround (k * 200.0 / 19.0);
            // The points are spaced evenly in the logarithm of frequency, from 20 Hz at i = 0 to
            // 20 kHz at i = 200.
            const double hz = 20.0 * std::pow (1000.0, i / 200.0);
            // The area's height spans 36 dB with 0 dB at its centre, and y grows downwards. With
            // the centre at 109, a point at y = 84 is 25 units above it, which reads 25 * 36 / 150
            // = +6 dB.
            const double drawnDb = (area.getCentreY() - points[(size_t) i].y) * 36.0 / area.getHeight();
            // The drawn curve stops at the edges of the area, so a measurement beyond 18 dB either
            // way is limited before the two are compared.
            const double expectedDb = juce::jlimit (-18.0, 18.0, measuredGainDb (params, hz));
            EXPECT_NEAR (drawnDb, expectedDb, 0.1) << "at " << hz << " Hz";
            EXPECT_NEAR (points[(size_t) i].x, area.getX() + area.getWidth() * (float) i / 200.0f, 1e-3f);
        }
    }
}

TEST (EqPanel, ANewPanelShowsNothingUntilAVoiceIsChosen)
{
    MixerRig rig;
    EqPanel panel (rig.processor());
    panel.setBounds (0, 0, 306, 666);
    EXPECT_EQ (panel.voice, -1);
    EXPECT_TRUE (panel.curvePoints().empty());
    const EditWatch watch (rig);
    panel.syncFromModel();
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (150, 100).getAlpha(), 0) << "nothing painted over the curve area";
    EXPECT_EQ (watch.steps(), 0u);
}

TEST (EqPanel, SwitchKnobsFlatAndClose)
{
    MixerRig rig;
    // Every band differs from its flat value, so the later "Flat" step has something to put back
    // in each of them. The blocks below run in order, each starting from the state the one before
    // left.
    const Bands shaped { 0.5f, 0.1f, 0.9f, 0.7f, 0.2f, 0.8f, 0.9f, 0.1f };
    setBands (rig, 6, shaped, 0.0f);
    rig.click (*rig.find<juce::TextButton> ([&] (juce::TextButton& b) {
        return b.getButtonText() == "EQ" && b.getParentComponent() == &rig.strip (6);
    }), { 5, 5 });
    auto& panel = rig.eqPanel();
    auto* on = rig.find<juce::ToggleButton> ([&] (juce::ToggleButton& b) { return b.getParentComponent() == &panel; });
    const auto eqParam = [&] (int index) { return rig.readSong ([=] (const Song& s) { return s.kit.voices[6].params[(size_t) index]; }); };
    auto* midGain = rig.find<ParamKnob> ([&] (ParamKnob& k) { return k.getParentComponent() == &panel && k.param == param::eqMidGain; });
    ASSERT_NE (on, nullptr);
    ASSERT_NE (midGain, nullptr);
    EXPECT_FALSE (on->getToggleState());
    EXPECT_FLOAT_EQ (midGain->value, 0.2f) << "the knobs show the voice's bands";

    {
        SCOPED_TRACE ("turning a band while the equaliser is off switches it on");
        const EditWatch watch (rig);
        rig.wheel (*midGain, { 30, 30 }, 1.0f);
        // The band and the switch change together as a single edit, so one undo takes back both.
        EXPECT_TRUE (watch.oneCommittedEdit());
        EXPECT_NEAR (eqParam (param::eqMidGain), 0.25f, 1e-6f);
        EXPECT_EQ (eqParam (param::eqOn), 1.0f);
        EXPECT_TRUE (on->getToggleState());
    }
    {
        SCOPED_TRACE ("\"On\" switches it off again");
        const EditWatch watch (rig);
        rig.click (*on, { 10, 10 });
        EXPECT_TRUE (watch.oneCommittedEdit());
        EXPECT_EQ (eqParam (param::eqOn), 0.0f);
        EXPECT_FALSE (on->getToggleState());
    }
    {
        SCOPED_TRACE ("\"Flat\" puts every band back and leaves the switch");
        const EditWatch watch (rig);
        rig.click (*rig.find<juce::TextButton> ([&] (juce::TextButton& b) { return b.getButtonText() == "Flat"; }), { 5, 5 });
        EXPECT_TRUE (watch.oneCommittedEdit());
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (eqParam (param::eqCut + i), flatBands[(size_t) i]) << voiceParamTable[param::eqCut + i].key;
        EXPECT_EQ (eqParam (param::eqOn), 0.0f);
        EXPECT_FLOAT_EQ (midGain->value, 0.5f);
        for (auto point : panel.curvePoints())
            EXPECT_NEAR (point.y, panel.getCurveArea().getCentreY(), 0.01f) << "the curve is the flat 0 dB line";
    }
    {
        SCOPED_TRACE ("\"Close\" returns to the effects");
        const EditWatch watch (rig);
        rig.click (*rig.find<juce::TextButton> ([&] (juce::TextButton& b) { return b.getButtonText() == "Close"; }), { 5, 5 });
        EXPECT_FALSE (panel.isVisible());
        EXPECT_TRUE (rig.fxPanel().isVisible());
        EXPECT_EQ (watch.steps(), 0u);
    }
}

TEST (EqPanel, TheCurveTakesTheVoicesColourWhenOnAndGreyWhenOff)
{
    MixerRig rig;
    // A steep high shelf puts the curve at the top of the area on the right.
    setBands (rig, 0, { 0.0f, 0.4f, 0.5f, 0.45f, 0.5f, 0.35f, 0.0f, 1.0f }, 1.0f);
    rig.click (*rig.find<juce::TextButton> ([&] (juce::TextButton& b) {
        return b.getButtonText() == "EQ" && b.getParentComponent() == &rig.strip (0);
    }), { 5, 5 });
    auto& panel = rig.eqPanel();
    const auto points = panel.curvePoints();
    // Point 195 is at about 16.8 kHz, well up on the raised shelf. The snapshot covers the whole
    // editor, so the point is converted from the panel's coordinates.
    const auto onCurve = rig.editor().getLocalPoint (&panel, points[195]);

    EXPECT_TRUE (colourNear (rig.pixelAt (rig.snapshot(), onCurve), designedAccent (0), 40));
    // The bands are the same as before, so the curve does not move and onCurve still lies on it;
    // just the switch differs.
    setBands (rig, 0, { 0.0f, 0.4f, 0.5f, 0.45f, 0.5f, 0.35f, 0.0f, 1.0f }, 0.0f);
    panel.syncFromModel();
    EXPECT_TRUE (colourNear (rig.pixelAt (rig.snapshot(), onCurve), look::Palette::textDim, 40));
}

} // namespace
} // namespace tambrel::testing
