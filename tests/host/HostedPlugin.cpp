/*
 * Finds the built plug-in, creates instances of it and feeds them audio blocks with a simulated
 * transport. Creating an instance first runs the scan, whose single result is the description the
 * format object loads from. A runner then ties one instance to its buffers, queued notes and play
 * head: prepare must come before the first block, and each processed block moves the transport on.
 * Load failures come back as an empty result with a text in the caller's error string.
 */
#include "HostedPlugin.h"

#include <chrono>
#include <cstdlib>

namespace tambrel::host
{
namespace
{
const char* const lv2Uri = "urn:halvorn:tambrel";

juce::String environmentOr (const char* name, const char* fallback)
{
    // A variable that is set but empty counts as unset, so the built-in path still applies.
    if (const char* value = std::getenv (name); value != nullptr && *value != 0)
        return value;
    return fallback;
}

juce::File vst3Bundle() { return juce::File (environmentOr ("TAMBREL_VST3", TAMBREL_HOST_VST3_BUNDLE)); }
juce::File lv2Folder() { return juce::File (environmentOr ("TAMBREL_LV2_DIR", TAMBREL_HOST_LV2_DIR)); }

// JUCE's LV2 host always searches ~/.lv2 and /usr/lib/lv2 first, and lilv keeps the first
// bundle it finds for a URI: an installed copy would be tested in place of the fresh build.
juce::String installedLv2Copies()
{
    juce::StringArray copies;
    for (const auto& folder : { juce::String ("~/.lv2"), juce::String ("/usr/lib/lv2"),
                                juce::String ("/usr/local/lib/lv2") })
    {
        const juce::File dir (folder);
        if (! dir.isDirectory())
            continue;
        for (const auto& bundle : dir.findChildFiles (juce::File::findDirectories, false, "*.lv2"))
        {
            const auto manifest = bundle.getChildFile ("manifest.ttl");
            // The angle brackets make this match the whole URI, so a longer one that merely starts
            // the same way is not taken for a copy.
            if (manifest.existsAsFile() && manifest.loadFileAsString().contains (juce::String ("<") + lv2Uri + ">"))
                copies.add (bundle.getFullPathName());
        }
    }
    return copies.joinIntoString (", ");
}

juce::VST3PluginFormat& vst3Format()
{
    static juce::VST3PluginFormat format;
    return format;
}

juce::LV2PluginFormat& lv2Format()
{
    static juce::LV2PluginFormat format;
    // The static initialiser runs the folder search once per process, on first use; later calls
    // reuse what it found.
    static const bool searched = [] {
        format.searchPathsForPlugins (juce::FileSearchPath (lv2Folder().getFullPathName()), false, false);
        return true;
    }();
    juce::ignoreUnused (searched);
    return format;
}
} // namespace

const char* formatName (Format format) { return format == Format::vst3 ? "VST3" : "LV2"; }

std::optional<juce::PluginDescription> describeTambrel (Format format, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;

    if (format == Format::vst3)
    {
        const auto bundle = vst3Bundle();
        if (! bundle.isDirectory())
        {
            error = "no VST3 bundle at " + bundle.getFullPathName();
            return std::nullopt;
        }
        vst3Format().findAllTypesForFile (found, bundle.getFullPathName());
    }
    else
    {
        // Checked before the format object is first used here, so a conflicting copy stops the run
        // before any bundle is loaded.
        if (const auto copies = installedLv2Copies(); copies.isNotEmpty())
        {
            error = "an installed copy would be loaded instead of the build: " + copies;
            return std::nullopt;
        }
        lv2Format().findAllTypesForFile (found, lv2Uri);
    }

    // Zero means the build was not found, and more than one would leave the choice of plug-in
    // open; both are errors.
    if (found.size() != 1)
    {
        error = juce::String (formatName (format)) + ": expected one plug-in, the scanner found "
                + juce::String (found.size());
        return std::nullopt;
    }
    // Returned as a copy, because the array deletes its elements when the function ends.
    return *found[0];
}

std::unique_ptr<juce::AudioPluginInstance> instantiateTambrel (Format format, double sampleRate,
                                                               int blockSize, juce::String& error)
{
    const auto description = describeTambrel (format, error);
    if (! description)
        return nullptr;

    juce::AudioPluginFormat& pluginFormat = format == Format::vst3
                                                ? static_cast<juce::AudioPluginFormat&> (vst3Format())
                                                : static_cast<juce::AudioPluginFormat&> (lv2Format());
    auto instance = pluginFormat.createInstanceFromDescription (*description, sampleRate, blockSize, error);
    // Gives callers a reason to print even when the format reports none.
    if (instance == nullptr && error.isEmpty())
        error = "the format could not instantiate the plug-in";
    return instance;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> HostPlayHead::getPosition() const
{
    PositionInfo info;
    info.setBpm (tempo);
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setIsPlaying (playing);
    info.setTimeInSamples (samplePosition);
    info.setTimeInSeconds ((double) samplePosition / sampleRate);
    // Computed from sample zero at the current tempo, so a tempo change partway also shifts the
    // beat position. At 48000 Hz and 120 bpm, 240000 samples are 5 seconds, or 10 beats.
    const double beats = (double) samplePosition / sampleRate * tempo / 60.0;
    info.setPpqPosition (beats);
    // Four quarter notes per bar, matching the 4/4 signature above: beat 10 lies in the bar that
    // starts at beat 8.
    info.setPpqPositionOfLastBarStart (std::floor (beats / 4.0) * 4.0);
    return info;
}

void HostPlayHead::setPlaying (bool shouldPlay, double bpm)
{
    // Leaves the sample position alone, so playback resumes where it stopped.
    playing = shouldPlay;
    tempo = bpm;
}

void HostPlayHead::advance (int numSamples)
{
    if (playing)
        samplePosition += numSamples;
}

// At least two channels are allocated, so channels 0 and 1 can be read whatever the plug-in's
// layout. The count is taken once, here, so the bus layout must be settled before the runner is
// built.
BlockRunner::BlockRunner (juce::AudioPluginInstance& pluginToRun, double rate, int announced, int maxBlock)
    : plugin (pluginToRun),
      sampleRate (rate),
      announcedBlock (announced),
      capacity (maxBlock),
      numChannels (juce::jmax (2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels())),
      output (numChannels, maxBlock)
{
    // Reserves event space up front, so that queuing a few notes does not have to grow the buffer.
    midi.ensureSize (8192);
    transport.setSampleRate (rate);
}

void BlockRunner::prepare()
{
    // The plug-in keeps a plain pointer to this runner's transport, so the runner must outlive any
    // processing.
    plugin.setPlayHead (&transport);
    plugin.setRateAndBufferSizeDetails (sampleRate, announcedBlock);
    plugin.prepareToPlay (sampleRate, announcedBlock);
}

void BlockRunner::addNoteOn (int sampleOffset, int note, int velocity, int channel)
{
    midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity), sampleOffset);
}

void BlockRunner::process (int numSamples)
{
    jassert (numSamples >= 0 && numSamples <= capacity);

    // A view of the pre-sized buffer: an AudioBuffer that refers to existing channels keeps its
    // channel pointers inside itself, so this allocates nothing.
    juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), numChannels, numSamples);
    // The buffer still holds the previous block's output, which would otherwise reach the plug-in
    // as input.
    block.clear();

    const auto start = std::chrono::steady_clock::now();
    plugin.processBlock (block, midi);
    lastSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

    // Drops the events just played, along with any the plug-in wrote, so that none sound again in
    // the next block.
    midi.clear();
    // Advanced only after processing, so during the call the play head reports the block's first
    // sample.
    transport.advance (numSamples);
    lastSize = numSamples;
    totalSamples += numSamples;
}

juce::AudioProcessorParameter* findVolumeParameter (juce::AudioPluginInstance& plugin)
{
    // The name must match exactly; 64 is only the longest text the parameter may return.
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (64) == "Volume")
            return parameter;
    return nullptr;
}
} // namespace tambrel::host
