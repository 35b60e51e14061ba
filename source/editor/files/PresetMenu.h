#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tambrel
{

class TambrelProcessor;

// The preset button's menu: a factory set whole or only its kit, then opening and saving
// set files. Each item acts when chosen, and only while owner (the window that showed the
// menu) still exists.
juce::PopupMenu buildPresetMenu (juce::Component& owner, TambrelProcessor&, std::function<void()> openFile,
                                 std::function<void()> saveFile);

} // namespace tambrel
