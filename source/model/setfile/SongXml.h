#pragma once

#include "model/Song.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace tambrel
{

// The longest song chain the reader keeps; further items are ignored. Far more than
// any song needs, and small enough that relocating in it costs the audio thread nothing.
constexpr int maxChainItems = 1024;

// The longest names the reader keeps: a voice name as long as the editor lets one type,
// a kit name long enough for any title a set is given. Longer names are cut to these
// lengths, in characters.
constexpr int maxVoiceNameLength = 24;
constexpr int maxKitNameLength = 64;

// Builds the set-file tree of a document: root "Tambrel" with its song
// attributes, then "Effects", "Kit", the patterns that have content and
// "Chain". The caller holds whatever lock guards the document.
std::unique_ptr<juce::XmlElement> writeSongXml (const Song& song);

// Fills a document from a set-file tree. Returns false and leaves the song
// untouched when the root is not "Tambrel" (letter case ignored); otherwise
// the song is rebuilt from defaults, every value read is clamped to its range,
// anything malformed falls back to its default or is dropped, and it returns true.
// A pattern keeps at most one move per voice, step and parameter (a repeated one
// updates the first one's value), the chain at most maxChainItems items, and the
// names at most their lengths above.
bool readSongXml (const juce::XmlElement& root, Song& song);

// Parses set-file text with the framework's XML parser; nothing when the text
// is not XML. Two things a set file never holds are refused unparsed, because
// the framework's parser loops forever on a processing instruction followed by
// text inside an element, and a document type can smuggle one in through an
// entity: a processing instruction ("<?...?>") anywhere but as the leading XML
// declaration, and a "<!DOCTYPE". Text that is not valid UTF-8 is refused too:
// the framework's string code reads past the end of a broken multi-byte
// sequence, and so is an unfinished or impossible numeric character reference,
// which the parser would step over the end of the text for. Otherwise a damaged
// set file or host state could hang or crash the program. Text beyond the bounds
// of xmlLimits (XmlTextLimits.h) is refused too: too deep, too large, or with too
// many attributes, attribute names or references.
std::unique_ptr<juce::XmlElement> parseSongXmlText (const juce::String& text);

// Reads an integer as juce::String::getIntValue does (leading blanks, an
// optional '-', digits up to the first non-digit, no digits = 0), saturating
// at the int range instead of overflowing. Used for every integer attribute.
int parseXmlInt (const juce::String& text) noexcept;

// Reads a real number as juce::String::getDoubleValue does ("nan" and "inf"
// included), with any exponent longer than six digits shortened first: the
// framework's reader overflows an int on such an exponent, where the value
// can only be zero or infinite anyway.
double parseXmlReal (const juce::String& text);

} // namespace tambrel
