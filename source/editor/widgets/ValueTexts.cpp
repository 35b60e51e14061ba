#include "editor/widgets/ValueTexts.h"

#include "model/VoiceParamUnits.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace tambrel
{

namespace
{
// Whole numbers round halves away from zero, as a reader expects 12.5 % to show 13 %
// (the framework's roundToInt rounds halves to even).
juce::String wholeNumber (double x)
{
    return juce::String ((juce::int64) std::llround (x));
}

// Fixed-point text with the given decimals; a value that rounds to zero never shows a
// minus sign, so a level a hair under 0 dB reads "0.0 dB", not "-0.0 dB".
juce::String fixedPoint (double x, int decimals)
{
    auto text = juce::String (x, decimals);
    if (text.startsWithChar ('-') && text.substring (1).containsOnly ("0."))
        text = text.substring (1);
    return text;
}

// The unit is chosen after rounding, so that a value just under a unit's boundary reads as
// its neighbours above it do ("1.00 s", not "1000 ms"; "100 Hz", not "100.0 Hz").
bool roundsBelow (const juce::String& rounded, double boundary)
{
    return rounded.getDoubleValue() < boundary;
}

// A time that spans milliseconds to seconds.
juce::String durationText (double seconds)
{
    if (const auto ms = wholeNumber (1000.0 * seconds); roundsBelow (ms, 1000.0))
        return ms + " ms";
    return fixedPoint (seconds, 2) + " s";
}

// The body's lowest mode with the nearest note, so a drum can be tuned to the song's key.
juce::String pitchText (float v)
{
    const double hz = pitchHz (v);

    juce::String text;
    if (const auto tenths = fixedPoint (hz, 1); roundsBelow (tenths, 100.0))
        text = tenths + " Hz";
    else if (const auto whole = wholeNumber (hz); roundsBelow (whole, 1000.0))
        text = whole + " Hz";
    else
        text = fixedPoint (hz / 1000.0, 2) + " kHz";

    text += "  ";
    const auto note = std::llround (12.0 * std::log2 (hz / 440.0) + 69.0);
    if (note >= 0 && note <= 127)
        text += juce::MidiMessage::getMidiNoteName ((int) note, true, true, 3);
    return text;
}

juce::String gainText (double dB)
{
    return (dB > 0.05 ? "+" : "") + fixedPoint (dB, 1) + " dB";
}
} // namespace

juce::String frequencyText (float hz)
{
    if (const auto whole = wholeNumber (hz); roundsBelow (whole, 1000.0))
        return whole + " Hz";
    return fixedPoint (hz / 1000.0, 1) + " kHz";
}

juce::String formatParamValue (int index, float v)
{
    const double x = v;

    switch (index)
    {
        case param::pitch:
            return pitchText (v);

        case param::decay:
            return durationText (decaySeconds (v));

        case param::length:
            return durationText (lengthSeconds (v));

        case param::inharm:
        {
            const double stretch = inharmStretch (v);
            if (std::abs (stretch - 1.0) < 0.01)
                return "natural";
            return fixedPoint (stretch, 2) + "x";
        }

        case param::tension:
        {
            // Positive tension starts the pitch high after a hit and lets it fall, as a
            // tightly stretched head does.
            const double semitones = tensionSemitones (v);
            if (std::abs (semitones) < 0.06)
                return "none";
            return (semitones > 0.0 ? "falls " : "rises ") + fixedPoint (std::abs (semitones), 1) + " st";
        }

        case param::level:
            return fixedPoint (levelDb (v), 1) + " dB";

        case param::pan:
        {
            const double side = panPosition (v);
            if (std::abs (side) < 0.01)
                return "C";
            return wholeNumber (100.0 * std::abs (side)) + (side < 0.0 ? " L" : " R");
        }

        case param::eqOn:
            return eqIsOn (v) ? "on" : "off";

        case param::eqCut:
            if (eqCutHz (v) <= 0.0f)
                return "off";
            return frequencyText (eqCutHz (v));

        case param::eqLowFreq:
            return frequencyText (eqLowShelfHz (v));

        case param::eqMidFreq:
            return frequencyText (eqMidHz (v));

        case param::eqHighFreq:
            return frequencyText (eqHighShelfHz (v));

        case param::eqLowGain:
        case param::eqMidGain:
        case param::eqHighGain:
            return gainText (eqGainDb (v));

        case param::eqMidQ:
            return "Q " + fixedPoint (eqMidQ (v), 1);

        default:
            return wholeNumber (100.0 * x) + "%";
    }
}

} // namespace tambrel
