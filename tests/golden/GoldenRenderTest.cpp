// Golden renders: the whole processor playing each factory set, and a heavy kit with every
// body, send and effect at work, reduced to one digest per render and compared with the
// stored references bit for bit. Any change to the sound, however small, fails here.
//
// The references are written only on purpose: run the tests with TAMBREL_WRITE_GOLDEN=1 and
// commit tests/golden/renders.txt with the change that explains why the sound moved.
//
// TAMBREL_DUMP_GOLDEN=<folder> also writes every render there as raw 32-bit floats (left
// block, right block, ...), so two builds can be compared sample by sample when a change
// is meant to move the sound by less than anyone can hear.

#include "engine/plugin/TambrelProcessor.h"
#include "model/factory/FactorySets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

using namespace tambrel;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr double seconds = 4.0;

    // How long a render plays, and how long it then listens to the tails with the host's
    // transport stopped.
    struct RenderLength
    {
        double playing = seconds;
        double stopped = 0.0;
    };

    // A host whose transport rolls from beat 0 at a fixed tempo, advancing by each block.
    struct RollingHost : juce::AudioPlayHead
    {
        double bpm = 120.0;
        int64_t samplePosition = 0;
        bool playing = true;

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (playing);
            info.setBpm (bpm);
            info.setTimeInSamples (samplePosition);
            info.setPpqPosition ((double) samplePosition / sampleRate * bpm / 60.0);
            return info;
        }
    };

    // FNV-1a over the bit patterns of every output sample, left then right per block.
    struct Digest
    {
        uint64_t value = 14695981039346656037ull;

        void add (const float* samples, int count)
        {
            for (int i = 0; i < count; ++i)
            {
                uint32_t bits;
                std::memcpy (&bits, samples + i, sizeof bits);
                for (int byte = 0; byte < 4; ++byte)
                {
                    value ^= (bits >> (8 * byte)) & 0xffu;
                    value *= 1099511628211ull;
                }
            }
        }
    };

    void dumpRender (const std::string& name, const std::vector<float>& samples)
    {
        const char* folder = std::getenv ("TAMBREL_DUMP_GOLDEN");
        if (folder == nullptr || *folder == 0)
            return;
        std::ofstream out (juce::File (folder).getChildFile (name + ".f32").getFullPathName().toStdString(),
                           std::ios::binary);
        out.write (reinterpret_cast<const char*> (samples.data()), (std::streamsize) (samples.size() * sizeof (float)));
    }

    // How a host cuts the stream into blocks: always 512 samples, or a fixed run of odd
    // sizes, empty blocks included, as hosts that split their cycles at automation points,
    // loop ends or a transport start hand them over.
    enum class Blocks { regular, odd };

    int blockSizeAt (Blocks blocks, int index)
    {
        static constexpr int odd[] = { 1, 7, 64, 0, 333, 1024, 511, 2, 96, 1000, 17, 512, 0, 255 };
        return blocks == Blocks::regular ? blockSize : odd[(size_t) index % std::size (odd)];
    }

    std::string renderDigest (TambrelProcessor& p, const std::string& name, RenderLength length = {},
                              Blocks blocks = Blocks::regular)
    {
        RollingHost host;
        {
            const juce::ScopedLock lock (p.modelLock);
            host.bpm = p.song.tempo;
        }
        p.setPlayHead (&host);
        p.prepareToPlay (sampleRate, blocks == Blocks::regular ? blockSize : 1024);

        // The host stops at the first 512-sample boundary after the playing time, as it did
        // when every render was made of 512-sample blocks; an odd block never spans the stop,
        // so every cut stops the transport at the same sample.
        const auto playingSamples = ((int64_t) (length.playing * sampleRate) + blockSize - 1) / blockSize * blockSize;
        const auto totalSamples = (int64_t) ((length.playing + length.stopped) * sampleRate);
        std::vector<float> left ((size_t) totalSamples), right ((size_t) totalSamples);
        juce::MidiBuffer midi;
        int64_t done = 0;
        for (int index = 0; done < totalSamples; ++index)
        {
            const auto end = done < playingSamples ? playingSamples : totalSamples;
            const int n = (int) std::min ((int64_t) blockSizeAt (blocks, index), end - done);
            float* channels[] = { left.data() + done, right.data() + done };
            juce::AudioBuffer<float> buffer (channels, 2, n);
            host.samplePosition = done;
            host.playing = done < playingSamples;
            p.processBlock (buffer, midi);
            done += n;
        }
        p.setPlayHead (nullptr);

        // Digested and dumped as the stored references were made: left then right, per
        // 512 samples.
        Digest digest;
        std::vector<float> samples;
        float peak = 0.0f;
        for (int64_t start = 0; start < totalSamples; start += blockSize)
        {
            const int n = (int) std::min ((int64_t) blockSize, totalSamples - start);
            for (const auto* channel : { left.data(), right.data() })
            {
                digest.add (channel + start, n);
                samples.insert (samples.end(), channel + start, channel + start + n);
                for (int i = 0; i < n; ++i)
                    peak = std::max (peak, std::abs (channel[start + i]));
            }
        }
        EXPECT_GT (peak, 0.01f) << "a golden render that is silent proves nothing";
        dumpRender (name, samples);

        std::ostringstream text;
        text << std::hex << digest.value;
        return text.str();
    }

    // Every body and exciter in one kit, sends and returns up, glue and coupling on, and every
    // lane playing, so every stage of the engine shapes the digest.
    Song heavyKit()
    {
        Song song = buildFactorySet (0);
        song.glue = 0.8f;
        song.roomSize = 0.7f;
        song.delayFeedback = 0.6f;
        song.plateSize = 0.8f;
        auto& pattern = song.patterns[0];
        for (int v = 0; v < numVoices; ++v)
        {
            auto& voice = song.kit.voices[(size_t) v];
            voice.body = v % bodyCount;
            voice.exciter = v % exciterCount;
            voice.choke = 0;
            voice.params[param::room] = 0.6f;
            voice.params[param::delaySend] = 0.4f;
            voice.params[param::plateSend] = 0.5f;
            voice.params[param::couple] = v % 3 == 0 ? 0.4f : 0.0f;
            voice.params[param::tension] = 0.2f + 0.04f * (float) v;
            voice.params[param::eqOn] = v % 2 == 0 ? 1.0f : 0.0f; // some with the low cut, some without
            voice.params[param::eqCut] = v % 4 == 0 ? 0.25f : 0.0f;
            voice.params[param::eqLowGain] = 0.65f;
            voice.params[param::eqMidGain] = 0.3f + 0.02f * (float) v;
            voice.params[param::eqHighGain] = 0.6f;
            for (int s = v % 4; s < pattern.length; s += 3 + v % 4)
                pattern.steps[(size_t) v][(size_t) s].velocity = (uint8_t) (70 + 3 * v);
        }
        song.songMode = false;
        return song;
    }

    juce::File referenceFile()
    {
        return juce::File (TAMBREL_GOLDEN_DIR).getChildFile ("renders.txt");
    }

    std::map<std::string, std::string> readReferences()
    {
        std::map<std::string, std::string> refs;
        std::ifstream in (referenceFile().getFullPathName().toStdString());
        std::string name, digest;
        while (in >> name >> digest)
            refs[name] = digest;
        return refs;
    }
}

// Every render is made twice: with blocks of 512 samples and with the odd run of sizes.
// Both must give the stored digest: the sound may not depend on how the host cuts it up.
TEST (GoldenRender, FactorySetsAndTheHeavyKitSoundExactlyAsStoredAtAnyBlockSize)
{
    std::map<std::string, std::string> rendered, renderedInOddBlocks;
    for (const auto blocks : { Blocks::regular, Blocks::odd })
    {
        auto& into = blocks == Blocks::regular ? rendered : renderedInOddBlocks;
        const std::string suffix = blocks == Blocks::regular ? "" : "_odd_blocks";
        for (int set = 0; set < numFactorySets; ++set)
        {
            TambrelProcessor p;
            p.setCurrentProgram (set);
            const auto name = juce::String (factorySets[set].name).replaceCharacter (' ', '_').toStdString();
            into[name] = renderDigest (p, name + suffix, {}, blocks);
        }
        {
            TambrelProcessor p;
            p.applySong (heavyKit());
            into["heavy_kit"] = renderDigest (p, "heavy_kit" + suffix, {}, blocks);
        }
        {
            // The heavy kit stopped after two seconds: voices, echoes and reverbs ring out to silence.
            TambrelProcessor p;
            p.applySong (heavyKit());
            into["heavy_kit_tails"] = renderDigest (p, "heavy_kit_tails" + suffix, { 2.0, 14.0 }, blocks);
        }
    }

    for (const auto& [name, digest] : rendered)
        EXPECT_EQ (renderedInOddBlocks.at (name), digest) << name << " sounds different when the host's blocks are cut otherwise";

    if (const char* write = std::getenv ("TAMBREL_WRITE_GOLDEN"); write != nullptr && std::strcmp (write, "1") == 0)
    {
        std::ofstream out (referenceFile().getFullPathName().toStdString());
        for (const auto& [name, digest] : rendered)
            out << name << ' ' << digest << '\n';
        GTEST_SKIP() << "golden references written to " << referenceFile().getFullPathName();
    }

    const auto refs = readReferences();
    ASSERT_EQ (refs.size(), rendered.size()) << "missing golden references: write them with TAMBREL_WRITE_GOLDEN=1";
    for (const auto& [name, digest] : rendered)
        EXPECT_EQ (digest, refs.at (name)) << name << " no longer sounds as its stored render";
}
