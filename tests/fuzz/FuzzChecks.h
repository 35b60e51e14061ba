#pragma once

#include "model/Song.h"

#include <juce_core/juce_core.h>

namespace tambrel::fuzz
{

// Stops the run (abort, which libFuzzer reports as a crash) when a document that the
// reader produced breaks a range that the engine and the editor rely on.
void checkDocumentRanges (const Song& song);

// Stops the run when writing the document and reading it back does not give the same
// set-file text again: a set saved today must load identically.
void checkRoundTrip (const Song& song);

// Stops the run when the guarded parser let through a tree beyond the text limits that its
// scan promises: nested deeper, or with more elements, attributes or attribute names.
void checkTreeWithinLimits (const juce::XmlElement& root);

} // namespace tambrel::fuzz
