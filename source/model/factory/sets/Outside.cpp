/*
 * Assembles a factory song around an unusual kit, with three patterns of 16, 14 and 32 steps.
 * Voices go into the kit in table order, and the patterns then address them by that position.
 * Several lanes are given a length of their own that differs from the pattern's, so their hits
 * drift against the lanes that follow it. The chain at the end orders the patterns by index and
 * has to agree with the indices used in the setup calls.
 */
#include "model/factory/FactorySets.h"
#include "model/factory/FactoryTools.h"

namespace tambrel
{

// The song is a local returned by value, so nothing is shared between calls and the caller owns
// the result.
Song buildOutside()
{
    using namespace param;

    Song song;
    song.tempo = 110.0;
    song.swing = 52;
    // Set explicitly because this kit sends most voices to the room. The set-file reader does not
    // clamp this field to 0..1 as it does the effect levels, so a value typed here is not
    // corrected on reload.
    song.roomSize = 0.45f;

    // Entry order fixes the lane numbers used below, and an entry that no pattern plays, such as
    // the clap at 13, still holds its place. All sixteen use Choke::none, so no voice is put in a
    // choke group. Tension takes both signs here, from 6.0 on the bloom kick to -12.0 on the
    // rubber.
    const FactoryVoice voices[] = {
        makeFactoryVoice ("Bloom kick", bodyMembrane, exciterStick, Choke::none, 55.0f, 1.5f,
                          { { tone, 0.15f }, { tension, 6.0f }, { position, 0.05f }, { hardness, 0.5f }, { couple, 0.3f }, { feedback, 0.55f }, { room, 0.1f }, { level, -2.0f } }),
        makeFactoryVoice ("Wired bell", bodyBell, exciterStick, Choke::none, 330.0f, 2.0f,
                          { { tone, 0.6f }, { position, 0.3f }, { hardness, 0.9f }, { wires, 0.8f }, { wireTone, 0.6f }, { couple, 0.5f }, { room, 0.3f }, { level, -5.0f } }),
        makeFactoryVoice ("Rising tom", bodyMembrane, exciterStick, Choke::none, 120.0f, 0.8f,
                          { { tone, 0.35f }, { tension, -7.0f }, { position, 0.3f }, { hardness, 0.7f }, { room, 0.3f }, { level, -3.0f } }),
        makeFactoryVoice ("Brushed kick", bodyMembrane, exciterBrush, Choke::none, 60.0f, 0.6f,
                          { { tone, 0.3f }, { hardness, 0.4f }, { click, 0.3f }, { length, 0.3f }, { level, -2.0f } }),
        makeFactoryVoice ("Beads in a tom", bodyMembrane, exciterShaker, Choke::none, 140.0f, 0.5f,
                          { { hardness, 0.8f }, { click, 0.3f }, { length, 0.3f }, { density, 0.6f }, { room, 0.25f }, { level, -4.0f }, { pan, 0.3f } }),
        makeFactoryVoice ("Stretched head", bodyMembrane, exciterStick, Choke::none, 200.0f, 1.0f,
                          { { tone, 0.6f }, { inharm, 0.95f }, { position, 0.5f }, { hardness, 0.8f }, { room, 0.3f }, { level, -5.0f }, { pan, -0.3f } }),
        makeFactoryVoice ("Ring pluck", bodySpringRing, exciterPluck, Choke::none, 110.0f, 2.0f,
                          { { inharm, 0.6f }, { position, 0.3f }, { hardness, 0.8f }, { room, 0.3f }, { level, -5.0f }, { pan, 0.2f } }),
        makeFactoryVoice ("Ring hit", bodySpringRing, exciterStick, Choke::none, 220.0f, 1.0f,
                          { { tone, 0.4f }, { tension, 3.0f }, { position, 0.6f }, { room, 0.3f }, { level, -5.0f }, { pan, -0.2f } }),
        makeFactoryVoice ("Bowed head", bodyMembrane, exciterBow, Choke::none, 180.0f, 2.0f,
                          { { tone, 0.6f }, { position, 0.85f }, { length, 1.2f }, { room, 0.4f }, { level, -4.0f } }),
        makeFactoryVoice ("Noise string", bodyString, exciterNoise, Choke::none, 98.0f, 3.0f,
                          { { tone, 0.6f }, { hardness, 0.7f }, { length, 0.3f }, { room, 0.35f }, { level, -6.0f }, { pan, 0.3f } }),
        makeFactoryVoice ("Feedback plate", bodyPlate, exciterStick, Choke::none, 300.0f, 2.0f,
                          { { tone, 0.6f }, { position, 0.4f }, { hardness, 0.8f }, { feedback, 0.7f }, { drive, 0.3f }, { room, 0.3f }, { level, -8.0f }, { pan, -0.3f } }),
        makeFactoryVoice ("Glass", bodyBar, exciterStick, Choke::none, 3000.0f, 1.0f,
                          { { tone, 0.9f }, { inharm, 0.2f }, { position, 0.2f }, { hardness, 1.0f }, { click, 0.1f }, { room, 0.45f }, { level, -10.0f }, { pan, 0.4f } }),
        makeFactoryVoice ("Rubber", bodyMembrane, exciterStick, Choke::none, 70.0f, 0.3f,
                          { { tone, 0.1f }, { inharm, 0.2f }, { tension, -12.0f }, { position, 0.1f }, { hardness, 0.3f }, { level, -3.0f } }),
        makeFactoryVoice ("Clap in a plate", bodyPlate, exciterClap, Choke::none, 700.0f, 0.6f,
                          { { tone, 0.6f }, { click, 0.3f }, { room, 0.35f }, { level, -5.0f }, { pan, -0.2f } }),
        makeFactoryVoice ("Singing cymbal", bodyCymbal, exciterStick, Choke::none, 450.0f, 4.0f,
                          { { tone, 0.7f }, { position, 0.5f }, { couple, 0.8f }, { room, 0.4f }, { level, -9.0f }, { pan, 0.35f } }),
        makeFactoryVoice ("Scraped string", bodyString, exciterScrape, Choke::none, 65.0f, 2.0f,
                          { { hardness, 0.8f }, { length, 0.6f }, { density, 0.4f }, { room, 0.3f }, { level, -6.0f }, { pan, -0.35f } }),
    };
    // Adding or dropping an entry fails here at compile time, before a wrong count could make the
    // call below read past the table.
    static_assert (sizeof (voices) / sizeof (voices[0]) == numVoices, "a kit has sixteen voices");
    setKitVoices (song.kit, "Outside", voices, numVoices);

    auto& p0 = setupPattern (song, 0, 16, 2, 4);
    parseLaneString (p0, 0, "X.......x.......", 0); // Bloom kick
    parseLaneString (p0, 1, "....x.......x...", 0); // Wired bell
    // The last argument gives the lane its own length, where 0 leaves it with the pattern's.
    // Counted on without a restart, a hit on step 6 of a 14-step loop returns at 20 and 34, which
    // are steps 4 and 2 of the next 16-step passes: two steps earlier each time.
    parseLaneString (p0, 2, "......x.......", 14); // Rising tom
    // Ten is even, so the last hit on 8 and the next loop's first on 10 are still two steps apart
    // and the pulse has no seam.
    parseLaneString (p0, 5, "x.x.x.x.x.", 10); // Stretched head
    parseLaneString (p0, 6, "..x....x..", 9); // Ring pluck
    parseLaneString (p0, 7, "x...", 5); // Ring hit
    // An 11-step loop puts the hit on 4, 15, 26 and 37, that is on steps 4 and 15 of the first
    // pass, 10 of the second and 5 of the third.
    parseLaneString (p0, 14, "....x......", 11); // Singing cymbal

    auto& p1 = setupPattern (song, 1, 14, 2, 4);
    parseLaneString (p1, 0, "X......x......", 0); // Bloom kick
    parseLaneString (p1, 3, "....x.......x.", 0); // Brushed kick
    // The beads fall on even steps, while the bloom kick splits the 14 steps into two sevens, so
    // its second hit on 7 lands between beads.
    parseLaneString (p1, 4, "x.x.x.x.x.x.x.", 0); // Beads in a tom
    parseLaneString (p1, 8, "...x......x...", 0); // Bowed head
    parseLaneString (p1, 12, "x.....x...", 10); // Rubber

    auto& p2 = setupPattern (song, 2, 32, 2, 4);
    parseLaneString (p2, 0, "x.......x.......x.......x.......", 0); // Bloom kick
    parseLaneString (p2, 9, "X...............................", 0); // Noise string
    // The plate answers four steps after each kick: 4, 12, 20 and 28 against 0, 8, 16 and 24.
    parseLaneString (p2, 10, "....x.......x.......x.......x...", 0); // Feedback plate
    parseLaneString (p2, 11, "........x...............x.......", 0); // Glass
    parseLaneString (p2, 15, "x...............x...............", 0); // Scraped string

    // Pattern 2 is twice as long as pattern 0, so its two repeats last 64 steps, as many as four
    // of pattern 0.
    song.chain = { { 0, 4 }, { 1, 4 }, { 2, 2 }, { 0, 4 } };
    return song;
}

} // namespace tambrel
