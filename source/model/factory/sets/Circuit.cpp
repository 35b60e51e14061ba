/*
 * Builds the "Circuit" song: sixteen voices, four patterns of 16 steps and a chain. The voice list
 * is copied into the kit row by row, and the lane numbers in the patterns are row numbers of that
 * list, so moving a voice means renumbering its lanes. Each pattern is reset by setupPattern
 * before its lanes are written, and fill is set last.
 */
#include "model/factory/FactorySets.h"
#include "model/factory/FactoryTools.h"

namespace tambrel
{

Song buildCircuit()
{
    using namespace param;

    // Starts from Song's own defaults; fields not assigned below keep them.
    Song song;
    song.tempo = 124.0;
    song.swing = 56;
    song.roomSize = 0.25f;

    // Numbers in a tweak follow the unit of their key: Clap's length 0.15 is seconds and is stored
    // as about 0.57, while its density 0.3 is stored as it stands. Boom's tension of 11 semitones
    // becomes (11 / 12 + 1) / 2 = 0.958, and Zap's 12 is the top of the range. The three hat rows
    // share body, pitch, decay, tone, inharm, position and choke group, and differ mainly in clamp
    // (0.88, 1.0 and 0.2), so a retuning of one belongs in all three.
    const FactoryVoice voices[] = {
        makeFactoryVoice ("Boom", bodyMembrane, exciterStick, Choke::none, 47.0f, 0.9f,
                          { { tone, 0.05f }, { inharm, 0.3f }, { tension, 11.0f }, { position, 0.0f }, { hardness, 0.35f }, { click, 0.15f }, { room, 0.05f } }),
        makeFactoryVoice ("Snap", bodyMembrane, exciterStick, Choke::none, 232.0f, 0.18f,
                          { { tone, 0.4f }, { tension, 4.0f }, { position, 0.2f }, { click, 0.3f }, { wires, 0.9f }, { wireTone, 0.4f }, { room, 0.3f } }),
        makeFactoryVoice ("Rim", bodyBar, exciterStick, Choke::none, 1700.0f, 0.05f,
                          { { tone, 0.7f }, { position, 0.1f }, { hardness, 1.0f }, { click, 0.3f }, { level, -6.0f } }),
        makeFactoryVoice ("Clap", bodyAirPocket, exciterClap, Choke::none, 1300.0f, 0.05f,
                          { { tone, 0.6f }, { hardness, 0.65f }, { click, 1.0f }, { length, 0.15f }, { density, 0.3f }, { room, 0.3f }, { level, -2.0f } }),
        makeFactoryVoice ("Closed hat", bodyCymbal, exciterStick, Choke::group1, 620.0f, 1.2f,
                          { { tone, 0.9f }, { inharm, 0.65f }, { clamp, 0.88f }, { position, 0.7f }, { hardness, 0.9f }, { click, 0.1f }, { level, -6.0f }, { pan, -0.2f } }),
        makeFactoryVoice ("Tick", bodyCymbal, exciterStick, Choke::group1, 620.0f, 1.2f,
                          { { tone, 0.9f }, { inharm, 0.65f }, { clamp, 1.0f }, { position, 0.7f }, { hardness, 1.0f }, { click, 0.6f }, { level, -9.0f }, { pan, -0.2f } }),
        makeFactoryVoice ("Open hat", bodyCymbal, exciterStick, Choke::group1, 620.0f, 1.2f,
                          { { tone, 0.9f }, { inharm, 0.65f }, { clamp, 0.2f }, { position, 0.7f }, { hardness, 0.9f }, { level, -7.0f }, { pan, -0.2f } }),
        makeFactoryVoice ("Tom low", bodyMembrane, exciterStick, Choke::none, 78.0f, 0.6f,
                          { { tone, 0.15f }, { tension, 9.0f }, { position, 0.0f }, { hardness, 0.4f }, { click, 0.1f }, { pan, 0.3f } }),
        makeFactoryVoice ("Tom mid", bodyMembrane, exciterStick, Choke::none, 108.0f, 0.55f,
                          { { tone, 0.15f }, { tension, 9.0f }, { position, 0.0f }, { hardness, 0.4f }, { click, 0.1f } }),
        makeFactoryVoice ("Tom high", bodyMembrane, exciterStick, Choke::none, 148.0f, 0.5f,
                          { { tone, 0.15f }, { tension, 9.0f }, { position, 0.0f }, { hardness, 0.4f }, { click, 0.1f }, { pan, -0.3f } }),
        makeFactoryVoice ("Zap", bodyMembrane, exciterStick, Choke::none, 1900.0f, 0.25f,
                          { { tone, 0.2f }, { tension, 12.0f }, { position, 0.0f }, { hardness, 0.7f }, { click, 0.0f }, { room, 0.3f }, { level, -8.0f } }),
        makeFactoryVoice ("Crash", bodyCymbal, exciterStick, Choke::none, 280.0f, 2.2f,
                          { { tone, 0.85f }, { inharm, 0.6f }, { position, 0.8f }, { room, 0.35f }, { level, -6.0f } }),
        makeFactoryVoice ("Cowbell", bodyShell, exciterStick, Choke::none, 540.0f, 0.25f,
                          { { tone, 0.3f }, { position, 0.0f }, { hardness, 0.85f }, { click, 0.1f }, { level, -7.0f } }),
        makeFactoryVoice ("Clave", bodyBar, exciterStick, Choke::none, 2500.0f, 0.08f,
                          { { tone, 0.6f }, { position, 0.0f }, { hardness, 1.0f }, { click, 0.1f }, { level, -7.0f }, { pan, 0.3f } }),
        makeFactoryVoice ("Blip", bodyTunedBar, exciterStick, Choke::none, 880.0f, 0.15f,
                          { { tension, -4.0f }, { position, 0.1f }, { hardness, 0.8f }, { room, 0.3f }, { level, -8.0f }, { pan, -0.4f } }),
        makeFactoryVoice ("Hiss", bodyAirPocket, exciterNoise, Choke::none, 6000.0f, 0.02f,
                          { { hardness, 0.9f }, { click, 0.9f }, { length, 0.04f }, { level, -10.0f }, { pan, 0.4f } }),
    };
    // setKitVoices is told numVoices whatever the list's size, so a shorter list would be read
    // past its end; this stops the build instead. It does not notice two rows that have swapped
    // places.
    static_assert (sizeof (voices) / sizeof (voices[0]) == numVoices, "a kit has sixteen voices");
    setKitVoices (song.kit, "Circuit", voices, numVoices);

    // The kick falls on steps 0, 4, 8 and 12, the clap on 4 and 12, and the closed hat halfway
    // between kicks. Tick alternates 96 and 58 on the even steps, so its soft hits coincide with
    // the closed hat.
    auto& p0 = setupPattern (song, 0, 16, 2, 4);
    parseLaneString (p0, 0, "X...x...x...x...", 0); // Boom
    parseLaneString (p0, 3, "....X.......X...", 0); // Clap
    parseLaneString (p0, 4, "..x...x...x...x.", 0); // Closed hat
    parseLaneString (p0, 5, "x.o.x.o.x.o.x.o.", 0); // Tick
    // A last argument of 5 gives this lane its own length in place of the pattern's 16, with hits
    // on steps 0 and 3.
    parseLaneString (p0, 12, "x..x.", 5); // Cowbell

    auto& p1 = setupPattern (song, 1, 16, 2, 4);
    parseLaneString (p1, 0, "X...x...x...x..o", 0); // Boom
    parseLaneString (p1, 1, ".......o......o.", 0); // Snap
    parseLaneString (p1, 3, "....X.......X...", 0); // Clap
    // The 'r' on steps 3 and 11 is one step struck twice at velocity 88, which makes a short roll
    // without a finer grid.
    parseLaneString (p1, 4, "x.xrx.x.x.xrx.x.", 0); // Closed hat
    parseLaneString (p1, 6, "..x...x...x...x.", 0); // Open hat
    parseLaneString (p1, 13, "..x..x..x.", 10); // Clave
    parseLaneString (p1, 14, "x......x.....", 13); // Blip

    auto& p2 = setupPattern (song, 2, 16, 2, 4);
    parseLaneString (p2, 3, "....X.......X...", 0); // Clap
    parseLaneString (p2, 10, "x.....x.....x...", 12); // Zap
    parseLaneString (p2, 14, "x.x...x...x.x...", 0); // Blip
    parseLaneString (p2, 15, "..x...x...x...x.", 0); // Hiss

    auto& p3 = setupPattern (song, 3, 16, 2, 4);
    parseLaneString (p3, 0, "X...x...x...x...", 0); // Boom
    // The roll thickens while each hit gets softer: four single hits at 96 over the first eight
    // steps, then four steps of two at 88, then four steps of three at 80, giving 4, 8 and 12
    // strikes.
    parseLaneString (p3, 1, "x.x.x.x.rrrrtttt", 0); // Snap
    // With the two lanes below, the toms descend over the snare roll: high on step 8, mid on 10,
    // low on 12.
    parseLaneString (p3, 7, "............x...", 0); // Tom low
    parseLaneString (p3, 8, "..........x.....", 0); // Tom mid
    parseLaneString (p3, 9, "........x.......", 0); // Tom high

    // Set after setupPattern, whose reset would otherwise undo it. The number 3 is the index of
    // the pattern set up last above.
    p0.fill = 3;
    p1.fill = 3;

    // The first number of each pair stays within 0 to 3, the indices set up above; a new pattern
    // needs its setupPattern call before it is listed here.
    song.chain = { { 0, 4 }, { 1, 4 }, { 2, 2 }, { 3, 1 }, { 1, 8 } };
    return song;
}

} // namespace tambrel
