/*
 * Maps a program number to a built-in song through one table of names, descriptions and builder
 * functions. The table holds function pointers, so a song is built when buildFactorySet is called,
 * and anew on each call.
 */
#include "model/factory/FactorySets.h"

namespace tambrel
{

const FactorySet factorySets[numFactorySets] = {
    { "Studio", "A miked acoustic kit: felt beater, wired snare, hats on a pedal, toms, ride and crash.", buildStudio },
    { "Circuit", "Drum-machine shapes made physically: tension-swept heads, tight metal, a clap in a pocket of air.", buildCircuit },
    { "Hands", "Cajon, congas, agogos, guiro, shakers: hands and wood.", buildHands },
    { "Foundry", "Metal and bars: plates, a gong, bowed cymbal and bar, marimba, a scanned spring.", buildFoundry },
    { "Outside", "What drums can't do: blooming feedback, rising pitch, wires on a bell, beads in a tom.", buildOutside },
    { "Late Set", "Brushes, felt and a ride in triplet swing.", buildLateSet },
};

int factorySetCount() noexcept
{
    return numFactorySets;
}

juce::String factorySetName (int index)
{
    if (index < 0 || index >= numFactorySets)
        return {};

    return factorySets[index].name;
}

// Index 6 or -1 builds row 0, whereas factorySetName answers the same index with an empty string.
Song buildFactorySet (int index)
{
    if (index < 0 || index >= numFactorySets)
        index = 0;

    return factorySets[index].build();
}

} // namespace tambrel
