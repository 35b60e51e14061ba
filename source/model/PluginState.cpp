#include "model/PluginState.h"

#include "model/SongXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>

namespace tambrel
{

void writePluginState (juce::XmlElement& songTree, double volumeDb, int program, juce::MemoryBlock& dest)
{
    // Attributes are kept in insertion order, so these follow "solos".
    songTree.setAttribute ("volume", volumeDb);
    songTree.setAttribute ("preset", program);
    juce::AudioProcessor::copyXmlToBinary (songTree, dest);
}

std::optional<RestoredState> readPluginState (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return std::nullopt;

    const auto tree = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);

    if (tree == nullptr)
        return std::nullopt;

    RestoredState state;
    state.song.reset (new Song());

    if (! readSongXml (*tree, *state.song))
        return std::nullopt;

    // A non-finite volume would turn the master gain into NaN: it counts as absent.
    const double volume = tree->getDoubleAttribute ("volume", 0.0);
    state.volumeDb = std::isfinite (volume) ? std::clamp (volume, stateMinVolumeDb, stateMaxVolumeDb) : 0.0;

    state.program = std::clamp (parseXmlInt (tree->getStringAttribute ("preset")), 0, stateProgramCount - 1);
    return state;
}

} // namespace tambrel
