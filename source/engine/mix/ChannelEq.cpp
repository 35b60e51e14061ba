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

bool ChannelEq::update (const std::array<float, param::count>& voiceParams) noexcept
{
    const EqSettings next = mapEqSettings (voiceParams.data());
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
