#pragma once

#include "engine/block/SendBuses.h"

#include "engine/effects/GlueCompressor.h"
#include "engine/effects/Reverb.h"
#include "engine/effects/TempoDelay.h"

namespace tambrel
{

// The document's send-effect settings, all normalised 0..1 except the delay time
// (0..6), the ping-pong flag and the return mute bits (0 room, 1 delay, 2 plate).
// `sendSettingsOf` fills every field, so the defaults stay the document's alone.
struct SendSettings
{
    float roomSize = 0.0f, roomDamp = 0.0f;
    int delayTime = 0;
    float delayFeedback = 0.0f, delayTone = 0.0f;
    bool delayPing = false;
    float plateSize = 0.0f, plateTone = 0.0f;
    float roomReturn = 0.0f, delayReturn = 0.0f, plateReturn = 0.0f;
    int returnMutes = 0;
    float glue = 0.0f;
};

// Takes the settings from a document (a Song); a template only so that this header
// stays free of the document's framework types.
template <typename Document>
SendSettings sendSettingsOf (const Document& song) noexcept
{
    SendSettings s;
    s.roomSize = song.roomSize;
    s.roomDamp = song.roomDamp;
    s.delayTime = song.delayTime;
    s.delayFeedback = song.delayFeedback;
    s.delayTone = song.delayTone;
    s.delayPing = song.delayPing;
    s.plateSize = song.plateSize;
    s.plateTone = song.plateTone;
    s.roomReturn = song.roomReturn;
    s.delayReturn = song.delayReturn;
    s.plateReturn = song.plateReturn;
    s.returnMutes = int (song.returnMutes);
    s.glue = song.glue;
    return s;
}


// The master stage before the volume: room reverb, tempo delay and plate reverb on
// their send buses, their returns into the stereo mix, then the glue compressor.
class SendEffects
{
public:
    static constexpr int muteRoom = 1, muteDelay = 2, mutePlate = 4;

    // Sizes every line for fs (allocates) and resets; the plate reverb is put into
    // plate mode here.
    void prepare (double fs);

    // Silences every effect: reverbs, delay lines, glue detector and gain.
    void reset() noexcept;

    // Runs one block of n samples. The buses are processed in place (afterwards they
    // hold the wet signals) and added into outL/outR; bpm is the block's tempo.
    // Returns the glue compressor's gain for the editor's readout.
    float process (const SendSettings& settings, double bpm, const SendBuses& buses,
                   float* outL, float* outR, int n) noexcept;

    // Linear gain of a return level (36 x level - 30 dB; 0.8333333 is unity).
    static float returnGain (float level) noexcept;

    Reverb roomReverb, plateReverb;
    TempoDelay tempoDelay;
    GlueCompressor glue;
};

} // namespace tambrel
