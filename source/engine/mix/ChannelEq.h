#pragma once

#include "engine/dsp/Biquad.h"
#include "engine/mix/EqDesign.h"
#include "model/VoiceParams.h"

#include <array>
#include <cstring>

namespace tambrel
{

// One voice's channel equaliser: a fourth-order low cut (two high-pass sections),
// a low shelf, a peaking mid band and a high shelf. The block frame calls update once
// per block with the voice's kit settings; the coefficients are redesigned only when a
// mapped setting actually changed, so an idle block costs nine powers and a compare.
class ChannelEq
{
public:
    // A new channel designs itself at its first update.
    ChannelEq() = default;

    // New sample rate: clears the filter states and forces a design at the next update.
    void prepare (double newSampleRate) noexcept;

    // Silences the filter states without touching the design.
    void clearState() noexcept;

    // The per-block check: maps the nine equaliser parameters of the voice and
    // redesigns when they differ from the last design (or after prepare). Returns
    // true when it designed.
    bool update (const std::array<float, param::count>& voiceParams) noexcept;

    bool isOn() const noexcept { return settings.on; }

    // The nine equaliser parameters, eqOn to eqHighGain, in table order.
    static constexpr int eqParamCount = param::eqHighGain - param::eqOn + 1;

    // One sample through the strip's equaliser; passes the sample unchanged while
    // off, leaving the states frozen until the next switch-on.
    float process (float x) noexcept
    {
        if (passThrough)
            return x;
        if (settings.cutHz > 0.0f)
            x = lowCut2.process (lowCut1.process (x));
        return highShelf.process (mid.process (lowShelf.process (x)));
    }

private:
    bool redesign (const EqSettings& next) noexcept;
    bool isFlatAtRest() const noexcept;

public:
    double sampleRate = 48000.0;
    EqSettings settings;     // the settings of the last design: the cache update compares
    bool needsDesign = true;
    // Off, or every band flat with the filters at rest: then the sections would hand
    // every sample back unchanged, so they are not run at all.
    bool passThrough = true;
    std::array<float, eqParamCount> lastParams {}; // the raw parameters of the last check
    Biquad lowCut1, lowCut2;
    Biquad lowShelf, mid, highShelf;
};

// Four channels' equalisers side by side, one channel to a lane: n samples of each channel,
// in place. Every lane does its own channel's operations in its own order, so the output is
// that of process to the bit; it only spares each channel waiting on its own sections.
// None of the four may be passing through.
void processFourChannels (ChannelEq* const (&eqs)[4], float* const (&samples)[4], int n) noexcept;

} // namespace tambrel
