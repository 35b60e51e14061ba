#pragma once

#include "model/Song.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace tambrel
{

// Builds the set-file tree of a document: root "Tambrel" with its song
// attributes, then "Effects", "Kit", the patterns that have content and
// "Chain". The caller holds whatever lock guards the document.
std::unique_ptr<juce::XmlElement> writeSongXml (const Song& song);

// Fills a document from a set-file tree. Returns false and leaves the song
// untouched when the root is not "Tambrel" (letter case ignored); otherwise
// the song is rebuilt from defaults, every value read is clamped to its range,
// anything malformed falls back to its default or is dropped, and it returns true.
bool readSongXml (const juce::XmlElement& root, Song& song);

// Reads an integer as juce::String::getIntValue does (leading blanks, an
// optional '-', digits up to the first non-digit, no digits = 0), saturating
// at the int range instead of overflowing. Used for every integer attribute.
int parseXmlInt (const juce::String& text) noexcept;

} // namespace tambrel
