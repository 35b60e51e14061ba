#pragma once

#include "engine/block/BlockEvents.h"

#include <atomic>
#include <cstdint>

namespace tambrel
{

// One MIDI message as the block's buffer holds it. The field names match the
// framework's MidiMessageMetadata, so the passes below iterate either a
// juce::MidiBuffer or a plain array of these.
struct MidiEventView
{
    const uint8_t* data = nullptr;
    int numBytes = 0;
    int samplePosition = 0;
};

// A note-on with a velocity above 0 (a velocity of 0 is a note-off).
struct NoteOn
{
    int channel = 1;  // 1..16
    int note = 0;     // 0..127
    int velocity = 0; // 1..127
};

// Reads a note-on from a message's bytes. False for anything else, for a
// message shorter than three bytes and for data bytes with the top bit set,
// so no byte beyond numBytes is ever touched.
bool readNoteOn (const uint8_t* data, int numBytes, NoteOn& out) noexcept;

// The General MIDI percussion keys 35..82 mapped onto the sixteen voices;
// -1 for a note without a voice.
int drumVoiceForNote (int note) noexcept;

// The pattern (0..15) a note-on selects, or -1: notes 60..75 off channel 10.
int patternForNoteOn (const NoteOn& note) noexcept;

// The voice a note-on plays, or -1. Channel 10 always plays the drum map;
// other channels play it only in the standalone application (where a plain
// keyboard is the usual controller), and never for the pattern notes.
int voiceForNoteOn (const NoteOn& note, bool isStandalone) noexcept;

// The hit a drum note carries: its velocity, the voice's own strike position, no moves.
BlockEvent drumNoteEvent (const NoteOn& note, int voice, int samplePosition, int numSamples) noexcept;

// Pass 1, before the sequencer: pattern notes queue the next pattern; the last
// one in the block wins.
template <typename MidiEvents>
void selectPatternsFromMidi (const MidiEvents& midi, std::atomic<int>& queuedPattern) noexcept
{
    for (const auto& event : midi)
    {
        NoteOn note;
        if (! readNoteOn (event.data, event.numBytes, note))
            continue;
        const int pattern = patternForNoteOn (note);
        if (pattern >= 0)
            queuedPattern.exchange (pattern);
    }
}

// Pass 2, after the sequencer: drum notes become block events at their sample
// positions (kept inside the block of numSamples), while the list has room.
template <typename MidiEvents>
void appendDrumNotes (const MidiEvents& midi, int numSamples, bool isStandalone, BlockEventList& out) noexcept
{
    for (const auto& event : midi)
    {
        NoteOn note;
        if (! readNoteOn (event.data, event.numBytes, note))
            continue;
        const int voice = voiceForNoteOn (note, isStandalone);
        if (voice >= 0)
            out.push (drumNoteEvent (note, voice, event.samplePosition, numSamples));
    }
}

} // namespace tambrel
