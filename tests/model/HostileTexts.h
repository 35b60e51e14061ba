#pragma once

// Set-file texts built to hurt the reader, shared by the tests of every path that reads one:
// the set-file reader, the plug-in state, the "Open..." action and the processor's restore.

#include <juce_core/juce_core.h>

#include <functional>

namespace tambrel::testing
{

// "<Tambrel version="1">" with levels - 1 elements nested inside it, each in the last.
inline juce::String nestedSetText (int levels)
{
    juce::MemoryOutputStream out;
    out << "<Tambrel version=\"1\">";
    for (int i = 1; i < levels; ++i)
        out << "<a>";
    for (int i = 1; i < levels; ++i)
        out << "</a>";
    out << "</Tambrel>";
    return out.toString();
}

// A root with count attributes of distinct names: a0="0" a1="1" ...
inline juce::String distinctAttributeNamesText (int count)
{
    juce::MemoryOutputStream out;
    out << "<Tambrel";
    for (int i = 0; i < count; ++i)
        out << " a" << i << "=\"" << i << "\"";
    out << "/>";
    return out.toString();
}

// The text in the framework's binary XML envelope, as a host hands a state back; built by
// hand, since copyXmlToBinary would need the text parsed first.
inline juce::MemoryBlock stateBlobFor (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    out << text;
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Runs the job on a thread with a 1 MB stack, the size of a host's message thread on Windows,
// and waits for it.
inline bool runOnOneMegabyteStack (std::function<void()> job)
{
    struct Runner final : juce::Thread
    {
        explicit Runner (std::function<void()> j) : juce::Thread ("1 MB stack", 1024 * 1024), job (std::move (j)) {}
        void run() override { job(); }
        std::function<void()> job;
    };

    Runner runner (std::move (job));
    if (! runner.startThread())
        return false;
    runner.waitForThreadToExit (-1);
    return true;
}

} // namespace tambrel::testing
