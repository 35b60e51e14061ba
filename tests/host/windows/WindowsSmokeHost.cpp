// A small VST3 host, built for Windows, that loads the built Tambrel.vst3 the way a
// host does and checks what a Windows user would notice first: that it loads with the
// right identity, offers its six factory sets, reports its latency, keeps its state
// and turns a drum note into audio. scripts/windows-smoke.sh runs it under wine.
//
// Usage: tambrel_windows_smoke_host <Tambrel.vst3 module> [--require-sound]
// (the module is Tambrel.vst3/Contents/x86_64-win/Tambrel.vst3: JUCE 7's VST3 host on
// Windows opens the file inside the bundle, not the bundle folder.)
// Exit code 0 when every check passed, 1 when one failed, 2 when the plug-in could
// not be loaded at all.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <iostream>
#include <memory>

namespace
{

class CheckList
{
public:
    void check (bool passed, const juce::String& what, const juce::String& detail = {})
    {
        ++(passed ? passedCount : failedCount);
        std::cout << (passed ? "  ok    " : "  FAIL  ") << what;
        if (detail.isNotEmpty())
            std::cout << " (" << detail << ")";
        std::cout << std::endl;
    }

    int failed() const noexcept { return failedCount; }
    int total() const noexcept { return passedCount + failedCount; }

private:
    int passedCount = 0;
    int failedCount = 0;
};

struct RenderResult
{
    bool finite = true;
    float peak = 0.0f;
    int firstSoundingSample = -1;
};

// Plays one General MIDI kick (channel 10, note 36, full velocity) at the first sample
// and renders about a second of audio in host-sized blocks.
RenderResult renderDrumNote (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize)
{
    RenderResult result;
    juce::AudioBuffer<float> buffer (2, blockSize);
    const int blocks = (int) std::ceil (sampleRate / blockSize);

    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 127), 0);

        buffer.clear();
        plugin.processBlock (buffer, midi);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const float* samples = buffer.getReadPointer (ch);
            for (int i = 0; i < blockSize; ++i)
            {
                const float x = samples[i];
                if (! std::isfinite (x))
                {
                    result.finite = false;
                    continue;
                }
                const float magnitude = std::abs (x);
                if (magnitude > 1.0e-4f && (result.firstSoundingSample < 0 || b * blockSize + i < result.firstSoundingSample))
                    result.firstSoundingSample = b * blockSize + i;
                result.peak = std::max (result.peak, magnitude);
            }
        }
    }
    return result;
}

std::unique_ptr<juce::AudioPluginInstance> createInstance (juce::AudioPluginFormat& format,
                                                           const juce::PluginDescription& description,
                                                           juce::String& error)
{
    return format.createInstanceFromDescription (description, 48000.0, 512, error);
}

int run (const juce::String& bundlePath, bool requireSound)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundlePath);

    if (found.size() != 1)
    {
        std::cout << "FAIL: expected one plug-in in " << bundlePath << ", found " << found.size() << std::endl;
        return 2;
    }

    const auto& description = *found[0];
    juce::String error;
    auto plugin = createInstance (format, description, error);
    if (plugin == nullptr)
    {
        std::cout << "FAIL: could not instantiate the plug-in: " << error << std::endl;
        return 2;
    }

    CheckList checks;

    checks.check (description.name == "Tambrel", "name is Tambrel", description.name);
    checks.check (description.manufacturerName == "Halvorn", "maker is Halvorn", description.manufacturerName);
    checks.check (description.version == "1.0.2", "version is 1.0.2", description.version);
    checks.check (description.isInstrument, "it is an instrument");

    const juce::StringArray programNames { "Studio", "Circuit", "Hands", "Foundry", "Outside", "Late Set" };
    checks.check (plugin->getNumPrograms() == programNames.size(), "six programs",
                  juce::String (plugin->getNumPrograms()));
    juce::StringArray shown;
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        shown.add (plugin->getProgramName (i));
    checks.check (shown == programNames, "program names", shown.joinIntoString (", "));

    plugin->setPlayConfigDetails (0, 2, 48000.0, 512);
    plugin->prepareToPlay (48000.0, 512);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    checks.check (plugin->getLatencySamples() == 72, "latency 72 samples at 48 kHz",
                  juce::String (plugin->getLatencySamples()));

    // The state written by one instance, restored into a fresh one, must come back
    // byte for byte: a host's saved project relies on exactly that. The saved instance
    // is moved away from the defaults first (another factory set, another volume), so a
    // restore that did nothing would show.
    const int savedProgram = 3;
    plugin->setCurrentProgram (savedProgram);
    juce::AudioProcessorParameter* volume = nullptr;
    for (auto* parameter : plugin->getParameters())
        if (parameter->getName (64) == "Volume")
            volume = parameter;
    checks.check (volume != nullptr, "a \"Volume\" parameter");
    if (volume != nullptr)
        volume->setValueNotifyingHost (0.5f);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    checks.check (state.getSize() > 0, "state is not empty", juce::String ((int) state.getSize()) + " bytes");

    if (auto second = createInstance (format, description, error))
    {
        second->setStateInformation (state.getData(), (int) state.getSize());
        juce::MemoryBlock again;
        second->getStateInformation (again);
        checks.check (again == state, "state round trip gives identical bytes",
                      juce::String ((int) state.getSize()) + " -> " + juce::String ((int) again.getSize()) + " bytes");
        checks.check (second->getCurrentProgram() == savedProgram, "restored state keeps the program",
                      second->getProgramName (second->getCurrentProgram()));
    }
    else
    {
        checks.check (false, "second instance for the state round trip", error);
    }

    if (volume != nullptr)
        volume->setValueNotifyingHost (volume->getDefaultValue());
    const auto render = renderDrumNote (*plugin, 48000.0, 512);
    checks.check (render.finite, "drum note renders finite audio");
    const juce::String soundDetail = "peak " + juce::String (render.peak, 6)
                                   + ", first sounding sample " + juce::String (render.firstSoundingSample);
    if (requireSound)
        checks.check (render.peak > 1.0e-3f, "drum note (channel 10, note 36) is heard", soundDetail);
    else
        std::cout << "  info  drum note not required to sound (" << soundDetail << ")" << std::endl;

    plugin->releaseResources();
    plugin.reset();

    if (checks.failed() > 0)
    {
        std::cout << "windows smoke host: " << checks.failed() << " of " << checks.total() << " checks failed" << std::endl;
        return 1;
    }
    std::cout << "windows smoke host: all " << checks.total() << " checks passed" << std::endl;
    return 0;
}

} // namespace

int main (int argc, char* argv[])
{
    if (argc < 2)
    {
        std::cout << "usage: tambrel_windows_smoke_host <Tambrel.vst3 module> [--require-sound]" << std::endl;
        return 2;
    }

    bool requireSound = false;
    for (int i = 2; i < argc; ++i)
        requireSound = requireSound || juce::String (argv[i]) == "--require-sound";

    juce::ScopedJuceInitialiser_GUI framework;
    return run (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]).getFullPathName(), requireSound);
}
