#include "engine/mix/ChannelEq.h"

namespace tambrel
{

void ChannelEq::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    clearState();
    needsDesign = true;
}

void ChannelEq::clearState() noexcept
{
    for (auto* s : { &lowCut1, &lowCut2, &lowShelf, &mid, &highShelf })
        s->clearState();
}

bool ChannelEq::isFlatAtRest() const noexcept
{
    // With every gain at 0 dB each band's numerator equals its denominator, so from zero
    // states a section returns its input exactly and its states stay zero.
    if (settings.cutHz > 0.0f || settings.lowDb != 0.0f || settings.midDb != 0.0f || settings.highDb != 0.0f)
        return false;
    for (const auto* s : { &lowShelf, &mid, &highShelf })
        if (s->z1 != 0.0f || s->z2 != 0.0f)
            return false;
    return true;
}

bool ChannelEq::update (const std::array<float, param::count>& voiceParams) noexcept
{
    const float* eqParams = voiceParams.data() + param::eqOn;
    const bool unchanged = ! needsDesign && std::memcmp (eqParams, lastParams.data(), sizeof lastParams) == 0;
    std::memcpy (lastParams.data(), eqParams, sizeof lastParams);

    const bool designed = ! unchanged && redesign (mapEqSettings (voiceParams.data()));
    passThrough = ! settings.on || isFlatAtRest();
    return designed;
}

bool ChannelEq::redesign (const EqSettings& next) noexcept
{
    if (! needsDesign && next == settings)
        return false;

    // Switching on starts the filters from silence so no stale ringing from the last
    // time the equaliser ran is heard; a setting moved while on keeps the states so
    // the sound changes without a click.
    if (next.on && ! settings.on)
        clearState();

    settings = next;
    needsDesign = false;

    // While the low cut is off its sections are not run, so they keep whatever they had.
    if (settings.cutHz > 0.0f)
    {
        designHighPass (lowCut1, sampleRate, settings.cutHz, lowCutQ1);
        designHighPass (lowCut2, sampleRate, settings.cutHz, lowCutQ2);
    }
    designLowShelf (lowShelf, sampleRate, settings.lowHz, settings.lowDb);
    designPeak (mid, sampleRate, settings.midHz, settings.midDb, settings.midQ);
    designHighShelf (highShelf, sampleRate, settings.highHz, settings.highDb);
    return true;
}

} // namespace tambrel
