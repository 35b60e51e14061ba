#pragma once

#include "engine/handoff/AuditionQueue.h"
#include "engine/calibration/LoudnessCalibration.h"
#include "engine/block/BlockEvents.h"
#include "engine/kit/KitRenderer.h"
#include "engine/sequencing/Sequencer.h"
#include "engine/handoff/SnapshotHandoff.h"
#include "engine/sequencing/Transport.h"
#include "model/Song.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>

namespace tambrel
{

// The one object that holds the running system: the edited document and its lock,
// the snapshots handed to the audio thread, the engine, the transport and the values
// the editor polls. The framework's wrappers (standalone, VST3, LV2) create it.
class TambrelProcessor : public juce::AudioProcessor,
                         private juce::Timer
{
public:
    TambrelProcessor();
    ~TambrelProcessor() override;

    const juce::String getName() const override { return "Tambrel"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 8.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override;
    int getCurrentProgram() override { return currentProgram.load(); }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Edits: lock, change song, bump version, unlock, then commitEdit.
    void commitEdit();
    void applySong (const Song& newSong);

    void loadFactorySet (int index);
    void loadFactoryKitOnly (int index);
    void auditionVoice (int voice, float velocity);

    void calibrateAllVoices();

    // Measures one voice's loudness at once when its body, exciter or sound-shaping
    // parameters changed since it was last measured, so that a hit right after the edit
    // plays at the new sound's level rather than waiting for the timer. Message thread,
    // called without holding modelLock: the voice is measured from a copy outside it and
    // only the gains are written back under it. The caller's edit bumps the version and
    // commits.
    void recalibrateVoice (int voice);

    // The limiter's look-ahead, which is the latency the host is told about.
    static int latencyForSampleRate (double sampleRate) noexcept;

    bool isStandalone() const noexcept { return wrapperType == wrapperType_Standalone; }

    size_t getSendBusSize() const noexcept { return kitRenderer.sendBusSize(); }

    // ---- members shared with the editor (see the threading notes on each) ----
    std::atomic<int> editedPattern { 0 };   // written from host threads too (applySong)
    int selectedVoice = 0;
    bool followPlaying = true;
    std::atomic<int> songGeneration { 0 };

    juce::AudioProcessorValueTreeState parameterState;

    Song song;                               // guarded by modelLock
    juce::CriticalSection modelLock;
    SnapshotHandoff snapshots;

    std::array<std::atomic<float>, numVoices> voiceMeters {};
    std::atomic<float> masterMeter { 0.0f };
    std::atomic<float> glueGain { 1.0f };

    std::atomic<int> queuedPattern { 0 };
    std::atomic<bool> fillRequested { false };
    std::atomic<int> playingPattern { -1 };
    std::atomic<int> playingStep { -1 };
    std::atomic<int> songPosition { -1 };
    std::atomic<int> playingAbsoluteStep { 0 };
    std::atomic<bool> fillPlaying { false };

    std::atomic<int> currentProgram { 0 };   // written from host threads too
    std::atomic<bool> playRequested { false };
    std::atomic<bool> hostPlaying { false };
    std::atomic<double> currentBpm { 120.0 };
    std::atomic<bool> hostTempoActive { false };
    std::atomic<double> transportBeats { 0.0 };

    // Every 100 ms on the message thread: frees old snapshots and recalibrates the voices
    // whose sound model changed, once the edits have paused.
    void timerCallback() override;

    // The message thread's clock for the pause before recalibration, in milliseconds
    // (wrapping at 2^32); a test may put its own clock here.
    std::function<uint32_t()> millisecondClock { [] { return juce::Time::getMillisecondCounter(); } };

    // Measures the loudness of several voices and writes their gains (by default the
    // engine's calibration); always called without modelLock held. A test may put its own
    // here to see what happens around a measurement.
    std::function<void (VoiceSettings* const*, int)> calibrator { [] (VoiceSettings* const* voices, int count) { calibrateVoices (voices, count); } };

private:

    // Replaces the document with one whose voices are already calibrated (voices holds
    // them, gains included), under modelLock.
    void applyCalibratedSong (const Song& newSong, const std::array<VoiceSettings, numVoices>& voices);

    // All sixteen voices through the calibrator.
    void calibrateKit (std::array<VoiceSettings, numVoices>& voices);

    // Writes measured's gains into the voice when its sound model is still the measured
    // one (takes modelLock); false when the voice changed meanwhile.
    bool takeCalibration (int voice, const VoiceSettings& measured);

    // Audio-thread stages of one block.
    std::optional<HostPosition> readHostPosition();
    void takeAuditionRequests();

    double sampleRate = 48000.0;
    bool prepared = false;
    KitRenderer kitRenderer { voiceMeters.data() }; // the voices, strips, sends and master bus

    BlockEventList blockEvents;
    Sequencer sequencer { SequencerLinks { queuedPattern, fillRequested, playingPattern, playingStep,
                                           songPosition, playingAbsoluteStep, fillPlaying } };
    Transport transport;
    AuditionQueue auditionQueue;
    int auditionsTaken = 0;

    std::array<VoiceSettings, numVoices> calibratedVoices;
    uint32_t lastEditTime = 0;
    bool editPending = false;

    juce::AudioParameterFloat* volumeParameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TambrelProcessor)
};

} // namespace tambrel
