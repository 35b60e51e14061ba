#include "engine/mix/ChannelEq.h"

#include "engine/dsp/Float4.h"

namespace tambrel
{

namespace
{
    // The same section of four channels, one channel to a lane.
    struct FourSections
    {
        Float4 b0, b1, b2, a1, a2, z1, z2;

        FourSections (ChannelEq* const (&eqs)[4], Biquad ChannelEq::*section) noexcept
        {
            const auto lanes = [&] (float Biquad::*value)
            {
                return Float4 { (eqs[0]->*section).*value, (eqs[1]->*section).*value,
                                (eqs[2]->*section).*value, (eqs[3]->*section).*value };
            };
            b0 = lanes (&Biquad::b0);
            b1 = lanes (&Biquad::b1);
            b2 = lanes (&Biquad::b2);
            a1 = lanes (&Biquad::a1);
            a2 = lanes (&Biquad::a2);
            z1 = lanes (&Biquad::z1);
            z2 = lanes (&Biquad::z2);
        }

        // Biquad::process lane by lane; lanes outside inUse keep their states.
        Float4 process (Float4 in, float4::Mask inUse) noexcept
        {
            const Float4 out = b0 * in + z1;
            z1 = float4::select (inUse, b1 * in - a1 * out + z2, z1);
            z2 = float4::select (inUse, b2 * in - a2 * out, z2);
            return out;
        }

        void storeStates (ChannelEq* const (&eqs)[4], Biquad ChannelEq::*section) const noexcept
        {
            for (int lane = 0; lane < 4; ++lane)
            {
                (eqs[lane]->*section).z1 = z1[lane];
                (eqs[lane]->*section).z2 = z2[lane];
            }
        }
    };
} // namespace

void processFourChannels (ChannelEq* const (&eqs)[4], float* const (&samples)[4], int n) noexcept
{
    FourSections cut1 (eqs, &ChannelEq::lowCut1), cut2 (eqs, &ChannelEq::lowCut2);
    FourSections low (eqs, &ChannelEq::lowShelf), mid (eqs, &ChannelEq::mid), high (eqs, &ChannelEq::highShelf);
    const auto cutFlag = [&] (int lane) { return eqs[lane]->settings.cutHz > 0.0f ? -1 : 0; };
    const float4::Mask withCut { cutFlag (0), cutFlag (1), cutFlag (2), cutFlag (3) };
    const float4::Mask all { -1, -1, -1, -1 };

    for (int i = 0; i < n; ++i)
    {
        Float4 x { samples[0][i], samples[1][i], samples[2][i], samples[3][i] };
        x = float4::select (withCut, cut2.process (cut1.process (x, withCut), withCut), x);
        x = high.process (mid.process (low.process (x, all), all), all);
        for (int lane = 0; lane < 4; ++lane)
            samples[lane][i] = x[lane];
    }

    cut1.storeStates (eqs, &ChannelEq::lowCut1);
    cut2.storeStates (eqs, &ChannelEq::lowCut2);
    low.storeStates (eqs, &ChannelEq::lowShelf);
    mid.storeStates (eqs, &ChannelEq::mid);
    high.storeStates (eqs, &ChannelEq::highShelf);
}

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
