/*
 * Builds the "Hands" song: hand drums, shakers and small wood and metal, played by three main
 * patterns and a short drum run. Voices are listed in lane order, checked for number and copied
 * into the kit before the patterns refer to them by row. Each pattern is then reset, given its
 * header and filled lane by lane, and the finished song is returned by value.
 */
#include "model/factory/FactorySets.h"
#include "model/factory/FactoryTools.h"

namespace tambrel
{

Song buildHands()
{
    using namespace param;

    // The room size is not assigned, so this song keeps the default that Song gives it.
    Song song;
    song.tempo = 104.0;
    song.swing = 50;

    // A key left out keeps its normalised default, which is not the same as writing that number
    // here: Snap has no length, so it stays at 0.4, or 0.005 x 400^0.4 = about 0.055 s, while a
    // tweak of 0.4 would mean 0.4 s. Snap's density of 0.0 is written out because the default is
    // 0.5. Tumba, Conga and Quinto are one drum at 150, 200 and 262 Hz, with shorter decays as
    // they go up; their tension of 0.8 semitones is stored as 0.533. No voice here joins a choke
    // group.
    const FactoryVoice voices[] = {
        makeFactoryVoice ("Cajon bass", bodyMembrane, exciterHand, Choke::none, 88.0f, 0.25f,
                          { { tone, 0.3f }, { position, 0.05f }, { hardness, 0.4f }, { wires, 0.35f }, { wireTone, 0.3f } }),
        makeFactoryVoice ("Cajon slap", bodyMembrane, exciterHand, Choke::none, 240.0f, 0.18f,
                          { { position, 0.85f }, { hardness, 0.85f }, { click, 0.5f }, { wires, 0.5f }, { wireTone, 0.4f }, { room, 0.25f } }),
        makeFactoryVoice ("Conga slap", bodyMembrane, exciterHand, Choke::none, 280.0f, 0.12f,
                          { { tone, 0.6f }, { position, 0.75f }, { hardness, 0.95f }, { click, 0.7f }, { room, 0.25f }, { level, -2.0f }, { pan, 0.25f } }),
        makeFactoryVoice ("Snap", bodyAirPocket, exciterClap, Choke::none, 2000.0f, 0.04f,
                          { { hardness, 0.8f }, { click, 0.8f }, { density, 0.0f }, { room, 0.35f }, { level, -6.0f }, { pan, -0.3f } }),
        makeFactoryVoice ("Shaker", bodyAirPocket, exciterShaker, Choke::none, 3400.0f, 0.03f,
                          { { hardness, 0.7f }, { click, 0.8f }, { length, 0.08f }, { level, -9.0f }, { pan, 0.45f } }),
        makeFactoryVoice ("Cabasa", bodyShell, exciterShaker, Choke::none, 3500.0f, 0.05f,
                          { { hardness, 0.9f }, { click, 0.6f }, { length, 0.07f }, { density, 0.85f }, { level, -9.0f }, { pan, -0.45f } }),
        makeFactoryVoice ("Tambourine", bodyShell, exciterShaker, Choke::none, 2600.0f, 0.25f,
                          { { hardness, 0.8f }, { click, 0.4f }, { length, 0.14f }, { density, 0.25f }, { level, -8.0f }, { pan, -0.2f } }),
        makeFactoryVoice ("Tumba", bodyMembrane, exciterHand, Choke::none, 150.0f, 0.5f,
                          { { inharm, 0.42f }, { tension, 0.8f }, { position, 0.65f }, { click, 0.35f }, { room, 0.25f }, { pan, 0.35f } }),
        makeFactoryVoice ("Conga", bodyMembrane, exciterHand, Choke::none, 200.0f, 0.42f,
                          { { inharm, 0.42f }, { tension, 0.8f }, { position, 0.65f }, { click, 0.35f }, { room, 0.25f }, { pan, 0.15f } }),
        makeFactoryVoice ("Quinto", bodyMembrane, exciterHand, Choke::none, 262.0f, 0.36f,
                          { { inharm, 0.42f }, { tension, 0.8f }, { position, 0.65f }, { hardness, 0.65f }, { click, 0.35f }, { room, 0.25f }, { pan, -0.1f } }),
        makeFactoryVoice ("Guiro", bodyTube, exciterScrape, Choke::none, 700.0f, 0.15f,
                          { { tone, 0.6f }, { hardness, 0.8f }, { click, 0.5f }, { length, 0.25f }, { density, 0.55f }, { room, 0.25f }, { level, -6.0f }, { pan, -0.35f } }),
        makeFactoryVoice ("Triangle", bodyBar, exciterStick, Choke::none, 1300.0f, 3.5f,
                          { { tone, 0.9f }, { position, 0.85f }, { hardness, 1.0f }, { room, 0.3f }, { level, -12.0f }, { pan, 0.4f } }),
        makeFactoryVoice ("Agogo high", bodyShell, exciterStick, Choke::none, 900.0f, 0.45f,
                          { { tone, 0.6f }, { position, 0.2f }, { hardness, 0.95f }, { room, 0.25f }, { level, -7.0f }, { pan, 0.3f } }),
        makeFactoryVoice ("Agogo low", bodyShell, exciterStick, Choke::none, 660.0f, 0.5f,
                          { { tone, 0.6f }, { position, 0.2f }, { hardness, 0.95f }, { room, 0.25f }, { level, -7.0f }, { pan, 0.3f } }),
        makeFactoryVoice ("Claves", bodyBar, exciterStick, Choke::none, 2400.0f, 0.2f,
                          { { tone, 0.7f }, { position, 0.0f }, { hardness, 1.0f }, { click, 0.15f }, { room, 0.3f }, { level, -6.0f }, { pan, -0.3f } }),
        makeFactoryVoice ("Woodblock", bodyBlock, exciterStick, Choke::none, 800.0f, 0.12f,
                          { { tone, 0.6f }, { position, 0.2f }, { hardness, 0.95f }, { click, 0.4f }, { room, 0.25f }, { level, -5.0f }, { pan, 0.2f } }),
    };
    // The count given to setKitVoices is fixed at numVoices, so the list must really have that
    // many rows. The order remains the maintainer's job, since the lanes below address voices by
    // row.
    static_assert (sizeof (voices) / sizeof (voices[0]) == numVoices, "a kit has sixteen voices");
    setKitVoices (song.kit, "Hands", voices, numVoices);

    // Cajon bass, conga slap, tumba and conga take turns and never share a step: 0 and 8, then 4
    // and 12, then 10, then 6, 7, 14 and 15. A hit added to one lane is worth checking against the
    // other three.
    auto& p0 = setupPattern (song, 0, 16, 2, 4);
    parseLaneString (p0, 0, "X.......x.......", 0); // Cajon bass
    parseLaneString (p0, 2, "....x.......x...", 0); // Conga slap
    parseLaneString (p0, 4, "x.ox.ox.x.ox.ox.", 0); // Shaker
    parseLaneString (p0, 7, "..........x.....", 0); // Tumba
    parseLaneString (p0, 8, "......xx......xx", 0); // Conga
    // Five strokes on 0, 3, 6, 10 and 12, so the gaps are 3, 3, 4, 2 and 4 steps, which add up to
    // the 16 of the pattern.
    parseLaneString (p0, 14, "x..x..x...x.x...", 0); // Claves

    // Twelve steps with four beats per bar, so the lanes are best read in groups of three; Cabasa
    // puts its soft hit in the middle of each group.
    auto& p1 = setupPattern (song, 1, 12, 1, 4);
    parseLaneString (p1, 0, "x.....x.....", 0); // Cajon bass
    parseLaneString (p1, 5, "xoxxoxxoxxox", 0); // Cabasa
    parseLaneString (p1, 7, "x.....x..x..", 0); // Tumba
    parseLaneString (p1, 8, "...x.x....x.", 0); // Conga
    // Seven strokes with gaps of 2, 2, 1, 2, 2, 2 and 1 steps, which add up to 12. Agogo low marks
    // steps 0 and 6 beneath them.
    parseLaneString (p1, 12, "x.x.xx.x.x.x", 0); // Agogo high
    parseLaneString (p1, 13, "x.....x.....", 0); // Agogo low

    auto& p2 = setupPattern (song, 2, 16, 2, 4);
    parseLaneString (p2, 0, "X.....x...x.....", 0); // Cajon bass
    // The two accents on 4 and 12 are at velocity 127, and the 'o' on step 15 is a soft 58 that
    // leads back to the start.
    parseLaneString (p2, 1, "....X.......X..o", 0); // Cajon slap
    parseLaneString (p2, 4, "x.x.x.x.x.x.x.x.", 0); // Shaker
    parseLaneString (p2, 6, "............x...", 0); // Tambourine
    parseLaneString (p2, 15, "x..x..x..x..x..x", 15); // Woodblock

    // A run down the drums: Quinto on 0, 2, 4 and 6, Conga on 8 and 10, Tumba on 12 and 14, then
    // an accented slap on the last step. The lanes are written in row order, so the run reads from
    // the bottom line upwards.
    auto& p3 = setupPattern (song, 3, 16, 2, 4);
    parseLaneString (p3, 2, "...............X", 0); // Conga slap
    parseLaneString (p3, 7, "............x.x.", 0); // Tumba
    parseLaneString (p3, 8, "........x.x.....", 0); // Conga
    parseLaneString (p3, 9, "x.x.x.x.........", 0); // Quinto

    // Written through the references into song, after the resets that would have cleared it.
    // Pattern 1 keeps the value its reset gave it.
    p0.fill = 3;
    p2.fill = 3;

    // Each pair starts with an index from 0 to 3, all of them set up above.
    song.chain = { { 0, 4 }, { 1, 4 }, { 2, 4 }, { 3, 1 }, { 0, 4 } };
    return song;
}

} // namespace tambrel
