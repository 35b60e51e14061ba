#pragma once

#include "model/Song.h"

#include <array>
#include <vector>

namespace tambrel
{

// Loudness calibration: the physical models differ wildly in level (a long bell and a
// short block can be 40 dB apart at the same settings), so every voice is rendered
// offline at 48 kHz, measured with a loudness weighting and given three gains in
// VoiceSettings::calibration (body, contact sound, whole voice) that bring a standard
// hit to the same loudness. Nothing here touches the processor's own voices.

namespace calibration
{
    constexpr double sampleRate = 48000.0;
    constexpr float targetLoudness = 0.089f; // about -21 dBFS, loudest 50 ms, weighted
    constexpr float peakCeiling = 0.89f;
    constexpr float hitVelocity = 0.75f;
}

// What one measurement renders into: the rate and a buffer of the chosen length.
struct CalibrationSetup
{
    double sampleRate = calibration::sampleRate;
    std::vector<float> buffer;
};

// The calibration's measure of a signal: the RMS of its loudest 50 ms after the loudness
// weighting; peak takes the largest absolute sample.
float measureLoudness (const float* samples, int length, double sampleRate, float& peak);

// Samples at 48 kHz one calibration hit of this voice renders: 0.3 s for short sounds,
// more only for voices that excite long (brush, bow, scrape, shaker, noise) or feed
// themselves back.
int calibrationRenderLength (const VoiceSettings& voice) noexcept;

// Two standard hits of the voice (velocity 0.75, fixed seeds), each measured through a
// 60 Hz high-pass and a +4 dB shelf above 1700 Hz; returns the power mean of the hits'
// loudest 50 ms (RMS) and writes the largest unweighted sample of both into peak.
float renderCalibrationHit (CalibrationSetup& setup, const VoiceSettings& voice, float& peak);

// Writes the voice's three calibration gains; the other fields are left unchanged.
void calibrateVoice (VoiceSettings& voice);

// Calibrates several voices at once, each on its own engine and thread. The result is
// bit-identical to calibrating them one by one: every voice is measured independently
// and deterministically.
void calibrateVoices (VoiceSettings* const* voices, int count);

// All sixteen voices of a kit, in parallel.
void calibrateAllVoices (std::array<VoiceSettings, numVoices>& voices);

} // namespace tambrel
