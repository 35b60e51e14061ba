/*
 * The plugin's processor keeps an editable song behind modelLock and hands the audio thread
 * published snapshots of it, so processBlock reads the song without taking that lock. An edit is
 * published at once with the loudness gains it already has; after a short quiet spell the timer
 * measures the voices whose sound changed and publishes again. Loading a state or a factory set
 * measures first and then swaps the song in as a whole. Calibration results go back only to voices
 * still matching what was measured. Each block gathers sequencer, MIDI and audition hits into one
 * event list before rendering.
 */
#include "engine/plugin/TambrelProcessor.h"

#include "engine/plugin/AtomicClamp.h"
#include "engine/calibration/LoudnessCalibration.h"
#include "engine/sequencing/MidiInput.h"
#include "model/factory/FactorySets.h"
#include "model/setfile/PluginState.h"
#include "model/setfile/SongXml.h"
#include "model/VoiceParamUnits.h"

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

    // Silence at -60 dB and below; otherwise the decibel value as a float gain.
    float masterGainForDecibels (float decibels) noexcept
    {
        // The lowest step above the cut, -59.9 dB, gives about 0.001, so the drop to exact zero at
        // -60 is small. The top of the volume range, 6 dB, gives about 1.995.
        return decibels > -60.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
    }
}

TambrelProcessor::TambrelProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterState (*this, nullptr, "Tambrel", createParameterLayout())
{
    // Looked up once here and then dereferenced without a null check by the state functions and
    // processBlock, so the ID and the type must match createParameterLayout.
    volumeParameter = dynamic_cast<juce::AudioParameterFloat*> (parameterState.getParameter ("volume"));
    jassert (volumeParameter != nullptr);

    // The gains are measured before the first publish, so the first snapshot already carries them.
    // The timer starts last because its callback uses the song, the calibrated copies and the
    // snapshots.
    song = buildFactorySet (0);
    calibrateAllVoices();
    snapshots.publishSnapshot (song);

    startTimer (100);
}

TambrelProcessor::~TambrelProcessor()
{
    // The callback uses members, so it has to be stopped before they are destroyed.
    stopTimer();
}

int TambrelProcessor::latencyForSampleRate (double sr) noexcept
{
    return Limiter::lengthForSampleRate (sr);
}

void TambrelProcessor::prepareToPlay (double sr, int maxBlock)
{
    sampleRate = sr;

    kitRenderer.prepare (sr, maxBlock);
    glueGain.store (1.0f);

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

    // Until this is set, processBlock returns a cleared buffer without touching the renderer or
    // the transport.
    prepared = true;

    const int latency = latencyForSampleRate (sr);
    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

bool TambrelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

//==============================================================================
int TambrelProcessor::getNumPrograms()
{
    return numFactorySets;
}

void TambrelProcessor::setCurrentProgram (int index)
{
    // Selecting the program that is already current does nothing; loading it again would replace
    // the edited song with the factory one.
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
        // The lock covers only the building of the tree. Packing it into the host's block works on
        // that private tree and needs no lock.
        const juce::ScopedLock sl (modelLock);
        tree = writeSongXml (song);
    }

    writePluginState (*tree, (double) volumeParameter->get(), currentProgram.load(), destData);
}

void TambrelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Data that cannot be read leaves the volume, the program and the song as they were.
    auto restored = readPluginState (data, sizeInBytes);
    if (! restored.has_value())
        return;

    volumeParameter->setValueNotifyingHost (volumeParameter->convertTo0to1 ((float) restored->volumeDb));
    // Stored directly, because going through setCurrentProgram would load the factory set instead
    // of leaving the program number as a label on the restored song.
    currentProgram.store (restored->program);
    applySong (*restored->song);
}

//==============================================================================
void TambrelProcessor::commitEdit()
{
    {
        // The caller has already changed the song. Publishing now makes the edit audible with the
        // old gain, and the timestamp below restarts the wait for a new measurement.
        const juce::ScopedLock sl (modelLock);
        snapshots.publishSnapshot (song);
    }

    lastEditTime = millisecondClock();
    editPending = true;
}

void TambrelProcessor::timerCallback()
{
    {
        // Placed ahead of the early returns so that it runs on every tick, whether or not an edit
        // is pending.
        const juce::ScopedLock sl (modelLock);
        snapshots.collectSnapshots();
    }

    if (! editPending)
        return;

    // Unsigned subtraction survives the clock's wrap: from 4294967290 to 100 is 106 ms. With ticks
    // 100 ms apart, an edit made 30 ms before a tick is seen at 30 and then at 130, where it is
    // measured.
    const uint32_t elapsed = millisecondClock() - lastEditTime;
    if (elapsed <= 120)
        return;

    // Cleared before measuring, so an edit committed during the measurement sets it again and gets
    // its own tick.
    editPending = false;

    // The changed voices are measured from copies outside the lock, so a host thread that
    // asks for the state meanwhile is not kept waiting; the gains go back under the lock to
    // each voice whose sound model is still the one measured. A voice edited again in the
    // meantime is left to the next tick, which its edit has asked for.
    std::array<int, numVoices> changed {};
    std::array<VoiceSettings, numVoices> measured;
    std::array<VoiceSettings*, numVoices> toCalibrate {};
    int numChanged = 0;

    {
        const juce::ScopedLock sl (modelLock);
        for (int i = 0; i < numVoices; ++i)
        {
            // Compared with the settings last calibrated, not with the last edit, so changes
            // outside the sound model cost no measurement.
            if (soundModelDiffers (song.kit.voices[(size_t) i], calibratedVoices[(size_t) i]))
            {
                changed[(size_t) numChanged] = i;
                measured[(size_t) numChanged] = song.kit.voices[(size_t) i];
                toCalibrate[(size_t) numChanged] = &measured[(size_t) numChanged];
                ++numChanged;
            }
        }
    }

    if (numChanged == 0)
        return;

    // The voices are independent, so they are calibrated side by side; the gains are
    // the same as one at a time.
    calibrator (toCalibrate.data(), numChanged);

    // takeCalibration locks modelLock again, which works because a JUCE CriticalSection is
    // re-entrant. Holding it here puts all the gains and the publish into one step.
    const juce::ScopedLock sl (modelLock);
    bool applied = false;
    // The call stands to the left of the || on purpose: the other way round, the first success
    // would short-circuit it and the remaining voices would never receive their gains.
    for (int k = 0; k < numChanged; ++k)
        applied = takeCalibration (changed[(size_t) k], measured[(size_t) k]) || applied;

    if (! applied)
        return;

    ++song.version;
    snapshots.publishSnapshot (song);
}

void TambrelProcessor::applySong (const Song& newSong)
{
    // Measured outside the lock: a host thread asking for the state waits only for the
    // copy below, not for sixteen offline renders.
    auto voices = newSong.kit.voices;
    calibrateKit (voices);
    applyCalibratedSong (newSong, voices);
}

void TambrelProcessor::applyCalibratedSong (const Song& newSong, const std::array<VoiceSettings, numVoices>& voices)
{
    bool songMode = false;

    {
        const juce::ScopedLock sl (modelLock);
        // The count continues from the song being replaced, whatever number the new one brings:
        // version 41 replaced by a song saved at 3 becomes 42, so a change of song never repeats
        // the version before it.
        const auto previousVersion = song.version;
        song = newSong;
        song.kit.voices = voices;
        song.version = previousVersion + 1;
        // Recording the same voices as calibrated keeps the next timer pass from measuring them
        // again.
        calibratedVoices = voices;
        snapshots.publishSnapshot (song);
        // Decided under the lock: another thread may edit the moment it is released.
        songMode = song.songMode;
    }

    clampAtomically (editedPattern, 0, numPatterns - 1);

    if (! songMode)
        queuedPattern.exchange (0);

    // Raised last, when the snapshot is published and the pattern choices are settled.
    ++songGeneration;
}

void TambrelProcessor::calibrateAllVoices()
{
    const juce::ScopedLock sl (modelLock);
    // The qualifier is needed because the member function of the same name hides the free one.
    tambrel::calibrateAllVoices (song.kit.voices);
    for (int i = 0; i < numVoices; ++i)
        calibratedVoices[(size_t) i] = song.kit.voices[(size_t) i];
}

// Updates the song's gain but neither raises the version nor publishes, unlike the timer's pass;
// the gain reaches the audio thread with the next snapshot published.
void TambrelProcessor::recalibrateVoice (int voice)
{
    if (voice < 0 || voice >= numVoices)
        return;

    VoiceSettings measured;
    {
        const juce::ScopedLock sl (modelLock);
        const auto& settings = song.kit.voices[(size_t) voice];
        if (! soundModelDiffers (settings, calibratedVoices[(size_t) voice]))
            return;
        measured = settings;
    }

    VoiceSettings* const one[] = { &measured };
    calibrator (one, 1);
    takeCalibration (voice, measured);
}

void TambrelProcessor::calibrateKit (std::array<VoiceSettings, numVoices>& voices)
{
    std::array<VoiceSettings*, numVoices> all {};
    for (int i = 0; i < numVoices; ++i)
        all[(size_t) i] = &voices[(size_t) i];
    calibrator (all.data(), numVoices);
}

bool TambrelProcessor::takeCalibration (int voice, const VoiceSettings& measured)
{
    const juce::ScopedLock sl (modelLock);
    auto& settings = song.kit.voices[(size_t) voice];
    // The voice may have been edited while its copy was measured. A gain for the older sound is
    // refused, and the voice stays marked as different from its calibrated copy.
    if (soundModelDiffers (settings, measured))
        return false;

    // Only the gain is copied, so edits made meanwhile to settings outside the sound model are
    // kept.
    settings.calibration = measured.calibration;
    calibratedVoices[(size_t) voice] = settings;
    return true;
}

//==============================================================================
void TambrelProcessor::loadFactorySet (int index)
{
    index = juce::jlimit (0, numFactorySets - 1, index);
    currentProgram.store (index);

    Song fresh = buildFactorySet (index);

    // While the host sets the tempo, the song keeps its present one instead of taking the factory
    // set's.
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
    // An index out of range falls back to the first kit, whereas loadFactorySet clamps to the
    // nearest end.
    if (index < 0 || index >= numFactorySets)
        index = 0;

    const Song factory = buildFactorySet (index);
    auto voices = factory.kit.voices;
    calibrateKit (voices);

    // Held across the copy and the apply, so a state restored by the host in between
    // is not overwritten by a copy of the document it replaced.
    const juce::ScopedLock sl (modelLock);
    // Starting from the current song keeps everything but the kit.
    Song copy = song;
    copy.kit = factory.kit;
    applyCalibratedSong (copy, voices);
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

    // Fields the host does not supply keep HostPosition's defaults; an empty result is returned
    // only when there is no position at all.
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
    // The count is kept until finishRead at the end of processBlock. A block that returns early
    // reads nothing, so its requests stay queued.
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

    // Done before the early return below, so a block that cannot be rendered comes out silent.
    if (! buffer.hasBeenCleared())
        buffer.clear();

    const Song* snapshot = snapshots.pickUp();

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

    // Runs before the sequencer, so a pattern chosen by MIDI in this block is already queued when
    // the sequencer looks.
    selectPatternsFromMidi (midi, queuedPattern);

    if (block.info.playing)
        sequencer.runSequencer (*snapshot, block.info, n, blockEvents);
    else
        sequencer.stop();

    // Added whether or not the transport plays, so drum notes and auditions also sound while the
    // sequencer is stopped.
    appendDrumNotes (midi, n, isStandalone(), blockEvents);

    takeAuditionRequests();

    const float gain = masterGainForDecibels (volumeParameter->get());

    glueGain.store (kitRenderer.render (*snapshot, blockEvents, block.info.bpm, gain, buffer, n));

    float peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        if (n > 0)
            peak = std::max (peak, buffer.getMagnitude (ch, 0, n));
    // The fall is per block, not per second: after a peak of 1.0, silent blocks show 0.9, then
    // 0.81.
    masterMeter.store (std::max (masterMeter.load() * 0.9f, peak));

    transport.endBlock (block, n, sampleRate, playRequested.load(), transportBeats);
    auditionQueue.finishRead (auditionsTaken);
    auditionsTaken = 0;
}

} // namespace tambrel
