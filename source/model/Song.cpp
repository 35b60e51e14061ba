/*
 * Defines how the song document starts out, how its patterns are cleared and thinned of moves, and
 * how its mute and solo masks turn into a channel gain.
 */
#include "model/Song.h"

#include <algorithm>

namespace tambrel
{

VoiceSettings::VoiceSettings() noexcept
{
    for (int i = 0; i < param::count; ++i)
        params[(size_t) i] = voiceParamTable[i].defaultValue;
}

Kit::Kit()
{
    for (int i = 0; i < numVoices; ++i)
        voiceNames[(size_t) i] = "Voice " + juce::String (i + 1);
}

void deleteSong (Song* song) noexcept
{
    delete song;
}

void resetPattern (Pattern& pattern)
{
    // Swapping with a fresh pattern also hands the move list's storage back.
    Pattern fresh;
    std::swap (pattern, fresh);
}

float muteSoloGain (const Song& song, int voice) noexcept
{
    const uint32_t bit = 1u << (unsigned) voice;
    // Mute is tested first, so a voice that is both muted and soloed stays silent.
    if ((song.mutes & bit) != 0)
        return 0.0f;
    return (song.solos == 0 || (song.solos & bit) != 0) ? 1.0f : 0.0f;
}

void clearPattern (Pattern& pattern)
{
    // Read before the reset, which overwrites them; swing, fill, lane lengths, steps and moves go
    // back to their defaults.
    const auto length = pattern.length;
    const auto resolution = pattern.resolution;
    const auto beatsPerBar = pattern.beatsPerBar;

    resetPattern (pattern);

    pattern.length = length;
    pattern.resolution = resolution;
    pattern.beatsPerBar = beatsPerBar;
}

void removeMoves (Pattern& pattern, int lane, int step)
{
    auto& moves = pattern.moves;
    // The moves that stay keep the order they were added in.
    moves.erase (std::remove_if (moves.begin(), moves.end(),
                                 [lane, step] (const Move& m) { return m.lane == lane && (step < 0 || m.step == step); }),
                 moves.end());
}

} // namespace tambrel
