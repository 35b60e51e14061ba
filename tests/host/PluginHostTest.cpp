// The built VST3 and LV2 plug-ins, loaded and driven through JUCE's hosting classes exactly as
// a host does. Every test runs once per format.

#include "AllocationCounter.h"
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <limits>
#include <thread>
#include <vector>

namespace tambrel::host
{
namespace
{
const juce::StringArray factoryProgramNames { "Studio", "Circuit", "Hands", "Foundry", "Outside", "Late Set" };
constexpr int drumChannel = 10;
constexpr int kickNote = 36;

int expectedLatency (double sampleRate)
{
    return std::max (8, (int) std::lround (0.0015 * sampleRate));
}

struct OutputScan
{
    bool finite = true;
    bool denormal = false;
    float peak = 0.0f;
};

void scanBlock (const BlockRunner& runner, OutputScan& scan)
{
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* samples = runner.channel (ch);
        for (int i = 0; i < runner.lastBlockSize(); ++i)
        {
            const float x = samples[i];
            if (! std::isfinite (x))
                scan.finite = false;
            else if (x != 0.0f && std::fpclassify (x) == FP_SUBNORMAL)
                scan.denormal = true;
            else
                scan.peak = std::max (scan.peak, std::abs (x));
        }
    }
}

juce::MemoryBlock stateOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}

// JUCE's LV2 host lists the presets in no fixed order, so programs are chosen by name.
int programIndexNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        if (plugin.getProgramName (i) == name)
            return i;
    ADD_FAILURE() << "no program named " << name;
    return 0;
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

class HostedTambrel : public ::testing::TestWithParam<Format>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 48000.0, int blockSize = 512)
    {
        juce::String error;
        auto plugin = instantiateTambrel (GetParam(), sampleRate, blockSize, error);
        EXPECT_NE (plugin, nullptr) << formatName (GetParam()) << ": " << error;
        return plugin;
    }

    bool isLv2() const { return GetParam() == Format::lv2; }
};

std::string formatLabel (const ::testing::TestParamInfo<Format>& info) { return formatName (info.param); }

// ---------------------------------------------------------------------------------------------

TEST_P (HostedTambrel, PresentsItsIdentityBusesAndMidiInput)
{
    juce::String error;
    const auto description = describeTambrel (GetParam(), error);
    ASSERT_TRUE (description.has_value()) << error;

    EXPECT_EQ (description->name, "Tambrel");
    EXPECT_EQ (description->manufacturerName, "Halvorn");
    EXPECT_TRUE (description->isInstrument);
    if (! isLv2()) // the LV2 Turtle carries no version string that JUCE's scanner reads
        EXPECT_EQ (description->version, "1.0.2");

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), "Tambrel");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getBusCount (true), 0) << "an instrument has no audio input";
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getBus (false, 0)->getNumberOfChannels(), 2);
}

TEST_P (HostedTambrel, VolumeParameterRunsFromMinus60To6DbWithZeroAsDefault)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    auto* volume = findVolumeParameter (*plugin);
    ASSERT_NE (volume, nullptr) << "no parameter named Volume";

    if (! isLv2()) // JUCE 7's LV2 host never reads a parameter's unit
        EXPECT_EQ (volume->getLabel(), "dB");
    EXPECT_NEAR (volume->getDefaultValue(), 60.0f / 66.0f, 1.0e-4f) << "default is not 0 dB";

    struct Row { float normalised; double decibels; };
    for (const Row row : { Row { 0.0f, -60.0 }, Row { 60.0f / 66.0f, 0.0 }, Row { 1.0f, 6.0 } })
    {
        const auto text = volume->getText (row.normalised, 32);
        EXPECT_NEAR (text.getDoubleValue(), row.decibels, 0.051) << "text for " << row.normalised << ": " << text;
    }
}

TEST_P (HostedTambrel, OffersTheSixFactorySetsAsNamedPrograms)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->getNumPrograms(), 6);

    // JUCE's LV2 host lists the presets in no fixed order: compare the names as a set there.
    juce::StringArray names;
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        names.add (plugin->getProgramName (i));
    if (isLv2())
    {
        names.sort (false);
        auto expected = factoryProgramNames;
        expected.sort (false);
        EXPECT_EQ (names, expected);
    }
    else
    {
        EXPECT_EQ (names, factoryProgramNames);
    }
}

TEST_P (HostedTambrel, ReportsTheLimiterLookAheadAsLatency)
{
    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (sampleRate);
        auto plugin = load (sampleRate, 512);
        ASSERT_NE (plugin, nullptr);
        BlockRunner runner (*plugin, sampleRate, 512, 512);
        runner.prepare();
        runner.process (512); // JUCE's LV2 host learns the latency from the first block's output port
        pumpMessages (50);    // and its VST3 host from a restart request handled on the message thread
        EXPECT_EQ (plugin->getLatencySamples(), expectedLatency (sampleRate));
        plugin->releaseResources();
    }
}

TEST_P (HostedTambrel, ReportsAnEightSecondTail)
{
    if (isLv2())
        GTEST_SKIP() << "JUCE's LV2 host has no way to read a tail and always reports 0";
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    EXPECT_DOUBLE_EQ (plugin->getTailLengthSeconds(), 8.0);
}

TEST_P (HostedTambrel, StateRestoredIntoASecondInstanceGivesIdenticalBytes)
{
    auto first = load();
    ASSERT_NE (first, nullptr);
    // Move away from the defaults, so the round trip carries something. JUCE's LV2 host hands
    // a parameter change to the plug-in in the next block, so one block runs after it.
    BlockRunner firstRunner (*first, 48000.0, 512, 512);
    firstRunner.prepare();
    first->setCurrentProgram (programIndexNamed (*first, "Foundry"));
    if (auto* volume = findVolumeParameter (*first))
        volume->setValueNotifyingHost (0.5f);
    firstRunner.process (512);
    pumpMessages (50);
    const auto saved = stateOf (*first);
    ASSERT_GT (saved.getSize(), 0u);

    auto second = load();
    ASSERT_NE (second, nullptr);
    // Prepared before the restore: JUCE's LV2 host builds a new instance at every prepare.
    BlockRunner runner (*second, 48000.0, 512, 512);
    runner.prepare();
    const auto untouched = stateOf (*second);
    EXPECT_NE (untouched, saved) << "a fresh instance already equals the edited one: the test proves nothing";

    second->setStateInformation (saved.getData(), (int) saved.getSize());
    pumpMessages (50);
    EXPECT_EQ (stateOf (*second), saved);

    // The host's view of every parameter follows the restored state: the VST3 host reads it
    // back from the controller, the LV2 host from the patch message the plug-in sends in the
    // next block. A restore that set the volume without telling the host would leave the LV2
    // host showing one level while another plays.
    runner.process (512);
    pumpMessages (50);
    if (auto* volume = findVolumeParameter (*second); volume != nullptr)
        EXPECT_NEAR (volume->getValue(), 0.5f, 1.0e-3f);
    if (! isLv2())
        EXPECT_EQ (second->getCurrentProgram(), programIndexNamed (*second, "Foundry"));
}

TEST_P (HostedTambrel, ProgramChangesFromTheHostLoadEachFactorySet)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    std::vector<juce::MemoryBlock> states;
    for (const auto& name : factoryProgramNames)
    {
        const int index = programIndexNamed (*plugin, name);
        plugin->setCurrentProgram (index);
        pumpMessages (20);
        EXPECT_EQ (plugin->getCurrentProgram(), index) << name;
        states.push_back (stateOf (*plugin));
    }

    for (size_t a = 0; a < states.size(); ++a)
        for (size_t b = a + 1; b < states.size(); ++b)
            EXPECT_NE (states[a], states[b]) << factoryProgramNames[(int) a] << " and "
                                             << factoryProgramNames[(int) b] << " give the same document";

    // Out of range: ignored, the last program and its document stay. JUCE 7's VST3 host
    // clamps the index before the plug-in sees it (99 becomes the last program, -1 the
    // first), yet reports and stores its own unclamped program parameter; there the
    // plug-in's own part of the state (the component's) shows that nothing changed.
    const auto before = stateOf (*plugin);
    const int last = plugin->getCurrentProgram();
    plugin->setCurrentProgram (99);
    if (isLv2())
        plugin->setCurrentProgram (-1);
    pumpMessages (20);
    if (isLv2())
    {
        EXPECT_EQ (plugin->getCurrentProgram(), last);
        EXPECT_EQ (stateOf (*plugin), before);
    }
    else
    {
        auto componentState = [] (const juce::MemoryBlock& state)
        {
            const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
            return xml != nullptr ? xml->getChildElementAllSubText ("IComponent", {}) : juce::String();
        };
        EXPECT_FALSE (componentState (before).isEmpty());
        EXPECT_EQ (componentState (stateOf (*plugin)), componentState (before));
    }
}

// Blocks of every kind a host sends: single samples, odd sizes, the usual powers of two, empty
// blocks and (LV2 only) blocks twice the announced size, at the three common sample rates,
// while the host's transport plays and drum notes arrive.
//
// VST3 forbids blocks longer than the announced maximum, and JUCE's VST3 wrapper relies on it:
// it hands processBlock a scratch buffer of exactly the announced size, so a longer block
// overruns the heap inside the wrapper before the plug-in's code can tell. The LV2 wrapper
// grows its buffer instead, so there the plug-in itself must cope with the longer block.
TEST_P (HostedTambrel, ProcessesEveryBlockSizeAtEverySampleRateWithFiniteOutput)
{
    constexpr int announced = 512;
    const std::vector<int> withinAnnounced { 1, 17, 64, 0, 127, 128, 256, 333, 512, 1, 100, 0, 99, 64, 7 };
    const std::vector<int> beyondAnnounced { 1, 17, 64, 0, 127, 128, 256, 333, 512, 1, 1000, 1024, 0, 999, 64, 7 };
    const auto& sizes = isLv2() ? beyondAnnounced : withinAnnounced;

    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (sampleRate);
        auto plugin = load (sampleRate, announced);
        ASSERT_NE (plugin, nullptr);
        BlockRunner runner (*plugin, sampleRate, announced, 2 * announced);
        runner.prepare();
        runner.playHead().setPlaying (true, 123.0);

        OutputScan scan;
        juce::int64 nextNote = 0;
        while (runner.samplesProcessed() < (juce::int64) (3.0 * sampleRate))
        {
            for (const int size : sizes)
            {
                if (nextNote >= runner.samplesProcessed() && nextNote < runner.samplesProcessed() + size)
                {
                    runner.addNoteOn ((int) (nextNote - runner.samplesProcessed()), kickNote, 110, drumChannel);
                    nextNote += (juce::int64) (0.25 * sampleRate);
                }
                runner.process (size);
                scanBlock (runner, scan);
            }
        }

        EXPECT_TRUE (scan.finite) << "NaN or infinity in the output";
        EXPECT_FALSE (scan.denormal) << "denormal samples in the output";
        EXPECT_LE (scan.peak, 1.0f) << "the limiter lets peaks above full scale through";
        EXPECT_GT (scan.peak, 1.0e-3f) << "three seconds of playback and drum notes made no sound";
        plugin->releaseResources();
    }
}

TEST_P (HostedTambrel, DrumNoteSoundsAtItsOffsetPlusTheLatency)
{
    struct Case { double sampleRate; int blockSize; int offset; };
    for (const Case c : { Case { 48000.0, 512, 100 }, Case { 44100.0, 256, 255 }, Case { 96000.0, 480, 0 } })
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, offset " + juce::String (c.offset));
        auto plugin = load (c.sampleRate, c.blockSize);
        ASSERT_NE (plugin, nullptr);
        BlockRunner runner (*plugin, c.sampleRate, c.blockSize, c.blockSize);
        runner.prepare();

        // A stopped transport plays nothing: let everything settle into silence first.
        for (int i = 0; i < 8; ++i)
            runner.process (c.blockSize);

        const juce::int64 noteAt = runner.samplesProcessed() + c.offset;
        runner.addNoteOn (c.offset, kickNote, 127, drumChannel);

        juce::int64 onset = -1;
        while (onset < 0 && runner.samplesProcessed() < noteAt + (juce::int64) c.sampleRate / 2)
        {
            const auto blockStart = runner.samplesProcessed();
            runner.process (c.blockSize);
            for (int i = 0; i < c.blockSize && onset < 0; ++i)
                if (std::abs (runner.channel (0)[i]) > 1.0e-6f || std::abs (runner.channel (1)[i]) > 1.0e-6f)
                    onset = blockStart + i;
        }

        pumpMessages (50);
        const int latency = plugin->getLatencySamples();
        EXPECT_EQ (latency, expectedLatency (c.sampleRate));
        ASSERT_GE (onset, 0) << "the drum note made no sound";
        // The first audible sample may trail the hit by a sample or two while the exciter's
        // pulse rises from zero; never earlier than the hit itself.
        EXPECT_GE (onset, noteAt + latency) << "sound before the note plus the reported latency";
        EXPECT_LE (onset, noteAt + latency + 3) << "the note sounds late";
        plugin->releaseResources();
    }
}

TEST_P (HostedTambrel, AllocationCounterSeesAllocationsInsideThePlugin)
{
    // Guards the zero-allocation test below: if the plug-in's heap calls bypassed the counter,
    // zero would prove nothing.
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    resetCountedHeapCalls();
    {
        CountHeapCallsOnThisThread counting;
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
    }
    EXPECT_GT (countedHeapCalls().allocations, 0u);
}

// Steady playback: the host transport plays the default pattern and drum notes arrive, while
// another thread restores states, switches programs and moves the volume (each commits a new
// document to the audio thread), and the message thread runs the plug-in's timers. The audio
// thread must not touch the heap at all.
TEST_P (HostedTambrel, SteadyPlaybackMakesNoHeapCallsWhileAnotherThreadCommitsEdits)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    auto plugin = load (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);

    // Two different documents to alternate between.
    plugin->setCurrentProgram (programIndexNamed (*plugin, "Circuit"));
    pumpMessages (20);
    const auto stateA = stateOf (*plugin);
    plugin->setCurrentProgram (programIndexNamed (*plugin, "Outside"));
    pumpMessages (20);
    const auto stateB = stateOf (*plugin);
    ASSERT_NE (stateA, stateB);
    auto* volume = findVolumeParameter (*plugin);
    ASSERT_NE (volume, nullptr);

    BlockRunner runner (*plugin, sampleRate, blockSize, blockSize);
    runner.prepare();
    runner.playHead().setPlaying (true, 128.0);

    std::atomic<bool> audioDone { false };
    std::atomic<bool> editsDone { false };
    std::atomic<int> editsMade { 0 };
    OutputScan scan;
    double worstBlockSeconds = 0.0;
    int countedBlocks = 0;

    resetCountedHeapCalls();
    std::thread audio ([&] {
        const auto blockPeriod = std::chrono::duration<double> (blockSize / sampleRate / 2.0);
        auto next = std::chrono::steady_clock::now();
        // Warm-up: first blocks after prepare, uncounted. Then count until the edits are done
        // and a little beyond, paced at twice real time so the timers get to run.
        for (int block = 0; block < 100 || ! editsDone.load() || block < countedBlocks + 100; ++block)
        {
            if (block % 40 == 0)
                runner.addNoteOn (block % blockSize, kickNote + (block / 40) % 8, 100, drumChannel);

            if (block < 100)
            {
                runner.process (blockSize);
            }
            else
            {
                {
                    CountHeapCallsOnThisThread counting;
                    runner.process (blockSize);
                }
                worstBlockSeconds = std::max (worstBlockSeconds, runner.lastBlockSeconds());
                if (! editsDone.load())
                    countedBlocks = block;
            }
            scanBlock (runner, scan);
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockPeriod);
            std::this_thread::sleep_until (next);
        }
        audioDone = true;
    });

    std::thread editor ([&] {
        std::this_thread::sleep_for (std::chrono::milliseconds (1200)); // past the warm-up
        for (int i = 0; i < 16; ++i)
        {
            const auto& state = (i % 2 == 0) ? stateA : stateB;
            plugin->setStateInformation (state.getData(), (int) state.getSize());
            volume->setValueNotifyingHost ((float) (i % 5) / 5.0f);
            if (i % 4 == 3)
                plugin->setCurrentProgram ((i / 4) % 6);
            ++editsMade;
            std::this_thread::sleep_for (std::chrono::milliseconds (60));
        }
        plugin->setStateInformation (stateB.getData(), (int) stateB.getSize());
        editsDone = true;
    });

    while (! audioDone.load())
        pumpMessages (5);
    audio.join();
    editor.join();
    pumpMessages (50);

    const auto heap = countedHeapCalls();
    std::cout << "[ figures  ] " << formatName (GetParam()) << ": " << countedBlocks - 100
              << " blocks of " << blockSize << " counted, " << editsMade.load() << " edits, "
              << heap.allocations << " allocations and " << heap.frees
              << " frees on the audio thread, worst block " << worstBlockSeconds * 1000.0 << " ms (budget "
              << blockSize / sampleRate * 1000.0 << " ms)" << std::endl;
    RecordProperty ("audioThreadAllocations", (int) heap.allocations);
    RecordProperty ("worstBlockMicroseconds", (int) (worstBlockSeconds * 1.0e6));

    EXPECT_EQ (heap.allocations, 0u) << "the audio thread allocated";
    EXPECT_EQ (heap.frees, 0u) << "the audio thread freed memory";
    EXPECT_TRUE (scan.finite);
    EXPECT_FALSE (scan.denormal);
    EXPECT_GT (scan.peak, 1.0e-3f) << "steady playback made no sound";
    EXPECT_EQ (stateOf (*plugin), stateB) << "the state restored last, from another thread, did not stick";
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedTambrel, ::testing::Values (Format::vst3, Format::lv2), formatLabel);
} // namespace
} // namespace tambrel::host
