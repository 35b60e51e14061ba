#include "engine/plugin/TambrelProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

using namespace tambrel;

namespace
{
    constexpr double sr = 48000.0;

    // Renders a few blocks with one MIDI drum note (channel 10) at the given sample of
    // the render, the transport stopped, and returns the left channel.
    std::vector<float> renderNote (TambrelProcessor& p, int position, int velocity, int blockSize, int numBlocks)
    {
        p.prepareToPlay (sr, blockSize);
        std::vector<float> out;
        for (int b = 0; b < numBlocks; ++b)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            if (b == position / blockSize)
                midi.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) velocity), position % blockSize);
            p.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
        return out;
    }

    int firstNonZero (const std::vector<float>& samples)
    {
        for (size_t i = 0; i < samples.size(); ++i)
            if (samples[i] != 0.0f)
                return (int) i;
        return -1;
    }

    void setVolume (TambrelProcessor& p, float dB)
    {
        auto* volume = p.parameterState.getParameter ("volume");
        volume->setValueNotifyingHost (volume->convertTo0to1 (dB));
    }
}

TEST (ProcessorSound, ADrumNoteSoundsFromItsOffsetPlusTheLatency)
{
    for (int offset : { 0, 1, 31, 32, 200, 511 })
    {
        TambrelProcessor p;
        const auto out = renderNote (p, offset, 100, 512, 4);
        EXPECT_EQ (firstNonZero (out), offset + 72) << "offset " << offset;
    }
}

TEST (ProcessorSound, MasterVolumeIsSilenceUnityOrPlusSixDecibels)
{
    TambrelProcessor reference;
    const auto unity = renderNote (reference, 10, 20, 256, 8);

    struct Case { float dB; float gain; };
    for (const auto& c : { Case { -60.0f, 0.0f }, Case { 0.0f, 1.0f }, Case { 6.0f, std::pow (10.0f, 0.3f) } })
    {
        TambrelProcessor p;
        setVolume (p, c.dB);
        const auto out = renderNote (p, 10, 20, 256, 8);
        double maxError = 0.0;
        for (size_t i = 0; i < out.size(); ++i)
            maxError = std::max (maxError, (double) std::abs (out[i] - unity[i] * c.gain));
        EXPECT_LT (maxError, 1e-6) << c.dB << " dB";
    }
}

TEST (ProcessorSound, TheSameHitsIntoTwoFreshProcessorsAreBitIdenticalWhateverTheBlockSize)
{
    TambrelProcessor a, b, c;
    const auto first = renderNote (a, 100, 110, 512, 40);
    const auto second = renderNote (b, 100, 110, 512, 40);
    EXPECT_EQ (first, second);
    EXPECT_GT (*std::max_element (first.begin(), first.end()), 0.01f);

    // Block size moves no sample: the runs never cross a 32-sample window.
    const auto smallBlocks = renderNote (c, 100, 110, 64, 320);
    ASSERT_EQ (smallBlocks.size(), first.size());
    EXPECT_EQ (smallBlocks, first);
}

namespace
{
    // A play head that replays, block by block, what a host reported.
    struct ScriptedHost : juce::AudioPlayHead
    {
        struct Block
        {
            int numSamples;
            bool playing;
            std::optional<double> ppq;
            std::optional<int64_t> timeInSamples;
        };

        std::vector<Block> blocks;
        size_t next = 0;

        juce::Optional<PositionInfo> getPosition() const override
        {
            const auto& b = blocks[std::min (next, blocks.size() - 1)];
            PositionInfo info;
            info.setIsPlaying (b.playing);
            info.setBpm (120.0);
            if (b.ppq.has_value())
                info.setPpqPosition (*b.ppq);
            if (b.timeInSamples.has_value())
                info.setTimeInSamples (*b.timeInSamples);
            return info;
        }
    };

    // Plays the script and returns the sample, counted from the host's position 0,
    // at which the output first leaves silence.
    int firstSoundAfterTransportZero (ScriptedHost& host, int samplesBeforeZero)
    {
        TambrelProcessor p;
        Song song;
        song.humanize = 0.0f;
        song.patterns[0].steps[0][0].velocity = 127;
        song.patterns[0].steps[0][0].nudge = -20; // a fifth of a step early: 1200 samples
        p.applySong (song);
        p.setPlayHead (&host);
        p.prepareToPlay (sr, 1024);

        std::vector<float> out;
        for (host.next = 0; host.next < host.blocks.size(); ++host.next)
        {
            const int n = host.blocks[host.next].numSamples;
            juce::AudioBuffer<float> buffer (2, n);
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        }
        return firstNonZero (out) - samplesBeforeZero;
    }
}

// What Ardour 7 hands the two plug-ins when Play is pressed at bar 1 with a cycle of
// 1024 samples. The VST3 gets a latency pre-roll that already plays: one cycle split
// at the limiter's 72 samples, its musical positions negative (and 1 and 3 samples
// off from where the blocks join), its sample time clamped to 0 by the wrapper. The
// LV2 gets 72 stopped samples and then plays from sample 0.
TEST (ProcessorSound, AHitNudgedAheadOfTheStartSoundsAtTheStartWhateverPreRollTheHostRuns)
{
    constexpr double beatsPerSample = 120.0 / 60.0 / sr;

    ScriptedHost vst3;
    vst3.blocks = { { 1024, false, 0.0, 0 },
                    { 952, true, -1025 * beatsPerSample, 0 },
                    { 72, true, -75 * beatsPerSample, 0 } };
    for (int k = 0; k < 4; ++k)
        vst3.blocks.push_back ({ 1024, true, k * 1024 * beatsPerSample, k * 1024 });

    ScriptedHost lv2;
    lv2.blocks = { { 72, false, std::nullopt, -72 } };
    for (int k = 0; k < 4; ++k)
        lv2.blocks.push_back ({ 1024, true, std::nullopt, k * 1024 });

    EXPECT_EQ (firstSoundAfterTransportZero (lv2, 72), 72);
    EXPECT_EQ (firstSoundAfterTransportZero (vst3, 2048), 72);
}
