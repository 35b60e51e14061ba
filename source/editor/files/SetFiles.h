#pragma once

#include "model/Song.h"
#include "model/setfile/XmlTextLimits.h"

#include <juce_core/juce_core.h>

namespace tambrel
{

// Set files on disk: the document's XML with the extension ".tambrel".

// The largest set file read: the longest text the reader accepts, after a byte-order mark.
// Anything larger is not a set, and reading it whole would only cost memory and time.
constexpr juce::int64 maxSetFileBytes = (juce::int64) xmlLimits::textBytes + 3;

// The extension set files carry, without its dot.
inline const juce::String setFileExtension { "tambrel" };

// Reads a set file into a new document. Null, with nothing else changed, for anything that
// cannot be one: a missing or oversized file, anything but a regular file (a pipe or a
// device, which is not even opened), bytes that are not UTF-8 text, text the
// plug-in state's reader refuses or cannot parse, or another root element. The file is
// read into memory first, so the parser never follows references out of it.
SongPtr readSetFile (const juce::File&);

// Writes the tree (as writeSongXml builds it) with an XML declaration, UTF-8 and "\r\n" line
// ends. False when it could not be written, also when a folder stands where the file goes,
// and, with nothing written, when the text is one that opening refuses.
bool writeSetFile (const juce::XmlElement& tree, const juce::File&);

// The file a save writes: the chosen one when it has the set-file extension (in any letter
// case), else the same name with that extension in place of its own or added.
juce::File withSetFileExtension (const juce::File&);

// A file name, without extension, made from a kit name so that Linux and Windows both accept
// it: no path separators or characters Windows refuses, no control characters, no trailing
// dots or spaces, no device name; "Init" when nothing of the name is left.
juce::String setFileNameFor (const juce::String& kitName);

} // namespace tambrel
