/*
 * Decodes raw MIDI bytes into note-ons and decides whether each selects a pattern, plays a drum
 * voice or does nothing. The decoded channel and note are tested against the pattern range or
 * looked up in a fixed table, and a voice found there becomes a block event. No state is kept
 * between calls.
 */
#include "engine/sequencing/MidiInput.h"

#include <algorithm>

namespace tambrel
{

namespace
{
    constexpr int drumMapFirstNote = 35;
    constexpr int drumMapLastNote = 82;

    // Voice per note 35..82. The voices follow the "Studio" kit: kick, snare,
    // side stick, clap, three hats, three toms, ride, crash, cowbell, shaker,
    // splash and conga.
    constexpr int8_t drumNoteMap[drumMapLastNote - drumMapFirstNote + 1] = {
         0,  0,  2,  1,  3,  1,  7,  4,  7,  5,  // 35..44
         8,  6,  8,  9, 11,  9, 10, 11, 10, -1,  // 45..54
        14, 12, 11, -1, 10, -1, -1, 15, 15, 15,  // 55..64
        -1, -1, -1, -1, 13, 13, -1, -1, -1, -1,  // 65..74
        -1, -1, -1, -1, -1, -1, -1, 13           // 75..82
    };

    constexpr int drumChannel = 10;

    bool isPatternNote (int note) noexcept { return note >= 60 && note <= 75; }
}

bool readNoteOn (const uint8_t* data, int numBytes, NoteOn& out) noexcept
{
    if (data == nullptr || numBytes < 3)
        return false;

    const uint8_t status = data[0];
    if ((status & 0xF0) != 0x90)
        return false;

    const uint8_t note = data[1];
    const uint8_t velocity = data[2];
    if (note > 127 || velocity > 127 || velocity == 0)
        return false;

    // Channels count from 1 here to match drumChannel: status 0x99 gives 9 + 1 = 10.
    out.channel = (status & 0x0F) + 1;
    out.note = note;
    out.velocity = velocity;
    return true;
}

int drumVoiceForNote (int note) noexcept
{
    if (note < drumMapFirstNote || note > drumMapLastNote)
        return -1;
    // The range test above keeps the index inside the table; note 38 reads entry 3, voice 1.
    return drumNoteMap[note - drumMapFirstNote];
}

int patternForNoteOn (const NoteOn& n) noexcept
{
    return n.channel != drumChannel && isPatternNote (n.note) ? n.note - 60 : -1;
}

int voiceForNoteOn (const NoteOn& n, bool isStandalone) noexcept
{
    if (n.channel == drumChannel)
        return drumVoiceForNote (n.note);
    // Note 62 on channel 1 selects pattern 2, so it must not also sound voice 15.
    if (isPatternNote (n.note) || ! isStandalone)
        return -1;
    return drumVoiceForNote (n.note);
}

BlockEvent drumNoteEvent (const NoteOn& n, int voice, int samplePosition, int numSamples) noexcept
{
    // With 512 samples, position 600 becomes 511; the inner max keeps clamp's upper bound from
    // dropping below 0.
    BlockEvent e;
    // An empty block still gets offset 0: the render loop triggers leftovers at its end.
    e.offset = std::clamp (samplePosition, 0, std::max (0, numSamples - 1));
    e.lane = voice;
    e.hit.velocity = (float) n.velocity * (1.0f / 127.0f);
    e.hit.strike = -1.0f;
    e.hit.dead = false;
    e.hit.moveCount = 0;
    return e;
}

} // namespace tambrel
