/*
 * Builds one factory song, a kit of sixteen voices with three patterns and a play order, and hands
 * it back by value. The voice table comes first because its order decides what the lane numbers in
 * the patterns mean: lane 10 plays the eleventh entry. The table goes into the song's kit, then
 * each pattern is set up and its lanes are filled from step strings. The fill links and the chain
 * come last, as both refer to patterns by index.
 */
#include "model/factory/FactorySets.h"
#include "model/factory/FactoryTools.h"

namespace tambrel
{

// Starts from a default Song, so whatever is not assigned here, such as humanize or the room size,
// keeps that type's own default. Each call builds a separate document.
Song buildLateSet()
{
    using namespace param;

    Song song;
    song.tempo = 132.0;
    // 50 is the lowest swing the set-file reader accepts (it clamps to 50..75). The uneven feel
    // comes from where the hits sit in groups of three steps instead.
    song.swing = 50;

    // The position in this table is the lane number, so moving an entry means renumbering the
    // parseLaneString calls below. The three hats share body, tuning numbers and Choke::group1 and
    // differ mainly in clamp: 0.85 closed, 1.0 foot, 0.15 open. Values such as a level of -8 or a
    // pan of -0.35 fall outside the 0..1 that set-file voice parameters are clamped to, so they
    // are not in that stored form.
    const FactoryVoice voices[] = {
        makeFactoryVoice ("Kick felt", bodyMembrane, exciterStick, Choke::none, 60.0f, 0.5f,
                          { { tone, 0.3f }, { tension, 1.0f }, { position, 0.1f }, { hardness, 0.15f }, { click, 0.1f }, { level, -4.0f } }),
        makeFactoryVoice ("Brush swish", bodyMembrane, exciterBrush, Choke::none, 190.0f, 0.4f,
                          { { hardness, 0.55f }, { click, 0.5f }, { length, 0.45f }, { wires, 0.6f }, { room, 0.3f }, { level, -3.0f } }),
        makeFactoryVoice ("Brush tap", bodyMembrane, exciterBrush, Choke::none, 190.0f, 0.35f,
                          { { position, 0.4f }, { click, 0.5f }, { length, 0.03f }, { wires, 0.6f }, { room, 0.3f }, { level, -2.0f } }),
        makeFactoryVoice ("Cross stick", bodyBlock, exciterStick, Choke::none, 600.0f, 0.1f,
                          { { tone, 0.6f }, { position, 0.35f }, { hardness, 0.95f }, { click, 0.5f }, { room, 0.3f }, { level, -5.0f } }),
        makeFactoryVoice ("Hat closed", bodyCymbal, exciterStick, Choke::group1, 360.0f, 1.8f,
                          { { tone, 0.75f }, { clamp, 0.85f }, { position, 0.55f }, { hardness, 0.75f }, { click, 0.12f }, { level, -8.0f }, { pan, 0.3f } }),
        makeFactoryVoice ("Hat foot", bodyCymbal, exciterStick, Choke::group1, 360.0f, 1.8f,
                          { { tone, 0.7f }, { clamp, 1.0f }, { position, 0.55f }, { hardness, 0.25f }, { level, -7.0f }, { pan, 0.3f } }),
        makeFactoryVoice ("Hat open", bodyCymbal, exciterStick, Choke::group1, 360.0f, 1.8f,
                          { { tone, 0.7f }, { clamp, 0.15f }, { position, 0.55f }, { level, -9.0f }, { pan, 0.3f } }),
        makeFactoryVoice ("Floor tom", bodyMembrane, exciterStick, Choke::none, 84.0f, 0.9f,
                          { { tone, 0.4f }, { tension, 1.0f }, { position, 0.3f }, { hardness, 0.25f }, { click, 0.1f }, { room, 0.35f }, { level, -2.0f }, { pan, 0.35f } }),
        makeFactoryVoice ("Rack tom", bodyMembrane, exciterStick, Choke::none, 118.0f, 0.75f,
                          { { tone, 0.4f }, { tension, 1.0f }, { position, 0.3f }, { hardness, 0.25f }, { click, 0.1f }, { room, 0.35f }, { level, -2.0f } }),
        makeFactoryVoice ("High tom", bodyMembrane, exciterStick, Choke::none, 155.0f, 0.6f,
                          { { tone, 0.4f }, { tension, 1.0f }, { position, 0.3f }, { hardness, 0.25f }, { click, 0.1f }, { room, 0.35f }, { level, -2.0f }, { pan, -0.3f } }),
        makeFactoryVoice ("Ride", bodyCymbal, exciterStick, Choke::none, 280.0f, 6.0f,
                          { { tone, 0.65f }, { position, 0.45f }, { hardness, 0.75f }, { click, 0.5f }, { room, 0.3f }, { level, -6.0f }, { pan, -0.35f } }),
        makeFactoryVoice ("Crash", bodyCymbal, exciterStick, Choke::none, 230.0f, 3.5f,
                          { { tone, 0.7f }, { position, 0.85f }, { hardness, 0.5f }, { click, 0.15f }, { room, 0.35f }, { level, -6.0f }, { pan, 0.4f } }),
        makeFactoryVoice ("Ride bell", bodyCymbal, exciterStick, Choke::none, 280.0f, 4.0f,
                          { { tone, 0.7f }, { position, 0.03f }, { hardness, 1.0f }, { click, 0.5f }, { room, 0.3f }, { level, -8.0f }, { pan, -0.35f } }),
        makeFactoryVoice ("Brushed ride", bodyCymbal, exciterBrush, Choke::none, 280.0f, 4.0f,
                          { { tone, 0.65f }, { hardness, 0.7f }, { click, 0.3f }, { length, 0.3f }, { room, 0.3f }, { level, -6.0f }, { pan, -0.35f } }),
        makeFactoryVoice ("Sizzle ride", bodyCymbal, exciterStick, Choke::none, 265.0f, 6.0f,
                          { { tone, 0.7f }, { position, 0.45f }, { hardness, 0.75f }, { click, 0.4f }, { room, 0.3f }, { level, -7.0f }, { pan, -0.35f }, { rivets, 0.7f } }),
        makeFactoryVoice ("Triangle", bodyBar, exciterStick, Choke::none, 1250.0f, 3.0f,
                          { { tone, 0.9f }, { position, 0.85f }, { hardness, 1.0f }, { room, 0.35f }, { level, -13.0f }, { pan, 0.4f } }),
    };
    // The array takes its size from its entries, while the call below passes numVoices as the
    // count. This stops the build if the two ever differ.
    static_assert (sizeof (voices) / sizeof (voices[0]) == numVoices, "a kit has sixteen voices");
    setKitVoices (song.kit, "Late Set", voices, numVoices);

    // The reference matters: a plain auto would copy the pattern, and the lanes and the fill set
    // later would never reach the song.
    auto& p0 = setupPattern (song, 0, 12, 1, 4);
    parseLaneString (p0, 0, "g..g..g..g..", 0); // Kick felt
    parseLaneString (p0, 1, "x.....x.....", 0); // Brush swish
    parseLaneString (p0, 2, ".........o..", 0); // Brush tap
    parseLaneString (p0, 5, "...x.....x..", 0); // Hat foot
    // Hits fall on steps 0, 3, 5, 6, 9 and 11. In groups of three that is one hit, then two with
    // the second on the last third, and the same again. The foot hat on 3 and 9 marks the second
    // and fourth groups.
    parseLaneString (p0, 10, "X..x.xx..x.x", 0); // Ride

    auto& p1 = setupPattern (song, 1, 24, 1, 4);
    parseLaneString (p1, 0, "g..g..g..g..g..g..g..g.o", 0); // Kick felt
    parseLaneString (p1, 1, "x.....x.....x.....x.....", 0); // Brush swish
    parseLaneString (p1, 5, "...x.....x.....x.....x..", 0); // Hat foot
    // The ride covers steps 0 to 11 and leaves the second half empty for the sizzle ride, which
    // takes the figure over at step 12.
    parseLaneString (p1, 10, "X..x.xx..x.x............", 0); // Ride
    parseLaneString (p1, 13, ".....o........o.....o...", 0); // Brushed ride
    parseLaneString (p1, 14, "............X..x.xX..x.x", 0); // Sizzle ride

    // The same three-hit figure steps down the toms four steps at a time: high on 0, 2, 3, rack on
    // 4, 6, 7 and floor on 8, 10, 11. Groups of four thus cross the foot hat, which keeps to 3 and
    // 9.
    auto& p2 = setupPattern (song, 2, 12, 1, 4);
    parseLaneString (p2, 5, "...x.....x..", 0); // Hat foot
    parseLaneString (p2, 7, "........x.xx", 0); // Floor tom
    parseLaneString (p2, 8, "....x.xx....", 0); // Rack tom
    parseLaneString (p2, 9, "x.xx........", 0); // High tom

    // The fill is a pattern index, and -1 is what the set-file reader takes when there is none.
    // Pattern 2 is the fill itself and names no other.
    p0.fill = 2;
    p1.fill = 2;

    // Each item is a pattern and its repeats, so this is 48 + 96 + 12 + 96 = 252 steps.
    song.chain = { { 0, 4 }, { 1, 4 }, { 2, 1 }, { 1, 4 } };
    return song;
}

} // namespace tambrel
