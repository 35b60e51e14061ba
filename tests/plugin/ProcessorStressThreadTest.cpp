// Many instances at once, as a session of a host with several of them has: the message
// thread creates and destroys processors while others play, each rendered by its own audio
// thread in blocks of random size, while a host thread of its own restores states and
// changes programs. Run under AddressSanitizer and ThreadSanitizer in CI.
//   TAMBREL_STRESS_INSTANCES  processors created in all (default 12)
//   TAMBREL_STRESS_AT_ONCE    processors alive at the same time (default 4)
//   TAMBREL_STRESS_SECONDS    seconds of audio each renders (default 1)

#include "engine/plugin/TambrelProcessor.h"
#include "model/setfile/PluginState.h"
#include "model/setfile/SongXml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace tambrel;

namespace
{
int setting (const char* name, int fallback)
{
    const char* value = std::getenv (name);
    return value != nullptr && std::atoi (value) > 0 ? std::atoi (value) : fallback;
}

// A state with every send and effect in use and a pattern that plays every voice.
juce::MemoryBlock busyState (int variant)
{
    Song song;
    song.tempo = 100.0 + 10.0 * variant;
    song.glue = 0.8f;
    song.delayFeedback = 0.9f;
    song.plateSize = 1.0f;
    song.roomSize = 0.9f;
    for (int v = 0; v < numVoices; ++v)
    {
        auto& voice = song.kit.voices[(size_t) v];
        voice.body = (v + variant) % bodyCount;
        voice.exciter = (v * 5 + variant) % exciterCount;
        voice.choke = v % 3;
        voice.params[param::room] = voice.params[param::delaySend] = voice.params[param::plateSend] = 1.0f;
        voice.params[param::eqOn] = 1.0f;
        voice.params[param::couple] = 0.5f;
        voice.params[param::drive] = 0.7f;
        voice.params[param::feedback] = 0.2f * (float) (v % 3);
        for (int step = v % 4; step < 16; step += 4)
            song.patterns[0].steps[(size_t) v][(size_t) step] = { 127, 100, (uint8_t) (1 + v % 4), 0, 0, v % 2 == 0, false };
        song.patterns[0].moves.push_back ({ v, v % 16, param::pitch, 0.9f });
    }

    juce::MemoryBlock blob;
    writePluginState (*writeSongXml (song), -6.0, variant % 6, blob);
    return blob;
}

// One processor in play: its audio thread and its host thread.
struct Instance
{
    Instance (int seed, const std::vector<juce::MemoryBlock>& states, int blocksToRender)
        : processor (std::make_unique<TambrelProcessor>()), random ((unsigned) seed)
    {
        maxBlock = 32 << (random() % 5); // 32 .. 512
        processor->prepareToPlay (random() % 2 == 0 ? 48000.0 : 44100.0, maxBlock);
        processor->playRequested = true;

        const auto audioSeed = random(), hostSeed = random();
        audio = std::thread ([this, blocksToRender, audioSeed] { render (blocksToRender, audioSeed); });
        host = std::thread ([this, &states, hostSeed] { restore (states, hostSeed); });
    }

    ~Instance() { join(); }

    void join()
    {
        if (audio.joinable())
            audio.join();
        if (host.joinable())
            host.join();
    }

    void render (int blocks, unsigned seed)
    {
        std::minstd_rand sizes (seed);
        juce::AudioBuffer<float> buffer (2, maxBlock * 2);
        juce::MidiBuffer midi;

        for (int b = 0; b < blocks; ++b)
        {
            // Mostly within the announced size, now and then beyond it, as some hosts do.
            const int length = 1 + (int) (sizes() % (unsigned) (b % 17 == 0 ? maxBlock * 2 : maxBlock));
            buffer.setSize (2, length, false, false, true);
            midi.clear();
            if (b % 5 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (10, 36 + (int) (sizes() % 12), (juce::uint8) 110), 0);
            processor->processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                    finite = finite && std::isfinite (buffer.getSample (ch, i));
        }

        rendered = true;
    }

    void restore (const std::vector<juce::MemoryBlock>& states, unsigned seed)
    {
        std::minstd_rand choices (seed);
        for (int turn = 0; ! rendered.load(); ++turn)
        {
            if (turn % 2 == 0)
            {
                const auto& state = states[choices() % states.size()];
                processor->setStateInformation (state.getData(), (int) state.getSize());
            }
            else
            {
                processor->setCurrentProgram ((int) (choices() % 6));
            }
            ++restores;
        }
    }

    std::unique_ptr<TambrelProcessor> processor;
    std::minstd_rand random;
    int maxBlock = 0;
    std::atomic<bool> rendered { false };
    std::atomic<int> restores { 0 };
    bool finite = true;
    std::thread audio, host;
};
} // namespace

TEST (ProcessorStressThread, ManyInstancesCreatedRenderedRestoredAndDestroyedAtOnce)
{
    const int instances = setting ("TAMBREL_STRESS_INSTANCES", 12);
    const int atOnce = setting ("TAMBREL_STRESS_AT_ONCE", 4);
    const int blocksEach = setting ("TAMBREL_STRESS_SECONDS", 1) * 48000 / 128; // about that long, blocks of 128 on average

    std::vector<juce::MemoryBlock> states;
    for (int variant = 0; variant < 4; ++variant)
        states.push_back (busyState (variant));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    std::vector<std::unique_ptr<Instance>> playing ((size_t) atOnce);
    int created = 0, restores = 0;
    bool allFinite = true;

    // The message thread's part: replace each instance that has finished by a new one, until
    // all have played, so that creation and destruction overlap the others' work.
    while (created < instances || std::any_of (playing.begin(), playing.end(), [] (auto& i) { return i != nullptr; }))
    {
        for (auto& slot : playing)
        {
            if (slot != nullptr && slot->rendered.load())
            {
                slot->join();
                restores += slot->restores.load();
                allFinite = allFinite && slot->finite;
                slot.reset();
            }

            if (slot == nullptr && created < instances)
                slot = std::make_unique<Instance> (created++, states, blocksEach);
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    EXPECT_TRUE (allFinite);
    EXPECT_GT (restores, 0);
    std::printf ("[ figures  ] %d instances, %d at once, %d blocks each, %d restores and program changes, %.1f s\n",
                 instances, atOnce, blocksEach, restores, (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0);
}
