#pragma once

// The editor rig on the Mixer page, with what the mixer tests share: the page's views, a watch
// on document edits and a way to run the audio side without a device.

#include "editor/EditorRig.h"
#include "editor/mixer/MixerView.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tambrel::testing
{

class MixerRig : public EditorRig
{
public:
    MixerRig()
    {
        click (*button ("Mixer"), { 10.0f, 10.0f });
    }

    MixerView& mixer() { return *find<MixerView>(); }
    ChannelStrip& strip (int voice) { return mixer().getStrip (voice); }
    EqPanel& eqPanel() { return mixer().getEqPanel(); }
    FxPanel& fxPanel() { return mixer().getFxPanel(); }

    // Runs blocks of silence-in, sound-out through processBlock, as a host would.
    void renderBlocks (int blocks, int blockSize = 512)
    {
        if (! prepared)
        {
            processor().prepareToPlay (48000.0, blockSize);
            prepared = true;
        }
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            processor().processBlock (buffer, midi);
        }
    }

private:
    bool prepared = false;
};

// What an action did to the document: how many version steps it took, and whether the
// snapshot published last (the one the audio thread picks up next) holds the result.
class EditWatch
{
public:
    explicit EditWatch (EditorRig& r) : rig (r), startVersion (version()) {}

    uint64_t steps() const { return version() - startVersion; }

    bool committed() const
    {
        const Song* pending = rig.processor().snapshots.pending();
        return pending != nullptr && pending->version == version();
    }

    // One version step, published.
    ::testing::AssertionResult oneCommittedEdit() const
    {
        if (steps() == 1 && committed())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << steps() << " version steps, "
                                             << (committed() ? "published" : "not published");
    }

private:
    uint64_t version() const { return rig.readSong ([] (const Song& s) { return s.version; }); }

    EditorRig& rig;
    uint64_t startVersion;
};

} // namespace tambrel::testing
