#include "model/setfile/PluginState.h"

#include "model/setfile/SongXml.h"
#include "model/setfile/XmlTextLimits.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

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
    // The envelope of copyXmlToBinary, read as the framework's getXmlFromBinary
    // reads it: a marker, the stored text length, then the UTF-8 text. It is read
    // here so that the text goes through parseSongXmlText's guard before parsing.
    constexpr uint32_t binaryXmlMarker = 0x21324356;
    constexpr int headerBytes = 8;

    if (data == nullptr || sizeInBytes <= headerBytes)
        return std::nullopt;

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != binaryXmlMarker)
        return std::nullopt;

    const auto storedLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (storedLength <= 0)
        return std::nullopt;

    // A text longer than any set is refused before it is copied.
    const int textBytes = std::min (sizeInBytes - headerBytes, storedLength);
    if ((size_t) textBytes > xmlLimits::textBytes)
        return std::nullopt;

    const auto text = juce::String::fromUTF8 (bytes + headerBytes, textBytes);
    const auto tree = parseSongXmlText (text);

    if (tree == nullptr)
        return std::nullopt;

    RestoredState state;
    state.song.reset (new Song());

    if (! readSongXml (*tree, *state.song))
        return std::nullopt;

    // A non-finite volume would turn the master gain into NaN: it counts as absent.
    const double volume = tree->hasAttribute ("volume") ? parseXmlReal (tree->getStringAttribute ("volume")) : 0.0;
    state.volumeDb = std::isfinite (volume) ? std::clamp (volume, stateMinVolumeDb, stateMaxVolumeDb) : 0.0;

    state.program = std::clamp (parseXmlInt (tree->getStringAttribute ("preset")), 0, stateProgramCount - 1);
    return state;
}

} // namespace tambrel
