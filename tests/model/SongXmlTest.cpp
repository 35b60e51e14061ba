/*
 * Checks that a song document survives being written as set-file XML and read back, and that the
 * reader copes with odd or damaged input. The writer tests inspect the element tree, including the
 * order of attributes and children; the reader tests feed hand-written XML; the round-trip tests
 * join both directions. They share a few helpers: one turns a song into text, one reads text into
 * a fresh song, one compares two songs field by field, and one builds a song full of non-default
 * values. A new stored field needs a line in the last two, or its loss would go unnoticed.
 */
#include "model/factory/FactorySets.h"
#include "model/setfile/SongXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace tambrel;

namespace
{
juce::String asText (const Song& song)
{
    // The set-file text as the editor saves it: declaration and "\r\n" line ends.
    return writeSongXml (song)->toString();
}

// Reads XML text into a fresh document; fails the test when the text is not XML
// or the reader refuses it.
std::unique_ptr<Song> readText (const juce::String& xml)
{
    auto song = std::make_unique<Song>();
    // This calls the framework's parser directly, so the checks that parseSongXmlText makes on the
    // text beforehand are not part of the tests that use this helper.
    const auto tree = juce::parseXML (xml);
    EXPECT_NE (tree, nullptr) << xml;

    // GoogleTest's ASSERT macros cannot be used in a function that returns a value, so the null
    // tree is guarded by hand. After a failure the caller still gets a default song and never a
    // null pointer.
    if (tree != nullptr)
    {
        EXPECT_TRUE (readSongXml (*tree, *song)) << xml;
    }

    return song;
}

juce::StringArray attributeNames (const juce::XmlElement& e)
{
    // The names are collected in stored order, so comparing the list pins the order of the
    // attributes as well as their presence.
    juce::StringArray names;

    for (int i = 0; i < e.getNumAttributes(); ++i)
        names.add (e.getAttributeName (i));

    return names;
}

juce::StringArray childTags (const juce::XmlElement& e)
{
    // Direct children only; the tags of deeper elements do not appear in the list.
    juce::StringArray tags;

    for (auto* child : e.getChildIterator())
        tags.add (child->getTagName());

    return tags;
}

// Every stored field of two documents; calibration and version are never stored.
void expectSameDocument (const Song& a, const Song& b)
{
    EXPECT_EQ (a.kit.name, b.kit.name);

    for (size_t v = 0; v < numVoices; ++v)
    {
        // The trace adds the voice index to each failure in this block, which the failing
        // expression alone would not show.
        SCOPED_TRACE ("voice " + std::to_string (v));
        EXPECT_EQ (a.kit.voiceNames[v], b.kit.voiceNames[v]);
        EXPECT_EQ (a.kit.voices[v].body, b.kit.voices[v].body);
        EXPECT_EQ (a.kit.voices[v].exciter, b.kit.voices[v].exciter);
        EXPECT_EQ (a.kit.voices[v].choke, b.kit.voices[v].choke);
        // The floats are compared exactly, so the written text must carry enough digits to give
        // back the same value bit for bit.
        EXPECT_EQ (a.kit.voices[v].params, b.kit.voices[v].params);
    }

    for (size_t p = 0; p < numPatterns; ++p)
    {
        SCOPED_TRACE ("pattern " + std::to_string (p));
        const auto& x = a.patterns[p];
        const auto& y = b.patterns[p];
        EXPECT_EQ (x.length, y.length);
        EXPECT_EQ (x.resolution, y.resolution);
        EXPECT_EQ (x.beatsPerBar, y.beatsPerBar);
        EXPECT_EQ (x.swing, y.swing);
        EXPECT_EQ (x.fill, y.fill);
        EXPECT_EQ (x.laneLength, y.laneLength);
        // A mismatch in the grid or the moves is reported just as false; the pattern trace above
        // narrows down where to look.
        EXPECT_TRUE (x.steps == y.steps);
        EXPECT_TRUE (x.moves == y.moves);
    }

    EXPECT_TRUE (a.chain == b.chain);
    EXPECT_EQ (a.songMode, b.songMode);
    EXPECT_EQ (a.loopSong, b.loopSong);
    EXPECT_EQ (a.tempo, b.tempo);
    EXPECT_EQ (a.swing, b.swing);
    EXPECT_EQ (a.humanize, b.humanize);
    EXPECT_EQ (a.roomSize, b.roomSize);
    EXPECT_EQ (a.roomDamp, b.roomDamp);
    EXPECT_EQ (a.mutes, b.mutes);
    EXPECT_EQ (a.solos, b.solos);
    EXPECT_EQ (a.delayTime, b.delayTime);
    EXPECT_EQ (a.delayFeedback, b.delayFeedback);
    EXPECT_EQ (a.delayTone, b.delayTone);
    EXPECT_EQ (a.delayPing, b.delayPing);
    EXPECT_EQ (a.plateSize, b.plateSize);
    EXPECT_EQ (a.plateTone, b.plateTone);
    EXPECT_EQ (a.roomReturn, b.roomReturn);
    EXPECT_EQ (a.delayReturn, b.delayReturn);
    EXPECT_EQ (a.plateReturn, b.plateReturn);
    EXPECT_EQ (a.returnMutes, b.returnMutes);
    EXPECT_EQ (a.glue, b.glue);
}

// A document that uses every stored field away from its default.
std::unique_ptr<Song> richDocument()
{
    auto song = std::make_unique<Song>();
    // The ampersand, angle brackets and quotes have a meaning in XML, so the name survives only if
    // it is escaped on writing and restored on reading.
    song->kit.name = "Rich & <strange> \"kit\"";
    // The bytes c3 a9 are the UTF-8 form of one accented letter. The space after them also ends
    // the hex escape, which would otherwise swallow any hex digits that follow.
    song->kit.voiceNames[3] = juce::String::fromUTF8 ("Caf\xc3\xa9 snare");
    song->kit.voices[3].body = bodySpringRing;
    song->kit.voices[3].exciter = exciterNoise;
    // 4 is the highest choke value the reader lets through; the clamping test turns 7 into 4.
    song->kit.voices[3].choke = 4;
    // This value has no short decimal form, so a writer that rounded to a few digits would fail
    // the exact comparison.
    song->kit.voices[3].params[param::pitch] = 0.33333331f;
    song->kit.voices[3].params[param::level] = 1.0f;
    song->kit.voices[15].params[param::eqHighGain] = 0.0f;

    auto& p = song->patterns[2];
    p.length = 48;
    p.resolution = 4;
    p.beatsPerBar = 3;
    p.swing = 62;
    p.fill = 7;
    p.laneLength[1] = 12;
    p.laneLength[9] = 64;
    p.steps[0][0] = { 127, 50, 2, -10, 51, true, false };
    // Step 63 lies beyond the pattern's length of 48 and must be stored all the same. Shortening a
    // pattern therefore does not lose the steps behind its new end when the song is saved.
    p.steps[0][63] = { 1, 0, 8, 50, 101, true, true };
    p.steps[9][5] = { 0, 40, 1, 0, 0, false, false }; // off, but not a default step
    p.steps[15][47] = { 96, 100, 1, -50, 1, false, true };
    // The order of the list is part of the comparison. Voice 0, step 0 occurs twice with different
    // parameters, so neither move may replace the other.
    p.moves = { { 0, 0, param::decay, 0.9f }, { 15, 63, param::eqHighGain, 0.0f }, { 0, 0, param::pitch, 1.0f } };

    song->patterns[15].steps[4][3].velocity = 64; // the last pattern, written for its hit alone

    // Pattern 15 and 64 repeats are the highest values the reader accepts, and the items are not
    // sorted by pattern, so a reordered chain would be noticed.
    song->chain = { { 2, 4 }, { 15, 64 }, { 0, 1 } };
    song->songMode = true;
    song->loopSong = false;
    song->tempo = 87.5;
    song->swing = 66;
    song->humanize = 0.0f;
    song->roomSize = 0.9f;
    song->roomDamp = 0.1f;
    // 0x8001 sets the lowest and the highest of the sixteen lane bits, the two that a mask or
    // shift off by one would lose.
    song->mutes = 0x8001;
    song->solos = 0x0420;
    song->delayTime = 6;
    song->delayFeedback = 0.71f;
    song->delayTone = 0.2f;
    song->delayPing = false;
    song->plateSize = 1.0f;
    song->plateTone = 0.05f;
    song->roomReturn = 0.5f;
    // A return level of 0 has to come back as 0 and must not be taken for a missing attribute.
    song->delayReturn = 0.0f;
    song->plateReturn = 0.75f;
    song->returnMutes = 5;
    song->glue = 0.6f;
    return song;
}
} // namespace

//==============================================================================
TEST (SongXmlWriter, DefaultDocumentHasTheTabledShape)
{
    // The default song has no pattern with content, so the tree holds the effects, the kit and the
    // chain and nothing else.
    const auto root = writeSongXml (Song());

    EXPECT_EQ (root->getTagName(), "Tambrel");
    // Joining the names into one string makes the order count: moving an attribute in the writer
    // fails here even when the values stay right.
    EXPECT_EQ (attributeNames (*root).joinIntoString (" "),
               "version tempo swing humanize songMode loopSong roomSize roomDamp mutes solos");
    // This is the version attribute of the file, not the version member of Song, which is 0 in a
    // fresh document and is not stored.
    EXPECT_EQ (root->getStringAttribute ("version"), "1");
    // Booleans are written as the digits 0 and 1, not as words.
    EXPECT_EQ (root->getStringAttribute ("songMode"), "0");
    EXPECT_EQ (root->getStringAttribute ("loopSong"), "1");
    EXPECT_EQ (childTags (*root).joinIntoString (" "), "Effects Kit Chain");

    const auto* fx = root->getChildElement (0);
    EXPECT_EQ (attributeNames (*fx).joinIntoString (" "),
               "delayTime delayFeedback delayTone delayPing plateSize plateTone roomReturn delayReturn "
               "plateReturn returnMutes glue");
    EXPECT_EQ (fx->getStringAttribute ("delayPing"), "1");

    const auto* kit = root->getChildElement (1);
    EXPECT_EQ (attributeNames (*kit).joinIntoString (" "), "name");
    EXPECT_EQ (kit->getStringAttribute ("name"), "Init");
    // ASSERT guards the access to child 15 below, which gives a null pointer when the kit has
    // fewer elements.
    ASSERT_EQ (kit->getNumChildElements(), 16);

    // The expected list is four fixed attributes followed by the table's keys. A new parameter
    // passes here without an edit, but renaming a key changes the file format and turns old files'
    // values into defaults.
    juce::StringArray voiceAttributes { "name", "body", "exciter", "choke" };
    for (const auto& row : voiceParamTable)
        voiceAttributes.add (row.key);

    const auto* voice = kit->getChildElement (15);
    EXPECT_EQ (voice->getTagName(), "Voice");
    EXPECT_EQ (attributeNames (*voice), voiceAttributes);
    EXPECT_EQ (voice->getStringAttribute ("name"), "Voice 16");
    EXPECT_EQ (voice->getStringAttribute ("body"), "Membrane");
    EXPECT_EQ (voice->getStringAttribute ("exciter"), "Stick");
    // The attribute is read as a double and narrowed to float before comparing, because the
    // parameter is a float in the model.
    EXPECT_FLOAT_EQ ((float) voice->getDoubleAttribute ("level"), 0.8333333f);

    const auto* chain = root->getChildElement (2);
    ASSERT_EQ (chain->getNumChildElements(), 1);
    EXPECT_EQ (chain->getChildElement (0)->getTagName(), "Item");
    EXPECT_EQ (attributeNames (*chain->getChildElement (0)).joinIntoString (" "), "pattern repeats");
}

TEST (SongXmlWriter, WritesOnlyPatternsAndRowsWithContent)
{
    // Each pattern tries one reason for being written. Pattern 0 has altered values but nothing
    // that counts as content, patterns 2 and 3 are untouched, and the others each hold something
    // that must reach the file.
    Song song;
    song.patterns[0].beatsPerBar = 3;        // alone: not content
    song.patterns[0].swing = 60;
    song.patterns[0].laneLength[2] = 12;
    song.patterns[0].steps[2][9].chance = 10; // a silent step: not content
    song.patterns[1].length = 32;            // written, with no rows and no moves
    song.patterns[4].fill = 0;               // fill 0 counts
    song.patterns[5].resolution = 0;
    song.patterns[6].moves.push_back ({ 1, 2, param::decay, 0.5f });
    song.patterns[7].steps[3][12].velocity = 96;
    song.patterns[7].laneLength[5] = 12;     // written because pattern 7 is
    song.patterns[7].steps[3][4] = { 127, 50, 2, -10, 51, true, false };
    // With velocity 0 this step is silent, but its chance of 40 differs from the default. It is
    // stored because row 3 is written for its other steps; in pattern 0 a similar silent step does
    // not get its pattern written.
    song.patterns[7].steps[3][5] = { 0, 40, 1, 0, 0, false, false };

    const auto root = writeSongXml (song);
    juce::StringArray indices;
    for (auto* p : root->getChildWithTagNameIterator ("Pattern"))
        indices.add (p->getStringAttribute ("index"));
    // Patterns come out in ascending order and keep their own index, since the reader cannot tell
    // the position from the element's place once some are left out.
    EXPECT_EQ (indices.joinIntoString (" "), "1 4 5 6 7");

    // Children 0 and 1 are Effects and Kit, and the patterns follow. Patterns 1, 4, 5, 6 and 7
    // therefore sit at children 2 to 6, which is why pattern 6 is child 5 below.
    const auto* p1 = root->getChildElement (2);
    EXPECT_EQ (attributeNames (*p1).joinIntoString (" "), "index length res beatsPerBar swing fill");
    EXPECT_EQ (p1->getNumChildElements(), 0);

    const auto* p6 = root->getChildElement (5);
    ASSERT_EQ (childTags (*p6).joinIntoString (" "), "Move");
    EXPECT_EQ (attributeNames (*p6->getChildElement (0)).joinIntoString (" "), "voice step param value");
    EXPECT_EQ (p6->getChildElement (0)->getStringAttribute ("param"), "decay");

    const auto* p7 = root->getChildElement (6);
    // Lane 3 has steps to store and lane 5 only a length of its own; the untouched lanes get no
    // row.
    ASSERT_EQ (childTags (*p7).joinIntoString (" "), "Row Row");
    const auto* row3 = p7->getChildElement (0);
    EXPECT_EQ (attributeNames (*row3).joinIntoString (" "), "voice length steps");
    EXPECT_EQ (row3->getStringAttribute ("voice"), "3");
    EXPECT_EQ (row3->getStringAttribute ("length"), "0");
    // A token is the step number, five numeric fields and a flags digit, joined by colons, with
    // spaces between tokens. Steps are listed in ascending order whatever order they were set in,
    // and default steps are left out.
    EXPECT_EQ (row3->getStringAttribute ("steps"), "4:127:50:2:-10:51:1 5:0:40:1:0:0:0 12:96:100:1:0:0:0");
    const auto* row5 = p7->getChildElement (1);
    EXPECT_EQ (row5->getStringAttribute ("length"), "12");
    // getStringAttribute also gives an empty string for a missing attribute, so only hasAttribute
    // can show that steps was written as an empty one.
    EXPECT_TRUE (row5->hasAttribute ("steps"));
    EXPECT_EQ (row5->getStringAttribute ("steps"), "");

    // Reading back shows the cost of the rule: pattern 0 was not written, so its beats, swing and
    // lane length return as defaults, while pattern 7 keeps the length of its empty lane.
    const auto back = readText (root->toString());
    EXPECT_EQ (back->patterns[0].beatsPerBar, 4);
    EXPECT_EQ (back->patterns[0].laneLength[2], 0);
    EXPECT_EQ (back->patterns[7].laneLength[5], 12);
    EXPECT_EQ (back->patterns[7].steps[3][5].chance, 40);
}

TEST (SongXmlWriter, FlagsDigitAndSignedNudge)
{
    Song song;
    // The last digit packs the two booleans: the first adds 1 and the second adds 2. False and
    // true give 2, both true give 3, and neither gives 0.
    song.patterns[0].steps[0][1] = { 5, 100, 1, 0, 0, false, true };
    song.patterns[0].steps[0][2] = { 5, 100, 1, -1, 0, true, true };
    song.patterns[0].steps[0][3] = { 5, 100, 1, 50, 0, false, false };

    const auto root = writeSongXml (song);
    // The signed field is written with a minus when negative and without a plus when positive, so
    // -1 and 50 appear as they are.
    EXPECT_EQ (root->getChildByName ("Pattern")->getChildByName ("Row")->getStringAttribute ("steps"),
               "1:5:100:1:0:0:2 2:5:100:1:-1:0:3 3:5:100:1:50:0:0");
}

//==============================================================================
TEST (SongXmlReader, ClampsDefaultsAndDrops)
{
    // Each row is a label for the failure trace, an XML text and a check on the song read from it.
    // The check is a std::function because some of the lambdas capture voice3, which a plain
    // function pointer could not hold.
    struct Case
    {
        const char* what;
        const char* xml;
        std::function<void (const Song&)> check;
    };

    // The explicit return type keeps this a reference; a deduced one would copy the whole
    // VoiceSettings at each call.
    const auto voice3 = [] (const Song& s) -> const VoiceSettings& { return s.kit.voices[3]; };

    const Case cases[] = {
        { "empty root: every default", "<Tambrel/>",
          [] (const Song& s) {
              EXPECT_EQ (s.tempo, 120.0);
              EXPECT_EQ (s.kit.name, "Init");
              EXPECT_EQ (s.kit.voiceNames[15], "Voice 16");
              // A song without a Chain element still gets one item, pattern 0 played once, so the
              // chain does not come back empty.
              EXPECT_TRUE (s.chain == std::vector<ChainItem> ({ { 0, 1 } }));
              EXPECT_EQ (s.delayTime, 3);
              EXPECT_TRUE (s.delayPing);
              EXPECT_TRUE (s.loopSong);
              EXPECT_EQ (s.plateReturn, 0.8333333f);
          } },
        { "root tag in other case", "<TAMBREL tempo='90'/>", [] (const Song& s) { EXPECT_EQ (s.tempo, 90.0); } },
        { "tempo above range", "<Tambrel tempo='500'/>", [] (const Song& s) { EXPECT_EQ (s.tempo, 300.0); } },
        { "tempo below range", "<Tambrel tempo='-4'/>", [] (const Song& s) { EXPECT_EQ (s.tempo, 30.0); } },
        { "tempo NaN", "<Tambrel tempo='nan'/>", [] (const Song& s) { EXPECT_EQ (s.tempo, 120.0); } },
        { "tempo infinite", "<Tambrel tempo='-inf'/>", [] (const Song& s) { EXPECT_EQ (s.tempo, 120.0); } },
        { "tempo overflowing", "<Tambrel tempo='1e999'/>", [] (const Song& s) { EXPECT_EQ (s.tempo, 120.0); } },
        { "exponent too long for the framework's reader", "<Tambrel tempo='1e99999999999' humanize='0.5e-00000000000000001' roomSize='2E+0000000000000000000000001'/>",
          [] (const Song& s) {
              // The first exponent is too large for a double, so tempo falls back to its default.
              // The other two are long only through leading zeros: 0.5e-1 is 0.05 and 2E+1 is 20,
              // which stays because the room size has no range check.
              EXPECT_EQ (s.tempo, 120.0);
              EXPECT_EQ (s.humanize, 0.05f);
              EXPECT_EQ (s.roomSize, 20.0f);
          } },
        { "swing bounds", "<Tambrel swing='10'/>", [] (const Song& s) { EXPECT_EQ (s.swing, 50); } },
        { "swing upper", "<Tambrel swing='99'/>", [] (const Song& s) { EXPECT_EQ (s.swing, 75); } },
        { "humanize bounds", "<Tambrel humanize='2'/>", [] (const Song& s) { EXPECT_EQ (s.humanize, 1.0f); } },
        { "humanize NaN", "<Tambrel humanize='NaN'/>", [] (const Song& s) { EXPECT_EQ (s.humanize, 0.2f); } },
        { "room size not clamped", "<Tambrel roomSize='1.7' roomDamp='-0.5'/>",
          [] (const Song& s) {
              // Finite room values are taken as they are, even outside 0 to 1; the two cases that
              // follow show that only values a float cannot hold as finite numbers fall back to
              // the default.
              EXPECT_EQ (s.roomSize, 1.7f);
              EXPECT_EQ (s.roomDamp, -0.5f);
          } },
        { "room size infinite", "<Tambrel roomSize='inf'/>", [] (const Song& s) { EXPECT_EQ (s.roomSize, 0.35f); } },
        { "room damp beyond float range", "<Tambrel roomDamp='-1e39'/>", [] (const Song& s) { EXPECT_EQ (s.roomDamp, 0.45f); } },
        { "bools by first letter", "<Tambrel songMode=' yes' loopSong='false'/>",
          [] (const Song& s) {
              // The leading space is skipped before the first letter is looked at, so " yes" is
              // true.
              EXPECT_TRUE (s.songMode);
              EXPECT_FALSE (s.loopSong);
          } },
        { "solo and mute bits above the lanes", "<Tambrel solos='-1' mutes='131073'/>",
          [] (const Song& s) {
              // -1 has all bits set and is cut down to the sixteen lane bits. 131073 is 0x20001:
              // bit 17 is dropped and bit 0 remains, giving 1.
              EXPECT_EQ (s.solos, 0xffffu);
              EXPECT_EQ (s.mutes, 1u);
          } },
        { "integer too long for int", "<Tambrel swing='99999999999999999999'/>",
          [] (const Song& s) { EXPECT_EQ (s.swing, 75); } },
        { "effects clamps", "<Tambrel><effects delayTime='9' delayFeedback='1.5' delayTone='-1' returnMutes='15' "
                            "glue='nan' plateReturn='inf' delayPing='0'/></Tambrel>",
          [] (const Song& s) {
              // Finite values out of range go to the nearest limit, so 9 becomes 6 and 1.5 becomes
              // 1. NaN and infinity go to the default instead, which is why plateReturn is
              // 0.8333333 and not 1.
              EXPECT_EQ (s.delayTime, 6);
              EXPECT_EQ (s.delayFeedback, 1.0f);
              EXPECT_EQ (s.delayTone, 0.0f);
              EXPECT_EQ (s.returnMutes, 7);
              EXPECT_EQ (s.glue, 0.0f);
              EXPECT_EQ (s.plateReturn, 0.8333333f);
              EXPECT_FALSE (s.delayPing);
          } },
        { "only the first Effects counts", "<Tambrel><Effects delayTime='1'/><Effects delayTime='5'/></Tambrel>",
          [] (const Song& s) { EXPECT_EQ (s.delayTime, 1); } },
        { "kit without name, three voices, tag in upper case",
          "<Tambrel><KIT><Voice name='A'/><Voice/><voice body='Bell'/></KIT></Tambrel>",
          [] (const Song& s) {
              // A Kit element without a name reads as "Kit", while a file with no Kit element at
              // all keeps "Init", as in the empty root case.
              EXPECT_EQ (s.kit.name, "Kit");
              EXPECT_EQ (s.kit.voiceNames[0], "A");
              EXPECT_EQ (s.kit.voiceNames[1], "Voice 2");
              // Voices are matched by their position in the kit, and the tag may be in another
              // case, so the third element is voice 2. Voices the file does not reach keep their
              // defaults.
              EXPECT_EQ (s.kit.voices[2].body, bodyBell);
              EXPECT_EQ (s.kit.voiceNames[3], "Voice 4");
              EXPECT_EQ (s.kit.voices[3].params, VoiceSettings().params);
          } },
        { "names, clamps and NaN in a voice",
          "<Tambrel><Kit name=''><Voice/><Voice/><Voice/>"
          "<Voice body='tuned bar' exciter='Bogus' choke='7' Pitch='0.9' decay='1.5' level='nan' pan='-inf' "
          "tone='-2'/></Kit></Tambrel>",
          [voice3] (const Song& s) {
              EXPECT_EQ (s.kit.name, "");
              // Body and exciter names must match exactly. "tuned bar" differs from "Tuned bar" in
              // one letter's case and so falls back to the default body.
              EXPECT_EQ (voice3 (s).body, bodyMembrane);
              EXPECT_EQ (voice3 (s).exciter, exciterStick);
              EXPECT_EQ (voice3 (s).choke, 4);
              // Parameter keys depend on case too: Pitch is not the key pitch, so the value 0.9 is
              // ignored and the default stays.
              EXPECT_EQ (voice3 (s).params[param::pitch], 0.35f);
              EXPECT_EQ (voice3 (s).params[param::decay], 1.0f);
              EXPECT_EQ (voice3 (s).params[param::level], 0.8333333f);
              EXPECT_EQ (voice3 (s).params[param::pan], 0.5f);
              EXPECT_EQ (voice3 (s).params[param::tone], 0.0f);
          } },
        { "exact body and exciter names", "<Tambrel><Kit><Voice body='Tuned bar' exciter='Noise' choke='-3'/></Kit></Tambrel>",
          [] (const Song& s) {
              EXPECT_EQ (s.kit.voices[0].body, bodyTunedBar);
              EXPECT_EQ (s.kit.voices[0].exciter, exciterNoise);
              EXPECT_EQ (s.kit.voices[0].choke, 0);
          } },
        { "seventeen voices: the last is ignored",
          "<Tambrel><Kit><Voice/><Voice/><Voice/><Voice/><Voice/><Voice/><Voice/><Voice/><Voice/><Voice/><Voice/>"
          "<Voice/><Voice/><Voice/><Voice/><Voice name='16th'/><Voice name='17th'/></Kit></Tambrel>",
          [] (const Song& s) { EXPECT_EQ (s.kit.voiceNames[15], "16th"); } },
        { "pattern header clamps", "<Tambrel><Pattern index='3' length='0' res='9' beatsPerBar='0' swing='30' fill='-7'/>"
                                   "<Pattern index='4' length='100' res='-1' beatsPerBar='99' fill='20'/></Tambrel>",
          [] (const Song& s) {
              // Lengths are held to 1 to 64, resolutions to 0 to 4, beats to 1 to 16 and fill to
              // -1 to 15. The pattern's own swing of 30 comes through unchanged, although the
              // song's swing is held to 50 to 75.
              EXPECT_EQ (s.patterns[3].length, 1);
              EXPECT_EQ (s.patterns[3].resolution, 4);
              EXPECT_EQ (s.patterns[3].beatsPerBar, 1);
              EXPECT_EQ (s.patterns[3].swing, 30);
              EXPECT_EQ (s.patterns[3].fill, -1);
              EXPECT_EQ (s.patterns[4].length, 64);
              EXPECT_EQ (s.patterns[4].resolution, 0);
              EXPECT_EQ (s.patterns[4].beatsPerBar, 16);
              EXPECT_EQ (s.patterns[4].fill, 15);
          } },
        { "patterns without a usable index are skipped",
          "<Tambrel><Pattern length='5'/><Pattern index='16' length='5'/><Pattern index='-1' length='5'/>"
          "<Pattern index='x' length='7'/></Tambrel>",
          [] (const Song& s) {
              // "x" reads as 0, like the framework's integer reader.
              EXPECT_EQ (s.patterns[0].length, 7);
              // An index that is missing, 16 or -1 drops the pattern. Had 16 been clamped like a
              // chain item's pattern, number 15 would have length 5 here.
              for (size_t i = 1; i < numPatterns; ++i)
                  EXPECT_EQ (s.patterns[i].length, 16);
          } },
        { "step tokens: clamps, drops and odd spacing",
          "<Tambrel><Pattern index='0'><Row voice='2' length='99' "
          "steps='3:200:120:0:-80:150:3 70:100:100:1:0:0:0 7:100  -1:9:100:1:0:0:0 8:9:100:1:0:0:0:42 x:5:5:5:5:5:5 "
          "9:-4:-4:99:80:-4:4'/></Pattern></Tambrel>",
          [] (const Song& s) {
              const auto& lane = s.patterns[0].steps[2];
              EXPECT_EQ (s.patterns[0].laneLength[2], 64);
              // Each field is limited on its own: 200 becomes 127, 120 becomes 100, 0 becomes 1,
              // -80 becomes -50 and 150 becomes 101. The flags digit 3 sets both booleans.
              EXPECT_TRUE ((lane[3] == Step { 127, 100, 1, -50, 101, true, true }));
              // The token "7:100" has too few fields and is dropped whole, not filled up with
              // defaults.
              EXPECT_TRUE (lane[7].isDefault());
              // The extra field, 42, is ignored and the rest of the token counts. The double space
              // further left does no harm either.
              EXPECT_TRUE ((lane[8] == Step { 9, 100, 1, 0, 0, false, false }));
              // The flags value 5 is binary 101: bit 0 sets the first boolean, bit 1 is clear, and
              // the higher bit has no effect.
              EXPECT_TRUE ((lane[0] == Step { 5, 5, 5, 5, 5, true, false })); // "x" reads as step 0
              EXPECT_TRUE ((lane[9] == Step { 0, 0, 8, 50, 0, false, false }));
              // Counting the altered steps shows that the dropped tokens left nothing behind.
              // Steps 0, 3, 8 and 9 remain; step numbers 70 and -1 were dropped, not clamped to
              // the ends of the lane.
              int set = 0;
              for (const auto& step : lane)
                  set += step.isDefault() ? 0 : 1;
              EXPECT_EQ (set, 4);
          } },
        { "rows without a usable voice are skipped",
          "<Tambrel><Pattern index='0'><Row steps='0:9:100:1:0:0:0'/><Row voice='16' steps='0:9:100:1:0:0:0'/>"
          "<Row voice='-1' length='5'/><Row voice='1' length='-5'/></Pattern></Tambrel>",
          [] (const Song& s) {
              // A row without a voice, or with voice 16 or -1, is skipped. If the missing voice
              // read as 0, lane 0 would hold velocity 9 at its first step.
              for (const auto& lane : s.patterns[0].steps)
                  EXPECT_EQ (lane[0].velocity, 0);
              // Voice 1 is valid, but its length of -5 is raised to 0, the default, so no lane
              // length differs from a fresh pattern.
              EXPECT_EQ (s.patterns[0].laneLength, Pattern().laneLength);
          } },
        { "moves: key, voice and step checked, value clamped",
          "<Tambrel><Pattern index='1'>"
          "<Move voice='0' step='0' param='decay' value='0.5'/>"
          "<Move voice='0' step='0' param='Decay' value='0.5'/>"
          "<Move voice='16' step='0' param='decay'/>"
          "<Move voice='0' step='64' param='decay'/>"
          "<Move voice='0' param='decay'/>"
          "<Move step='0' param='decay'/>"
          "<Move voice='15' step='63' param='eqHighGain' value='2'/>"
          "<Move voice='1' step='2' param='pitch'/>"
          "<Move voice='1' step='3' param='pitch' value='nan'/>"
          "</Pattern></Tambrel>",
          [] (const Song& s) {
              // Five of the nine moves are dropped: one for the case of its key, one each for
              // voice 16 and step 64, and two for a missing step or voice. For the others the
              // value is limited to 0 to 1, and a missing or NaN value becomes 0.
              const std::vector<Move> expected { { 0, 0, param::decay, 0.5f },
                                                 { 15, 63, param::eqHighGain, 1.0f },
                                                 { 1, 2, param::pitch, 0.0f },
                                                 { 1, 3, param::pitch, 0.0f } };
              EXPECT_TRUE (s.patterns[1].moves == expected);
          } },
        { "an empty attribute is there: it reads as 0, not as absent; moves and rows in any order",
          "<Tambrel tempo=''><Kit><Voice name=''/></Kit><Pattern index='' length=''>"
          "<Move voice='' step='' param='decay' value=''/><Row voice='' steps='3:9:100:1:0:0:0'/>"
          "<Move voice='2' step='1' param='pitch' value='0.25'/></Pattern></Tambrel>",
          [] (const Song& s) {
              // The empty tempo reads as 0 and is then raised to the lower limit of 30; a missing
              // attribute would have given 120. The empty length goes the same way, from 0 to 1.
              EXPECT_EQ (s.tempo, 30.0);
              EXPECT_EQ (s.kit.voiceNames[0], "");
              EXPECT_EQ (s.patterns[0].length, 1);
              // The empty voice and index read as 0, so the row lands in lane 0 of pattern 0. Step
              // 3 is kept although the pattern's length is only 1.
              EXPECT_EQ (s.patterns[0].steps[0][3].velocity, 9);
              const std::vector<Move> expected { { 0, 0, param::decay, 0.0f }, { 2, 1, param::pitch, 0.25f } };
              EXPECT_TRUE (s.patterns[0].moves == expected);
          } },
        { "chain without items", "<Tambrel><Chain/></Tambrel>",
          [] (const Song& s) { EXPECT_TRUE (s.chain == std::vector<ChainItem> ({ { 0, 1 } })); } },
        { "chain items in order, clamped, from the first Chain only",
          "<Tambrel><chain><Item pattern='3' repeats='2'/><Item/><Item pattern='20' repeats='0'/>"
          "<Item pattern='-1' repeats='100'/></chain><Chain><Item pattern='9'/></Chain></Tambrel>",
          [] (const Song& s) {
              // An item without attributes is pattern 0 played once. Pattern 20 is limited to 15
              // and -1 to 0, while 0 repeats become 1 and 100 become 64. The second Chain adds
              // nothing.
              EXPECT_TRUE (s.chain == std::vector<ChainItem> ({ { 3, 2 }, { 0, 1 }, { 15, 1 }, { 0, 64 } }));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case gets a fresh song, so none depends on the one before. The temporary that owns
        // the song lives until the end of this statement, so the reference stays valid throughout
        // the check.
        c.check (*readText (c.xml));
    }
}

// What the reader keeps is bounded, so no file can make the audio thread slow: one move
// per voice, step and parameter, and at most maxChainItems chain items.
TEST (SongXmlReader, KeepsOneMovePerVoiceStepAndParameterAndABoundedChain)
{
    // Both Pattern elements name index 2, and their moves end up in one list. Voice 1, step 4,
    // decay occurs three times, with 0.1, 0.3 and finally 0.5; only the last value may remain.
    juce::String xml = "<Tambrel><Pattern index='2'>"
                       "<Move voice='1' step='4' param='decay' value='0.1'/>"
                       "<Move voice='1' step='4' param='pitch' value='0.2'/>"
                       "<Move voice='1' step='4' param='decay' value='0.3'/>"
                       "<Move voice='2' step='4' param='decay' value='0.4'/>"
                       "</Pattern><Pattern index='2'>"
                       "<Move voice='1' step='4' param='decay' value='0.5'/>"
                       "<Move voice='1' step='5' param='decay' value='0.6'/>"
                       "</Pattern><Chain>";
    // Fifty items more than the limit are written, so the cut is sure to be reached.
    for (int i = 0; i < maxChainItems + 50; ++i)
        xml << "<Item pattern='" << (i % 16) << "' repeats='2'/>";
    xml << "</Chain></Tambrel>";

    const auto song = readText (xml);
    const std::vector<Move> expected {
        { 1, 4, param::decay, 0.5f }, // the first one's place, the last one's value
        { 1, 4, param::pitch, 0.2f },
        { 2, 4, param::decay, 0.4f },
        { 1, 5, param::decay, 0.6f },
    };
    EXPECT_EQ (song->patterns[2].moves, expected);

    // ASSERT comes first because back() on an empty chain is undefined.
    ASSERT_EQ ((int) song->chain.size(), maxChainItems);
    // Item i names pattern i % 16, so the last item kept shows that the surplus was cut from the
    // end and not from the front.
    EXPECT_EQ (song->chain.back().pattern, (maxChainItems - 1) % 16);

    // A file that repeats every move it can name keeps one of each.
    juce::String flood = "<Tambrel><Pattern index='0'>";
    // Three identical passes are written. With 64 steps, a stride of 9 visits steps 0 to 63 at
    // eight places, so one copy of each move makes 8 * param::count, and the second and third
    // passes must add none.
    for (int copy = 0; copy < 3; ++copy)
        for (int step = 0; step < maxSteps; step += 9)
            for (const auto& row : voiceParamTable)
                flood << "<Move voice='7' step='" << step << "' param='" << row.key << "' value='0.5'/>";
    flood << "</Pattern></Tambrel>";
    EXPECT_EQ ((int) readText (flood)->patterns[0].moves.size(), 8 * param::count);
}

TEST (SongXmlReader, ReplacesTheWholeDocument)
{
    // Reading into a used document leaves nothing of it behind: a "Tambrel" root
    // with no children gives the default document.
    auto song = richDocument();
    song->version = 77;
    const auto tree = juce::parseXML ("<Tambrel/>");
    ASSERT_TRUE (readSongXml (*tree, *song));
    expectSameDocument (*song, Song());
    // Version needs its own check because expectSameDocument leaves it out. The 77 set above must
    // be gone after reading.
    EXPECT_EQ (song->version, 0u);
}

TEST (SongXmlReader, RefusesAnotherRootAndChangesNothing)
{
    auto song = richDocument();
    // The saved text serves as a snapshot. Comparing it again after each refusal covers the stored
    // fields at once, so the reader has to check the root tag before it changes anything.
    const auto before = asText (*song);

    // "Tambrell" is one letter too long, so a test on the beginning of the tag would wrongly
    // accept it. The second text carries a tempo and a kit name that must not get through.
    for (const char* xml : { "<Tambrell/>", "<Song tempo='90'><Kit name='x'/></Song>", "<Kit/>" })
    {
        SCOPED_TRACE (xml);
        // The result of parseXML is dereferenced unchecked, which holds only while the texts in
        // this list are well-formed.
        EXPECT_FALSE (readSongXml (*juce::parseXML (xml), *song));
        EXPECT_EQ (asText (*song), before);
    }
}

TEST (SongXmlReader, ParsesSetFileTextButRefusesWhatHangsTheParser)
{
    const auto setFile = asText (Song());

    // Each pair is a text and whether it must be accepted. The accepted ones show that the checks
    // do not go too far: leading white space, a declaration, a comment and valid character
    // references pass. Among the refused references, D800 is a surrogate and 110000 is one past
    // 10FFFF, the last Unicode code point.
    const std::pair<juce::String, bool> cases[] = {
        { setFile, true },
        { "<Tambrel/>", true },
        { " \r\n<?xml version=\"1.0\"?><Tambrel><!-- a comment --></Tambrel>", true },
        { "not XML at all", false },
        { "<?xml version=\"1.0\"", false },
        // The framework's parser would loop forever on these two.
        { "<Tambrel><?x?>t</Tambrel>", false },
        { "<!DOCTYPE a [<!ENTITY e \"<b>&#60;?x?>t</b>\">]><Tambrel>&e;</Tambrel>", false },
        { "<?xml version=\"1.0\"?><Tambrel><Kit><?pi?>text</Kit></Tambrel>", false },
        // A broken multi-byte sequence: the framework's string code reads past its end.
        { juce::String::fromUTF8 ("<Tambrel name=\"\xf0\"/>", 19), false },
        // Character references: the writer's own are kept; an unfinished hexadecimal one
        // makes the parser step over the end of the text, an impossible one decodes to junk.
        { "<Tambrel><Kit name=\"a&#13;&#x1F600;b\"/></Tambrel>", true },
        { "<Tambrel name=\"&#x", false },
        { "<Tambrel name=\"&#xZ;\"/>", false },
        { "<Tambrel name=\"&#;\"/>", false },
        { "<Tambrel name=\"&#0;\"/>", false },
        { "<Tambrel name=\"&#xD800;\"/>", false },
        { "<Tambrel name=\"&#x110000;\"/>", false },
        { "<Tambrel name=\"&#99999999;\"/>", false },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE ("case " + std::to_string (i)); // not the text: the broken one can't be printed safely
        EXPECT_EQ (parseSongXmlText (cases[i].first) != nullptr, cases[i].second);
    }
}

//==============================================================================
TEST (SongXmlRoundTrip, RichDocumentSurvives)
{
    const auto song = richDocument();
    // Going through text, not just the element tree, puts escaping, encoding and number formatting
    // to the test as well.
    const auto back = readText (asText (*song));
    expectSameDocument (*song, *back);
}

TEST (SongXmlRoundTrip, UnwrittenPatternHeadersComeBackAsDefaults)
{
    Song song;
    // None of these three fields alone makes a pattern count as content, so the writer leaves
    // pattern 9 out and the reader starts it from defaults. The loss is the expected result.
    song.patterns[9].beatsPerBar = 7;
    song.patterns[9].swing = 70;
    song.patterns[9].laneLength[0] = 5;

    const auto back = readText (asText (song));
    EXPECT_EQ (back->patterns[9].beatsPerBar, 4);
    EXPECT_EQ (back->patterns[9].swing, -1);
    EXPECT_EQ (back->patterns[9].laneLength[0], 0);
}

TEST (SongXmlRoundTrip, WriteReadWriteGivesIdenticalText)
{
    std::vector<std::pair<juce::String, Song>> documents;
    documents.emplace_back ("default", Song());
    // The song is copied out of the temporary unique_ptr, so the list owns its documents.
    documents.emplace_back ("rich", *richDocument());

    // The factory sets are saved like any other song, so a new set is covered as soon as
    // numFactorySets counts it.
    for (int i = 0; i < numFactorySets; ++i)
        documents.emplace_back (factorySets[i].name, factorySets[i].build());

    for (const auto& [name, song] : documents)
    {
        SCOPED_TRACE (name);
        const auto text = asText (song);
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
        const auto back = readText (text);
        // Equal text shows that reading and writing settle at once: a number that changed slightly
        // on each trip, or a pattern written the first time only, would differ here.
        EXPECT_EQ (asText (*back), text);
    }
}

TEST (SongXmlReader, KeepsNamesToTheirLimits)
{
    // A kit name of 3.5 million characters once froze "Save as..." for minutes (a text that
    // long no longer gets this far); the names are cut, by characters, to what the editor
    // types for a voice and to the kit's limit.
    const auto longKit = juce::String::repeatedString ("K", 3500000);
    // One two-byte letter followed by 40 plain ones makes 41 characters but 42 bytes, so counting
    // bytes instead of characters would give another result.
    const auto voice = juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")) + juce::String::repeatedString ("v", 40);
    const auto song = readText ("<Tambrel><Kit name=\"" + longKit + "\"><Voice name=\"" + voice
                                + "\"/><Voice name=\"Snare\"/></Kit></Tambrel>");

    EXPECT_EQ (song->kit.name, longKit.substring (0, maxKitNameLength));
    EXPECT_EQ (song->kit.voiceNames[0], voice.substring (0, maxVoiceNameLength));
    // 24 characters are the accented letter and 23 of the plain ones. The literal also pins the
    // limit itself, which the comparison above takes from the constant.
    EXPECT_EQ (song->kit.voiceNames[0].length(), 24);
    // A name shorter than the limit passes unchanged, and the long one before it has no effect on
    // it.
    EXPECT_EQ (song->kit.voiceNames[1], "Snare");
}
