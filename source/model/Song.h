#pragma once

#include "model/VoiceParams.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tambrel
{

constexpr int numVoices = 16;
constexpr int numLanes = numVoices; // lane l of every pattern plays voice l
constexpr int numPatterns = 16;
constexpr int maxSteps = 64;

// One step of one lane. Off while velocity is 0; its other fields stay stored.
struct Step
{
    uint8_t velocity = 0;  // 0 = off, 1..127
    uint8_t chance = 100;  // percent
    uint8_t repeats = 1;   // 1..8 evenly spaced hits inside the step
    int8_t nudge = 0;      // -50..50 percent of a step
    uint8_t strike = 0;    // 0 = the voice's own position, 1..101 = (strike - 1) / 100
    bool flam = false;
    bool dead = false;

    bool operator== (const Step& o) const noexcept
    {
        return velocity == o.velocity && chance == o.chance && repeats == o.repeats && nudge == o.nudge
            && strike == o.strike && flam == o.flam && dead == o.dead;
    }
    bool operator!= (const Step& o) const noexcept { return ! (*this == o); }
    bool isDefault() const noexcept { return *this == Step {}; }
};

static_assert (sizeof (Step) == 7, "a step is seven single bytes");

// A recorded parameter move: replaces one voice parameter for hits of one step.
struct Move
{
    int32_t lane = 0;  // 0..15, also the voice
    int32_t step = 0;  // 0..63
    int32_t param = 0; // 0..31, row of voiceParamTable
    float value = 0.0f;

    bool operator== (const Move& o) const noexcept
    {
        return lane == o.lane && step == o.step && param == o.param && value == o.value;
    }
};

static_assert (sizeof (Move) == 16, "a move is four 32-bit fields");

struct ChainItem
{
    int32_t pattern = 0; // 0..15
    int32_t repeats = 1; // 1..64

    bool operator== (const ChainItem& o) const noexcept { return pattern == o.pattern && repeats == o.repeats; }
};

static_assert (sizeof (ChainItem) == 8, "a chain item is two 32-bit fields");

struct Pattern
{
    int32_t length = 16;      // 1..64 steps
    int32_t resolution = 2;   // 0..4: 2, 3, 4, 6 or 8 steps per beat
    int32_t beatsPerBar = 4;  // 1..16, shown by the editor only
    int32_t swing = -1;       // -1 = the song's swing
    int32_t fill = -1;        // -1 = none, else the pattern played once as a fill
    std::array<int32_t, numLanes> laneLength {}; // 0 = the pattern's length
    std::array<std::array<Step, maxSteps>, numLanes> steps {}; // lane-major
    std::vector<Move> moves;  // in the order they were added
};

struct VoiceSettings
{
    VoiceSettings() noexcept;

    int32_t body = bodyMembrane;
    int32_t exciter = exciterStick;
    int32_t choke = 0; // 0 = none, 1..4
    std::array<float, param::count> params {};
    std::array<float, 3> calibration { 1.0f, 1.0f, 1.0f }; // set by the engine, never stored
};

struct Kit
{
    Kit();

    juce::String name { "Init" };
    std::array<VoiceSettings, numVoices> voices;
    std::array<juce::String, numVoices> voiceNames;
};

// The whole document. Copies are independent: arrays by value, chain and move
// lists deep-copied, names shared through juce::String's reference count.
struct Song
{
    Kit kit;
    std::array<Pattern, numPatterns> patterns;
    std::vector<ChainItem> chain { ChainItem { 0, 1 } };
    bool songMode = false;
    bool loopSong = true;
    double tempo = 120.0;
    int32_t swing = 50;
    float humanize = 0.2f;
    float roomSize = 0.35f;
    float roomDamp = 0.45f;
    uint32_t mutes = 0;
    uint32_t solos = 0;
    int32_t delayTime = 3;
    float delayFeedback = 0.35f;
    float delayTone = 0.55f;
    bool delayPing = true;
    float plateSize = 0.45f;
    float plateTone = 0.6f;
    float roomReturn = 0.8333333f;
    float delayReturn = 0.8333333f;
    float plateReturn = 0.8333333f;
    int32_t returnMutes = 0; // bit 0 room, bit 1 delay, bit 2 plate
    float glue = 0.0f;
    uint64_t version = 0;    // edit counter, never stored
};

void deleteSong (Song* song) noexcept;

struct SongDeleter
{
    void operator() (Song* song) const noexcept { deleteSong (song); }
};

using SongPtr = std::unique_ptr<Song, SongDeleter>;

// The gain a voice's channel heads for from the mute and solo masks: 0 while the voice is
// muted, or while other voices are soloed and it is not; 1 otherwise.
float muteSoloGain (const Song& song, int voice) noexcept;

// A default pattern, with the move list's storage released.
void resetPattern (Pattern& pattern);

// The editor's "Clear": keeps length, resolution and beats per bar.
void clearPattern (Pattern& pattern);

// Erases the lane's moves at one step, or at every step when step < 0.
void removeMoves (Pattern& pattern, int lane, int step);

} // namespace tambrel
