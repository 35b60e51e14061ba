#pragma once

// Loading the built Tambrel bundles through JUCE's hosting classes, and driving an instance
// block by block the way a host's audio callback does.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

namespace tambrel::host
{
enum class Format
{
    vst3,
    lv2
};

const char* formatName (Format format);

/** The plug-in's description as the format's scanner reports it, or an error text. */
std::optional<juce::PluginDescription> describeTambrel (Format format, juce::String& error);

/** A new instance of the built plug-in, or nullptr with an error text. */
std::unique_ptr<juce::AudioPluginInstance> instantiateTambrel (Format format, double sampleRate,
                                                               int blockSize, juce::String& error);

/** A host transport: playing or stopped at a tempo, advanced by the blocks processed. */
class HostPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override;

    void setPlaying (bool shouldPlay, double bpm);
    void advance (int numSamples);
    void setSampleRate (double rate) { sampleRate = rate; }

private:
    double sampleRate = 48000.0;
    double tempo = 120.0;
    bool playing = false;
    juce::int64 samplePosition = 0;
};

/** Owns the buffers of one instance's audio callback, sized once so that processing a block
    never allocates on the host's side. */
class BlockRunner
{
public:
    /** Blocks up to `capacity` samples can be processed; the plug-in is told `announcedBlock`. */
    BlockRunner (juce::AudioPluginInstance& plugin, double sampleRate, int announcedBlock, int capacity);

    /** prepareToPlay with the announced block size, and the play head attached. */
    void prepare();

    /** Queues a note-on for the next block, at a sample offset inside it. */
    void addNoteOn (int sampleOffset, int note, int velocity, int channel);

    /** Processes a block of `numSamples` (0 to capacity) and keeps its output. */
    void process (int numSamples);

    const float* channel (int index) const { return output.getReadPointer (index); }
    int lastBlockSize() const { return lastSize; }
    double lastBlockSeconds() const { return lastSeconds; }
    juce::int64 samplesProcessed() const { return totalSamples; }
    HostPlayHead& playHead() { return transport; }
    juce::AudioPluginInstance& instance() { return plugin; }

private:
    juce::AudioPluginInstance& plugin;
    double sampleRate;
    int announcedBlock;
    int capacity;
    int numChannels;
    juce::AudioBuffer<float> output;
    juce::MidiBuffer midi;
    HostPlayHead transport;
    int lastSize = 0;
    double lastSeconds = 0.0;
    juce::int64 totalSamples = 0;
};

/** The parameter a host shows as "Volume", or nullptr. */
juce::AudioProcessorParameter* findVolumeParameter (juce::AudioPluginInstance& plugin);
} // namespace tambrel::host
