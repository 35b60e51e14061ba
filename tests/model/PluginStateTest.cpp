/*
 * Checks that a song, the output volume and the program number survive being packed into the
 * plug-in's binary state and read back, and that unusable data yields no state at all. Helpers
 * make blobs in three ways: through the real writer, by wrapping parsed XML with the framework,
 * and byte by byte for text the framework would not produce. They all go through the same reader,
 * whose empty optional means rejection. Songs are compared by their XML text.
 */
#include "model/setfile/PluginState.h"
#include "model/setfile/SongXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

using namespace tambrel;

namespace
{
juce::String songText (const Song& song) { return writeSongXml (song)->toString(); }

juce::MemoryBlock saveState (const Song& song, double volumeDb, int program)
{
    juce::MemoryBlock blob;
    writePluginState (*writeSongXml (song), volumeDb, program, blob);
    return blob;
}

// The text must be well-formed XML: parseXML returns null otherwise, and the result is
// dereferenced at once.
juce::MemoryBlock envelopeAround (const juce::String& xml)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), blob);
    return blob;
}

// The envelope written by hand, for text that no XmlElement would produce.
juce::MemoryBlock rawEnvelope (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    // The stored length leaves out the terminating zero, so the whole blob is 8 header bytes, the
    // text and 1 more byte.
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out << text;
    out.writeByte (0);
    return out.getMemoryBlock();
}

std::optional<RestoredState> restore (const juce::MemoryBlock& blob)
{
    return readPluginState (blob.getData(), (int) blob.getSize());
}

// Lane 5 and step 7 differ on purpose here, so swapped indices would change the saved text.
Song documentWithContent()
{
    Song song;
    song.kit.name = "State kit";
    song.kit.voices[5].body = bodyCymbal;
    song.kit.voices[5].params[param::decay] = 0.875f;
    song.patterns[3].steps[5][7] = { 100, 60, 3, -20, 11, true, true };
    song.patterns[3].laneLength[5] = 7;
    song.patterns[3].moves.push_back ({ 5, 7, param::pitch, 0.25f });
    song.chain = { { 3, 2 }, { 0, 1 } };
    song.tempo = 133.5;
    song.solos = 0x20;
    song.glue = 0.4f;
    return song;
}
} // namespace

TEST (PluginState, SavedStateRestoresDocumentVolumeAndProgram)
{
    const auto song = documentWithContent();
    const auto blob = saveState (song, -12.5, 3);

    const auto state = restore (blob);
    ASSERT_TRUE (state.has_value());
    EXPECT_EQ (songText (*state->song), songText (song));
    // The text comparison sees only what the writer puts out, so one signed field is also read
    // straight from the restored song.
    EXPECT_EQ (state->song->patterns[3].steps[5][7].nudge, -20);
    // -12.5 is exact in binary, which allows an exact comparison after the trip through text.
    EXPECT_EQ (state->volumeDb, -12.5);
    EXPECT_EQ (state->program, 3);
}

TEST (PluginState, RootCarriesVolumeAndPresetAfterSolosOnOneLine)
{
    const auto blob = saveState (Song(), -12.5, 3);

    // Envelope: magic number, then the text length, then the text and a terminating zero.
    ASSERT_GT (blob.getSize(), 9u);
    // Skips the 8 header bytes and drops the final zero, 9 bytes in all, which is why the size is
    // checked first.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9);
    EXPECT_FALSE (text.containsChar ('\n'));

    // Reads the blob with the framework's own function, so the envelope has to stay compatible
    // with it.
    const auto tree = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (tree, nullptr);
    juce::StringArray names;
    for (int i = 0; i < tree->getNumAttributes(); ++i)
        names.add (tree->getAttributeName (i));
    EXPECT_EQ (names.joinIntoString (" "),
               "version tempo swing humanize songMode loopSong roomSize roomDamp mutes solos volume preset");
}

TEST (PluginState, VolumeAndPresetAreDefaultedAndClamped)
{
    struct Case
    {
        const char* root;
        double volumeDb;
        int program;
    };

    // Volume is held to -60..6 and preset to 0..5. A missing or non-numeric value becomes 0, and
    // so does an infinite volume: "-inf" gives 0.0, not -60. A preset too large for a 32-bit int
    // still ends at 5 instead of wrapping round. The last row shows that the case of the root's
    // name does not matter.
    const Case cases[] = {
        { "<Tambrel/>", 0.0, 0 },
        { "<Tambrel volume='-12.5' preset='3'/>", -12.5, 3 },
        { "<Tambrel volume='40' preset='9'/>", 6.0, 5 },
        { "<Tambrel volume='-200' preset='-2'/>", -60.0, 0 },
        { "<Tambrel volume='nan' preset='x'/>", 0.0, 0 },
        { "<Tambrel volume='-inf' preset='99999999999999'/>", 0.0, 5 },
        { "<tambrel volume='6' preset='5'/>", 6.0, 5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.root);
        const auto state = restore (envelopeAround (c.root));
        ASSERT_TRUE (state.has_value());
        EXPECT_EQ (state->volumeDb, c.volumeDb);
        EXPECT_EQ (state->program, c.program);
    }
}

TEST (PluginState, UnusableBlobsAreRejected)
{
    const auto good = saveState (documentWithContent(), -3.0, 1);

    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    juce::Random random (20240611);
    juce::MemoryBlock noise (4096);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);

    // The damaged blobs are copies of a good state, each spoilt in one way, so a rejection can be
    // traced to that change. This one keeps the complete header but has no text.
    juce::MemoryBlock eightBytes (good.getData(), 8);
    juce::MemoryBlock truncatedText (good.getData(), good.getSize() / 2);
    juce::MemoryBlock zeroLength (good);
    // The second 32-bit word is the text length; the magic number and the text stay intact.
    static_cast<uint32_t*> (zeroLength.getData())[1] = 0;
    juce::MemoryBlock badMagic (good);
    // Flipping one bit guarantees that the byte differs from the right one.
    static_cast<char*> (badMagic.getData())[0] ^= 1;

    juce::MemoryBlock brokenUtf8 (rawEnvelope ("<Tambrel name='xx'/>"));
    // "<Tambrel name='" is 15 characters long, so this overwrites the first x inside the quotes.
    // The stored length still matches, and only the encoding is wrong.
    static_cast<unsigned char*> (brokenUtf8.getData())[8 + 15] = 0xf0; // a lead byte with no continuation

    const std::pair<const char*, juce::MemoryBlock> blobs[] = {
        { "empty", juce::MemoryBlock() },
        { "eight bytes of a good state", eightBytes },
        { "random bytes", noise },
        { "wrong magic number", badMagic },
        { "stored length zero", zeroLength },
        { "text cut in half", truncatedText },
        { "another root element", envelopeAround ("<Song tempo='90'/>") },
        { "text that would hang the parser", rawEnvelope ("<Tambrel><?x?>t</Tambrel>") },
        { "text that is not UTF-8", brokenUtf8 },
        { "set file without envelope", juce::MemoryBlock (songText (Song()).toRawUTF8(), songText (Song()).getNumBytesAsUTF8()) },
    };

    ASSERT_TRUE (restore (rawEnvelope ("<Tambrel tempo='90'/>")).has_value()); // the hand-made envelope is sound

    for (const auto& [what, blob] : blobs)
    {
        SCOPED_TRACE (what);
        EXPECT_FALSE (restore (blob).has_value());
    }

    // Bad arguments must be turned down as well: a null pointer with a positive size, and good
    // data with a negative one.
    EXPECT_FALSE (readPluginState (nullptr, 100).has_value());
    EXPECT_FALSE (readPluginState (good.getData(), -1).has_value());
}
