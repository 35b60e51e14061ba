// Feeds arbitrary text to the guarded XML parser and every tree it accepts to the
// set-file reader, as opening a set file does.

#include "FuzzChecks.h"

#include "model/setfile/SongXml.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
    const auto tree = tambrel::parseSongXmlText (text);

    if (tree == nullptr)
        return 0;

    tambrel::fuzz::checkTreeWithinLimits (*tree);

    auto song = std::make_unique<tambrel::Song>();

    if (tambrel::readSongXml (*tree, *song))
    {
        tambrel::fuzz::checkDocumentRanges (*song);
        tambrel::fuzz::checkRoundTrip (*song);
    }

    return 0;
}
