// The resonating bodies of VoiceEngine: their design from the voice's settings, the
// per-sample coefficient update and the body steps of the render loop.

#include "engine/voice/VoiceEngine.h"

#include "engine/dsp/Float4.h"
#include "engine/dsp/MathConstants.h"
#include "engine/voice/ModeKernels.h"
#include "engine/voice/ModeTables.h"
#include "engine/voice/NoiseGenerator.h"
#include "model/VoiceParamUnits.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace tambrel
{

namespace
{
    // The listed modes of a body, struck at s (0 = centre or middle, 1 = edge or end).
    void buildModeList (int32_t body, float s, ModeList& list) noexcept
    {
        list.count = 0;
        switch (body)
        {
            case bodyMembrane:
            {
                const auto& table = membraneModes();
                const double firstZero = table[0].zero;
                const float t = (0.93f * s + 0.02f) * 64.0f; // 2 % to 95 % of the radius
                const int q = std::clamp ((int) std::floor (t), 0, 63);
                for (const auto& m : table)
                {
                    const float amplitude = (m.shape[q] + (t - (float) q) * (m.shape[q + 1] - m.shape[q])) * 1.6f;
                    const float weight = m.order == 0 ? 1.0f : 0.55f / (0.15f * (float) m.order + 1.0f);
                    list.add ((float) (m.zero / firstZero), amplitude, weight, 1.0f);
                }
                break;
            }
            case bodyBar:
                for (int j = 0; j < 14; ++j)
                {
                    const float ratio = (float) std::pow (beamBeta (j) / 4.7300408, 2.0);
                    const float amplitude = (float) (0.5 * beamShape (j, 0.5 - 0.49 * (double) s)) * 1.4f;
                    list.add (ratio, amplitude, 1.0f, 1.0f);
                }
                break;
            case bodyTunedBar:
            {
                // Undercut so its overtones fall near the fourth and tenth harmonics.
                static const float ratios[8] = { 1.0f, 3.99f, 9.95f, 15.3f, 21.6f, 28.9f, 37.2f, 46.4f };
                for (int j = 0; j < 8; ++j)
                {
                    const float amplitude = (float) (0.5 * beamShape (j, 0.5 - 0.49 * (double) s)) * 1.4f;
                    list.add (ratios[j], amplitude, 1.0f, 1.0f + 0.15f * (float) j);
                }
                break;
            }
            case bodyPlate:
                for (const auto& m : plateModes())
                {
                    const float amplitude = std::sin (piF * (float) m.j * (0.57f - 0.33f * s))
                                          * std::sin (piF * (float) m.i * (0.53f - 0.4f * s)) * 1.5f;
                    const float weight = std::abs (std::sin (0.31f * piF * (float) m.i) * std::sin (0.27f * piF * (float) m.j)) + 0.25f;
                    list.add (m.ratio, amplitude, weight, 1.0f);
                }
                break;
            case bodyCymbal:
                for (const auto& m : cymbalModes())
                {
                    const float amplitude = std::abs (std::sin ((float) (m.radial + 1) * piF * (0.8f * s + 0.12f) + (float) m.circle)) * 0.75f + 0.25f;
                    const float weight = hash01 (m.radial + 3, m.circle + 7) * 0.55f + 0.45f;
                    list.add (m.ratio, amplitude, weight, 1.0f);
                }
                break;
            case bodyBell:
            {
                // Hum, prime, tierce, quint, nominal and the upper partials of a church bell.
                static const float ratios[16] = { 0.5f, 1.0f, 1.19f, 1.5f, 2.0f, 2.5f, 2.61f, 3.0f, 3.36f, 4.0f, 4.22f, 5.0f, 5.34f, 6.0f, 6.67f, 8.0f };
                static const float levels[16] = { 0.6f, 0.8f, 0.7f, 0.45f, 1.0f, 0.5f, 0.4f, 0.6f, 0.3f, 0.5f, 0.3f, 0.3f, 0.25f, 0.2f, 0.2f, 0.15f };
                static const float decays[16] = { 0.35f, 0.6f, 0.8f, 1.0f, 0.8f, 1.2f, 1.3f, 1.2f, 1.6f, 1.4f, 1.8f, 1.8f, 2.0f, 2.2f, 2.4f, 2.8f };
                for (int n = 0; n < 16; ++n)
                    list.add (ratios[n], (0.6f + 0.4f * std::cos ((float) n * (2.5f * s + 0.4f))) * levels[n], 1.0f, decays[n]);
                break;
            }
            case bodyShell:
            {
                static const float ratios[12] = { 1.0f, 1.48f, 2.06f, 2.53f, 3.15f, 3.67f, 4.36f, 5.11f, 5.82f, 6.73f, 7.6f, 8.9f };
                static const float upper[10] = { 0.4f, 0.35f, 0.3f, 0.2f, 0.2f, 0.12f, 0.1f, 0.08f, 0.07f, 0.05f };
                const float u = 1.2f * s + 0.5f;
                for (int n = 0; n < 12; ++n)
                {
                    const float amplitude = n == 0 ? 1.0f : n == 1 ? 0.85f : u * upper[n - 2];
                    list.add (ratios[n], amplitude, 1.0f, 1.0f + 0.1f * (float) n);
                }
                break;
            }
            case bodyBlock:
            {
                static const float ratios[6] = { 1.0f, 2.57f, 3.98f, 5.82f, 7.4f, 9.6f };
                static const float upper[5] = { 0.5f, 0.35f, 0.2f, 0.15f, 0.1f };
                static const float decays[6] = { 1.0f, 3.355f, 5.47f, 8.23f, 10.6f, 13.9f };
                const float u = 1.4f * s + 0.4f;
                for (int n = 0; n < 6; ++n)
                    list.add (ratios[n], n == 0 ? 1.0f : u * upper[n - 1], 1.0f, decays[n]);
                break;
            }
            case bodyAirPocket:
            {
                static const float ratios[6] = { 1.0f, 1.73f, 2.61f, 3.9f, 5.2f, 6.9f };
                static const float levels[6] = { 1.0f, 0.7f, 0.5f, 0.35f, 0.25f, 0.15f };
                const int32_t where = (int32_t) std::floor (10.0f * s);
                for (int n = 0; n < 6; ++n)
                    list.add (ratios[n], (hash01 (where, n) * 0.8f + 0.6f) * levels[n], 1.0f, 1.0f + 0.3f * (float) n);
                break;
            }
            default:
                break;
        }
    }

    // Divisor of a mode's decay time below the pitch. The tone slope (b - 1) J + 1 would
    // fall to zero and below for a mode under the pitch (the bell's hum) as the tone darkens,
    // letting it ring for minutes and then, past tone 1/3, vanish in 4 ms. Held at one half
    // it lets the hum ring at most twice as long as the slope gives it at the brightest tone.
    constexpr float minimumSubPitchDivisor = 0.5f;
}

float VoiceEngine::strikePosition() const noexcept
{
    return hit.strike >= 0.0f ? hit.strike : settings.params[param::position];
}

void VoiceEngine::design() noexcept
{
    const auto& p = settings.params;
    const double fs = sampleRate;

    pitchHz = (float) tambrel::pitchHz (p[param::pitch]);
    const float T = (float) decaySeconds (p[param::decay]); // seconds to -60 dB
    const float k = (float) inharmStretch (p[param::inharm]); // stretch of the series
    const float J = (float) (0.02 * std::pow (1000.0, 1.0 - p[param::tone])); // faster decay of higher modes
    tensionAmount = tensionBend (p[param::tension]);

    feedbackDecay = (float) std::exp (-16.0 / (std::max (2.5 * T, 0.3) * fs));
    rattleLowCoef = (float) std::exp (-twoPi * std::min (5.0 * pitchHz, 0.4 * fs) / fs);
    rattleHighCoef = (float) std::exp (-twoPi * (3000.0 + 15000.0 * p[param::tone]) / fs);
    energyDecay = (float) std::exp (-16.0 / (std::clamp (0.3 * T, 0.03, 1.5) * fs));

    const int32_t body = settings.body;
    modal = ! (body == bodyTube || body == bodyString || body == bodySpringRing);

    if (body == bodyTube || body == bodyString)
    {
        designWaveguide (T);
    }
    else if (body == bodySpringRing)
    {
        designSpringRing (T);
    }
    else
    {
        ModeList list;
        buildModeList (body, std::clamp (strikePosition(), 0.0f, 1.0f), list);
        storeModes (list, T, k, J);
    }
}

void VoiceEngine::storeModes (const ModeList& list, float T, float k, float J) noexcept
{
    const double fs = sampleRate;
    const int oldCount = modeCount;
    modeCount = 0;
    lowModeCount = 0;
    omega0 = (float) (twoPi * pitchHz / fs);

    for (int i = 0; i < list.count && i < maxModes; ++i)
    {
        const ModeSpec& e = list.modes[i];
        const float b = std::pow (e.ratio, k);
        const float f = pitchHz * b;
        if (f > 0.46f * (float) fs)
            break; // the list ascends: every later mode would alias too

        modeOmega[i] = (float) (twoPi * f / fs);
        modeInGain[i] = e.amplitude;
        modeOutGain[i] = e.weight;
        float divisor = (b - 1.0f) * J + 1.0f;
        if (b < 1.0f)
            divisor = std::max (divisor, minimumSubPitchDivisor);
        const float Ti = std::max (T / (divisor * e.decayFactor), 0.004f);
        modeDecay[i] = 6.9077554f / (Ti * (float) fs); // ln 1000 per T60
        if (b < 3.5f)
            lowModeCount = i + 1;
        modeCount = i + 1;
    }
    lowModeCount = std::min (std::max (lowModeCount, 4), std::max (modeCount, 1));

    // Modes that dropped out fall silent; the others ring on with the new coefficients.
    for (int i = modeCount; i < std::max (oldCount, modeCount); ++i)
        modeX[i] = modeY[i] = 0.0f;
    // Unused slots are silent modes, so the bank can run whole groups without a tail loop.
    paddedModeCount = (modeCount + modeLanes - 1) / modeLanes * modeLanes;
    for (int i = modeCount; i < maxModes; ++i)
    {
        modeX[i] = modeY[i] = 0.0f;
        modeCos[i] = modeSin[i] = modeInGain[i] = modeOutGain[i] = modeOmega[i] = modeDecay[i] = 0.0f;
    }

    // The decay exponent of each mode: the clamp damps the pitch mode up to 31 times
    // faster and the higher modes less.
    const float clampAmount = settings.params[param::clamp];
    const float clampDamping = 30.0f * clampAmount * clampAmount;
    const float ref = std::max (omega0, 0.000001f);
    for (int i = 0; i < maxModes; ++i)
        modeRate[i] = i < modeCount ? -(clampDamping / ((modeOmega[i] / ref - 1.0f) * 0.5f + 1.0f) + 1.0f) * modeDecay[i] : 0.0f;
    pendingSpill = 0.0f;

    const int nl = std::min (lowModeCount, modeCount);
    spillFromMode = nl;
    float admittance = 0.0f;
    for (int i = 0; i < maxModes; ++i)
    {
        modeSpill[i] = (i >= nl && i < modeCount) ? modeInGain[i] : 0.0f;
        if (i < modeCount)
            admittance += modeInGain[i] * modeInGain[i];
    }
    exciter.bodyAdmittance = admittance > 0.1f ? admittance : 0.1f;
}

void VoiceEngine::designWaveguide (float T) noexcept
{
    const auto& p = settings.params;
    const double fs = sampleRate;
    const bool tube = settings.body == bodyTube;
    const int size = (int) loopLine.size();

    // The tube is an inverting loop of half the period: only odd harmonics survive.
    const double P = tube ? 0.5 * fs / pitchHz : fs / pitchHz;
    loopSign = tube ? -1.0f : 1.0f;
    lossCoef = std::clamp (0.85f * (1.0f - p[param::tone]), 0.0f, 0.85f);
    allpassCoef = std::clamp (1.4f * (p[param::inharm] - 0.5f), -0.7f, 0.7f);

    // Subtract the phase delays of the loss filter and the two all-passes at the pitch, so
    // the loop's round trip stays the period.
    const double w = twoPi * pitchHz / fs;
    const double a = lossCoef;
    const double lossDelay = std::atan2 (a * std::sin (w), 1.0 - a * std::cos (w)) / w;
    const double c = allpassCoef;
    const std::complex<double> num (std::cos (w) + c, -std::sin (w));
    const std::complex<double> den (1.0 + c * std::cos (w), -c * std::sin (w));
    const double allpassDelay = -std::arg (num / den) / w;

    double delay = P - lossDelay - 2.0 * allpassDelay;
    loopDelay = (float) (delay < 2.0 ? 2.0 : std::min (delay, (double) size - 4.0));
    loopGain = (float) std::pow (10.0, -3.0 * P / (fs * std::max ((double) T, 0.01))); // -60 dB in T

    // The strike comb: striking nearer the end cancels different harmonics.
    const double comb = (0.48 * strikePosition() + 0.02) * P;
    combDelay = (float) (comb < 1.0 ? 1.0 : std::min (comb, (double) size - 4.0));

    exciter.bodyAdmittance = 1.0f;
}

void VoiceEngine::designSpringRing (float T) noexcept
{
    const auto& p = settings.params;
    const double fs = sampleRate;
    const float x = std::pow (1000.0f, p[param::inharm]);
    ringLinear = 0.00001f * x;
    ringCubic = 0.0004f * x; // forty times the linear constant: the springs stiffen as they stretch
    // But a spring stiffer than the per-sample step can follow makes the ring swing ever
    // harder until every mass sits at the position limit, a flat buzz that never decays.
    // Past the stretch at which its stiffness reaches half of that limit a spring goes on
    // stiffening no more: the ring sounds as before wherever it was stable, and always
    // dies away.
    ringKnee = std::sqrt (1.0f / (6.0f * ringCubic));
    ringDamping = (float) (13.8155107 / (fs * std::max ((double) T, 0.02))); // amplitude -60 dB in T
    ringCoupling = 0.15f * (1.0f - p[param::tone]);
    exciter.bodyAdmittance = 1.0f;

    // Where the hit lands on the ring, spread wider by a softer beater.
    const float c = (float) ringMasses * strikePosition();
    ringContactMass = (int32_t) std::clamp (std::floor (c), 0.0f, (float) (ringMasses - 1));
    const float spread = (1.0f - p[param::hardness]) * 3.0f + 0.7f;
    const float w2 = spread * spread;
    for (int m = 0; m < ringMasses; ++m)
    {
        const float along = std::abs ((float) m - c);
        const float dist = std::min (along, (float) ringMasses - along);
        ringDrive[m] = std::exp (-dist * dist / w2);
    }
}

void VoiceEngine::updateModes() noexcept
{
    glide = std::pow (2.0f, tensionAmount * energy);

    float mult = deadWindow > 0.0f ? 8.0f : 1.0f;
    if (choked > 0.0f)
        mult = deadWindow > 0.0f ? 480.0f : 60.0f;

    const float clampAmount = settings.params[param::clamp];
    if (! modal)
    {
        dampingMultiplier = (14.0f * clampAmount * clampAmount + 1.0f) * mult;
        return;
    }

    dampingMultiplier = mult;
    ModeUpdate u;
    u.omega = modeOmega;
    u.rate = modeRate;
    u.cosCoef = modeCos;
    u.sinCoef = modeSin;
    u.count = paddedModeCount;
    u.glide = glide;
    u.multiplier = mult;
    updateModeCoefficients (u, modeLoad);
}

void VoiceEngine::sixteenSampleUpdate() noexcept
{
    applyPendingSpill();
    energy *= energyDecay;
    feedbackEnvelope *= feedbackDecay;

    const int32_t body = settings.body;
    if ((body == bodyPlate || body == bodyCymbal) && modal)
    {
        const int nl = lowModeCount <= 0 ? 0 : std::min (lowModeCount, modeCount);
        float low = 0.0f, high = 0.0f;
        for (int i = 0; i < nl; ++i)
            low += (modeX[i] * modeX[i] + modeY[i] * modeY[i]) * modeOutGain[i] * modeOutGain[i];
        for (int i = nl; i < modeCount; ++i)
            high += (modeX[i] * modeX[i] + modeY[i] * modeY[i]) * modeOutGain[i] * modeOutGain[i];
        rattleTarget = (2.5f * settings.params[param::clamp] * std::sqrt (low) + std::sqrt (high))
                     * (body == bodyCymbal ? 0.9f : 0.2f);
    }

    if (deadWindow > 0.0f)
        deadWindow -= 16.0f;

    // A modal body at tension 0.5 keeps its last coefficients: after a dead stroke's window
    // it stays damped until its next hit.
    if (tensionAmount != 0.0f || deadWindow > 0.0f || choked > 0.0f || ! modal)
        updateModes();
}

// ---- body steps ------------------------------------------------------------------------

float VoiceEngine::modalStep (float force, ModalBankKernel bank, const ModalBankData& data) noexcept
{
    const auto sums = bank (force, data);
    prevContact = sums.contact;
    return sums.out;
}

float VoiceEngine::cymbalStep (float force, float cal0, ModalBankKernel bank, ModalBankData& data) noexcept
{
    // The previous sample's spill is added to the high modes inside the bank, just before
    // they are read, which is the same arithmetic as adding it at the end of that sample.
    data.spillAmount = pendingSpill;
    const auto sums = bank (force, data);
    prevContact = sums.contact;

    // The energy of the low modes spills into the high ones as noise: the wash of a
    // cymbal builds up after the hit.
    float lowSum = 0.0f;
    for (int i = 0; i < spillFromMode; ++i)
        lowSum += modeY[i] * modeOutGain[i];
    const float L = cal0 * lowSum;
    const float L2 = L * L;
    pendingSpill = nextBipolar (voiceRng) * (0.4f + settings.params[param::hardness]) * 0.02f * L2 / (L2 + 1.0f)
                 / std::max (cal0, 0.0001f);
    return sums.out;
}

void VoiceEngine::applyPendingSpill() noexcept
{
    if (pendingSpill == 0.0f)
        return;
    float* __restrict X = modeX;
    const float* __restrict spill = modeSpill;
    for (int i = 0; i < paddedModeCount; ++i)
        X[i] += pendingSpill * spill[i];
    pendingSpill = 0.0f;
}

float VoiceEngine::waveguideStep (float force, float loopGainNow) noexcept
{
    const int size = (int) loopLine.size();
    float* const comb = combLine.data();
    float* const loop = loopLine.data();

    // Strike comb: the hit minus its echo from the far end.
    comb[combWrite] = force;
    float r = (float) combWrite - combDelay;
    if (r < 0.0f)
        r += (float) size;
    int i0 = std::min ((int) r, size - 1);
    float frac = r - (float) i0;
    const float tap = comb[i0] + frac * (comb[(i0 + 1) % size] - comb[i0]);
    combWrite = (combWrite + 1) % size;
    const float u = force - tap;

    // The loop, shortened as the glide raises the pitch.
    float D = loopDelay / glide;
    D = D < 2.0f ? 2.0f : std::min (D, (float) size - 4.0f);
    r = (float) loopWrite - D;
    if (r < 0.0f)
        r += (float) size;
    i0 = std::min ((int) r, size - 1);
    frac = r - (float) i0;
    const float x = loop[i0] + frac * (loop[(i0 + 1) % size] - loop[i0]);

    lossState = (1.0f - lossCoef) * x + lossCoef * lossState;

    const float ap1 = allpassCoef * lossState + allpass1In - allpassCoef * allpass1Out;
    allpass1In = lossState;
    allpass1Out = ap1;
    const float ap2 = allpassCoef * ap1 + allpass2In - allpassCoef * allpass2Out;
    allpass2In = ap1;
    allpass2Out = ap2;

    const float m = dampingMultiplier;
    const float back = (1.0f - (m - 1.0f) * 0.02f / m) * loopGainNow * ap2 * loopSign;
    const float v = (back + 6.0f * u) * 0.5f;
    loop[loopWrite] = 2.0f * v / (std::abs (v) + 1.0f); // soft saturation, below 2 in magnitude
    loopWrite = (loopWrite + 1) % size;

    prevContact = x;
    return 0.5f * x;
}

float VoiceEngine::springRingStep (float force) noexcept
{
    using namespace float4;
    constexpr int n = ringMasses;
    static_assert (n % 4 == 0, "the ring is worked four masses at a time");

    // Spring m joins mass m to mass m + 1. The springs stiffen with the cube of their
    // stretch up to the knee, and linearly past it (see designSpringRing).
    struct Springs
    {
        Float4 stretch, pull, energy; // the energy held is the integral of the pull
    };
    const Float4 knee = splat (ringKnee);
    const Float4 kneeForce = knee * knee * knee;
    const Float4 kneeSlope = splat (3.0f) * knee * knee;
    const Float4 cubic = splat (ringCubic), linear = splat (ringLinear);
    auto springsFrom = [=] (const float* p) noexcept
    {
        const Float4 d = load (p + 1) - load (p);
        const Float4 a = abs (d);
        const Float4 within = min (a, knee);
        const Float4 beyond = max (a - knee, Float4 {});
        const Float4 withinCubed = within * within * within;
        const Float4 quartic = splat (0.25f) * withinCubed * within + beyond * (kneeForce + splat (0.5f) * kneeSlope * beyond);
        return Springs { d, copySign (withinCubed + kneeSlope * beyond, d), quartic * cubic + splat (0.5f) * linear * a * a };
    };
    // The four springs behind four masses: the last of the group before, then the first three.
    auto behind = [] (Float4 before, Float4 here) noexcept { return __builtin_shufflevector (before, here, 3, 4, 5, 6); };

    // Positions with the ring closed: the first mass again just after the last.
    alignas (16) float pos[n + 4];
    std::copy_n (ringPos, n, pos);
    pos[n] = ringPos[0];
    alignas (16) float velAhead[n]; // each mass's neighbour ahead; the last one's is added on the way round
    std::copy_n (ringVel + 1, n - 1, velAhead);
    velAhead[n - 1] = 0.0f;

    // Each mass is pushed by its two springs, its anchor, its damping, the hit and the
    // viscous coupling to its neighbours, all from where the masses were. The coupling also
    // sees the already updated velocity of the mass behind (the update runs round the ring
    // in place), so that one term is left to the walk round the ring below.
    const Float4 c = splat (ringCoupling), damping = splat (ringDamping), drive = splat (2.0f * force);
    const Float4 anchor = splat (0.3f * ringLinear);
    const Float4 anchorEnergy = splat (0.15f * ringLinear);
    constexpr int lead = 4; // room before the first push, so the pushes behind read by shifted loads
    alignas (16) float pushed[lead + n] {};
    Float4 held {};
    Springs before = springsFrom (pos + n - 4);
    for (int m = 0; m < n; m += 4)
    {
        const Springs ahead = springsFrom (pos + m);
        const Float4 here = load (pos + m);
        const Float4 vel = load (ringVel + m);
        store (pushed + lead + m, vel + ((ahead.pull - behind (before.pull, ahead.pull)) * cubic
                                         + (ahead.stretch - behind (before.stretch, ahead.stretch)) * linear
                                         - anchor * here - damping * vel
                                         + (load (velAhead + m) - splat (2.0f) * vel) * c + drive * load (ringDrive + m)));
        held += ahead.energy + anchorEnergy * here * here;
        before = ahead;
    }

    // Round the ring: the first mass sees the last one's old velocity, the last one sees the
    // first one's new velocity and the one behind it. Each new velocity is its push plus c
    // times the new velocity behind it, so the pushes within each group of four are gathered
    // first (from shifted loads, weighted zero where the mass behind lies in the group
    // before), and only one multiply and one add per group stand between a group and the next.
    const float k = ringCoupling, kk = k * k, kkk = kk * k;
    const Float4 behind1 { 0.0f, k, k, k }, behind2 { 0.0f, 0.0f, kk, kk }, behind3 { 0.0f, 0.0f, 0.0f, kkk };
    const Float4 fromGroupBefore { k, kk, kkk, kkk * k };
    alignas (16) float gathered[n];
    for (int m = 0; m < n; m += 4)
    {
        const float* p = pushed + lead + m;
        store (gathered + m, ((load (p) + behind1 * load (p - 1)) + behind2 * load (p - 2)) + behind3 * load (p - 3));
    }
    float behindVel = ringVel[n - 1];
    for (int m = 0; m < n; m += 4)
    {
        if (m == n - 4)
            gathered[n - 1] += k * ringVel[0];
        const Float4 vel = load (gathered + m) + fromGroupBefore * splat (behindVel);
        store (ringVel + m, vel);
        behindVel = vel[3];
    }

    // Move the masses.
    Float4 sums {}, travels {};
    for (int m = 0; m < n; m += 4)
    {
        const Float4 vel = load (ringVel + m);
        const Float4 was = load (pos + m);
        const Float4 moved = min (max (was + vel, splat (-6.0f)), splat (6.0f));
        travels += load (ringDrive + m) * (moved - was);
        held += splat (0.5f) * vel * vel;
        store (ringPos + m, moved);
        sums += moved;
    }
    float sum = float4::sum (sums);
    const float drivenTravel = float4::sum (travels);
    const float heldEnergy = float4::sum (held);

    // Where the springs stiffen fast and the hit is hard, the per-sample step no longer
    // follows the motion and feeds it, until the masses swing against the position limit
    // and the ring buzzes on for ever. A real ring holds no more energy than the work the
    // hit, the feedback and the other voices did on it (force times the distance the
    // masses really moved; none on a mass held at the limit), less what its damping took
    // at the decay time's rate: past a generous margin over that, the whole ring is scaled
    // back to it.
    ringEnergyBudget = std::max (ringEnergyBudget * (1.0f - ringDamping) + 2.0f * force * drivenTravel, 0.0f);
    const float energyLimit = 4.0f * ringEnergyBudget;
    if (heldEnergy > energyLimit)
    {
        const float scale = std::sqrt (energyLimit / heldEnergy);
        for (int m = 0; m < ringMasses; ++m)
        {
            ringPos[m] *= scale;
            ringVel[m] *= scale;
        }
        sum *= scale;
    }
    const float mean = sum / (float) ringMasses;

    // Read the ring out by scanning round it at the pitch (Catmull-Rom between masses).
    scanPhase += pitchHz * glide / (float) sampleRate;
    scanPhase -= std::floor (scanPhase);
    const float q = (float) ringMasses * scanPhase;
    const int i = std::min ((int) q, ringMasses - 1);
    const float f = q - (float) i;
    auto around = [this] (int j) noexcept { return ringPos[j < 0 ? j + n : (j >= n ? j - n : j)]; };
    const float a = around (i - 1);
    const float b = ringPos[i];
    const float c2 = around (i + 1);
    const float d2 = around (i + 2);
    const float y = b + 0.5f * f * ((c2 - a) + f * (2.0f * a - 5.0f * b + 4.0f * c2 - d2 + f * (3.0f * (b - c2) + d2 - a)))
                  - mean;

    // 12 Hz high-pass: the ring may drift, the listener should not hear it.
    ringHighPassState = y + (ringHighPassState - y) * ringHighPassCoef;
    prevContact = 4.0f * ringVel[ringContactMass];
    return 0.25f * (y - ringHighPassState);
}

} // namespace tambrel
