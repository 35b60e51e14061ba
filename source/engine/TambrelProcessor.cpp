/*
 * Connects an editable song with the audio callback. Editing code changes the song under modelLock
 * and publishes a snapshot of it; processBlock picks up a snapshot without that lock and uses it
 * for the whole block. There the sequencer, the incoming MIDI and the audition queue fill one
 * event list, which is then sorted by sample offset. A 100 ms timer collects snapshots and, once
 * edits have paused, compares the voices with the copies kept in calibratedVoices and publishes
 * again if one differs.
 */
#include "engine/TambrelProcessor.h"

#include "engine/MidiInput.h"
#include "model/FactorySets.h"
#include "model/PluginState.h"
#include "model/SongXml.h"

#include <cmath>

namespace tambrel
{

namespace
{
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { "volume", 1 }, "Volume",
            juce::NormalisableRange<float> (-60.0f, 6.0f, 0.1f, 1.0f), 0.0f,
            juce::AudioParameterFloatAttributes().withLabel ("dB")));
        return layout;
    }

    // Stand-ins until the loudness calibration lands.
    void calibrateVoice (VoiceSettings&) noexcept {}
    void calibrateKit (Kit&) noexcept {}

    // Silence at -60 dB and below; otherwise the decibel value as a float gain.
    float masterGainForDecibels (float decibels) noexcept
    {
        // 0 dB gives 1 and -6 dB about 0.501. NaN fails the comparison and gives silence.
        return decibels > -60.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
    }
}

TambrelProcessor::TambrelProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterState (*this, nullptr, "Tambrel", createParameterLayout())
{
    // Kept as a pointer so the audio thread needs no search by id. Later code dereferences it
    // untested, so the id must match the layout's.
    volumeParameter = dynamic_cast<juce::AudioParameterFloat*> (parameterState.getParameter ("volume"));
    jassert (volumeParameter != nullptr);

    song = buildFactorySet (0);
    calibrateAllVoices();
    snapshots.publishSnapshot (song);

    startTimer (100);
}

TambrelProcessor::~TambrelProcessor()
{
    // The callback uses members of this object, so it has to end before they are destroyed.
    stopTimer();
}

int TambrelProcessor::latencyForSampleRate (double sr) noexcept
{
    // 1.5 ms in samples: 72 at 48 kHz, 66 at 44.1 kHz. The floor of 8 only matters below about 5
    // kHz.
    return std::max (8, (int) std::lround (0.0015 * sr));
}

void TambrelProcessor::prepareToPlay (double sr, int maxBlock)
{
    sampleRate = sr;

    const auto busSize = (size_t) std::max (maxBlock, 32);
    for (auto* bus : { &roomBusL, &delayBusL, &plateBusL, &roomBusR, &delayBusR, &plateBusR })
        bus->assign (busSize, 0.0f);

    engineVersion = -1;

    for (auto& meter : voiceMeters)
        meter.store (0.0f);

    transport.reset();
    sequencer.setSampleRate (sr);
    sequencer.resetSequencer();

    playingPattern.exchange (-1);
    playingStep.exchange (-1);
    songPosition.exchange (-1);
    fillPlaying.exchange (false);
    transportBeats.store (0.0);

    // Set once the buses and the sequencer are ready; until then processBlock returns silence.
    prepared = true;

    const int latency = latencyForSampleRate (sr);
    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

bool TambrelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

juce::AudioProcessorEditor* TambrelProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

//==============================================================================
int TambrelProcessor::getNumPrograms()
{
    return numFactorySets;
}

void TambrelProcessor::setCurrentProgram (int index)
{
    // Choosing the current program again does nothing, so edits made to it survive. The range
    // check matters because loadFactorySet clamps: without it, an index past the end would load
    // the last set.
    if (index >= 0 && index < numFactorySets && index != currentProgram.load())
        loadFactorySet (index);
}

const juce::String TambrelProcessor::getProgramName (int index)
{
    if (index >= 0 && index < numFactorySets)
        return factorySets[(size_t) index].name;
    return {};
}

//==============================================================================
void TambrelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    std::unique_ptr<juce::XmlElement> tree;
    {
        // The lock covers only the building of the XML, so that editing and the timer do not wait
        // for writePluginState below.
        const juce::ScopedLock sl (modelLock);
        tree = writeSongXml (song);
    }

    writePluginState (*tree, (double) volumeParameter->get(), currentProgram.load(), destData);
}

void TambrelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto restored = readPluginState (data, sizeInBytes);
    if (! restored.has_value())
        return;

    // Parameters are set in 0..1: with this range 0 dB is 60 / 66, about 0.909.
    volumeParameter->setValueNotifyingHost (volumeParameter->convertTo0to1 ((float) restored->volumeDb));
    // Stored directly: going through setCurrentProgram could load the factory set as well.
    currentProgram.store (restored->program);
    applySong (*restored->song);
}

//==============================================================================
void TambrelProcessor::commitEdit()
{
    {
        // The edit is published at once, while the comparison of voices waits for timerCallback.
        // The version goes out as the caller left it.
        const juce::ScopedLock sl (modelLock);
        snapshots.publishSnapshot (song);
    }

    // Each commit moves the time stamp, so a knob being dragged keeps postponing the timer's pass.
    lastEditTime = juce::Time::getMillisecondCounter();
    editPending = true;
}

namespace
{
    // The parameters that shape the sound model (and so its loudness); the rest
    // (drive, sends, level, pan, equaliser) are applied after the calibrated voice.
    bool modelParametersDiffer (const VoiceSettings& a, const VoiceSettings& b) noexcept
    {
        if (a.body != b.body || a.exciter != b.exciter)
            return true;

        for (int p = 0; p < param::count; ++p)
        {
            // Leans on the order of the parameter indices: a parameter inserted before feedback
            // counts as shaping the model.
            const bool shapesModel = p <= param::feedback || p == param::vary || p == param::rivets;
            // != is true for NaN on either side, which must count as a change.
            if (shapesModel && ! (a.params[(size_t) p] == b.params[(size_t) p]))
                return true;
        }

        return false;
    }
}

// Ticks come every 100 ms and the pause must exceed 120 ms, so the pass usually runs 120 to 220 ms
// after the last edit.
void TambrelProcessor::timerCallback()
{
    {
        const juce::ScopedLock sl (modelLock);
        snapshots.collectSnapshots();
    }

    if (! editPending)
        return;

    // Unsigned subtraction survives the counter's wrap: from 0xFFFFFFF0 to 0x70 is 128 ms.
    const uint32_t elapsed = juce::Time::getMillisecondCounter() - lastEditTime;
    if (elapsed <= 120)
        return;

    editPending = false;

    const juce::ScopedLock sl (modelLock);
    bool anyChanged = false;

    for (int i = 0; i < numVoices; ++i)
    {
        auto& voice = song.kit.voices[(size_t) i];

        if (modelParametersDiffer (voice, calibratedVoices[(size_t) i]))
        {
            calibrateVoice (voice);
            // Copied after calibrateVoice, so anything that call writes is not taken for an edit
            // next time.
            calibratedVoices[(size_t) i] = voice;
            anyChanged = true;
        }
    }

    if (! anyChanged)
        return;

    // processBlock recognises a changed document by its version, so the republished song needs a
    // new number.
    ++song.version;
    snapshots.publishSnapshot (song);
}

void TambrelProcessor::applySong (const Song& newSong)
{
    bool songMode = false;

    {
        const juce::ScopedLock sl (modelLock);
        // The version goes on from the replaced song, not from the one coming in: if both carried
        // 7, the audio thread would see no change. Here it becomes 8.
        const auto previousVersion = song.version;
        song = newSong;
        song.version = previousVersion + 1;
        // Takes modelLock a second time, which a juce::CriticalSection allows on the same thread.
        calibrateAllVoices();
        snapshots.publishSnapshot (song);
        // Decided under the lock: another thread may edit the moment it is released.
        songMode = song.songMode;
    }

    editedPattern.store (juce::jlimit (0, numPatterns - 1, editedPattern.load()));

    if (! songMode)
        queuedPattern.exchange (0);

    ++songGeneration;
}

void TambrelProcessor::calibrateAllVoices()
{
    const juce::ScopedLock sl (modelLock);
    calibrateKit (song.kit);
    // These copies are the baseline for timerCallback, so a freshly loaded song is not taken for
    // an edited one.
    for (int i = 0; i < numVoices; ++i)
        calibratedVoices[(size_t) i] = song.kit.voices[(size_t) i];
}

//==============================================================================
void TambrelProcessor::loadFactorySet (int index)
{
    index = juce::jlimit (0, numFactorySets - 1, index);
    currentProgram.store (index);

    Song fresh = buildFactorySet (index);

    // While the host sets the tempo, the current song's own tempo is carried over instead of the
    // factory set's.
    if (! isStandalone() && hostTempoActive.load())
    {
        const juce::ScopedLock sl (modelLock);
        fresh.tempo = song.tempo;
    }

    editedPattern.store (0);
    applySong (fresh);
}

void TambrelProcessor::loadFactoryKitOnly (int index)
{
    // Falls back to set 0, where loadFactorySet would clamp to the nearest end. currentProgram is
    // left alone.
    if (index < 0 || index >= numFactorySets)
        index = 0;

    const Song factory = buildFactorySet (index);

    // Held across the copy and the apply, so a state restored by the host in between
    // is not overwritten by a copy of the document it replaced.
    const juce::ScopedLock sl (modelLock);
    Song copy = song;
    copy.kit = factory.kit;
    applySong (copy);
}

void TambrelProcessor::auditionVoice (int voice, float velocity)
{
    auditionQueue.push ({ voice, velocity });
}

//==============================================================================
std::optional<HostPosition> TambrelProcessor::readHostPosition()
{
    if (isStandalone())
        return std::nullopt;

    auto* head = getPlayHead();
    if (head == nullptr)
        return std::nullopt;

    const auto position = head->getPosition();
    if (! position.hasValue())
        return std::nullopt;

    // Whatever the host does not report keeps its default from HostPosition.
    HostPosition result;
    result.playing = position->getIsPlaying();
    if (const auto bpm = position->getBpm())
        result.bpm = *bpm;
    if (const auto ppq = position->getPpqPosition())
        result.ppqPosition = *ppq;
    if (const auto samples = position->getTimeInSamples())
        result.timeInSamples = *samples;
    return result;
}

void TambrelProcessor::takeAuditionRequests()
{
    // Only the number read is kept here; processBlock hands it to finishRead when the block is
    // done.
    auditionsTaken = auditionQueue.readAll ([this] (const TriggerRequest& request)
    {
        BlockEvent event;
        event.offset = 0;
        event.lane = request.voice;
        event.hit.velocity = request.velocity;
        blockEvents.push (event); // a full list drops the hit; it still counts as read
    });
}

void TambrelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();

    if (! buffer.hasBeenCleared())
        buffer.clear();

    const Song* snapshot = snapshots.pickUp();

    // Leaves the cleared buffer as the output. Audition requests are not read on this path and
    // stay queued.
    if (snapshot == nullptr || buffer.getNumChannels() < 2 || ! prepared)
        return;

    const auto block = transport.beginBlock (readHostPosition(),
                                             wrapperType == wrapperType_LV2,
                                             playRequested.load(),
                                             snapshot->tempo, sampleRate, transportBeats);
    hostPlaying.store (block.hostPlaying);
    hostTempoActive.store (block.hostTempoActive);
    currentBpm.store (block.info.bpm);

    blockEvents.clear();

    // Comes before the sequencer so that a pattern chosen by this block's MIDI is already queued
    // when it runs.
    selectPatternsFromMidi (midi, queuedPattern);

    if (block.info.playing)
        sequencer.runSequencer (*snapshot, block.info, n, blockEvents);
    else
        sequencer.stop();

    appendDrumNotes (midi, n, isStandalone(), blockEvents);

    takeAuditionRequests();

    // Stable insertion sort by offset: equal offsets keep sequencer, MIDI, audition order.
    for (int i = 1; i < blockEvents.count; ++i)
    {
        const BlockEvent e = blockEvents[i];
        int j = i - 1;
        // Strictly greater, so ties stay put: sequencer hits at 0 and 64, a MIDI note at 64 and an
        // audition at 0 end up as sequencer 0, audition 0, sequencer 64, MIDI 64.
        while (j >= 0 && blockEvents[j].offset > e.offset)
        {
            blockEvents[j + 1] = blockEvents[j];
            --j;
        }
        blockEvents[j + 1] = e;
    }

    const float gain = masterGainForDecibels (volumeParameter->get());

    // Reached only when a block is longer than the buses, which prepareToPlay sized from maxBlock.
    // All six share one size, so testing one is enough.
    if ((size_t) n > roomBusL.size())
        for (auto* bus : { &roomBusL, &delayBusL, &plateBusL, &roomBusR, &delayBusR, &plateBusR })
            bus->resize ((size_t) n, 0.0f);

    if (engineVersion != (int64_t) snapshot->version)
    {
        refreshSoundingVoices (*snapshot);
        engineVersion = (int64_t) snapshot->version;
    }

    for (auto* bus : { &roomBusL, &delayBusL, &plateBusL, &roomBusR, &delayBusR, &plateBusR })
        std::fill_n (bus->begin(), n, 0.0f);

    renderEvents (*snapshot, buffer, n);

    for (int ch = 0; ch < 2; ++ch)
        buffer.applyGain (ch, 0, n, gain);

    float peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        if (n > 0)
            peak = std::max (peak, buffer.getMagnitude (ch, 0, n));
    // Rises at once and falls by a tenth per block: from 1.0, silence gives 0.9, then 0.81, so the
    // fall is faster with shorter blocks.
    masterMeter.store (std::max (masterMeter.load() * 0.9f, peak));

    transport.endBlock (block, n, sampleRate, playRequested.load(), transportBeats);
    auditionQueue.finishRead (auditionsTaken);
    auditionsTaken = 0;
}

void TambrelProcessor::refreshSoundingVoices (const Song&)
{
}

void TambrelProcessor::renderEvents (const Song&, juce::AudioBuffer<float>&, int)
{
}

} // namespace tambrel
