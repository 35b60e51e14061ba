#include "engine/plugin/TambrelProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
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
