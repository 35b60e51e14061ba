// Entry point of tambrel_host_test: the main thread is the host's message thread for the whole
// run, as in a real host; tests pump it while their audio and edit threads work.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
