/*
 * Shows and edits the equaliser settings of one voice and works out the response curve drawn for
 * them. Control callbacks go through edit(), which changes the parameter array and raises the
 * song's version under modelLock, then commits once the lock is released. In the other direction
 * syncFromModel() loads the controls, while painting reads the song afresh and builds a new
 * EqResponse. The public voice index guards these paths: outside 0..numVoices-1 they return
 * without touching the song. Nothing here notices a new index, so whoever changes it has to call
 * syncFromModel() afterwards.
 */
#include "editor/mixer/EqPanel.h"

#include "editor/look/BrushedMetal.h"
#include "editor/look/DrawingHelpers.h"
#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"
#include "editor/mixer/KnobSync.h"
#include "editor/voice/VoiceColour.h"
#include "engine/mix/ChannelEq.h"
#include "engine/plugin/TambrelProcessor.h"

#include <algorithm>
#include <cmath>

namespace tambrel
{

namespace
{
// The curve is drawn for a 48 kHz channel, whatever rate the host runs: the shape a
// musician sets does not change with the session's rate.
constexpr double curveSampleRate = 48000.0;
constexpr float curveRangeDb = 18.0f;    // the area spans -18..+18 dB
constexpr int curveSegments = 200;       // 201 points from 20 Hz to 20 kHz
constexpr float decadesOfHearing = 6.9077554f; // ln (20000 / 20)

constexpr int firstBand = param::eqCut;
} // namespace

// Turns the section's decibels into a linear factor so that sections in series can be multiplied:
// -6 dB becomes 10^(-0.3), about 0.501.
double biquadMagnitude (const Biquad& section, double hz) noexcept
{
    return std::pow (10.0, section.magnitudeDb (hz, curveSampleRate) / 20.0);
}

EqResponse::EqResponse (const std::array<float, param::count>& voiceParams) noexcept
{
    // The channel strip's own equaliser, designed as the audio thread designs it.
    ChannelEq eq;
    eq.prepare (curveSampleRate);
    eq.update (voiceParams);
    // Two low-cut sections and three bands are the most that can be added, so the vector allocates
    // once.
    sections.reserve (5);
    // A cut frequency of zero means no low cut, and its two sections are then left out of the
    // product.
    if (eq.settings.cutHz > 0.0f)
    {
        sections.push_back (eq.lowCut1);
        sections.push_back (eq.lowCut2);
    }
    sections.push_back (eq.lowShelf);
    sections.push_back (eq.mid);
    sections.push_back (eq.highShelf);
}

double EqResponse::decibelsAt (double hz) const noexcept
{
    // The sections run in series, so their magnitudes multiply: two at 0.5 give 0.25, about -12
    // dB. The floor below also keeps log10 away from zero.
    double magnitude = 1.0;
    for (const auto& section : sections)
        magnitude *= biquadMagnitude (section, hz);
    // Deeper than -120 dB is silence as far as the drawing goes.
    return magnitude < 0.000001 ? -1000.0 : 20.0 * std::log10 (magnitude);
}

EqPanel::EqPanel (TambrelProcessor& p) : processor (p)
{
    onButton.onClick = [this] {
        // A ToggleButton flips its state before onClick runs, so this reads the new state.
        const float on = onButton.getToggleState() ? 1.0f : 0.0f;
        edit ([on] (auto& params) { params[param::eqOn] = on; });
        repaint();
    };
    closeButton.onClick = [this] {
        if (onClose)
            onClose();
    };
    flatButton.setTooltip ("Every band back to flat");
    flatButton.onClick = [this] {
        // Runs to the end of the parameter table, so a parameter placed after the bands would be
        // reset by this button too.
        edit ([] (auto& params) {
            for (int i = firstBand; i < param::count; ++i)
                params[(size_t) i] = voiceParamTable[i].defaultValue;
        });
        // The edit changes only the song; the knobs and the curve follow through this call.
        syncFromModel();
    };
    for (auto* button : std::initializer_list<juce::Button*> { &onButton, &closeButton, &flatButton })
        addAndMakeVisible (*button);

    // Knob k edits parameter firstBand + k, so the eight band parameters have to stay contiguous
    // and in the order the knobs are laid out.
    for (size_t k = 0; k < knobs.size(); ++k)
    {
        auto& knob = knobs[k];
        knob = std::make_unique<ParamKnob> (firstBand + (int) k);
        // Touching any band switches the equaliser on: a musician who moves a band wants to hear it.
        knob->onChange = [this, index = knob->param] (float v) {
            // Value and switch are written in one edit, so they become visible together and are
            // committed once.
            edit ([index, v] (auto& params) {
                params[(size_t) index] = v;
                params[param::eqOn] = 1.0f;
            });
            // The switch is already on in the song. A notification here would run the button's
            // onClick and commit a second edit.
            onButton.setToggleState (true, juce::dontSendNotification);
            repaint();
        };
        addAndMakeVisible (*knob);
    }
}

EqPanel::~EqPanel() = default;

void EqPanel::edit (const std::function<void (std::array<float, param::count>&)>& change)
{
    if (voice < 0 || voice >= numVoices)
        return;
    {
        // Whoever reads under modelLock sees the change and its new version together, or neither.
        const juce::ScopedLock lock (processor.modelLock);
        change (processor.song.kit.voices[(size_t) voice].params);
        ++processor.song.version;
    }
    processor.commitEdit();
}

void EqPanel::syncFromModel()
{
    if (voice < 0 || voice >= numVoices)
        return;
    {
        const juce::ScopedLock lock (processor.modelLock);
        const auto& params = processor.song.kit.voices[(size_t) voice].params;
        // The switch is stored as a float and counts as on from 0.5 up. Notifications stay off so
        // that loading the song is not taken for an edit.
        onButton.setToggleState (params[param::eqOn] >= 0.5f, juce::dontSendNotification);
        for (auto& knob : knobs)
            showModelValue (*knob, params[(size_t) knob->param]);
    }
    repaint();
}

void EqPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    const int rowHeight = std::min (h, 26);
    closeButton.setBounds (w - 60, 0, 60, rowHeight);
    flatButton.setBounds (w - 116, 0, 50, rowHeight);
    onButton.setBounds (w - 176, 0, 54, rowHeight);

    // Starting at 34 and at most 150 high, the curve ends by y = 184, clear of the first knob row
    // at 194. A panel lower than 34 gets an area of height zero.
    curveArea = juce::Rectangle<int> (0, 34, w, std::max (std::min (h - 34, 150), 0)).toFloat();

    for (int k = 0; k < (int) knobs.size(); ++k)
        knobs[(size_t) k]->setBounds ((w / 4) * (k % 4) + 3, k < 4 ? 194 : 270, std::max (w / 4 - 6, 0), 64);
}

std::vector<juce::Point<float>> EqPanel::curvePoints() const
{
    if (voice < 0 || voice >= numVoices)
        return {};

    std::array<float, param::count> params;
    {
        // Copied out so that designing the filters and evaluating the points does not hold the
        // lock.
        const juce::ScopedLock lock (processor.modelLock);
        params = processor.song.kit.voices[(size_t) voice].params;
    }
    const EqResponse response (params);

    const float x0 = curveArea.getX(), W = curveArea.getWidth(), H = curveArea.getHeight();
    const float cy = curveArea.getCentreY();
    std::vector<juce::Point<float>> points;
    points.reserve (curveSegments + 1);
    for (int i = 0; i <= curveSegments; ++i)
    {
        // Equal steps in i multiply the frequency by equal factors: i = 0 is 20 Hz, i = 100 about
        // 632 Hz, i = 200 20 kHz.
        const double hz = 20.0 * std::pow (1000.0, (double) i / curveSegments);
        // The limit also brings the -1000 dB of a silent point up to the bottom edge.
        const float db = juce::jlimit (-curveRangeDb, curveRangeDb, (float) response.decibelsAt (hz));
        // The 36 dB range fills the height: +18 dB lands on the top edge, +9 dB a quarter of H
        // above the centre.
        points.push_back ({ x0 + (float) i * W / (float) curveSegments, cy - H * db / (2.0f * curveRangeDb) });
    }
    return points;
}

void EqPanel::paint (juce::Graphics& g)
{
    if (voice < 0 || voice >= numVoices)
        return;

    juce::String name;
    bool on = false;
    {
        const juce::ScopedLock lock (processor.modelLock);
        name = processor.song.kit.voiceNames[(size_t) voice];
        on = processor.song.kit.voices[(size_t) voice].params[param::eqOn] >= 0.5f;
    }

    look::drawSectionTitle (g, "EQ " + name, { 0.0f, 4.0f, (float) getWidth() - 190.0f, 18.0f });
    look::drawInset (g, curveArea, 5.0f);
    g.setFont (look::monoFont (9.5f));

    const float x0 = curveArea.getX(), y0 = curveArea.getY(), W = curveArea.getWidth(), H = curveArea.getHeight();
    const float cy = curveArea.getCentreY();

    for (int hz : { 50, 100, 200, 500, 1000, 2000, 5000, 10000 })
    {
        // The same logarithmic axis as curvePoints(), so the grid lines up with the curve: 200 Hz
        // is ln 10 / ln 1000, one third of the width.
        const float x = x0 + W * std::log ((float) hz / 20.0f) / decadesOfHearing;
        g.setColour (look::Palette::lcdDim.withAlpha (0.14f));
        g.fillRect (x, y0, 1.0f, H);
        g.setColour (look::Palette::lcdDim);
        g.drawText (hz < 1000 ? juce::String (hz) : juce::String (hz / 1000) + "k",
                    juce::Rectangle<float> { x + 2.0f, y0 + H - 13.0f, 30.0f, 12.0f },
                    juce::Justification::centredLeft, false);
    }

    for (float db : { -12.0f, 0.0f, 12.0f })
    {
        g.setColour (look::Palette::lcdDim.withAlpha (db == 0.0f ? 0.35f : 0.14f));
        g.fillRect (x0, cy - H * db / (2.0f * curveRangeDb), W, 1.0f);
    }

    const auto points = curvePoints();
    juce::Path curve;
    for (size_t i = 0; i < points.size(); ++i)
    {
        if (i == 0)
            curve.startNewSubPath (points[i]);
        else
            curve.lineTo (points[i]);
    }
    // The curve is drawn whether the equaliser is on or not; grey says it is bypassed.
    const auto colour = on ? voiceColour (voice) : look::Palette::textDim;
    // The wide, faint stroke goes first; the narrow one then covers its middle and leaves a glow
    // of 1.6 pixels on either side.
    g.setColour (colour.withAlpha (0.25f));
    g.strokePath (curve, juce::PathStrokeType (5.0f));
    g.setColour (colour);
    g.strokePath (curve, juce::PathStrokeType (1.8f));
}

} // namespace tambrel
