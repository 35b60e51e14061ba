#pragma once

#include "engine/block/SendBuses.h"

#include "model/Song.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace tambrel
{

class VoiceEngine;
class ChannelEq;


// Keeps the sympathetic coupling between voices from feeding itself forever.
//
// Coupling is a loop: a voice rings another, which rings the first one back 32 samples
// later. Two long, equally tuned bodies with a high "couple" amplify each other on every
// trip and would sit pinned at the voices' soft limit long after the last hit. Once the
// hits that set the coupled voices going are over, the energy the coupled voices send
// each other may not rise far above what the hits produced, and that ceiling falls a
// little slower than the longest coupled body decays on its own. While the coupled sound
// pushes above the ceiling the guard turns the coupling down; a fresh hit on a coupled
// voice, or silence of all of them, gives the coupling back its full strength. Settings
// whose loop dies away by itself never reach the ceiling, so they sound unchanged.
class CouplingGuard
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // The factor on every voice's coupling input, 1 while the loop behaves.
    float gain() const noexcept { return couplingGain; }

    // One closed 32-sample window: the summed squared coupling sends of all voices, whether
    // a coupled voice was struck in it, whether any coupled voice sounds, and the longest
    // decay time (seconds) among the coupled voices that sound.
    void closeWindow (float sendEnergy, bool struck, bool anyCoupledSounding, float longestDecaySeconds) noexcept;

    // How far the coupled sound may rise above the energy of the hits (+12 dB).
    static constexpr float ceilingRatio = 16.0f;
    // The ceiling falls 60 dB over this many times the longest coupled decay: slow enough
    // for a bell's hum (which rings about three times the set decay) and for the bloom of a
    // well-behaved coupled pair.
    static constexpr float ceilingDecayFactor = 4.0f;
    // Turn-down per window while above the ceiling (about 14 dB in 10 ms at 48 kHz).
    static constexpr float turnDown = 0.9f;

private:
    double sampleRate = 48000.0;
    int holdWindows = 38;     // windows after a hit in which the hit's body response builds up
    int holdLeft = 0;
    float reference = 0.0f;   // the energy of the hits, falling at the ceiling's rate
    float couplingGain = 1.0f;
};

// The channel strips of the sixteen voices and the sympathetic coupling between them.
//
// For one run of at most 32 samples it renders every sounding voice and mixes it through
// drive, its channel equaliser, the smoothed mute/solo gain, level and constant-power pan
// into the stereo output, then post-fader into the room, delay and plate sends, taking a
// peak meter on the way. Every voice whose "couple" is above zero also puts its raw output
// on a shared 32-sample coupling bus and hears the other voices from it one window later;
// a silent coupled voice is woken when enough arrives.
class VoiceMixer
{
public:
    static constexpr int window = 32;

    // meters: sixteen per-voice peak meters owned by the caller, read by the editor.
    explicit VoiceMixer (std::atomic<float>* meters = nullptr) noexcept;

    // New sample rate: clears everything, as reset does.
    void prepare (double sampleRate) noexcept;

    // Back to the start: sample count 0, coupling cleared, mute gains 1, meters 0.
    void reset() noexcept;

    // A voice starting from silence takes its mute gain at once instead of fading in.
    void snapMuteGain (int voice, const Song& song) noexcept;

    // Samples the next run may take without crossing a coupling window.
    int samplesLeftInWindow() const noexcept { return window - (int) (renderedSamples % window); }

    // Renders and mixes count samples. outL/outR point at the run's first sample; start is
    // that sample's position in the block (it indexes the send buses). Adds into the outputs
    // and the sends. A run longer than what is left of the coupling window is split there.
    void mixVoices (VoiceEngine* voices, ChannelEq* channelEqs, const Song& song,
                    float* outL, float* outR, const SendBuses& sends, int start, int count) noexcept;

    int64_t renderedSamples = 0;
    std::array<float, window> couplingBus {};  // the previous window: sum of couple x raw output
    std::array<float, window> couplingSum {};  // the same sum, being gathered for this window
    float couplingHistory[2][numVoices][window] {}; // each voice's own share: [0] previous, [1] this window
    float voiceBuffers[numVoices][window] {}; // each sounding voice's run on its way through the strip
    std::array<float, window> couplingInput {};
    std::array<float, numVoices> muteGains {};
    CouplingGuard couplingGuard;

private:
    void mixRun (VoiceEngine* voices, ChannelEq* channelEqs, const Song& song,
                 float* outL, float* outR, const SendBuses& sends, int start, int count) noexcept;
    bool wakeIfRung (VoiceEngine& voice, int d, const Song& song, int c) noexcept;
    void closeWindow() noexcept;

    std::atomic<float>* voiceMeters = nullptr;

    // Gathered over the current window for the coupling guard.
    float windowSendEnergy = 0.0f;
    bool windowStruck = false;
    bool windowCoupledSounding = false;
    float windowLongestDecay = 0.0f;

    // Voices that sounded in the current window. A voice that falls silent keeps its strip
    // (its equaliser's ring-out included) to the window's end, so where the host's blocks
    // cut the window cannot change what the strip does.
    std::array<bool, numVoices> soundedInWindow {};
};

} // namespace tambrel
