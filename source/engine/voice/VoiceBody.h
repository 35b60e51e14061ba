#pragma once

#include <cstdint>
#include <vector>

namespace tambrel
{

// The state of the resonating bodies a voice can be (VoiceEngine is all three; its settings
// say which one sounds). Their design from the settings, the per-sample coefficient update
// and the body steps of the render loop are VoiceEngine's, in VoiceBody.cpp.

// Nine of the twelve bodies: a bank of up to 96 decaying resonators (modes). Structure of
// arrays, aligned, padded with silent modes up to a multiple of modeLanes so the bank runs
// as whole vectors (ModeKernels.h).
struct ModalBody
{
    static constexpr int maxModes = 96;
    static constexpr int modeLanes = 8; // the bank runs in groups of eight modes

    int32_t modeCount = 0;
    int32_t lowModeCount = 1;
    alignas (64) float modeX[maxModes] {};
    alignas (64) float modeY[maxModes] {};
    alignas (64) float modeCos[maxModes] {};
    alignas (64) float modeSin[maxModes] {};
    alignas (64) float modeInGain[maxModes] {};
    alignas (64) float modeOutGain[maxModes] {};
    alignas (64) float modeOmega[maxModes] {};
    alignas (64) float modeDecay[maxModes] {};
    float omega0 = 0.0f;
    bool modal = true;

    // Derived by design(), so the per-sample loops need not recompute them.
    int32_t paddedModeCount = 0;                // modeCount rounded up to whole groups
    int32_t spillFromMode = 0;                  // the cymbal's first high mode: min(lowModeCount, modeCount)
    alignas (64) float modeSpill[maxModes] {};  // modeInGain of the high modes, 0 elsewhere (cymbal)
    alignas (64) float modeRate[maxModes] {};   // exponent of the per-sample decay before damping
    float pendingSpill = 0.0f;                  // cymbal noise not yet added to modeX (see cymbalStep)
};

// The Tube and the String: delay-line waveguides.
struct WaveguideBody
{
    std::vector<float> loopLine;
    int32_t loopWrite = 0;
    float loopDelay = 2.0f;
    float loopGain = 0.0f;
    float lossCoef = 0.0f;
    float allpassCoef = 0.0f;
    float loopSign = 1.0f;
    float lossState = 0.0f, allpass1In = 0.0f, allpass1Out = 0.0f, allpass2In = 0.0f, allpass2Out = 0.0f;
    std::vector<float> combLine;
    int32_t combWrite = 0;
    float combDelay = 1.0f;
};

// The Spring ring: a ring of masses on non-linear springs.
struct SpringRingBody
{
    static constexpr int ringMasses = 40;

    float ringPos[ringMasses] {};
    float ringVel[ringMasses] {};
    float ringLinear = 0.0f, ringCubic = 0.0f, ringDamping = 0.0f, ringCoupling = 0.0f, scanPhase = 0.0f;
    float ringKnee = 1.0f; // the stretch past which a spring stiffens no further (designSpringRing)
    float ringEnergyBudget = 0.0f; // the work the forces did on the ring, less what its damping took
    float ringDrive[ringMasses] {};             // the strike's spread over the ring's masses
    int32_t ringContactMass = 0;
};

// One mode of a modal body while design() builds it.
struct ModeSpec
{
    float ratio = 0.0f;       // frequency relative to the pitch, before the inharmonicity stretch
    float amplitude = 0.0f;   // drive at the strike point
    float weight = 0.0f;      // how much of the mode is heard
    float decayFactor = 1.0f; // divides the decay time
};

// A body's list of modes while design() builds it.
struct ModeList
{
    int count = 0;
    ModeSpec modes[ModalBody::maxModes];

    void add (float ratio, float amplitude, float weight, float decayFactor) noexcept
    {
        if (count < ModalBody::maxModes)
            modes[count++] = { ratio, amplitude, weight, decayFactor };
    }
};

} // namespace tambrel
