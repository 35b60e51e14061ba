/*
 * Synthesises the excitation of a hit sample by sample. start() converts the normalised parameters
 * into sample counts, decay factors and filter coefficients for the chosen type, so sampleRate
 * must be set before it. next() then reads those values once per sample, advances n and clears
 * active when n reaches length. Both switches must agree on which fields a type uses, since the
 * fields are shared between types. The random state runs on through start() and next(), so the
 * order of draws shapes the sound.
 */
#include "engine/voice/Exciter.h"

#include "engine/dsp/MathConstants.h"
#include "engine/voice/NoiseGenerator.h"
#include "model/VoiceParamUnits.h"

#include <algorithm>
#include <cmath>

namespace tambrel
{

namespace
{
    // The result is the weight of the old state: a higher cutoff gives a smaller coefficient and a
    // faster response.
    float onePoleCoef (double hz, double fs) noexcept { return (float) std::exp (-twoPi * hz / fs); }
}

// rng is not touched, so the noise sequence carries on from where it was.
void Exciter::clearState() noexcept
{
    noiseState = clickState = 0.0f;
    bandPass.clearState();
    shakeEnergy = particleLevel = 0.0f;
    burstEnvelope = clapEnvelope = tailEnvelope = 0.0f;
}

// The memories of the noise, click and band-pass filters carry over from the previous hit unless
// clearState() is called first. Shaker and clap reset their own envelopes below.
void Exciter::start (int32_t exciterType, float vel, float h, float densityValue, float lengthValue) noexcept
{
    type = exciterType;
    velocity = vel;
    hardness = h;
    density = densityValue;
    n = 0;
    active = true;
    // A new seed per hit, so no two strokes of a voice rub, rattle or clap alike.
    rng = rng * 747796405u + 2891336453u;

    // Times and lengths in double: a length of exactly 20 ms must give 960 samples at 48 kHz.
    const double fs = sampleRate;
    const float soft = 1.0f - h;
    const double L = lengthSeconds (lengthValue);
    // The floor of 0.05 keeps the power finite at velocity 0 and limits the stretch to about 1.82
    // times.
    const double O = std::pow ((double) std::max (0.05f, vel), -0.2); // softer hits touch longer

    clickLength = (float) std::max (8.0, (0.0025 * soft + 0.0006) * fs);
    velocityPow = std::pow (vel, 1.5f);
    clickCoef = onePoleCoef (1500.0 + 3000.0 * h, fs);

    switch (type)
    {
        case exciterStick:
        {
            // Cubing the softness makes the pulse shorten quickly as hardness rises. At 48 kHz and
            // full velocity it lasts about 578 samples at hardness 0 and 2.4 at hardness 1.
            const double S = std::max (1.0, (0.012 * soft * soft * soft + 0.00005) * O * fs);
            pulseLength = (float) S;
            pulseAmp = vel * piF / (2.0f * pulseLength); // the half-sine's area equals the velocity
            // The longer of click and pulse sets the stop, with a margin so that neither is cut
            // off by the rounding down.
            length = (int32_t) std::floor (std::max ((double) clickLength, S)) + 2;
            break;
        }
        case exciterHand:
        {
            const double S = (0.006 * soft + 0.0025) * O * fs;
            pulseLength = (float) S;
            pulseAmp = vel * piF / (2.0f * pulseLength);
            clickLength = (float) (0.008 * fs); // the slap
            designBandPass (bandPass, 1400.0f + 2600.0f * h, 1.2f, fs);
            length = (int32_t) std::floor (std::max (0.008 * fs, S)) + 2;
            break;
        }
        case exciterBrush:
            noiseCoef = onePoleCoef (1200.0 + 9000.0 * h, fs);
            length = (int32_t) std::floor (L * fs) + 1;
            break;
        case exciterBow:
            bowSpeed = 0.15f + 0.35f * vel;
            bowFriction = 0.01f + 0.06f * h;
            noiseCoef = onePoleCoef (3000.0, fs);
            length = (int32_t) std::floor (std::max (L, 0.05) * fs);
            break;
        case exciterScrape:
            // Density 0 gives 15 ridges per second, density 1 gives 225.
            ridgeRate = 15.0f * std::pow (15.0f, densityValue); // ridges per second
            scrapePhase = 1.0f; // a ridge at the first sample
            ridgeCounter = 1 << 30; // idle until that ridge
            ridgeLength = (float) std::max (1.0, (0.002 * soft + 0.0002) * fs);
            length = (int32_t) std::floor (std::max (L, 0.02) * fs);
            break;
        case exciterShaker:
            // From 2 beads at density 0 to 64 at density 1.
            particles = (int32_t) std::floor (62.0f * densityValue) + 2;
            shakeEnergyDecay = (float) std::exp (-6.9077554 / (std::max (L, 0.01) * fs)); // -60 dB over L
            particleDecay = (float) std::exp (-1.0 / ((0.003 * soft + 0.0004) * fs));
            shakeEnergy = particleLevel = 0.0f;
            designBandPass (bandPass, 2500.0f + 5000.0f * h, 1.0f, fs);
            // The extra quarter second leaves room for the beads to die away after the energy has
            // fallen by 60 dB.
            length = (int32_t) std::floor ((L + 0.25) * fs);
            break;
        case exciterClap:
        {
            // Density 1 gives 10 bursts; the clamp keeps the count within burstStart whatever the
            // density.
            bursts = std::clamp ((int32_t) std::floor (9.0f * densityValue) + 1, 1, maxBursts);
            burstStart[0] = 0;
            for (int b = 1; b < bursts; ++b) // several hands, 9 to 13 ms apart
                burstStart[b] = burstStart[b - 1] + (int32_t) std::floor ((0.009 + 0.004 * nextUnit (rng)) * fs);
            // The tail sets in 7 ms after the last burst.
            tailStart = (int32_t) std::floor (0.007 * fs) + burstStart[bursts - 1];
            burstDecay = (float) std::exp (-1.0 / ((0.004 * soft + 0.0035) * fs));
            clapSmoothing = (float) (1.0 - std::exp (-1.0 / (0.0004 * fs)));
            const double Lc = std::clamp (L, 0.03, 2.0);
            // The tail falls by about 30 dB over Lc, hence by 60 dB over the 2 Lc that length
            // allows for it.
            tailDecay = (float) std::exp (-3.45 / (Lc * fs));
            tailEnvelope = burstEnvelope = clapEnvelope = 0.0f;
            designBandPass (bandPass, 850.0f + 900.0f * h, 1.6f, fs);
            length = tailStart + (int32_t) std::floor ((2.0 * Lc + 0.01) * fs);
            break;
        }
        case exciterPluck:
            noiseCoef = onePoleCoef (400.0 + 14000.0 * h * h, fs);
            pulseAmp = vel;
            length = (int32_t) std::floor ((0.006 * soft + 0.0012) * fs) + 1;
            break;
        case exciterNoise:
            noiseCoef = onePoleCoef (1200.0 + 9000.0 * h, fs);
            pulseAmp = vel;
            length = (int32_t) std::floor (L * fs) + 1;
            break;
        // An unknown type yields one silent sample and then goes inactive.
        default:
            length = 1;
            break;
    }
}

float Exciter::lowpassNoise (float r) noexcept
{
    noiseState = r + (noiseState - r) * noiseCoef;
    return noiseState;
}

// What the low-pass leaves behind is the high part. It has its own state, apart from that of
// lowpassNoise.
float Exciter::highpassNoise (float r) noexcept
{
    clickState = r + (clickState - r) * clickCoef;
    return r - clickState;
}

Exciter::Output Exciter::next (float prevContact) noexcept
{
    Output o;
    if (! active)
        return o;

    const float x = (float) n;
    const float fs = (float) sampleRate;
    const float vel = velocity;
    const float h = hardness;

    switch (type)
    {
        case exciterStick:
            if (x < pulseLength) // a half-sine push, roughened by 8 % of the hardness
                o.force = std::sin ((x + 0.5f) * piF / pulseLength) * pulseAmp * (1.0f + 0.08f * h * nextBipolar (rng));
            if (x < clickLength)
            {
                const float fade = 1.0f - x / clickLength;
                o.contact = highpassNoise (nextBipolar (rng)) * fade * fade * velocityPow;
            }
            break;

        case exciterHand:
            if (x < pulseLength)
                o.force = std::sin ((x + 0.5f) * piF / pulseLength) * pulseAmp;
            if (x < clickLength)
            {
                const float s = std::exp (-x / (0.25f * clickLength)) * bandPass.process (nextBipolar (rng)) * velocityPow;
                o.contact = 2.0f * s;
                o.force += 0.02f * h * s;
            }
            break;

        case exciterBrush:
        {
            float s = lowpassNoise (nextBipolar (rng));
            // A 4 ms fade-in times a curve that falls to zero at the end of the stroke, so neither
            // edge clicks.
            const float e = std::pow (1.0f - x / (float) length, 1.5f) * std::min (x / (0.004f * fs), 1.0f);
            // From density 0.5 up nothing is thinned. At 0.25 the threshold is 0.5, so an even
            // draw from 0 to 1 weakens about half the samples to a fifth.
            if (density < 0.5f && nextUnit (rng) > 2.0f * density)
                s *= 0.2f; // missing bristles
            o.contact = e * s * vel;
            o.force = 0.03f * o.contact;
            break;
        }

        case exciterBow:
        {
            // Attack over 30 ms, release over the last eighth of the stroke.
            float a = std::min (x / (0.03f * fs), 1.0f);
            const float release = (1.0f - x / (float) length) * 8.0f;
            if (release < 1.0f)
                a *= release;
            // Friction that grips and lets go as the relative speed of bow and body changes.
            const float dv = (a * bowSpeed - prevContact) / 0.05f;
            // The curve peaks at 1 when dv is 1, a speed difference of 0.05, and falls off beyond
            // it: that is the slip. The divisor grows with bodyAdmittance and reduces the force on
            // a body that yields easily, as prevContact reports its motion one sample late.
            o.force = dv * std::exp (0.5f - 0.5f * dv * dv) * bowFriction / (bowFriction * bodyAdmittance / 0.05f + 1.0f) * a;
            o.force += 0.00002f * a * nextBipolar (rng);
            o.contact = lowpassNoise (nextBipolar (rng)) * a * 0.002f * vel;
            break;
        }

        case exciterScrape:
        {
            scrapePhase += (ridgeRate / fs) * (1.0f + 0.15f * nextBipolar (rng));
            if (scrapePhase >= 1.0f)
            {
                // Subtracting 1 keeps the overshoot, so rounding to whole samples does not slow
                // the ridge rate.
                scrapePhase -= 1.0f;
                ridgeCounter = 0;
                // Drawn once per ridge and held. The sine swells the ridges towards the middle of
                // the stroke and back.
                ridgeAmp = std::sin (piF * x / (float) length) * vel * (0.6f + 0.4f * nextUnit (rng));
            }
            if ((float) ridgeCounter < ridgeLength)
            {
                // The divisor gives each half-sine an area of about 0.6 times ridgeAmp, whatever
                // its length.
                o.force = std::sin (((float) ridgeCounter + 0.5f) * piF / ridgeLength) * ridgeAmp * piF / (2.0f * ridgeLength) * 0.6f;
                o.contact = highpassNoise (nextBipolar (rng)) * ridgeAmp * 0.5f;
            }
            ridgeCounter += 1;
            break;
        }

        case exciterShaker:
        {
            if (x < 0.02f * fs)
                shakeEnergy += 0.0015f * vel; // shaking for 20 ms
            shakeEnergy *= shakeEnergyDecay;
            // With 64 beads the test is 128 against 1024 times the draw, about one collision in
            // eight samples for an even draw from 0 to 1.
            if (2.0f * (float) particles > 1024.0f * nextUnit (rng)) // a bead collides
                particleLevel += (nextUnit (rng) + 0.5f) * shakeEnergy;
            particleLevel *= particleDecay;
            const float s = nextBipolar (rng) * particleLevel;
            o.force = 0.4f * s;
            o.contact = 3.0f * bandPass.process (s);
            break;
        }

        case exciterClap:
        {
            // burstStart[0] is 0, so the first burst falls on the first sample. A burst adds to
            // what remains of the previous one.
            for (int b = 0; b < bursts; ++b)
                if (burstStart[b] == n)
                    burstEnvelope += 1.0f;
            // The tail stays at zero until this sample starts it at 0.7; after that it decays on
            // its own.
            const float t = (n == tailStart) ? 0.7f : tailEnvelope;
            burstEnvelope *= burstDecay;
            tailEnvelope = t * tailDecay;
            // Smoothing over 0.4 ms rounds off the jumps of the bursts and the tail.
            clapEnvelope += (tailEnvelope + burstEnvelope - clapEnvelope) * clapSmoothing;
            const float s = nextBipolar (rng) * clapEnvelope * vel;
            o.force = 0.06f * s;
            o.contact = 2.5f * bandPass.process (s);
            break;
        }

        case exciterPluck:
            o.force = (1.0f - x / (float) length) * lowpassNoise (nextBipolar (rng)) * pulseAmp * 0.3f;
            o.contact = 0.3f * o.force;
            break;

        case exciterNoise:
        {
            // The decay reaches about 0.018 at the end, and the ramp over the first 16 samples
            // starts from silence.
            const float s = lowpassNoise (nextBipolar (rng)) * std::exp (-4.0f * x / (float) length)
                          * std::min (x / 16.0f, 1.0f) * vel;
            o.force = 0.05f * s;
            o.contact = 0.5f * s;
            break;
        }

        default:
            break;
    }

    // Counted after the sample is made, so a hit yields exactly length samples when length is at
    // least 1.
    n += 1;
    if (n >= length)
        active = false;
    return o;
}

} // namespace tambrel
