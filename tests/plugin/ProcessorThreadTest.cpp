#include "engine/plugin/TambrelProcessor.h"
#include "model/factory/FactorySets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <utility>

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

// A host restores states (applySong) and the editor loads a factory kit on two threads
// while the editor keeps editing: the restored documents carry a rising tempo that a
// kit-only load keeps, so the tempo must never go back to an older document's, and
// every read of the document must hold the lock (ThreadSanitizer checks that in CI).
TEST (ProcessorThreaded, DocumentReplacementsFromTwoThreadsNeverBringBackAnOlderDocument)
{
    TambrelProcessor p;
    std::atomic<bool> stop { false };
    std::atomic<int> restored { 0 }, kitLoads { 0 };
    std::atomic<bool> hostSawOlder { false };

    std::thread host ([&]
    {
        for (int k = 1; ! stop.load(); ++k)
        {
            {
                const juce::ScopedLock sl (p.modelLock);
                if (k > 1 && p.song.tempo < 1000.0 + (k - 1))
                    hostSawOlder = true;
            }
            Song next;
            next.tempo = 1000.0 + k; // above any factory tempo, so it only rises
            next.songMode = (k % 2) == 0;
            p.applySong (next);
            // Relaxed: a counter must not order the processor's own accesses for the
            // sanitizer, or it would hide a read of the document made outside the lock.
            restored.store (k, std::memory_order_relaxed);
            // A host parses the next state before it applies it; meanwhile the others edit.
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    std::thread kits ([&]
    {
        for (int k = 0; ! stop.load(); ++k)
        {
            p.loadFactoryKitOnly (k % 6);
            kitLoads.fetch_add (1, std::memory_order_relaxed);
        }
    });

    double lastTempo = 0.0;
    bool wentBack = false;
    const auto until = juce::Time::getMillisecondCounter() + 2000;
    for (int edits = 0; juce::Time::getMillisecondCounter() < until || restored.load (std::memory_order_relaxed) < 3
                          || kitLoads.load (std::memory_order_relaxed) < 3; ++edits)
    {
        {
            const juce::ScopedLock sl (p.modelLock);
            wentBack = wentBack || p.song.tempo < lastTempo;
            lastTempo = p.song.tempo;
            p.song.songMode = ! p.song.songMode;
            p.song.kit.voices[(size_t) (edits % 16)].params[param::level] = (float) (edits % 10) / 10.0f;
            ++p.song.version;
        }
        p.commitEdit();
        std::this_thread::yield();
    }

    stop = true;
    host.join();
    kits.join();

    EXPECT_FALSE (wentBack || hostSawOlder.load()) << "a kit-only load brought back a document that a restore had replaced";
    const juce::ScopedLock sl (p.modelLock);
    EXPECT_EQ (p.song.tempo, 1000.0 + restored.load());
    EXPECT_GE (p.editedPattern.load(), 0);
    EXPECT_LE (p.editedPattern.load(), 15);
}

// A calibration renders for milliseconds up to seconds. A host thread that asks for the
// state meanwhile must not wait for it, whichever path calibrates: a document applied, a
// factory kit, a body chosen in the editor, the timer after an edit.
TEST (ProcessorThreaded, EveryCalibrationMeasuresWithTheModelLockFree)
{
    uint32_t now = 1000;
    TambrelProcessor p;
    p.millisecondClock = [&now] { return now; };

    int calibrations = 0, lockedOut = 0;
    p.calibrator = [&] (VoiceSettings* const* voices, int count)
    {
        ++calibrations;
        std::thread host ([&]
        {
            if (p.modelLock.tryEnter())
                p.modelLock.exit();
            else
                ++lockedOut;
        });
        host.join();
        calibrateVoices (voices, count);
    };

    auto editVoice = [&p] (int voice, auto&& change)
    {
        const juce::ScopedLock sl (p.modelLock);
        change (p.song.kit.voices[(size_t) voice]);
        ++p.song.version;
    };

    p.applySong (buildFactorySet (1));
    p.loadFactorySet (2);
    p.loadFactoryKitOnly (3);

    editVoice (4, [] (VoiceSettings& v) { v.body = v.body == bodyBell ? bodyBar : bodyBell; });
    p.recalibrateVoice (4);
    p.commitEdit();

    editVoice (5, [] (VoiceSettings& v) { v.params[param::pitch] = 0.77f; });
    p.commitEdit();
    now += 200;
    p.timerCallback();

    EXPECT_EQ (calibrations, 5);
    EXPECT_EQ (lockedOut, 0);
}

// The timer measures a copy; an edit of the same voice that lands meanwhile keeps its
// sound, and the gains measured for the sound it replaced are not written over it.
TEST (ProcessorThreaded, AnEditDuringTheTimersMeasurementGetsGainsForItsOwnSound)
{
    uint32_t now = 1000;
    TambrelProcessor p;
    p.millisecondClock = [&now] { return now; };

    auto setPitch = [&p] (float pitch)
    {
        {
            const juce::ScopedLock sl (p.modelLock);
            p.song.kit.voices[5].params[param::pitch] = pitch;
            ++p.song.version;
        }
        p.commitEdit();
    };

    bool editDuringMeasurement = true;
    p.calibrator = [&] (VoiceSettings* const* voices, int count)
    {
        calibrateVoices (voices, count);
        if (std::exchange (editDuringMeasurement, false))
            setPitch (0.2f);
    };

    setPitch (0.6f);
    now += 200;
    p.timerCallback();
    now += 200;
    p.timerCallback();

    VoiceSettings expected;
    {
        const juce::ScopedLock sl (p.modelLock);
        expected = p.song.kit.voices[5];
    }
    ASSERT_EQ (expected.params[param::pitch], 0.2f);
    calibrateVoice (expected);

    const juce::ScopedLock sl (p.modelLock);
    EXPECT_EQ (p.song.kit.voices[5].calibration, expected.calibration);
    EXPECT_EQ (p.snapshots.pending()->kit.voices[5].calibration, expected.calibration);
}
