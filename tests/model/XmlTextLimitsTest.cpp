/*
 * Checks that oversized, too deeply nested or malformed XML is refused, and that text exactly at a
 * limit is still read. Generated texts go to the set-file parser and, wrapped in a blob, to the
 * plug-in state reader, and the two must agree. The nesting cases run on a one-megabyte stack,
 * where unbounded recursion would show as a crash. The last test times the heaviest texts but
 * asserts only whether they are accepted.
 */
#include "model/setfile/PluginState.h"
#include "model/setfile/SongXml.h"
#include "model/setfile/XmlTextLimits.h"
#include "model/HostileTexts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace tambrel;

namespace
{
using namespace tambrel::testing;

// Gives the text the form a host would hand back, so the state reader meets the same XML as
// parseSongXmlText. An empty result means it was refused.
std::optional<RestoredState> readState (const juce::String& text)
{
    const auto blob = stateBlobFor (text);
    return readPluginState (blob.getData(), (int) blob.getSize());
}

// Writes through a stream, so the long texts below grow in one buffer. A count of zero gives an
// empty string.
juce::String repeated (const char* piece, int count)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < count; ++i)
        out << piece;
    return out.toString();
}

double secondsFor (const std::function<void()>& job)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    job();
    return (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
}
} // namespace

TEST (XmlTextLimits, NestingBeyondTheLimitIsRefusedOnASmallStackByBothReaders)
{
    // An ASSERT inside the lambda leaves only the lambda, so the outer ASSERT_TRUE checks just
    // what runOnOneMegabyteStack reports.
    ASSERT_TRUE (runOnOneMegabyteStack ([] {
        // The deepest accepted text parses, and reads as a set with nothing unknown kept.
        const auto deepest = nestedSetText (xmlLimits::nesting);
        auto tree = parseSongXmlText (deepest);
        ASSERT_NE (tree, nullptr);
        EXPECT_TRUE (readState (deepest).has_value());

        // One level more, and the 30,000 levels that crashed the program, are refused
        // whole, by the set-file and the state reader alike.
        for (int levels : { xmlLimits::nesting + 1, 30000 })
        {
            SCOPED_TRACE (levels);
            EXPECT_EQ (parseSongXmlText (nestedSetText (levels)), nullptr);
            EXPECT_FALSE (readState (nestedSetText (levels)).has_value());
        }

        // Nesting hidden behind text, comments, CDATA and an element the parser gives
        // up on counts the same.
        juce::String hidden = "<Tambrel>";
        // Each round leaves its <a> open, so the depth grows with every pass. The closing tag
        // added afterwards names only the root.
        for (int i = 0; i < 200; ++i)
            hidden << "t<!-- c --><![CDATA[x]]><b c=\"1\" d><a>";
        EXPECT_EQ (parseSongXmlText (hidden + "</Tambrel>"), nullptr);
    }));
}

TEST (XmlTextLimits, RefusesTextsBeyondEachBoundAndKeepsThoseAtIt)
{
    // One attribute per element keeps the per-element limit out of play while n0, n1, n2 and so on
    // add up across the document.
    const auto manyNames = [] (int count) {
        juce::String e = "<Tambrel>";
        for (int i = 0; i < count; ++i)
            e << "<x n" << i << "=\"1\"/>";
        return e + "</Tambrel>";
    };
    // Length counts characters, not bytes: with a three-byte character the value takes three times
    // as many bytes and must still be accepted at the limit.
    const auto valueOf = [] (int length, const char* character = "k") {
        return "<Tambrel><Kit name=\"" + juce::String::repeatedString (juce::CharPointer_UTF8 (character), length) + "\"/></Tambrel>";
    };
    const auto references = [] (int count) {
        return "<Tambrel><Kit name=\"" + repeated ("&amp;", count) + "\"/></Tambrel>";
    };

    // Most limits come as a pair, at the bound and one past it. The root counts as an element, so
    // elements - 1 children reach that limit exactly. The attribute total is passed by whole
    // elements of five: a limit of 12 would give 12 / 5 + 1 = 3 elements and 15 attributes.
    const struct
    {
        const char* what;
        juce::String text;
        bool accepted;
    } cases[] = {
        { "attributes on one element at the limit", distinctAttributeNamesText (xmlLimits::attributesPerElement), true },
        { "one more", distinctAttributeNamesText (xmlLimits::attributesPerElement + 1), false },
        { "distinct attribute names at the limit", manyNames (xmlLimits::distinctAttributeNames), true },
        { "one more", manyNames (xmlLimits::distinctAttributeNames + 1), false },
        { "element name at the limit", "<Tambrel><" + juce::String::repeatedString ("e", xmlLimits::nameLength) + "/></Tambrel>", true },
        { "one more character", "<Tambrel><" + juce::String::repeatedString ("e", xmlLimits::nameLength + 1) + "/></Tambrel>", false },
        { "attribute name one too long", "<Tambrel " + juce::String::repeatedString ("n", xmlLimits::nameLength + 1) + "=\"1\"/>", false },
        { "attribute value at the limit", valueOf (xmlLimits::valueLength), true },
        { "one more character", valueOf (xmlLimits::valueLength + 1), false },
        { "a value at the limit in characters of three bytes", valueOf (xmlLimits::valueLength, "\xe2\x82\xac"), true },
        { "one more of them", valueOf (xmlLimits::valueLength + 1, "\xe2\x82\xac"), false },
        { "references at the limit", references (xmlLimits::references), true },
        { "one more", references (xmlLimits::references + 1), false },
        { "character references count too", "<Tambrel n=\"" + repeated ("&#233;", xmlLimits::references + 1) + "\"/>", false },
        { "references in text count too", "<Tambrel>" + repeated ("&lt;", xmlLimits::references + 1) + "</Tambrel>", false },
        { "an unknown entity", "<Tambrel><Kit name=\"a&nbsp;b\"/></Tambrel>", false },
        { "an unknown entity that the parser would read as elements", "<Tambrel>&<a><a>;</Tambrel>", false },
        { "elements at the limit", "<Tambrel>" + repeated ("<a/>", xmlLimits::elements - 1) + "</Tambrel>", true },
        { "one more", "<Tambrel>" + repeated ("<a/>", xmlLimits::elements) + "</Tambrel>", false },
        { "attributes in all beyond the limit", "<Tambrel>" + repeated ("<a b=\"\" c=\"\" d=\"\" e=\"\" f=\"\"/>", xmlLimits::attributes / 5 + 1) + "</Tambrel>", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (parseSongXmlText (c.text) != nullptr, c.accepted);
        EXPECT_EQ (readState (c.text).has_value(), c.accepted);
    }

    // Beyond the length limit nothing is looked at, not even a valid set.
    const auto setFile = writeSongXml (Song())->toString();
    // The spaces go inside the root tag, where XML ignores them, so only the length changes. They
    // fill textBytes by themselves and the set's own text goes past it. Were "<Tambrel " not
    // found, the text would stay a valid set and the check below would fail.
    const auto padded = setFile.replace ("<Tambrel ", "<Tambrel" + juce::String::repeatedString (" ", (int) xmlLimits::textBytes) + " ");
    EXPECT_EQ (parseSongXmlText (padded), nullptr);
}

// The worst texts within the bounds, with the time each took to parse and read, for the
// record (this machine's figures are in the notes; the test checks the answers only).
TEST (XmlTextLimits, WorstTextsAreAnsweredAndNamedWithTheirTimes)
{
    // The 300 step strings hold nothing but spaces, so a reader has to scan about 19 MB to find no
    // step. The tempo is a number of valueLength - 1 digits.
    juce::MemoryOutputStream manyValues;
    manyValues << "<Tambrel tempo=\"" << juce::String::repeatedString ("9", xmlLimits::valueLength - 1) << "\">";
    for (int i = 0; i < 300; ++i)
        manyValues << "<Pattern index=\"0\"><Row voice=\"3\" steps=\""
                   << juce::String::repeatedString (" ", xmlLimits::valueLength) << "\"/></Pattern>";
    manyValues << "</Tambrel>";

    // Runs of references alternate with plain text: 16 runs of 255 make the 4,080. Decoded to one
    // character each, they and the 16 x 3,800 others make 64,880 characters; spelled out, they
    // would take 81,200.
    juce::MemoryOutputStream references;
    references << "<Tambrel><Kit name=\"";
    for (int i = 0; i < 16; ++i)
        references << repeated ("&amp;", xmlLimits::references / 16 - 1) << juce::String::repeatedString ("x", 3800);
    references << "\"/></Tambrel>";

    // Voice and step repeat after 16 x 64 = 1,024 moves: move 1,023 is voice 15 at step 63, and
    // move 1,024 is voice 0 at step 0 again. The param is the same throughout, so each position is
    // written 512 times.
    juce::MemoryOutputStream elements;
    elements << "<Tambrel><Pattern index=\"2\">";
    for (int i = 0; i < numPatterns * xmlLimits::movesPerPattern; ++i)
        elements << "<Move voice=\"" << (i % 16) << "\" step=\"" << (i / 16 % 64) << "\" param=\"decay\" value=\"0.5\"/>";
    elements << "</Pattern></Tambrel>";

    const struct
    {
        const char* what;
        juce::String text;
        bool accepted;
    } cases[] = {
        { "250,000 distinct attribute names on the root", distinctAttributeNamesText (250000), false },
        { "300 lanes of 64 kB of spaces and a 64 kB tempo", manyValues.toString(), true },
        { "4,080 references among runs of 3,800 characters in one name", references.toString(), true },
        { "524,288 moves in one pattern, read as 1,024", elements.toString(), true },
        { "30,000 levels of nesting", nestedSetText (30000), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Stays false when the parser returns null, so a refusal by either the parser or
        // readSongXml counts as refused.
        bool accepted = false;
        // The tree and the song are created and released inside the job, so the time includes
        // freeing them.
        const double seconds = secondsFor ([&] {
            if (const auto tree = parseSongXmlText (c.text))
            {
                auto song = std::make_unique<Song>();
                accepted = readSongXml (*tree, *song);
            }
        });
        EXPECT_EQ (accepted, c.accepted);
        std::printf ("[ figures  ] %s (%.1f MB): %s in %.3f s\n", c.what, (double) c.text.getNumBytesAsUTF8() / 1.0e6,
                     accepted ? "accepted" : "refused", seconds);
    }
}
