#pragma once

#include "engine/voice/BandPass.h"

#include <cstdint>

namespace tambrel
{

// What sets a body going: one of the nine exciters (stick, hand, brush, bow, scrape,
// shaker, clap, pluck, noise). Each sample it yields a force into the body and a
// contact sound that is heard directly (the click of the stick, the slap of the hand).
struct Exciter
{
    struct Output
    {
        float force = 0.0f;
        float contact = 0.0f;
    };

    float bodyAdmittance = 0.1f; // how easily the body moves under the bow; set by the body design
    double sampleRate = 48000.0;
    int32_t type = 0;

    bool active = false;
    int32_t n = 0;      // samples since the hit
    int32_t length = 0; // samples until the exciter stops

    float velocity = 0.0f, hardness = 0.0f, density = 0.0f;
    float pulseLength = 0.0f; // samples
    float pulseAmp = 0.0f;
    float clickLength = 0.0f; // samples
    float velocityPow = 0.0f; // velocity^1.5

    float noiseState = 0.0f, noiseCoef = 0.0f; // one-pole low-pass of noise
    float clickState = 0.0f, clickCoef = 0.0f; // one-pole low-pass whose residue is the click
    BandPass bandPass;

    uint32_t rng = 22222;

    // Shaker
    float shakeEnergy = 0.0f, particleLevel = 0.0f, shakeEnergyDecay = 0.0f, particleDecay = 0.0f;
    int32_t particles = 0;

    // Clap
    static constexpr int maxBursts = 12;
    int32_t burstStart[maxBursts] = {};
    int32_t bursts = 0;
    int32_t tailStart = 0;
    float burstDecay = 0.0f, burstEnvelope = 0.0f, clapEnvelope = 0.0f, clapSmoothing = 0.0f;
    float tailEnvelope = 0.0f, tailDecay = 0.0f;

    // Scrape
    float scrapePhase = 0.0f, ridgeRate = 0.0f;
    int32_t ridgeCounter = 0;
    float ridgeAmp = 0.0f, ridgeLength = 0.0f;

    // Bow
    float bowSpeed = 0.0f, bowFriction = 0.0f;

    // Clears every filter and process state; the noise state and the sample rate stay.
    void clearState() noexcept;

    // Starts a hit. hardnessValue, densityValue and lengthValue are the voice's
    // normalised parameters; velocity 0..1.
    void start (int32_t exciterType, float vel, float hardnessValue, float densityValue, float lengthValue) noexcept;

    // One sample, given the body's contact signal of the previous sample (the bow rubs on it).
    Output next (float prevContact) noexcept;

private:
    float lowpassNoise (float r) noexcept;
    float highpassNoise (float r) noexcept;
};

} // namespace tambrel
