/*
 * Builds the "Foundry" song around metal plates, cymbals and tuned bars, with three patterns of
 * 16, 20 and 32 steps. The tweaks of the voice list are converted to normalised settings first,
 * then copied to the kit, where a row's position becomes the lane number used by the patterns. The
 * result is returned by value and depends on no outside state.
 */
#include "model/factory/FactorySets.h"
#include "model/factory/FactoryTools.h"

namespace tambrel
{

Song buildFoundry()
{
    using namespace param;

    Song song;
    song.tempo = 84.0;
    song.swing = 50;
    song.roomSize = 0.55f;

    // Bowed cymbal's length of 2.0 s is the top of that range (0.005 x 400 = 2), so a larger
    // number would be clamped and change nothing. Gong's tension of -2 semitones is stored as
    // 0.417, below the neutral 0.5, so its pitch rises after the hit. The marimbas are tuned 131,
    // 196 and 262 Hz, a fifth and then an octave above the lowest. Both chains and the bowed
    // cymbal share choke group 1.
    const FactoryVoice voices[] = {
        makeFactoryVoice ("Pipe kick", bodyTube, exciterStick, Choke::none, 55.0f, 0.5f,
                          { { tone, 0.2f }, { position, 0.1f }, { hardness, 0.5f }, { click, 0.3f }, { room, 0.15f } }),
        makeFactoryVoice ("Anvil", bodyPlate, exciterStick, Choke::none, 900.0f, 0.8f,
                          { { tone, 0.7f }, { position, 0.3f }, { hardness, 1.0f }, { click, 0.4f }, { room, 0.3f }, { level, -6.0f } }),
        makeFactoryVoice ("Rivet", bodyBlock, exciterStick, Choke::none, 1400.0f, 0.08f,
                          { { tone, 0.8f }, { position, 0.5f }, { hardness, 1.0f }, { click, 0.5f }, { room, 0.25f }, { level, -7.0f } }),
        makeFactoryVoice ("Sheet", bodyPlate, exciterStick, Choke::none, 160.0f, 2.5f,
                          { { tone, 0.7f }, { position, 0.7f }, { hardness, 0.4f }, { room, 0.4f }, { level, -5.0f } }),
        makeFactoryVoice ("Chain", bodyPlate, exciterShaker, Choke::group1, 1200.0f, 0.3f,
                          { { hardness, 0.9f }, { click, 0.4f }, { length, 0.35f }, { density, 0.2f }, { room, 0.3f }, { level, -8.0f }, { pan, 0.3f } }),
        makeFactoryVoice ("Chain tight", bodyPlate, exciterShaker, Choke::group1, 1200.0f, 0.3f,
                          { { clamp, 0.6f }, { hardness, 0.9f }, { click, 0.4f }, { length, 0.06f }, { density, 0.3f }, { level, -9.0f }, { pan, 0.3f } }),
        makeFactoryVoice ("Bowed cymbal", bodyCymbal, exciterBow, Choke::group1, 320.0f, 5.0f,
                          { { tone, 0.7f }, { position, 0.95f }, { length, 2.0f }, { room, 0.5f }, { level, -6.0f }, { pan, -0.3f } }),
        makeFactoryVoice ("Marimba low", bodyTunedBar, exciterStick, Choke::none, 131.0f, 0.9f,
                          { { position, 0.15f }, { hardness, 0.45f }, { room, 0.35f }, { pan, 0.25f } }),
        makeFactoryVoice ("Marimba mid", bodyTunedBar, exciterStick, Choke::none, 196.0f, 0.8f,
                          { { position, 0.15f }, { hardness, 0.45f }, { room, 0.35f } }),
        makeFactoryVoice ("Marimba high", bodyTunedBar, exciterStick, Choke::none, 262.0f, 0.7f,
                          { { position, 0.15f }, { hardness, 0.45f }, { room, 0.35f }, { pan, -0.25f } }),
        makeFactoryVoice ("Gong", bodyCymbal, exciterStick, Choke::none, 95.0f, 8.0f,
                          { { tone, 0.6f }, { tension, -2.0f }, { position, 0.1f }, { hardness, 0.3f }, { click, 0.1f }, { room, 0.4f }, { level, -3.0f } }),
        makeFactoryVoice ("Bell", bodyBell, exciterStick, Choke::none, 440.0f, 4.0f,
                          { { tone, 0.6f }, { position, 0.3f }, { hardness, 0.9f }, { click, 0.1f }, { room, 0.45f }, { level, -6.0f }, { pan, 0.35f } }),
        makeFactoryVoice ("Glock", bodyBar, exciterStick, Choke::none, 1568.0f, 2.0f,
                          { { tone, 0.7f }, { position, 0.15f }, { hardness, 0.95f }, { click, 0.1f }, { room, 0.4f }, { level, -9.0f }, { pan, -0.4f } }),
        makeFactoryVoice ("Bowed bar", bodyBar, exciterBow, Choke::none, 523.0f, 3.0f,
                          { { tone, 0.6f }, { position, 0.95f }, { hardness, 0.5f }, { length, 1.5f }, { room, 0.45f }, { level, -6.0f }, { pan, 0.4f } }),
        makeFactoryVoice ("Spring", bodySpringRing, exciterStick, Choke::none, 220.0f, 1.5f,
                          { { position, 0.3f }, { hardness, 0.7f }, { room, 0.35f }, { level, -6.0f }, { pan, -0.2f } }),
        makeFactoryVoice ("Scraped cymbal", bodyCymbal, exciterScrape, Choke::none, 500.0f, 1.5f,
                          { { tone, 0.7f }, { hardness, 0.9f }, { length, 0.5f }, { density, 0.6f }, { room, 0.4f }, { level, -8.0f }, { pan, 0.2f } }),
    };
    // Ties the list to the count passed on the next line, which is numVoices and not the list's
    // real size; a missing row fails here and is not read from beyond the array.
    static_assert (sizeof (voices) / sizeof (voices[0]) == numVoices, "a kit has sixteen voices");
    setKitVoices (song.kit, "Foundry", voices, numVoices);

    auto& p0 = setupPattern (song, 0, 16, 0, 4);
    parseLaneString (p0, 0, "x.......x.......", 0); // Pipe kick
    parseLaneString (p0, 2, "..x...x...x..xx.", 0); // Rivet
    // The three marimba lanes interlock. Low plays 0, 3, 6, 8, 11 and 14, and high plays the same
    // figure one step later, so the two never coincide. Mid fills steps 2 and 10 and doubles low
    // on 6 and 14, which leaves just steps 5 and 13 without a marimba.
    parseLaneString (p0, 7, "x..x..x.x..x..x.", 0); // Marimba low
    parseLaneString (p0, 8, "..x...x...x...x.", 0); // Marimba mid
    parseLaneString (p0, 9, ".x..x..x.x..x..x", 0); // Marimba high
    // This lane has its own length of 12 steps, so the string is written for 12 and not for the
    // pattern's 16.
    parseLaneString (p0, 13, "x.......x...", 12); // Bowed bar

    // Twenty steps with five beats per bar. The lanes that follow the pattern's length need twenty
    // characters to fill it: the kick splits it at 0 and 10, and the anvil answers five steps
    // later, at 5 and 15.
    auto& p1 = setupPattern (song, 1, 20, 2, 5);
    parseLaneString (p1, 0, "X.........x.........", 0); // Pipe kick
    parseLaneString (p1, 1, ".....x.........x....", 0); // Anvil
    parseLaneString (p1, 5, "x.x.x.x.x.x.x.x.x.x.", 0); // Chain tight
    parseLaneString (p1, 10, "X...................", 0); // Gong
    // Lane lengths belong to a pattern, not to a voice: Glock has 8 steps here but follows the
    // full 32 in the next pattern, where 0 is passed.
    parseLaneString (p1, 12, "x.......", 8); // Glock

    // Thirty-two steps stay within the 64 that parseLaneString will write. Sheet falls on 4, 12,
    // 20 and 28, midway between the Glock hits on 0, 8, 16 and 24, and Bell joins Glock on step
    // 16.
    auto& p2 = setupPattern (song, 2, 32, 2, 4);
    parseLaneString (p2, 3, "....x.......x.......x.......x...", 0); // Sheet
    parseLaneString (p2, 6, "X...............................", 0); // Bowed cymbal
    parseLaneString (p2, 11, "................x...............", 0); // Bell
    parseLaneString (p2, 12, "x.......x.......x.......x.......", 0); // Glock
    parseLaneString (p2, 15, "........x.......................", 24); // Scraped cymbal

    // The pairs begin with 0, 1, 2 and 0 again, each an index set up above.
    song.chain = { { 0, 4 }, { 1, 4 }, { 2, 2 }, { 0, 4 } };
    return song;
}

} // namespace tambrel
