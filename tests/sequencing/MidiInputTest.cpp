/*
 * Checks the two readings of a block's MIDI. selectPatternsFromMidi turns notes 60 to 75 on
 * channels other than 10 into a queued pattern, and appendDrumNotes turns drum keys into hits at
 * the end of a BlockEventList, on channel 10 in a plug-in and on other channels too in the
 * standalone. The readings are independent, so many cases run the same MIDI through both and
 * expect at most one to react. Both accept the fixture's views as well as a juce::MidiBuffer.
 */
#include "engine/sequencing/MidiInput.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <vector>

using namespace tambrel;

namespace
{
// A block's MIDI as plain views over byte arrays that the fixture owns.
struct Midi
{
    std::vector<std::array<uint8_t, 3>> bytes;
    std::vector<MidiEventView> events;

    // Adding to the byte vector can move its arrays in memory, so the data pointers of all events
    // are set again after each addition. Size may be smaller than 3 to describe a truncated
    // message while the three bytes still exist.
    Midi& add (int position, uint8_t status, uint8_t data1, uint8_t data2, int size = 3)
    {
        bytes.push_back ({ status, data1, data2 });
        events.push_back ({ nullptr, size, position });
        for (size_t i = 0; i < events.size(); ++i)
            events[i].data = bytes[i].data();
        return *this;
    }
    Midi& noteOn (int channel, int note, int velocity, int position = 0)
    {
        // Channels count from 1 here but from 0 in the status byte: channel 10 gives 0x99.
        return add (position, (uint8_t) (0x90 + channel - 1), (uint8_t) note, (uint8_t) velocity);
    }
};

struct Pass2
{
    std::unique_ptr<BlockEventList> list = std::make_unique<BlockEventList>();

    // The list is not cleared first, so hits already in it stay in front. The returned reference
    // belongs to this object, which must outlive it.
    const BlockEventList& run (const Midi& midi, bool standalone, int n = 512)
    {
        appendDrumNotes (midi.events, n, standalone, *list);
        return *list;
    }
};

// The starting value 7 shows when no pattern was picked. Note 67 would also give 7, so the cases
// avoid it.
int queuedAfter (const Midi& midi, int before = 7)
{
    std::atomic<int> queued { before };
    selectPatternsFromMidi (midi.events, queued);
    return queued.load();
}
} // namespace

TEST (MidiInput, DrumMapCoversTheGeneralMidiKeysOnChannelTen)
{
    const std::map<int, std::vector<int>> notesOfVoice = {
        { 0, { 35, 36 } }, { 1, { 38, 40 } }, { 2, { 37 } }, { 3, { 39 } }, { 4, { 42 } }, { 5, { 44 } },
        { 6, { 46 } }, { 7, { 41, 43 } }, { 8, { 45, 47 } }, { 9, { 48, 50 } }, { 10, { 51, 53, 59 } },
        { 11, { 49, 52, 57 } }, { 12, { 56 } }, { 13, { 69, 70, 82 } }, { 14, { 55 } }, { 15, { 62, 63, 64 } },
    };
    std::array<int, 128> expected;
    // Every key that the map does not list must have no voice, so the whole range from 0 to 127 is
    // checked, not just the mapped keys.
    expected.fill (-1);
    for (const auto& [voice, notes] : notesOfVoice)
        for (int note : notes)
            expected[(size_t) note] = voice;

    for (int note = 0; note < 128; ++note)
    {
        SCOPED_TRACE (note);
        EXPECT_EQ (drumVoiceForNote (note), expected[(size_t) note]);
        Pass2 pass;
        const auto& list = pass.run (Midi().noteOn (10, note, 100), false);
        ASSERT_EQ (list.count, expected[(size_t) note] >= 0 ? 1 : 0);
        if (list.count == 1)
        {
            EXPECT_EQ (list[0].lane, expected[(size_t) note]);
        }
    }
}

TEST (MidiInput, ChannelsDecideBetweenPatternsAndDrums)
{
    struct Case { const char* what; int channel; int note; bool standalone; int voice; int pattern; };
    // A voice of -1 expects an empty list, and a pattern of -1 expects the queue to keep its old
    // value. Notes 62 and 36 appear with different channels and modes because those decide what
    // the same key does.
    const Case cases[] = {
        { "note 60 on channel 1 picks pattern 1", 1, 60, false, -1, 0 },
        { "note 60 on channel 10 does nothing", 10, 60, false, -1, -1 },
        { "note 75 on channel 16 picks pattern 16", 16, 75, true, -1, 15 },
        { "note 76 on channel 16 has no voice in a plug-in", 16, 76, false, -1, -1 },
        { "note 76 on channel 16 has no voice in the standalone", 16, 76, true, -1, -1 },
        { "note 62 on channel 10 plays voice 15", 10, 62, false, 15, -1 },
        { "note 62 on channel 1 picks pattern 3, even in the standalone", 1, 62, true, -1, 2 },
        { "note 36 on channel 1 plays in the standalone", 1, 36, true, 0, -1 },
        { "note 36 on channel 1 is ignored by a plug-in", 1, 36, false, -1, -1 },
        { "note 36 on channel 10 plays in the standalone too", 10, 36, true, 0, -1 },
        { "note 82 on channel 3 plays voice 13 in the standalone", 3, 82, true, 13, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Midi midi;
        midi.noteOn (c.channel, c.note, 100);
        EXPECT_EQ (queuedAfter (midi), c.pattern >= 0 ? c.pattern : 7);
        Pass2 pass;
        const auto& list = pass.run (midi, c.standalone);
        ASSERT_EQ (list.count, c.voice >= 0 ? 1 : 0);
        if (list.count == 1)
        {
            EXPECT_EQ (list[0].lane, c.voice);
        }
    }
}

TEST (MidiInput, VelocityScalingAndMessagesThatAreNotNoteOns)
{
    Pass2 pass;
    const auto& list = pass.run (Midi()
                                     .noteOn (10, 38, 64)
                                     .noteOn (10, 36, 127)
                                     .noteOn (10, 38, 0)             // a note-off in disguise
                                     .add (0, 0x89, 38, 100)          // note-off
                                     .add (0, 0xB9, 38, 100)          // controller
                                     .add (0, 0x99, 38, 100, 2)       // truncated: the velocity byte is not there
                                     .add (0, 0x99, 0xA6, 100)        // a status byte where the note should be
                                     .add (0, 0x99, 38, 0xFF),        // a status byte where the velocity should be
                                 false);
    // Only the first two messages are real note-ons; the other six must leave no hit.
    ASSERT_EQ (list.count, 2);
    EXPECT_EQ (list[0].lane, 1);
    // Velocity is divided by 127, so 64 gives about 0.504 and 127 gives exactly 1.
    EXPECT_NEAR (list[0].hit.velocity, 0.504f, 0.001f);
    EXPECT_FLOAT_EQ (list[1].hit.velocity, 1.0f);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (list[i].hit.strike, -1.0f);
        EXPECT_FALSE (list[i].hit.dead);
        EXPECT_EQ (list[i].hit.moveCount, 0);
    }

    EXPECT_EQ (queuedAfter (Midi().noteOn (1, 64, 0)), 7) << "velocity 0 picks no pattern";
    EXPECT_EQ (queuedAfter (Midi().add (0, 0x90, 64, 100, 2)), 7);
    // Note 63 picks 3, then 70 picks 10. Note 61 comes last but is on channel 10, so it does not
    // replace that with 1.
    EXPECT_EQ (queuedAfter (Midi().noteOn (1, 63, 100).noteOn (2, 70, 90).noteOn (10, 61, 100)), 10) << "the last pattern note wins";
}

TEST (MidiInput, OffsetsAreClampedIntoTheBlock)
{
    struct Case { int position; int n; int offset; };
    // Positions are held between 0 and n - 1, so 700 in a block of 512 becomes 511. An empty block
    // has no last sample, and its offset must be 0, not -1.
    const Case cases[] = { { 100, 512, 100 }, { -5, 512, 0 }, { 700, 512, 511 }, { 511, 512, 511 }, { 3, 0, 0 }, { -3, 1, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.position << " in a block of " << c.n);
        Pass2 pass;
        const auto& list = pass.run (Midi().noteOn (10, 36, 100, c.position), false, c.n);
        ASSERT_EQ (list.count, 1);
        EXPECT_EQ (list[0].offset, c.offset);
    }
}

TEST (MidiInput, AppendsAfterTheSequencerUntilTheListHolds512)
{
    Pass2 pass;
    for (int i = 0; i < 100; ++i)
        pass.list->push (BlockEvent { 0, 3, {} });

    Midi midi;
    for (int i = 0; i < 600; ++i)
        midi.noteOn (10, i % 2 == 0 ? 36 : 38, 100, i);
    // The block is longer than the last position, 599, so no offset is clamped and each one still
    // identifies its note.
    const auto& list = pass.run (midi, false, 1024);

    // The 100 hits already there leave room for 412 of the 600 notes; the last 188 are dropped.
    ASSERT_EQ (list.count, 512);
    EXPECT_EQ (list[99].lane, 3);
    for (int i = 100; i < 512; ++i)
    {
        EXPECT_EQ (list[i].offset, i - 100) << "MIDI notes follow in buffer order";
        EXPECT_EQ (list[i].lane, (i - 100) % 2 == 0 ? 0 : 1);
    }
}

TEST (MidiInput, ReadsTheFrameworksMidiBufferDirectly)
{
    juce::MidiBuffer buffer;
    buffer.addEvent (juce::MidiMessage::noteOn (10, 42, (juce::uint8) 90), 17);
    buffer.addEvent (juce::MidiMessage::noteOn (2, 66, (juce::uint8) 90), 30);
    buffer.addEvent (juce::MidiMessage::pitchWheel (10, 8000), 40);

    std::atomic<int> queued { 0 };
    selectPatternsFromMidi (buffer, queued);
    // Note 66 picks pattern index 6. The drum note on channel 10 and the pitch wheel message must
    // not affect the queue.
    EXPECT_EQ (queued.load(), 6);

    auto list = std::make_unique<BlockEventList>();
    appendDrumNotes (buffer, 64, false, *list);
    // In a plug-in the note on channel 2 is no drum hit, so only key 42 is left, with its position
    // kept as the offset.
    ASSERT_EQ (list->count, 1);
    EXPECT_EQ ((*list)[0].lane, 4);
    EXPECT_EQ ((*list)[0].offset, 17);
    EXPECT_EQ (buffer.getNumEvents(), 3) << "the buffer is only read";
}
