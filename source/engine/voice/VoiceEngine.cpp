#include "engine/voice/VoiceEngine.h"

#include "engine/dsp/MathConstants.h"
#include "engine/dsp/RationalTanh.h"
#include "engine/voice/ModeTables.h"
#include "engine/voice/NoiseGenerator.h"
#include "model/VoiceParamUnits.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE__) || defined(_M_X64) || defined(_M_IX86)
 #include <xmmintrin.h>
 #define TAMBREL_HAS_MXCSR 1
#endif

namespace tambrel
{

namespace
{
    // Decaying modes and filter tails pass through subnormal numbers, which cost a hundred
    // times the arithmetic on some processors. The block frame flushes them for the audio
    // thread; doing it here as well makes the offline calibration and tests compute exactly
    // what the audio thread computes.
    struct ScopedFlushDenormals
    {
#if TAMBREL_HAS_MXCSR
        ScopedFlushDenormals() noexcept : saved (_mm_getcsr()) { _mm_setcsr (saved | 0x8040u); } // FTZ | DAZ
        ~ScopedFlushDenormals() noexcept { _mm_setcsr (saved); }
        unsigned int saved;
#endif
    };

    int lineSizeFor (double fs) noexcept { return (int) std::floor (fs / 15.0) + 8; } // holds a loop down to 15 Hz
}

VoiceEngine::VoiceEngine()
{
    hit.velocity = 0.75f;
    hit.strike = -1.0f;
    // Sized for the default rate so that even an unprepared engine never indexes an empty line.
    loopLine.assign ((size_t) lineSizeFor (sampleRate), 0.0f);
    combLine.assign ((size_t) lineSizeFor (sampleRate), 0.0f);
}

void VoiceEngine::prepare (double newSampleRate)
{
    buildModeTables();

    sampleRate = newSampleRate;
    exciter.sampleRate = newSampleRate;
    exciter.clearState();
    exciter.active = false;

    loopLine.assign ((size_t) lineSizeFor (newSampleRate), 0.0f);
    combLine.assign ((size_t) lineSizeFor (newSampleRate), 0.0f);
    // The lines may have shrunk: a write position from the old rate could lie past their end.
    loopWrite = 0;
    combWrite = 0;

    // The body-noise filters must be retuned for the new rate.
    tunedWireTone = tunedWireDecay = tunedBuzzCentre = tunedClamp = -1.0f;
    rivetsTuned = false;

    ringHighPassCoef = (float) std::exp (-twoPi * 12.0 / newSampleRate);
    dcCoef = (float) std::exp (-twoPi * 8.0 / newSampleRate);

    reset();
}

void VoiceEngine::reset() noexcept
{
    active = false;
    exciter.active = false;
    exciter.clearState();

    std::fill (std::begin (modeX), std::end (modeX), 0.0f);
    std::fill (std::begin (modeY), std::end (modeY), 0.0f);
    std::fill (loopLine.begin(), loopLine.end(), 0.0f);
    std::fill (combLine.begin(), combLine.end(), 0.0f);
    lossState = allpass1In = allpass1Out = allpass2In = allpass2Out = 0.0f;
    std::fill (std::begin (ringPos), std::end (ringPos), 0.0f);
    std::fill (std::begin (ringVel), std::end (ringVel), 0.0f);
    ringEnergyBudget = 0.0f;

    energy = 0.0f;
    silentSamples = 0.0f;
    wiresEnvelope = buzzEnvelope = feedbackEnvelope = 0.0f;
    rattleLevel = rattleTarget = rattleLow = rattleHigh = 0.0f;
    wiresBandPass.clearState();
    buzzBandPass.clearState();
    rivetBandPass1.clearState();
    rivetBandPass2.clearState();
    rivetEnvelope = 0.0f;
    dcState = 0.0f;
    deadWindow = 0.0f;
    choked = 0.0f;
    prevContact = 0.0f;
    ringHighPassState = 0.0f;
    glide = 1.0f;
    pendingSpill = 0.0f;
}

void VoiceEngine::trigger (const VoiceSettings& voiceSettings, const VoiceHit& newHit) noexcept
{
    const bool wasActive = active;
    const int32_t previousBody = settings.body;

    settings = voiceSettings;
    hit = newHit;

    // A little life from hit to hit: the voice's own "vary" (not a moved one) scales it.
    const float vary = voiceSettings.params[param::vary];
    const float r1 = nextBipolar (voiceRng), r2 = nextBipolar (voiceRng), r3 = nextBipolar (voiceRng);
    const float r4 = nextBipolar (voiceRng), r5 = nextBipolar (voiceRng), r6 = nextBipolar (voiceRng);
    varyOffsets[0] = { param::pitch, 0.0019f * vary * r1 };
    varyOffsets[1] = { param::position, 0.03f * vary * r2 };
    varyOffsets[2] = { param::hardness, 0.04f * vary * r3 };
    varyOffsets[3] = { param::decay, 0.01f * vary * r4 };
    varyOffsets[4] = { param::tone, 0.025f * vary * r5 };
    const float vel = clampToUnit ((1.0f + 0.05f * vary * r6) * clampToUnit (hit.velocity));

    const int moves = std::clamp (hit.moveCount, 0, VoiceHit::maxMoves);
    for (int m = 0; m < moves; ++m)
        if (hit.moves[m].param >= 0 && hit.moves[m].param < param::count)
            settings.params[(size_t) hit.moves[m].param] = hit.moves[m].value;

    for (const auto& v : varyOffsets)
        settings.params[(size_t) v.param] = clampToUnit (settings.params[(size_t) v.param] + v.offset);

    // A sounding body of the same kind keeps ringing and the new hit adds to it.
    if (! wasActive || settings.body != previousBody)
        reset();

    design();

    feedbackEnvelope = 1.0f;
    energy = std::min (0.5f * energy + vel * vel, 1.5f);
    deadWindow = hit.dead ? (float) (0.07 * sampleRate) : 0.0f;
    choked = 0.0f;

    const auto& p = settings.params;
    exciter.start (settings.exciter, vel, p[param::hardness], p[param::density], p[param::length]);

    updateModes();
    active = true;
    silentSamples = 0.0f;
}

NoiseSeeds voiceNoiseSeeds (int index) noexcept
{
    const auto odd = (uint32_t) (index % 2 != 0);
    return { 7u + 40503u * odd, 1u + 2654435761u * odd };
}

void VoiceEngine::seedNoise (int index) noexcept
{
    const auto seeds = voiceNoiseSeeds (index);
    exciter.rng = seeds.exciter;
    voiceRng = seeds.voice;
}

void VoiceEngine::follow (const VoiceSettings& kitVoice) noexcept
{
    if (! active)
        return;

    const VoiceSettings previous = settings;
    settings = kitVoice;

    // The hit's own moves and variation stay what they were at the hit.
    for (int m = 0; m < hit.moveCount; ++m)
    {
        const auto& move = hit.moves[m];
        if (move.param >= 0 && move.param < param::count)
            settings.params[(size_t) move.param] = move.value;
    }

    for (const auto& vary : varyOffsets)
    {
        auto& value = settings.params[(size_t) vary.param];
        value = std::clamp (value + vary.offset, 0.0f, 1.0f);
    }

    if (settings.body != previous.body)
    {
        reset();
        design();
    }
    else if (! (settings.calibration[0] == previous.calibration[0]) || soundModelDiffers (settings, previous))
    {
        design();
        updateModes();
    }
}

void VoiceEngine::wake (const VoiceSettings& kitVoice) noexcept
{
    settings = kitVoice;
    hit = VoiceHit {};
    hit.velocity = 0.75f;
    hit.strike = -1.0f;
    reset();
    design();
    updateModes();
    active = true;
    silentSamples = 0;
}

void VoiceEngine::choke() noexcept
{
    if (active)
        choked = 1.0f; // damped from the next 16-sample update until the next hit
}

void VoiceEngine::render (float* out, int n, const float* couplingIn) noexcept
{
    if (! active || n <= 0)
        return;

    ScopedFlushDenormals noDenormals;

    const auto& p = settings.params;
    const float fs = (float) sampleRate;
    const float cal0 = settings.calibration[0];
    const float cal1 = settings.calibration[1];
    const float cal2 = settings.calibration[2];
    const float click = p[param::click];
    const bool isClap = settings.exciter == exciterClap;
    const int32_t body = settings.body;
    const bool isCymbal = body == bodyCymbal;

    // Feedback: the body's own motion pushes it on, through a soft saturation.
    const float feedback2 = p[param::feedback] * p[param::feedback];
    float feedbackDrive = 12.0f, feedbackScale = 0.01f / std::max (cal0, 0.0001f);
    if (modal)
    {
        if (modeCount > 0)
        {
            const float h = std::max (std::abs (modeInGain[0]), 0.05f);
            const float w0 = modeOutGain[0];
            feedbackDrive = (w0 > 0.05f ? 12.0f * w0 : 0.6f) / h;
            feedbackScale = 0.5f * modeDecay[0] / (h * std::max (cal0, 0.0001f) * std::max (w0, 0.05f));
        }
        else
        {
            feedbackScale = 0.00025f / std::max (cal0, 0.0001f);
        }
    }

    const float coupleGain = 0.004f * p[param::couple];
    const bool coupled = couplingIn != nullptr && coupleGain > 0.0f;

    // Body noises: tuned to the current parameters, which can change between calls (the
    // filters are only redesigned when what they depend on has changed).
    const float wires = p[param::wires];
    if (wires > 0.0f && (p[param::wireTone] != tunedWireTone || p[param::decay] != tunedWireDecay))
    {
        tunedWireTone = p[param::wireTone];
        tunedWireDecay = p[param::decay];
        designBandPass (wiresBandPass, 1500.0f + 7000.0f * tunedWireTone, 0.8f, sampleRate);
        wiresDecay = (float) std::exp (-1.0 / ((0.05f * tunedWireDecay + 0.018f) * sampleRate));
    }
    const float rivets = p[param::rivets];
    if (rivets > 0.0f && ! rivetsTuned)
    {
        rivetsTuned = true;
        designBandPass (rivetBandPass1, 4300.0f, 2.5f, sampleRate);
        designBandPass (rivetBandPass2, 7600.0f, 2.5f, sampleRate);
        rivetDecay = (float) std::exp (-1.0 / (0.0012 * sampleRate));
    }
    const float clampAmount = p[param::clamp];
    float buzzAmount = 0.0f;
    if (clampAmount > 0.0f)
    {
        const float centre = std::clamp (20.0f * pitchHz, 4000.0f, 11000.0f);
        if (centre != tunedBuzzCentre || clampAmount != tunedClamp)
        {
            tunedBuzzCentre = centre;
            tunedClamp = clampAmount;
            designBandPass (buzzBandPass, centre, 0.6f, sampleRate);
            buzzRelease = (float) std::exp (-1.0 / (((1.0f - clampAmount) * 0.05f + 0.012f) * sampleRate));
        }
        buzzAmount = (1.0f - 0.6f * clampAmount) * std::sqrt (clampAmount);
    }

    // The bank's kernel and its data, looked up once for the whole run.
    const ModalBankKernel bank = modal ? modalBankKernel (modeLoad, isCymbal) : nullptr;
    ModalBankData bankData { modeX, modeY, modeCos, modeSin, modeInGain, modeOutGain, isCymbal ? modeSpill : nullptr, 0.0f,
                             paddedModeCount };

    const bool waveguide = body == bodyTube || body == bodyString;
    float loopGainNow = waveguide ? std::pow (loopGain, 1.0f / glide) : 0.0f;
    const float silenceLimit = 0.08f * fs;

    for (int i = 0; i < n; ++i)
    {
        if (++subBlockCounter > 15)
        {
            subBlockCounter = 0;
            sixteenSampleUpdate();
            if (waveguide)
                loopGainNow = std::pow (loopGain, 1.0f / glide);
        }

        Exciter::Output ex;
        if (exciter.active)
            ex = exciter.next (prevContact);
        float force = ex.force;

        if (feedback2 > 0.0f)
        {
            const float drive = prevContact * cal0 * feedbackDrive;
            force += feedback2 * feedbackEnvelope * 2.0f * feedbackScale * rationalTanh (drive);
        }

        if (coupled)
            force += coupleGain * couplingIn[i];

        float b;
        if (modal)
            b = isCymbal ? cymbalStep (force, cal0, bank, bankData) : modalStep (force, bank, bankData);
        else if (waveguide)
            b = waveguideStep (force, loopGainNow);
        else
            b = springRingStep (force);

        // Sizzle of plates and cymbals: noise between five times the pitch and the treble.
        if (rattleTarget > 0.0f || rattleLevel > 0.0000001f)
        {
            rattleLevel += (rattleTarget - rattleLevel) * 0.02f;
            const float r = nextBipolar (voiceRng);
            rattleLow = r + (rattleLow - r) * rattleLowCoef;
            const float h = r - rattleLow;
            rattleHigh = h + (rattleHigh - h) * rattleHighCoef;
            b += rattleLevel * rattleHigh;
        }
        b *= cal0;

        float a = 0.0f;
        const float magnitude = std::abs (b);
        if (wires > 0.0f)
        {
            // The wires sound only while the body moves more than a threshold, lower for tighter wires.
            const float r = nextBipolar (voiceRng);
            wiresEnvelope = std::max (wiresEnvelope * wiresDecay,
                                      std::max (magnitude - ((1.0f - wires) * 0.3f + 0.02f), 0.0f));
            a += wiresEnvelope * wiresBandPass.process (r) * wires * 3.0f;
        }
        if (rivets > 0.0f)
        {
            const float e = magnitude - 0.006f;
            if (e > 0.0f && std::min (rivets * e * 0.8f, 0.25f) > nextUnit (voiceRng))
                rivetEnvelope = std::max (rivetEnvelope, (0.4f + 0.6f * nextUnit (voiceRng)) * std::min (20.0f * e, 1.0f));
            rivetEnvelope *= rivetDecay;
            const float noise = nextBipolar (voiceRng) * rivetEnvelope;
            a += (rivetBandPass1.process (noise) + 0.7f * rivetBandPass2.process (noise)) * rivets * 0.6f;
        }
        if (clampAmount > 0.0f)
        {
            const float r = nextBipolar (voiceRng);
            buzzEnvelope = std::max (buzzRelease * buzzEnvelope, std::max (magnitude - 0.01f, 0.0f));
            a += buzzEnvelope * buzzBandPass.process (r) * buzzAmount * 1.5f;
        }

        if (isClap && cal1 > 0.0f)
            b *= 1.0f - 0.85f * click; // the clap's own sound carries it; the body only colours it

        float y = (cal1 * ex.contact * click + a + b) * cal2;

        dcState = y + (dcState - y) * dcCoef;
        y -= dcState;

        const float level = std::abs (y);
        if (level > 1.5f)
            y = std::copysign (1.5f + std::tanh (level - 1.5f), y);

        if (! std::isfinite (y))
        {
            reset(); // silence this voice rather than spread NaN into the mix
            return;
        }

        out[i] += y;

        if (std::abs (y) < 0.00003f && ! exciter.active && (couplingIn == nullptr || std::abs (couplingIn[i]) < 0.00001f))
        {
            silentSamples += 1.0f;
            if (silentSamples > silenceLimit)
            {
                reset();
                return;
            }
        }
        else
        {
            silentSamples = 0.0f;
        }
    }

    applyPendingSpill();
}


void triggerWithChoke (VoiceEngine* voices, float* muteGains, const BlockEvent& event, const Song& song) noexcept
{
    const int lane = event.lane;
    if (lane < 0 || lane >= numVoices)
        return;

    const auto& kit = song.kit.voices;
    const int32_t group = kit[(size_t) lane].choke;
    if (group > 0)
        for (int j = 0; j < numVoices; ++j)
            if (j != lane && kit[(size_t) j].choke == group)
                voices[j].choke();

    VoiceEngine& voice = voices[lane];
    if (! voice.active && muteGains != nullptr)
    {
        // A voice starting from silence takes its mute gain at once instead of gliding.
        muteGains[lane] = muteSoloGain (song, lane);
    }

    voice.trigger (kit[(size_t) lane], event.hit);
}

} // namespace tambrel
