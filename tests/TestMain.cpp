// Entry point of tambrel_tests: JUCE's message manager is created once for the whole run, so
// tests can build processors (which own a timer) and components; editor tests that put a window
// on the desktop draw on a virtual display of the process's own (see PrivateDisplay.h).

#include "PrivateDisplay.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <memory>

#if defined(__linux__)
 #include <dlfcn.h>
#endif

namespace
{
#if defined(__linux__)
// Outside a standalone application JUCE leaves X errors to Xlib's default handler, which ends
// the process. On a bare virtual display (no window manager) JUCE asks for window-manager
// properties that do not exist there; those errors are harmless for the tests, so they are
// ignored instead.
int ignoreXError (void*, void*)
{
    return 0;
}

void keepRunningOnXErrors()
{
    using Handler = int (*) (void*, void*);
    if (void* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
    {
        if (auto setHandler = reinterpret_cast<Handler (*) (Handler)> (dlsym (x11, "XSetErrorHandler")))
            setHandler (ignoreXError);
    }
}
#else
void keepRunningOnXErrors() {}
#endif

class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        juce = std::make_unique<::juce::ScopedJuceInitialiser_GUI>();
        keepRunningOnXErrors();
    }
    void TearDown() override { juce.reset(); }

private:
    std::unique_ptr<::juce::ScopedJuceInitialiser_GUI> juce;
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Started before JUCE makes any thread (the server is forked) and only when tests run.
    std::unique_ptr<tambrel::testing::PrivateDisplay> display;
    if (! GTEST_FLAG_GET (list_tests))
        display = std::make_unique<tambrel::testing::PrivateDisplay>();

    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}
