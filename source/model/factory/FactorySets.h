#pragma once

#include "model/Song.h"

namespace tambrel
{

// One built-in document: its display name (also its kit's name), a sentence
// about it, and the function that builds it. Nothing is read from disk.
struct FactorySet
{
    const char* name;
    const char* description;
    Song (*build)();
};

constexpr int numFactorySets = 6;

// The factory sets in program order; the index is the host's program number
// and row 0 is the document a new processor starts with.
extern const FactorySet factorySets[numFactorySets];

int factorySetCount() noexcept;

// The row's name for 0..5, an empty string for any other index.
juce::String factorySetName (int index);

// A new document from the row's builder for 0..5, from "Studio" for any other index.
Song buildFactorySet (int index);

Song buildStudio();
Song buildCircuit();
Song buildHands();
Song buildFoundry();
Song buildOutside();
Song buildLateSet();

} // namespace tambrel
