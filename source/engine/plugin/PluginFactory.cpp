#include "engine/plugin/TambrelProcessor.h"

// The entry point every framework wrapper (standalone, VST3, LV2) calls.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new tambrel::TambrelProcessor();
}
