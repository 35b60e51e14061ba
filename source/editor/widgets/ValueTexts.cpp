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

// A time that spans milliseconds to seconds.
juce::String durationText (double seconds)
{
    if (seconds < 1.0)
        return wholeNumber (1000.0 * seconds) + " ms";
    return fixedPoint (seconds, 2) + " s";
}

// The body's lowest mode with the nearest note, so a drum can be tuned to the song's key.
juce::String pitchText (float v)
{
    const double hz = pitchHz (v);

    juce::String text;
    if (hz < 100.0)
        text = fixedPoint (hz, 1) + " Hz";
    else if (hz < 1000.0)
        text = wholeNumber (hz) + " Hz";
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
    if (hz < 1000.0f)
        return wholeNumber (hz) + " Hz";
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
            const double bend = 2.0 * x - 1.0;
            if (std::abs (bend) < 0.005)
                return "none";
            return (bend > 0.0 ? "falls " : "rises ") + fixedPoint (12.0 * std::abs (bend), 1) + " st";
        }

        case param::level:
            return fixedPoint (36.0 * x - 30.0, 1) + " dB";

        case param::pan:
        {
            const double side = 2.0 * x - 1.0;
            if (std::abs (side) < 0.01)
                return "C";
            return wholeNumber (100.0 * std::abs (side)) + (side < 0.0 ? " L" : " R");
        }

        case param::eqOn:
            return v >= 0.5f ? "on" : "off";

        case param::eqCut:
            if (v < 0.01f)
                return "off";
            return frequencyText ((float) (20.0 * std::pow (20.0, x)));

        case param::eqLowFreq:
            return frequencyText ((float) (40.0 * std::pow (10.0, x)));

        case param::eqMidFreq:
            return frequencyText ((float) (200.0 * std::pow (40.0, x)));

        case param::eqHighFreq:
            return frequencyText ((float) (2000.0 * std::pow (8.0, x)));

        case param::eqLowGain:
        case param::eqMidGain:
        case param::eqHighGain:
            return gainText (30.0 * (x - 0.5));

        case param::eqMidQ:
            return "Q " + fixedPoint (0.4 * std::pow (15.0, x), 1);

        default:
            return wholeNumber (100.0 * x) + "%";
    }
}

} // namespace tambrel
