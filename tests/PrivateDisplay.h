#pragma once

// A virtual X display of this test process's own. Test processes run side by side (ctest -j)
// and their editor windows would otherwise share one display, where a window opened by one
// process takes the keyboard focus from another: a text field that commits on losing the focus
// then closes in the middle of a test. Each process draws on its own Xvfb instead, started here
// and stopped when the process ends (also when it crashes).

#include <sys/types.h>

namespace tambrel::testing
{

class PrivateDisplay
{
public:
    // Starts Xvfb and points DISPLAY at it. Without Xvfb the display already set is kept, with a
    // warning.
    PrivateDisplay();
    ~PrivateDisplay();

    PrivateDisplay (const PrivateDisplay&) = delete;
    PrivateDisplay& operator= (const PrivateDisplay&) = delete;

private:
    pid_t server = -1;
};

} // namespace tambrel::testing
