#pragma once

// The largest document the reader keeps: every bound filled, and every value the longest
// text the writer makes for its field. What it saves as fixes the read limit.

#include "model/Song.h"
#include "model/setfile/SongXml.h"

#include <climits>

namespace tambrel::testing
{

inline SongPtr largestDocument()
{
    SongPtr song (new Song());

    // A character beyond the Basic Multilingual Plane is written as "&#1114109;".
    const auto longestCharacters = [] (int count) {
        return juce::String::repeatedString (juce::String::charToString ((juce::juce_wchar) 0x10fffd), count);
    };
    // A value in 1e-5..1e-4 is written with 20 decimals: 0.00001234567928625038.
    constexpr float longestUnit = 1.2345679e-05f;

    song->kit.name = longestCharacters (maxKitNameLength);
    for (int v = 0; v < numVoices; ++v)
    {
        song->kit.voiceNames[(size_t) v] = longestCharacters (maxVoiceNameLength);
        auto& voice = song->kit.voices[(size_t) v];
        voice.body = 11;   // "Spring ring"
        voice.exciter = 4; // "Scrape"
        voice.choke = 4;
        voice.params.fill (longestUnit);
    }

    song->tempo = 123.4567890123457;
    song->humanize = longestUnit;
    song->roomSize = song->roomDamp = -longestUnit;
    song->mutes = song->solos = 0xffff;
    song->delayFeedback = song->delayTone = song->plateSize = song->plateTone = longestUnit;
    song->roomReturn = song->delayReturn = song->plateReturn = song->glue = longestUnit;

    for (auto& p : song->patterns)
    {
        p.length = 64;
        p.resolution = 4;
        p.beatsPerBar = 16;
        p.swing = INT_MIN;
        p.fill = 15;
        p.laneLength.fill (64);
        for (auto& lane : p.steps)
            lane.fill ({ 127, 100, 8, -50, 101, true, true });

        p.moves.reserve ((size_t) (numLanes * maxSteps * param::count));
        for (int lane = 0; lane < numLanes; ++lane)
            for (int step = 0; step < maxSteps; ++step)
                for (int param = 0; param < param::count; ++param)
                    p.moves.push_back ({ lane, step, param, longestUnit });
    }

    song->chain.assign ((size_t) maxChainItems, { 15, 64 });
    return song;
}

} // namespace tambrel::testing
