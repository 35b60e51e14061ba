/*
 * Exercises one TambrelProcessor per case from the outside, in the roles of host, editor and
 * timer, and checks what it reports and what it keeps. Changes to the document show up as steps of
 * song.version, which is read and raised under modelLock; transport and meter values are atomics
 * and are read without it. Edits follow one order: change the song and raise the version under the
 * lock, release it, then call commitEdit. Audio tests call prepareToPlay before they expect
 * processBlock to do anything, and results bound for the audio side are inspected through
 * snapshots.pending().
 */
#include "engine/plugin/TambrelProcessor.h"

#include <gtest/gtest.h>

using namespace tambrel;

namespace
{
    // Counts only the change messages that carry the latency flag, so other announcements to the
    // host do not disturb the count.
    struct LatencyListener : juce::AudioProcessorListener
    {
        int latencyNotifications = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.latencyChanged)
                ++latencyNotifications;
        }
    };

    // The number is copied out while the lock is held. Tests compare it before and after an
    // action: an equal value means the document was left alone, and a step of one means a single
    // change.
    uint64_t versionOf (TambrelProcessor& p)
    {
        const juce::ScopedLock sl (p.modelLock);
        return p.song.version;
    }
}

TEST (Processor, HostSurfaceOfANewProcessor)
{
    TambrelProcessor p;
    EXPECT_EQ (p.getName(), "Tambrel");
    EXPECT_EQ (p.getNumPrograms(), 6);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Studio");
    EXPECT_EQ (p.getProgramName (5), "Late Set");
    // Valid indexes run from 0 to 5. One past the end and a negative index both give an empty
    // name, not the nearest program's.
    EXPECT_EQ (p.getProgramName (6), "");
    EXPECT_EQ (p.getProgramName (-1), "");
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 8.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getTotalNumInputChannels(), 0);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");

    // The cast checks that the parameter exists and that it is a float parameter. A null result
    // must end the test here, because the following lines dereference it.
    auto* volume = dynamic_cast<juce::AudioParameterFloat*> (p.parameterState.getParameter ("volume"));
    ASSERT_NE (volume, nullptr);
    EXPECT_EQ (volume->getName (32), "Volume");
    EXPECT_EQ (volume->getLabel(), "dB");
    EXPECT_FLOAT_EQ (volume->range.start, -60.0f);
    EXPECT_FLOAT_EQ (volume->range.end, 6.0f);
    EXPECT_FLOAT_EQ (volume->range.interval, 0.1f);
    EXPECT_FLOAT_EQ (volume->get(), 0.0f);
    EXPECT_EQ (volume->getVersionHint(), 1);

    // The first snapshot is waiting for the audio thread, already calibrated.
    ASSERT_NE (p.snapshots.pending(), nullptr);
    EXPECT_EQ (p.snapshots.pending()->kit.name, "Studio");
}

TEST (Processor, ProgramCallsOutsideTheRangeOrForTheCurrentProgramChangeNothing)
{
    TambrelProcessor p;
    const auto before = versionOf (p);

    // Index 0 is in range but already current, so it must be as much of a no-op as 6, the first
    // index past the end.
    for (int index : { 0, 6, -1, 100 })
    {
        p.setCurrentProgram (index);
        EXPECT_EQ (p.getCurrentProgram(), 0) << index;
        EXPECT_EQ (versionOf (p), before) << index;
    }

    // A real program change counts as exactly one document change, even though it replaces a whole
    // kit and its patterns.
    p.setCurrentProgram (3);
    EXPECT_EQ (p.getCurrentProgram(), 3);
    EXPECT_EQ (versionOf (p), before + 1);
    EXPECT_EQ (p.editedPattern.load(), 0);
}

TEST (Processor, OnlyAStereoOutputLayoutIsAccepted)
{
    TambrelProcessor p;
    struct Case { juce::AudioChannelSet output; bool accepted; };
    const Case cases[] = {
        { juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::mono(), false },
        { juce::AudioChannelSet::create5point1(), false },
        { juce::AudioChannelSet::disabled(), false },
    };

    // The disabled set is an output bus without channels. That differs from the empty layout tried
    // after the loop, which has no output bus to look at.
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.output);
        layout.inputBuses.add (juce::AudioChannelSet::stereo()); // inputs are not examined
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.accepted) << c.output.getDescription();
    }

    EXPECT_FALSE (p.isBusesLayoutSupported ({})); // no output bus at all
}

TEST (Processor, LatencyFollowsTheSampleRateAndIsAnnouncedOnlyWhenItChanges)
{
    struct Case { double sampleRate; int latency; };
    // The expected latency is 1.5 ms of the sample rate in whole samples: 48000 gives 72, and
    // 44100 gives 66.15, hence 66. At 4000 the same sum would give only 6, yet 8 is expected, so
    // very low rates do not follow it down.
    const Case cases[] = { { 44100.0, 66 }, { 48000.0, 72 }, { 96000.0, 144 }, { 4000.0, 8 }, { 22050.0, 33 } };

    for (const auto& c : cases)
    {
        TambrelProcessor p;
        LatencyListener listener;
        // Registered after construction, so only what prepareToPlay announces is counted.
        p.addListener (&listener);
        p.prepareToPlay (c.sampleRate, 512);
        EXPECT_EQ (p.getLatencySamples(), c.latency) << c.sampleRate;
        EXPECT_EQ (listener.latencyNotifications, 1);

        p.prepareToPlay (c.sampleRate, 256);
        EXPECT_EQ (listener.latencyNotifications, 1) << "same rate must not notify again";
        // The listener is declared after the processor and so is destroyed first; it has to be
        // taken off the list while both still exist.
        p.removeListener (&listener);
    }
}

TEST (Processor, SendBusesAreSizedForTheAnnouncedBlockAndGrowForALongerOne)
{
    struct Case { int maxBlock; size_t busSize; };
    // Announced blocks of 1 and 16 samples both get buses of 32, while 512 is used as it is.
    for (const auto& c : { Case { 16, 32 }, Case { 512, 512 }, Case { 1, 32 } })
    {
        TambrelProcessor p;
        p.prepareToPlay (48000.0, c.maxBlock);
        EXPECT_EQ (p.getSendBusSize(), c.busSize);
    }

    TambrelProcessor p;
    p.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 1000);
    juce::MidiBuffer midi;
    // The host delivers 1000 samples after announcing 64. The buses must grow to fit within this
    // call.
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.getSendBusSize(), 1000u);
}

TEST (Processor, ABlockBeforePrepareOrWithOneChannelIsSilentAndMovesNothing)
{
    TambrelProcessor p;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 100), 0);
    p.playRequested = true;
    p.auditionVoice (3, 0.9f);

    // Before prepareToPlay the engine has no buffers: the block must not grow the send
    // buses on the audio thread, start the transport or take the waiting audition.
    juce::AudioBuffer<float> early (2, 256);
    early.clear();
    // A non-zero sample in the buffer makes the silence check meaningful: the block has to be
    // cleared, not just left untouched.
    early.setSample (0, 3, 0.7f);
    p.processBlock (early, midi);
    EXPECT_EQ (early.getMagnitude (0, 256), 0.0f);
    EXPECT_EQ (p.getSendBusSize(), 0u);
    EXPECT_DOUBLE_EQ (p.transportBeats.load(), 0.0);
    EXPECT_EQ (p.playingPattern.load(), -1);

    p.prepareToPlay (48000.0, 256);
    // This time the engine is prepared, so the single channel is the only reason for the transport
    // to stay put.
    juce::AudioBuffer<float> mono (1, 256);
    p.processBlock (mono, midi);
    EXPECT_DOUBLE_EQ (p.transportBeats.load(), 0.0);
    EXPECT_EQ (p.playingPattern.load(), -1);

    // The audition made before audio started still sounds in the first real block.
    p.playRequested = false;
    juce::AudioBuffer<float> first (2, 256);
    // With the transport stopped and no MIDI in this block, the sound has to come from the
    // audition that both earlier blocks left waiting.
    juce::MidiBuffer none;
    p.processBlock (first, none);
    EXPECT_GT (first.getMagnitude (0, 256), 0.0f);
}

TEST (Processor, PrepareClearsThePlayheadEvenWhileTheTransportRuns)
{
    TambrelProcessor p;
    p.prepareToPlay (48000.0, 512);
    p.playRequested = true;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Twenty blocks of 512 samples are about 0.21 s at 48 kHz, time for the transport to get
    // going.
    for (int i = 0; i < 20; ++i)
        p.processBlock (buffer, midi);

    // playRequested is still true here, so the idle values must come from prepareToPlay itself and
    // not from a stop.
    p.prepareToPlay (48000.0, 512);
    EXPECT_EQ (p.playingPattern.load(), -1);
    EXPECT_EQ (p.playingStep.load(), -1);
    EXPECT_EQ (p.songPosition.load(), -1);
    EXPECT_FALSE (p.fillPlaying.load());
}

TEST (Processor, StandaloneNeverAsksTheHost)
{
    // A play head that reports a running transport at 90 bpm. If the processor asked it even once,
    // the two host flags checked at the end could become true.
    struct PlayingHost : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (true);
            info.setBpm (90.0);
            info.setPpqPosition (4.0);
            return info;
        }
    } host;

    // JUCE hands this type to the next processor constructed, so it must be set before the
    // constructor runs. Resetting it right afterwards keeps processors built by later tests from
    // becoming standalone ones.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    TambrelProcessor p;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    p.setPlayHead (&host);
    p.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_FALSE (p.hostPlaying.load());
    EXPECT_FALSE (p.hostTempoActive.load());
}

TEST (Processor, ApplySongTakesTheDocumentButNotItsVersionAndDecidesTheQueueFromIt)
{
    TambrelProcessor p;
    p.editedPattern = 7;
    p.queuedPattern = 5;
    const auto before = versionOf (p);
    const int generation = p.songGeneration.load();

    Song songModeDoc;
    // A version far from the processor's own count: if it were copied along with the document, the
    // result would be 500 and not before + 1.
    songModeDoc.version = 500;
    songModeDoc.songMode = true;
    songModeDoc.tempo = 133.0;
    p.applySong (songModeDoc);
    EXPECT_EQ (versionOf (p), before + 1);
    // A song-mode document leaves the queued pattern 5 alone. The default document applied below
    // sets it back to 0.
    EXPECT_EQ (p.queuedPattern.load(), 5);
    EXPECT_EQ (p.editedPattern.load(), 7);
    EXPECT_EQ (p.songGeneration.load(), generation + 1);
    EXPECT_EQ (p.snapshots.pending()->tempo, 133.0);

    Song patternDoc;
    p.applySong (patternDoc);
    EXPECT_EQ (p.queuedPattern.load(), 0);
}

TEST (Processor, MasterMeterFallsByATenthEachBlockInSilence)
{
    TambrelProcessor p;
    p.prepareToPlay (48000.0, 64);
    // The meter is multiplied by 0.9 per block whatever the block's length: 1.0 becomes 0.9, and
    // the block of zero samples still takes it to 0.81.
    p.masterMeter = 1.0f;
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (p.masterMeter.load(), 0.9f);
    juce::AudioBuffer<float> empty (2, 0);
    p.processBlock (empty, midi);
    EXPECT_FLOAT_EQ (p.masterMeter.load(), 0.81f);
}

TEST (Processor, StateRoundTripRestoresDocumentVolumeAndProgram)
{
    TambrelProcessor source;
    source.setCurrentProgram (3);
    auto* volume = source.parameterState.getParameter ("volume");
    // The host-facing setter takes a normalised value from 0 to 1, so the decibels are converted
    // first.
    volume->setValueNotifyingHost (volume->convertTo0to1 (-12.5f));
    {
        const juce::ScopedLock sl (source.modelLock);
        // The fields have different values, so one that is lost or swapped on the way through the
        // state shows up in the comparison below.
        source.song.patterns[2].steps[4][5] = Step { 99, 40, 3, -12, 30, true, false };
        source.song.patterns[2].moves.push_back ({ 4, 5, param::pitch, 0.25f });
        ++source.song.version;
    }
    source.commitEdit();

    juce::MemoryBlock state;
    source.getStateInformation (state);

    TambrelProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.getCurrentProgram(), 3);
    // The volume went through the normalised form and back, so it is compared with a small
    // tolerance instead of exactly.
    EXPECT_NEAR (restored.parameterState.getRawParameterValue ("volume")->load(), -12.5f, 1e-4f);

    juce::MemoryBlock again;
    restored.getStateInformation (again);
    // Saving the restored processor must give the same bytes. This also covers parts of the state
    // that the field checks below do not look at.
    EXPECT_EQ (state, again);

    const juce::ScopedLock sl (restored.modelLock);
    EXPECT_EQ (restored.song.kit.name, "Foundry");
    EXPECT_EQ (restored.song.patterns[2].steps[4][5], (Step { 99, 40, 3, -12, 30, true, false }));
    EXPECT_EQ (restored.song.patterns[2].moves.size(), 1u);
}

TEST (Processor, UnusableStateBlobsChangeNothing)
{
    TambrelProcessor p;
    const auto before = versionOf (p);

    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    juce::Random random (42);
    juce::MemoryBlock noise (300);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);

    juce::MemoryBlock wrongRoot;
    // This blob is correctly packed by JUCE and unpacks to well-formed XML, so only the name of
    // its root element tells that it is not a usable state.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("Other"), wrongRoot);

    const std::vector<juce::MemoryBlock> blobs { juce::MemoryBlock(), juce::MemoryBlock (8, true), noise, wrongRoot };
    for (const auto& blob : blobs)
    {
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (versionOf (p), before) << blob.getSize();
        EXPECT_EQ (p.getCurrentProgram(), 0);
    }
    p.setStateInformation (nullptr, 0);
    EXPECT_EQ (versionOf (p), before);
}

TEST (Processor, TheTimerRecalibratesOnlyChangedSoundModelsAndOnlyOnceEditsPause)
{
    // Starts just below the counter's wrap, so the pause is measured across it.
    uint32_t now = 0xFFFFFFFFu - 50u;
    TambrelProcessor p;
    // The test moves time by hand instead of sleeping. The lambda refers to now, which is declared
    // before the processor and therefore outlives it.
    p.millisecondClock = [&now] { return now; };

    // Each call raises the version by one, so any further step seen later must come from the
    // timer.
    auto edit = [&p] (int paramIndex, float value)
    {
        {
            const juce::ScopedLock sl (p.modelLock);
            p.song.kit.voices[2].params[(size_t) paramIndex] = value;
            ++p.song.version;
        }
        p.commitEdit();
    };
    auto calibrationOfVoice2 = [&p]
    {
        const juce::ScopedLock sl (p.modelLock);
        return p.song.kit.voices[2].calibration;
    };

    // Level, pan and sends are after the calibrated voice: nothing to do at the timer.
    edit (param::level, 0.3f);
    edit (param::pan, 0.1f);
    const auto afterMixEdits = versionOf (p);
    // The clock wraps here, from 50 below the maximum to 70, and unsigned subtraction still gives
    // 121 ms elapsed. That is long enough for a recalibration, so an unchanged version means none
    // was wanted.
    now += 121;
    p.timerCallback();
    EXPECT_EQ (versionOf (p), afterMixEdits);

    // A drag that commits every 20 ms recalibrates nothing while it goes on.
    const auto before = calibrationOfVoice2();
    for (int i = 0; i < 10; ++i)
    {
        edit (param::pitch, 0.5f + 0.03f * (float) i);
        now += 20;
        p.timerCallback();
    }
    // Ten edits account for all ten steps; a recalibration during the drag would have added
    // another.
    EXPECT_EQ (versionOf (p), afterMixEdits + 10);

    // 120 ms after the last edit is not yet a pause; 121 ms is, and it recalibrates once.
    now += 100;
    // The loop left the clock 20 ms past the last edit, so the added 100 make exactly 120.
    p.timerCallback();
    EXPECT_EQ (versionOf (p), afterMixEdits + 10);
    now += 1;
    p.timerCallback();
    EXPECT_EQ (versionOf (p), afterMixEdits + 11);
    EXPECT_NE (calibrationOfVoice2(), before);
    // The new gains must also reach the snapshot meant for the audio thread, not just the
    // document.
    EXPECT_EQ (p.snapshots.pending()->kit.voices[2].calibration, calibrationOfVoice2());

    // The recalibration raised the version itself. It must not count as another edit, or the timer
    // would measure again after every pause.
    now += 1000;
    p.timerCallback();
    EXPECT_EQ (versionOf (p), afterMixEdits + 11);
}
