// The sequencer's share of a block with the heaviest document the set-file reader
// accepts: every step of every lane of all sixteen 64-step patterns on (eight repeats and
// a flam each), one move per voice, step and parameter, and the longest chain. Printed
// as block_pct: the sequencer's time as a percentage of the block's own duration.

#include "engine/sequencing/Sequencer.h"
#include "model/setfile/SongXml.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr double bpm = 400.0; // the fastest tempo: the most steps per block

    tambrel::Song largestDocument()
    {
        using namespace tambrel;
        auto song = std::make_unique<Song>();
        song->songMode = true;
        for (int i = 0; i < numPatterns; ++i)
        {
            auto& p = song->patterns[(size_t) i];
            p.length = maxSteps;
            p.resolution = 4;
            for (auto& lane : p.steps)
                for (auto& step : lane)
                    step = Step { 127, 100, 8, 0, 0, true, false };
            for (int lane = 0; lane < numLanes; ++lane)
                for (int step = 0; step < maxSteps; ++step)
                    for (int param = 0; param < param::count; ++param)
                        p.moves.push_back ({ lane, step, param, 0.5f });
        }
        song->chain.clear();
        for (int i = 0; i < maxChainItems; ++i)
            song->chain.push_back ({ i % numPatterns, 64 });

        // Through the writer and the reader, so this is what a file can really hold.
        auto read = std::make_unique<Song>();
        readSongXml (*writeSongXml (*song), *read);
        return *read;
    }

    const tambrel::Song& document()
    {
        static const auto song = std::make_unique<tambrel::Song> (largestDocument());
        return *song;
    }

    struct Links
    {
        std::atomic<int> queued { 0 }, playingPattern { -1 }, playingStep { -1 }, songPosition { -1 }, absoluteStep { 0 };
        std::atomic<bool> fill { false }, fillPlaying { false };
        tambrel::SequencerLinks links { queued, fill, playingPattern, playingStep, songPosition, absoluteStep, fillPlaying };
    };

    // worstCase: every block is a host jump (a locate that walks the chain to its far
    // end) and brings a new document version (the move index is rebuilt).
    void BM_SequencerLargestFile (benchmark::State& state)
    {
        const bool worstCase = state.range (0) != 0;
        const auto& original = document();
        auto edited = std::make_unique<tambrel::Song> (original);
        ++edited->version;
        const tambrel::Song* versions[] = { &original, edited.get() };

        Links links;
        auto sequencer = std::make_unique<tambrel::Sequencer> (links.links);
        sequencer->setSampleRate (sampleRate);
        auto events = std::make_unique<tambrel::BlockEventList>();

        double chainBeats = 0.0;
        for (const auto& item : original.chain)
            chainBeats += item.repeats * 64.0 / 8.0;

        const double beatsPerBlock = blockSize * bpm / 60.0 / sampleRate;
        double position = worstCase ? chainBeats - 100.0 : 0.0;
        int64_t blocks = 0;

        for (auto _ : state)
        {
            events->clear();
            const auto& song = *versions[worstCase ? blocks % 2 : 0];
            const double at = worstCase ? position + (double) (blocks % 2) * 7.0 : position;
            benchmark::DoNotOptimize (sequencer->runSequencer (song, { true, at, bpm }, blockSize, *events));
            if (! worstCase)
                position += beatsPerBlock;
            ++blocks;
        }

        state.counters["moves_per_pattern"] = (double) original.patterns[0].moves.size();
        state.counters["chain_items"] = (double) original.chain.size();
        state.counters["block_pct"] = benchmark::Counter ((double) blocks * blockSize / sampleRate / 100.0,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

BENCHMARK (BM_SequencerLargestFile)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
