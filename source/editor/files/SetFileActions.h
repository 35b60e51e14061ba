#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tambrel
{

class SetFileDialogs;
class TambrelProcessor;

// The two set-file actions of the preset menu. Both ask through the dialogs and finish when
// the answers come back, on the message thread, and only while owner (the window that asked)
// still exists. The dialogs belong to that window.

// Asks for a set file and makes it the document. A file that cannot be one leaves the
// document as it was and says "That file couldn't be read."; a cancelled choice, or one that
// is not a file, does nothing.
void openSetFile (juce::Component& owner, TambrelProcessor&, SetFileDialogs&);

// Proposes the kit's name in the documents folder, asks where to save, gives the chosen name
// the set-file extension, asks before replacing an existing file of that final name, and
// writes the document there; a failed write says "That file couldn't be saved.".
void saveSetFile (juce::Component& owner, TambrelProcessor&, SetFileDialogs&);

} // namespace tambrel
