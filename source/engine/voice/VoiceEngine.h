#pragma once

#include "engine/voice/BandPass.h"
#include "engine/block/BlockEvents.h"
#include "engine/voice/Exciter.h"
#include "engine/voice/ModeKernels.h"
#include "engine/voice/VoiceBody.h"
#include "model/Song.h"

#include <cstdint>
#include <vector>

namespace tambrel
{

// One voice: an exciter driving a resonating body, then the voice's output stage.
//
// The body is one of three kinds (VoiceBody.h): nine of the twelve bodies are modal banks of
// up to 96 decaying resonators; the Tube and the String are delay-line waveguides; the
// Spring ring is a ring of 40 masses on non-linear springs. Around the body sit the pitch
// glide of a hard hit (tension), the damping of a clamped, dead-stroked or choked body, snare
// wires, rivets, the buzz of a clamped body, the sizzle of plates and cymbals, feedback and
// sympathetic coupling.
//
// Call prepare() before use, then any sequence of trigger(), choke() and render(). Used on
// one thread only; render() takes no lock and allocates nothing.
class VoiceEngine : public ModalBody,
                    public WaveguideBody,
                    public SpringRingBody
{
public:
    VoiceEngine();

    void prepare (double newSampleRate);
    void reset() noexcept;
    void trigger (const VoiceSettings& voiceSettings, const VoiceHit& newHit) noexcept;
    void choke() noexcept;

    // Sets both noise generators to the seeds of voice slot index (see voiceNoiseSeeds).
    void seedNoise (int index) noexcept;

    // A sounding voice follows an edit of its kit settings: it takes them, keeps its hit's
    // moves and variation, and redesigns only what the change reaches (the body from rest
    // for a new body; nothing for the strip's parameters, which the mixer reads directly).
    // A silent voice ignores the edit: it takes its settings at its next hit.
    void follow (const VoiceSettings& kitVoice) noexcept;

    // Wakes a silent voice rung by its neighbours: the body starts from rest with the kit's
    // settings and sounds only from what the coupling feeds it; no exciter is started.
    void wake (const VoiceSettings& kitVoice) noexcept;

    // Adds n samples of the voice into out. couplingIn is null or n samples of what the
    // other voices feed this one (already weighted by their "couple").
    void render (float* out, int n, const float* couplingIn) noexcept;

    // Builds the body from settings and hit; keeps what is ringing.
    void design() noexcept;
    // Recomputes the per-sample coefficients from the glide, the clamp and the damping.
    void updateModes() noexcept;

    // Which kernels the body's modes run on (ModeKernels.h): a voice rendered alone on its
    // core, as the loudness calibration renders its hits, sets oneVoice. The sound is the
    // same either way.
    ModeLoad modeLoad = ModeLoad::wholeKit;

    // ---- state, in the order the rest of the engine documents it ----
    double sampleRate = 48000.0;
    VoiceSettings settings;
    VoiceHit hit;
    bool active = false;
    float silentSamples = 0.0f;
    Exciter exciter;




    float energy = 0.0f, energyDecay = 1.0f, glide = 1.0f, tensionAmount = 0.0f;
    float dampingMultiplier = 1.0f, deadWindow = 0.0f, choked = 0.0f;
    int32_t subBlockCounter = 0;
    float prevContact = 0.0f;
    float ringHighPassState = 0.0f, ringHighPassCoef = 0.0f;
    float dcState = 0.0f, dcCoef = 0.0f;

    // Body noises.
    float wiresEnvelope = 0.0f, wiresDecay = 0.0f, buzzEnvelope = 0.0f, feedbackEnvelope = 0.0f, feedbackDecay = 1.0f;
    float rattleLevel = 0.0f, rattleTarget = 0.0f, rattleLow = 0.0f, rattleLowCoef = 0.0f, rattleHigh = 0.0f, rattleHighCoef = 0.0f;
    BandPass wiresBandPass, buzzBandPass, rivetBandPass1, rivetBandPass2;
    float rivetEnvelope = 0.0f, rivetDecay = 0.0f;

    struct VaryOffset
    {
        int32_t param = 0;
        float offset = 0.0f;
    };
    VaryOffset varyOffsets[5] {};

    uint32_t voiceRng = 22222;

    // ---- derived by design(), so the per-sample loops need not recompute them ----
    float pitchHz = 0.0f;
    // What the body-noise filters were last tuned for; they are retuned only when it changes.
    float tunedWireTone = -1.0f, tunedWireDecay = -1.0f, tunedBuzzCentre = -1.0f, tunedClamp = -1.0f;
    bool rivetsTuned = false;
    float buzzRelease = 0.0f;

private:
    void storeModes (const ModeList& list, float T, float k, float J) noexcept;
    void designWaveguide (float T) noexcept;
    void designSpringRing (float T) noexcept;
    void sixteenSampleUpdate() noexcept;
    void applyPendingSpill() noexcept;
    float strikePosition() const noexcept;

    float modalStep (float force, ModalBankKernel bank, const ModalBankData& data) noexcept;
    float cymbalStep (float force, float cal0, ModalBankKernel bank, ModalBankData& data) noexcept;
    float waveguideStep (float force, float loopGainNow) noexcept;
    float springRingStep (float force) noexcept;
};

// The seeds of the two noise generators of voice slot index: even and odd slots draw from
// different sequences, so two voices with the same settings hit together neither cancel nor
// double exactly. The loudness calibration measures its two hits with the seeds of slots 0
// and 1.
struct NoiseSeeds
{
    uint32_t exciter;
    uint32_t voice;
};

NoiseSeeds voiceNoiseSeeds (int index) noexcept;

// The processor's entry for one hit: chokes the other sounding voices of the lane's choke
// group, snaps the channel's mute gain when the voice starts from silence, then triggers it.
// voices and muteGains hold sixteen entries; a lane outside 0..15 is ignored.
void triggerWithChoke (VoiceEngine* voices, float* muteGains, const BlockEvent& event, const Song& song) noexcept;

} // namespace tambrel
