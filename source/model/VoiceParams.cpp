/*
 * Ties the numbers of parameters, bodies and exciters to their texts in constant tables, and turns
 * a text back into its number. The three public lookups share one linear search, so a row's
 * position is the index it returns and the row order has to follow the enums.
 */
#include "model/VoiceParams.h"

#include <cstring>

namespace tambrel
{

// Too few rows would still compile and leave null keys at the end, which strcmp must not be given.
// Several defaults are neutral points of the unit mappings: tension 0.5 gives no bend, and level
// 0.8333333 gives 36 x 0.8333333 - 30 = 0 dB.
const VoiceParamInfo voiceParamTable[param::count] = {
    { "pitch",      "Pitch",     0.35f },
    { "decay",      "Decay",     0.45f },
    { "tone",       "Tone",      0.5f },
    { "inharm",     "Inharm",    0.5f },
    { "tension",    "Tension",   0.5f },
    { "clamp",      "Clamp",     0.0f },
    { "position",   "Position",  0.25f },
    { "hardness",   "Hardness",  0.6f },
    { "click",      "Click",     0.2f },
    { "length",     "Length",    0.4f },
    { "density",    "Density",   0.5f },
    { "wires",      "Wires",     0.0f },
    { "wireTone",   "Wire tone", 0.5f },
    { "couple",     "Couple",    0.0f },
    { "feedback",   "Feedback",  0.0f },
    { "drive",      "Drive",     0.0f },
    { "room",       "Room",      0.2f },
    { "level",      "Level",     0.8333333f },
    { "pan",        "Pan",       0.5f },
    { "vary",       "Vary",      0.25f },
    { "rivets",     "Rivets",    0.0f },
    { "delaySend",  "Delay",     0.0f },
    { "plateSend",  "Plate",     0.0f },
    { "eqOn",       "EQ",        0.0f },
    { "eqCut",      "Low cut",   0.0f },
    { "eqLowFreq",  "Low",       0.4f },
    { "eqLowGain",  "Low gain",  0.5f },
    { "eqMidFreq",  "Mid",       0.45f },
    { "eqMidGain",  "Mid gain",  0.5f },
    { "eqMidQ",     "Mid width", 0.35f },
    { "eqHighFreq", "High",      0.45f },
    { "eqHighGain", "High gain", 0.5f },
};

const char* const bodyNames[bodyCount] = {
    "Membrane", "Bar", "Tuned bar", "Plate", "Cymbal", "Bell",
    "Shell", "Block", "Tube", "String", "Air pocket", "Spring ring",
};

const char* const exciterNames[exciterCount] = {
    "Stick", "Hand", "Brush", "Bow", "Scrape", "Shaker", "Clap", "Pluck", "Noise",
};

namespace
{
    // nameOf picks the text to compare, so one loop serves both struct rows and plain strings. The
    // first match wins: the key "tone" gives 2, while its caption "Tone" gives -1.
    template <typename Table, typename Name>
    int indexOf (const Table& table, int count, const char* wanted, Name nameOf) noexcept
    {
        // strcmp needs two real strings, so a null name counts as not found.
        if (wanted == nullptr)
            return -1;

        for (int i = 0; i < count; ++i)
            if (std::strcmp (nameOf (table[i]), wanted) == 0)
                return i;

        return -1;
    }
}

int findParamIndex (const char* key) noexcept
{
    return indexOf (voiceParamTable, param::count, key, [] (const VoiceParamInfo& row) { return row.key; });
}

int findBodyIndex (const char* name) noexcept
{
    return indexOf (bodyNames, bodyCount, name, [] (const char* n) { return n; });
}

int findExciterIndex (const char* name) noexcept
{
    return indexOf (exciterNames, exciterCount, name, [] (const char* n) { return n; });
}

} // namespace tambrel
