#include "engine/plugin/TambrelProcessor.h"

#include "editor/TambrelEditor.h"
#include "engine/plugin/AtomicClamp.h"
#include "engine/dsp/InsertionSort.h"
#include "engine/calibration/LoudnessCalibration.h"
#include "engine/sequencing/MidiInput.h"
#include "model/factory/FactorySets.h"
#include "model/setfile/PluginState.h"
#include "model/setfile/SongXml.h"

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
        return decibels > -60.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
    }
}

TambrelProcessor::TambrelProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterState (*this, nullptr, "Tambrel", createParameterLayout())
{
    volumeParameter = dynamic_cast<juce::AudioParameterFloat*> (parameterState.getParameter ("volume"));
    jassert (volumeParameter != nullptr);

    song = buildFactorySet (0);
    calibrateAllVoices();
    snapshots.publishSnapshot (song);

    startTimer (100);
}

TambrelProcessor::~TambrelProcessor()
{
    stopTimer();
}

int TambrelProcessor::latencyForSampleRate (double sr) noexcept
{
    return Limiter::lengthForSampleRate (sr);
}

void TambrelProcessor::prepareToPlay (double sr, int maxBlock)
{
    sampleRate = sr;

    for (int i = 0; i < numVoices; ++i)
    {
        auto& voice = voices[(size_t) i];
        voice.prepare (sr);
        // Even and odd voices draw from different noise sequences, so two voices with
        // the same settings hit together do not cancel or double exactly.
        const auto odd = (uint32_t) (i % 2);
        voice.exciter.rng = 7u + 40503u * odd;
        voice.voiceRng = 1u + 2654435761u * odd;
    }

    const auto busSize = (size_t) std::max (maxBlock, 32);
    for (auto* bus : allSendBuses())
        bus->assign (busSize, 0.0f);

    for (auto& eq : channelEqs)
        eq.prepare (sr);

    sendEffects.prepare (sr);
    limiter.prepare (sr);

    for (auto& voice : voices)
        voice.reset();
    sendEffects.reset();
    for (auto& eq : channelEqs)
        eq.clearState();
    limiter.reset();
    mixer.prepare (sr);
    glueGain.store (1.0f);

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
    return new TambrelEditor (*this);
}

//==============================================================================
int TambrelProcessor::getNumPrograms()
{
    return numFactorySets;
}

void TambrelProcessor::setCurrentProgram (int index)
{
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

    volumeParameter->setValueNotifyingHost (volumeParameter->convertTo0to1 ((float) restored->volumeDb));
    currentProgram.store (restored->program);
    applySong (*restored->song);
}

//==============================================================================
void TambrelProcessor::commitEdit()
{
    {
        const juce::ScopedLock sl (modelLock);
        snapshots.publishSnapshot (song);
    }

    lastEditTime = millisecondClock();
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
            const bool shapesModel = p <= param::feedback || p == param::vary || p == param::rivets;
            // != is true for NaN on either side, which must count as a change.
            if (shapesModel && ! (a.params[(size_t) p] == b.params[(size_t) p]))
                return true;
        }

        return false;
    }
}

void TambrelProcessor::timerCallback()
{
    {
        const juce::ScopedLock sl (modelLock);
        snapshots.collectSnapshots();
    }

    if (! editPending)
        return;

    const uint32_t elapsed = millisecondClock() - lastEditTime;
    if (elapsed <= 120)
        return;

    editPending = false;

    const juce::ScopedLock sl (modelLock);

    std::array<int, numVoices> changed {};
    std::array<VoiceSettings*, numVoices> toCalibrate {};
    int numChanged = 0;

    for (int i = 0; i < numVoices; ++i)
    {
        if (modelParametersDiffer (song.kit.voices[(size_t) i], calibratedVoices[(size_t) i]))
        {
            changed[(size_t) numChanged] = i;
            toCalibrate[(size_t) numChanged] = &song.kit.voices[(size_t) i];
            ++numChanged;
        }
    }

    if (numChanged == 0)
        return;

    // The voices are independent, so they are calibrated side by side; the gains are
    // the same as one at a time.
    calibrateVoices (toCalibrate.data(), numChanged);

    for (int k = 0; k < numChanged; ++k)
    {
        const auto i = (size_t) changed[(size_t) k];
        calibratedVoices[i] = song.kit.voices[i];
    }

    ++song.version;
    snapshots.publishSnapshot (song);
}

void TambrelProcessor::applySong (const Song& newSong)
{
    bool songMode = false;

    {
        const juce::ScopedLock sl (modelLock);
        const auto previousVersion = song.version;
        song = newSong;
        song.version = previousVersion + 1;
        calibrateAllVoices();
        snapshots.publishSnapshot (song);
        // Decided under the lock: another thread may edit the moment it is released.
        songMode = song.songMode;
    }

    clampAtomically (editedPattern, 0, numPatterns - 1);

    if (! songMode)
        queuedPattern.exchange (0);

    ++songGeneration;
}

void TambrelProcessor::calibrateAllVoices()
{
    const juce::ScopedLock sl (modelLock);
    tambrel::calibrateAllVoices (song.kit.voices);
    for (int i = 0; i < numVoices; ++i)
        calibratedVoices[(size_t) i] = song.kit.voices[(size_t) i];
}

void TambrelProcessor::recalibrateVoice (int voice)
{
    if (voice < 0 || voice >= numVoices)
        return;

    const juce::ScopedLock sl (modelLock);
    auto& settings = song.kit.voices[(size_t) voice];
    if (! modelParametersDiffer (settings, calibratedVoices[(size_t) voice]))
        return;

    tambrel::calibrateVoice (settings);
    calibratedVoices[(size_t) voice] = settings;
}

//==============================================================================
void TambrelProcessor::loadFactorySet (int index)
{
    index = juce::jlimit (0, numFactorySets - 1, index);
    currentProgram.store (index);

    Song fresh = buildFactorySet (index);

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

    selectPatternsFromMidi (midi, queuedPattern);

    if (block.info.playing)
        sequencer.runSequencer (*snapshot, block.info, n, blockEvents);
    else
        sequencer.stop();

    appendDrumNotes (midi, n, isStandalone(), blockEvents);

    takeAuditionRequests();

    // Equal offsets keep their order: sequencer hits, then MIDI, then auditions.
    stableInsertionSort (blockEvents.events.data(), blockEvents.count,
                         [] (const BlockEvent& a, const BlockEvent& b) { return a.offset < b.offset; });

    const float gain = masterGainForDecibels (volumeParameter->get());

    if ((size_t) n > roomBusL.size())
        for (auto* bus : allSendBuses())
            bus->resize ((size_t) n, 0.0f);

    if (engineVersion != (int64_t) snapshot->version)
    {
        refreshSoundingVoices (*snapshot);
        engineVersion = (int64_t) snapshot->version;
    }

    for (auto* bus : allSendBuses())
        std::fill_n (bus->begin(), n, 0.0f);

    for (int i = 0; i < numVoices; ++i)
        channelEqs[(size_t) i].update (snapshot->kit.voices[(size_t) i].params);

    renderEvents (*snapshot, buffer, n);

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    glueGain.store (sendEffects.process (sendSettingsOf (*snapshot), block.info.bpm, sendBuses(), left, right, n));

    for (int ch = 0; ch < 2; ++ch)
        buffer.applyGain (ch, 0, n, gain);

    limiter.process (left, right, n);

    float peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        if (n > 0)
            peak = std::max (peak, buffer.getMagnitude (ch, 0, n));
    masterMeter.store (std::max (masterMeter.load() * 0.9f, peak));

    transport.endBlock (block, n, sampleRate, playRequested.load(), transportBeats);
    auditionQueue.finishRead (auditionsTaken);
    auditionsTaken = 0;
}

std::array<std::vector<float>*, 6> TambrelProcessor::allSendBuses() noexcept
{
    return { &roomBusL, &delayBusL, &plateBusL, &roomBusR, &delayBusR, &plateBusR };
}

SendBuses TambrelProcessor::sendBuses() noexcept
{
    return { roomBusL.data(), roomBusR.data(), delayBusL.data(), delayBusR.data(), plateBusL.data(), plateBusR.data() };
}

void TambrelProcessor::refreshSoundingVoices (const Song& snapshot)
{
    for (int v = 0; v < numVoices; ++v)
    {
        auto& voice = voices[(size_t) v];
        if (! voice.active)
            continue;

        const VoiceSettings previous = voice.settings;
        auto& settings = voice.settings;
        settings = snapshot.kit.voices[(size_t) v];

        // The hit's own moves and variation stay what they were at the hit.
        for (int m = 0; m < voice.hit.moveCount; ++m)
        {
            const auto& move = voice.hit.moves[m];
            if (move.param >= 0 && move.param < param::count)
                settings.params[(size_t) move.param] = move.value;
        }

        for (const auto& vary : voice.varyOffsets)
        {
            auto& value = settings.params[(size_t) vary.param];
            value = juce::jlimit (0.0f, 1.0f, value + vary.offset);
        }

        if (settings.body != previous.body)
        {
            voice.reset();
            voice.design();
        }
        else if (settings.exciter != previous.exciter
                 || ! (settings.calibration[0] == previous.calibration[0])
                 || modelParametersDiffer (settings, previous))
        {
            voice.design();
            voice.updateModes();
        }
    }
}

void TambrelProcessor::renderEvents (const Song& snapshot, juce::AudioBuffer<float>& buffer, int n)
{
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    const auto sends = sendBuses();

    int w = 0;
    int e = 0;

    while (w < n)
    {
        while (e < blockEvents.count && blockEvents[e].offset <= w)
            triggerWithChoke (voices.data(), mixer.muteGains.data(), blockEvents[e++], snapshot);

        int end = e < blockEvents.count ? std::min (n, std::max (w + 1, (int) blockEvents[e].offset)) : n;
        end = std::min (end, w + mixer.samplesLeftInWindow());

        mixer.mixVoices (voices.data(), channelEqs.data(), snapshot, left + w, right + w, sends, w, end - w);
        w = end;
    }

    while (e < blockEvents.count)
        triggerWithChoke (voices.data(), mixer.muteGains.data(), blockEvents[e++], snapshot);
}

} // namespace tambrel
