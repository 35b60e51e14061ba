#include "editor/files/SetFiles.h"

#include "model/setfile/SongXml.h"
#include "model/setfile/XmlTextLimits.h"

#include <cstring>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace tambrel
{

namespace
{
bool startsWithUtf8Mark (const char* data, size_t size) noexcept
{
    return size >= 3 && (uint8_t) data[0] == 0xef && (uint8_t) data[1] == 0xbb && (uint8_t) data[2] == 0xbf;
}

// Names Windows keeps for devices, whatever extension follows them.
bool isDeviceName (const juce::String& name)
{
    const auto stem = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
        return true;
    return stem.length() == 4 && (stem.startsWith ("COM") || stem.startsWith ("LPT"))
        && stem.getLastCharacter() >= '1' && stem.getLastCharacter() <= '9';
}

// A file with content of its own on disk, followed through links. Opening a pipe waits for
// a writer, and a device may never end; a person can choose either in a file dialog.
bool isRegularFile (const juce::File& file)
{
#if JUCE_WINDOWS
    return file.existsAsFile() && ! isDeviceName (file.getFileName());
#else
    struct stat info;
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
#endif
}
} // namespace

SongPtr readSetFile (const juce::File& file)
{
    if (! isRegularFile (file) || file.getSize() > maxSetFileBytes)
        return {};

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};

    // One byte over the cap tells a file that grew, or a device that reports no size.
    juce::MemoryBlock bytes;
    if ((juce::int64) in.readIntoMemoryBlock (bytes, maxSetFileBytes + 1) > maxSetFileBytes)
        return {};

    auto* data = static_cast<const char*> (bytes.getData());
    size_t size = bytes.getSize();

    // Text editors on Windows like to start UTF-8 with a byte-order mark.
    if (startsWithUtf8Mark (data, size))
    {
        data += 3;
        size -= 3;
    }

    // A set file is UTF-8 text; a zero byte or a broken sequence says it is something else.
    if (size == 0 || std::memchr (data, 0, size) != nullptr
        || ! juce::CharPointer_UTF8::isValidString (data, (int) size))
        return {};

    const auto tree = parseSongXmlText (juce::String::fromUTF8 (data, (int) size));
    if (tree == nullptr)
        return {};

    SongPtr song (new Song());
    if (! readSongXml (*tree, *song))
        return {};
    return song;
}

bool writeSetFile (const juce::XmlElement& tree, const juce::File& file)
{
    // The file is replaced from a temporary one, which would remove an empty folder in the
    // way to do it.
    if (file.isDirectory())
        return false;

    // A set that would not open again is not written: better to hear it now than when
    // opening it.
    juce::MemoryOutputStream text;
    tree.writeTo (text);
    if (! xmlTextIsWithinLimits (text.toUTF8()))
        return false;

    return file.replaceWithData (text.getData(), text.getDataSize());
}

juce::File withSetFileExtension (const juce::File& file)
{
    return file.hasFileExtension (setFileExtension) ? file : file.withFileExtension (setFileExtension);
}

juce::String setFileNameFor (const juce::String& kitName)
{
    // Collected in a stream: adding to a juce::String one character at a time copies it
    // whole each time, which for a long name froze the program.
    juce::MemoryOutputStream printable;
    for (auto p = kitName.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c >= 0x20 && c != 0x7f)
            printable.appendUTF8Char (c);
    }

    // Windows drops trailing dots and spaces, which would turn "..", for one, into nothing.
    auto name = juce::File::createLegalFileName (printable.toUTF8()).trim();
    while (name.endsWithChar ('.') || name.endsWithChar (' '))
        name = name.dropLastCharacters (1);

    if (name.isEmpty())
        return Kit().name;
    if (isDeviceName (name))
        return name + "_";
    return name;
}

} // namespace tambrel
