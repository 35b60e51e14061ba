#pragma once

#include "model/Song.h"
#include "model/VoiceParams.h"
#include "model/setfile/SongXml.h"

#include <juce_core/juce_core.h>

#include <cstddef>

namespace tambrel
{

// What a set-file or state text may hold before the framework's XML parser is let near it.
// The parser recurses once per level of nesting, with no limit, and pools every attribute
// name in one sorted array; an attribute value grows by a copy of itself at every entity.
// Each bound is far beyond what a set has, and together they keep any text within them to
// a parse of bounded depth, memory and time.
namespace xmlLimits
{
    // A set nests three levels deep (Tambrel, Pattern, Row). Every level costs the parser
    // two stack frames, and its tree is freed recursively too: on a 1 MB stack (a host's
    // message thread on Windows) about 3,000 levels fit, 400 in an AddressSanitizer build,
    // so 32 leave a host nearly all of its stack.
    constexpr int nesting = 32;

    // A voice carries 36 attributes, the state's root 12.
    constexpr int attributesPerElement = 128;

    // A set uses about 70 attribute names; each new one costs an insertion into the
    // framework's process-wide sorted pool.
    constexpr int distinctAttributeNames = 1024;

    // Element and attribute names, in bytes of UTF-8: the longest a set uses has 13.
    constexpr int nameLength = 128;

    // An attribute value, in characters: the longest a set writes is a lane's "steps",
    // 1,461 of them.
    constexpr int valueLength = 64 * 1024;

    // Entity and character references ("&amp;", "&#233;"): a set has them only in its 17
    // names, at most 448 characters in all.
    constexpr int references = 4096;

    // The most elements and attributes a document the reader keeps can need: root, effects,
    // kit, the voices, every pattern with all its rows and one move per voice, step and
    // parameter, the chain and its longest list of items. A text with more holds only
    // what the reader would drop.
    constexpr int movesPerPattern = numLanes * maxSteps * param::count;
    constexpr int elements = 3 + numVoices + numPatterns * (1 + numLanes + movesPerPattern) + 1 + maxChainItems;
    constexpr int attributes = 12 + 11 + 1 + numVoices * (4 + param::count)
                             + numPatterns * (6 + numLanes * 3 + movesPerPattern * 4) + maxChainItems * 2;

    // The longest text accepted, in bytes. The largest document the reader keeps (every
    // bound above filled with the longest values the writer makes) saves as 42.2 MB; the
    // rest is room for another line-end convention and indentation.
    constexpr std::size_t textBytes = 48 * 1024 * 1024;
} // namespace xmlLimits

// True when the framework's parser, given this text, would stay within every bound of
// xmlLimits. Walks the text once, the way the parser does, building nothing. A reference
// to an entity other than the five of XML or a character number counts as over the limit:
// the parser would take such a name, if it began with '<', for elements to parse.
bool xmlTextIsWithinLimits (const juce::String& text);

} // namespace tambrel
