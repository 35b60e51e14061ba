/*
 * Produces a factory song with a conventional drum kit and four 16-step patterns, one of which
 * serves as the fill for two others. The kit table is installed first, and its order gives the
 * lane numbers their meaning. Pattern references returned by the setup calls stay in use to the
 * end, since the fill links are written only after all four patterns exist. The chain then plays
 * the fill pattern once as an ordinary item too, so that pattern is reached in two ways.
 */
#include "model/factory/FactorySets.h"
#include "model/factory/FactoryTools.h"

namespace tambrel
{

// Only tempo, swing, kit, patterns and chain are set here. Song mode, effects and room settings
// stay as a default Song has them.
Song buildStudio()
{
    using namespace param;

    Song song;
    song.tempo = 96.0;
    song.swing = 54;

    // A voice's row here is its lane below: the kick is 0, the closed hat 4, the conga 15. The
    // hats at 4, 5 and 6 share Choke::group1, the usual way to let one hat cut another off, and
    // the same body and tuning numbers, so they sound like one instrument. A voice lists only the
    // parameters it sets, so the snare has no level entry.
    const FactoryVoice voices[] = {
        makeFactoryVoice ("Kick", bodyMembrane, exciterStick, Choke::none, 54.0f, 0.42f,
                          { { tone, 0.22f }, { tension, 2.5f }, { position, 0.06f }, { hardness, 0.55f }, { click, 0.35f }, { room, 0.12f }, { level, -1.0f } }),
        makeFactoryVoice ("Snare", bodyMembrane, exciterStick, Choke::none, 188.0f, 0.38f,
                          { { tone, 0.55f }, { tension, 0.6f }, { position, 0.33f }, { hardness, 0.86f }, { click, 0.35f }, { wires, 0.75f }, { wireTone, 0.55f }, { room, 0.28f } }),
        makeFactoryVoice ("Side stick", bodyBlock, exciterStick, Choke::none, 520.0f, 0.12f,
                          { { tone, 0.6f }, { position, 0.4f }, { hardness, 0.95f }, { click, 0.6f }, { room, 0.25f }, { level, -3.0f } }),
        makeFactoryVoice ("Clap", bodyAirPocket, exciterClap, Choke::none, 1000.0f, 0.06f,
                          { { tone, 0.4f }, { hardness, 0.45f }, { click, 1.0f }, { length, 0.3f }, { density, 0.3f }, { room, 0.35f }, { level, -2.0f } }),
        makeFactoryVoice ("Closed hat", bodyCymbal, exciterStick, Choke::group1, 390.0f, 1.6f,
                          { { tone, 0.8f }, { clamp, 0.85f }, { position, 0.6f }, { hardness, 0.85f }, { click, 0.1f }, { room, 0.15f }, { level, -5.0f }, { pan, 0.25f } }),
        makeFactoryVoice ("Pedal hat", bodyCymbal, exciterStick, Choke::group1, 390.0f, 1.6f,
                          { { tone, 0.8f }, { clamp, 1.0f }, { position, 0.6f }, { hardness, 0.3f }, { click, 0.1f }, { room, 0.15f }, { level, -6.0f }, { pan, 0.25f } }),
        makeFactoryVoice ("Open hat", bodyCymbal, exciterStick, Choke::group1, 390.0f, 1.6f,
                          { { tone, 0.75f }, { clamp, 0.12f }, { position, 0.6f }, { hardness, 0.75f }, { click, 0.25f }, { level, -6.0f }, { pan, 0.25f } }),
        makeFactoryVoice ("Tom low", bodyMembrane, exciterStick, Choke::none, 92.0f, 0.75f,
                          { { tone, 0.45f }, { tension, 1.5f }, { position, 0.3f }, { hardness, 0.8f }, { click, 0.25f }, { room, 0.3f }, { pan, 0.3f } }),
        makeFactoryVoice ("Tom mid", bodyMembrane, exciterStick, Choke::none, 128.0f, 0.65f,
                          { { tone, 0.45f }, { tension, 1.5f }, { position, 0.3f }, { hardness, 0.8f }, { click, 0.25f }, { room, 0.3f } }),
        makeFactoryVoice ("Tom high", bodyMembrane, exciterStick, Choke::none, 172.0f, 0.55f,
                          { { tone, 0.45f }, { tension, 1.5f }, { position, 0.3f }, { hardness, 0.8f }, { click, 0.25f }, { room, 0.3f }, { pan, -0.3f } }),
        makeFactoryVoice ("Ride", bodyCymbal, exciterStick, Choke::none, 300.0f, 5.0f,
                          { { tone, 0.7f }, { position, 0.45f }, { hardness, 0.8f }, { click, 0.45f }, { room, 0.25f }, { level, -7.0f }, { pan, -0.35f } }),
        makeFactoryVoice ("Crash", bodyCymbal, exciterStick, Choke::none, 240.0f, 3.2f,
                          { { tone, 0.75f }, { position, 0.85f }, { room, 0.3f }, { level, -5.0f }, { pan, 0.4f } }),
        makeFactoryVoice ("Cowbell", bodyShell, exciterStick, Choke::none, 560.0f, 0.35f,
                          { { tone, 0.55f }, { position, 0.3f }, { hardness, 0.9f }, { click, 0.3f }, { level, -6.0f }, { pan, -0.2f } }),
        makeFactoryVoice ("Shaker", bodyAirPocket, exciterShaker, Choke::none, 3200.0f, 0.03f,
                          { { hardness, 0.7f }, { click, 0.8f }, { length, 0.09f }, { density, 0.45f }, { level, -8.0f }, { pan, 0.45f } }),
        makeFactoryVoice ("Splash", bodyCymbal, exciterStick, Choke::none, 560.0f, 1.1f,
                          { { tone, 0.85f }, { position, 0.8f }, { hardness, 0.7f }, { click, 0.12f }, { room, 0.3f }, { level, -8.0f }, { pan, -0.45f } }),
        makeFactoryVoice ("Conga", bodyMembrane, exciterHand, Choke::none, 200.0f, 0.4f,
                          { { inharm, 0.42f }, { tension, 0.8f }, { position, 0.7f }, { click, 0.4f }, { room, 0.25f }, { level, -3.0f }, { pan, 0.2f } }),
    };
    // The element count is worked out from the table itself, so a missing or extra voice stops the
    // build instead of shifting lanes or overrunning the read below.
    static_assert (sizeof (voices) / sizeof (voices[0]) == numVoices, "a kit has sixteen voices");
    setKitVoices (song.kit, "Studio", voices, numVoices);

    auto& p0 = setupPattern (song, 0, 16, 2, 4);
    parseLaneString (p0, 0, "X.....x.x.....x.", 0); // Kick
    parseLaneString (p0, 1, "....X.......X...", 0); // Snare
    // Hits fall on the even steps, with one more on 15 that leads back into step 0.
    parseLaneString (p0, 4, "x.x.x.x.x.x.x.xo", 0); // Closed hat
    parseLaneString (p0, 11, "X...............", 0); // Crash

    auto& p1 = setupPattern (song, 1, 16, 2, 4);
    parseLaneString (p1, 0, "X.....x...x..x..", 0); // Kick
    parseLaneString (p1, 1, "....X..o.o..X..o", 0); // Snare
    // The closed hat stops after step 12 to leave 14 to the open hat in the next lane. Putting a
    // hit back on 14 would make two voices of one choke group start together.
    parseLaneString (p1, 4, "x.x.x.x.x.x.x...", 0); // Closed hat
    parseLaneString (p1, 6, "..............x.", 0); // Open hat
    // The shaker loops over 6 steps, so a 16-step pass ends four steps into its third loop. The
    // two meet again after 48 steps, which is three passes, the number the chain gives this
    // pattern the first time.
    parseLaneString (p1, 13, "x.ox.o", 6); // Shaker

    // The snare moves to a single hit on step 8, where the earlier patterns have it on 4 and 12.
    // The cowbell takes those two steps, and the ride replaces the closed hat on the even ones.
    auto& p2 = setupPattern (song, 2, 16, 2, 4);
    parseLaneString (p2, 0, "X.......x.x.....", 0); // Kick
    parseLaneString (p2, 1, "........X.......", 0); // Snare
    parseLaneString (p2, 10, "x.x.x.x.x.x.x.x.", 0); // Ride
    parseLaneString (p2, 12, "....x.......x...", 0); // Cowbell

    auto& p3 = setupPattern (song, 3, 16, 2, 4);
    parseLaneString (p3, 0, "X...........x...", 0); // Kick
    parseLaneString (p3, 1, "..o.x.oo.......f", 0); // Snare
    parseLaneString (p3, 4, "x.x..............", 0); // Closed hat
    // The three tom lanes form one descending run read from the bottom line up: high on 4 and 6,
    // mid on 8 and 10, low on 12 and 14. Lane numbers go the other way, from 9 down to 7.
    parseLaneString (p3, 7, "............x.x.", 0); // Tom low
    parseLaneString (p3, 8, "........x.x.....", 0); // Tom mid
    parseLaneString (p3, 9, "....x.x.........", 0); // Tom high
    // The splash on the last step closes the run, one step after the low tom.
    parseLaneString (p3, 14, "...............X", 0); // Splash

    // Both main patterns name pattern 3 as their fill by index, so renumbering that pattern means
    // changing these lines and the chain. Pattern 2 is given no fill.
    p0.fill = 3;
    p1.fill = 3;

    // Three passes of pattern 1 and one of pattern 3 make a section as long as the four passes
    // before it. In all there are 4 + 3 + 1 + 2 + 4 = 14 passes, or 224 steps.
    song.chain = { { 0, 4 }, { 1, 3 }, { 3, 1 }, { 2, 2 }, { 1, 4 } };
    return song;
}

} // namespace tambrel
