#pragma once

#include "model/Song.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace tambrel
{

// The plug-in's saved state: the set-file tree of the document with the
// master volume and the factory program added to its root, in the framework's
// binary XML envelope.
constexpr double stateMinVolumeDb = -60.0;
constexpr double stateMaxVolumeDb = 6.0;
constexpr int stateProgramCount = 6;

// Adds "volume" (dB) and "preset" after the song attributes of songTree (as
// writeSongXml built it) and writes the blob into dest.
void writePluginState (juce::XmlElement& songTree, double volumeDb, int program, juce::MemoryBlock& dest);

// What a usable state blob restores.
struct RestoredState
{
    SongPtr song;          // never null
    double volumeDb = 0.0; // within -60..6; 0 dB when the state has none
    int program = 0;       // 0..5
};

// Decodes a blob. Returns nothing for anything unusable (too short, no
// envelope, unparsable text, another root element): the caller then changes
// nothing.
std::optional<RestoredState> readPluginState (const void* data, int sizeInBytes);

} // namespace tambrel
