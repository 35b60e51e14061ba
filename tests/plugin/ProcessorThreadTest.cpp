#include "engine/plugin/TambrelProcessor.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tambrel;

// The editor edits and commits on one thread while the audio thread renders and the
// timer collects: run under ThreadSanitizer and AddressSanitizer in CI.
TEST (ProcessorThreaded, EditsCommitsAndCollectionsRaceWithProcessBlock)
{
    TambrelProcessor p;
    p.prepareToPlay (48000.0, 256);
    p.playRequested = true;

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    bool allFinite = true;

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 100), 3);
        while (! stop.load())
        {
            p.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    allFinite = allFinite && std::isfinite (buffer.getSample (ch, i));
            ++blocks;
        }
    });

    std::thread collector ([&]
    {
        while (! stop.load())
        {
            {
                const juce::ScopedLock sl (p.modelLock);
                p.snapshots.collectSnapshots();
            }
            std::this_thread::yield();
        }
    });

    const auto until = juce::Time::getMillisecondCounter() + 1500;
    int edits = 0;
    while (juce::Time::getMillisecondCounter() < until)
    {
        {
            const juce::ScopedLock sl (p.modelLock);
            auto& step = p.song.patterns[0].steps[(size_t) (edits % 16)][(size_t) (edits % 16)];
            step.velocity = step.velocity == 0 ? 100 : 0;
            p.song.kit.voices[(size_t) (edits % 16)].params[param::level] = (float) (edits % 10) / 10.0f;
            p.song.patterns[1].moves.push_back ({ edits % 16, edits % 64, edits % 32, 0.5f });
            ++p.song.version;
        }
        p.commitEdit();
        p.auditionVoice (edits % 16, 0.8f);
        if (++edits % 50 == 0)
            p.applySong (Song {});
    }

    stop = true;
    audio.join();
    collector.join();

    EXPECT_GT (blocks.load(), 10);
    EXPECT_TRUE (allFinite);
}
