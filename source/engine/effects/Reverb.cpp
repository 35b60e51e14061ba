#include "engine/effects/Reverb.h"

#include "engine/dsp/Float4.h"
#include "engine/dsp/InsertionSort.h"
#include "engine/dsp/MathConstants.h"

#include <algorithm>
#include <cmath>

namespace tambrel
{

namespace
{
constexpr float speedOfSound = 343.0f; // m/s
constexpr float hadamardNorm = 0.35355338f; // 1 / sqrt 8: keeps the network lossless

// Line lengths in seconds at scale 1: mutually prime-ish so the echoes of the eight
// lines never pile up on the same sample and the tail stays smooth.
constexpr float lineSeconds[8] = { 0.0297f, 0.0371f, 0.0411f, 0.0437f, 0.0533f, 0.0571f, 0.0631f, 0.0677f };
constexpr float diffuserSeconds[4] = { 0.0047f, 0.0036f, 0.0127f, 0.0093f };
constexpr float diffusion = 0.6f;

// flushTiny, four lines at a time.
Float4 flushTiny4 (Float4 x) noexcept
{
    return float4::select (float4::abs (x) < float4::splat (1.0e-18f), Float4 {}, x);
}

// The first two stages of the 8-point Hadamard butterfly (pairs, then pairs of pairs) on
// one half of the lines; the last stage adds and subtracts the halves.
Float4 hadamardHalves (Float4 h) noexcept
{
    Float4 low = __builtin_shufflevector (h, h, 0, 0, 2, 2);
    Float4 high = __builtin_shufflevector (h, h, 1, 1, 3, 3);
    h = __builtin_shufflevector (low + high, low - high, 0, 5, 2, 7); // h0+h1, h0-h1, h2+h3, h2-h3
    low = __builtin_shufflevector (h, h, 0, 1, 0, 1);
    high = __builtin_shufflevector (h, h, 2, 3, 2, 3);
    return __builtin_shufflevector (low + high, low - high, 0, 1, 6, 7); // h0+h2, h1+h3, h0-h2, h1-h3
}

float clampUnit (float x) noexcept
{
    return x >= 0.0f ? std::min (x, 1.0f) : 0.0f;
}

bool isSubnormal (float x) noexcept
{
    return std::fpclassify (x) == FP_SUBNORMAL;
}

bool anySubnormal (const DelayLine& line) noexcept
{
    return std::any_of (line.buffer.begin(), line.buffer.end(), isSubnormal);
}

struct Point
{
    float x, y, z;
};

float distance (Point a, Point b) noexcept
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt (dx * dx + dy * dy + dz * dz);
}

// Position of a mirror image along one axis: even indexes shift the source by whole
// room lengths, odd ones reflect it in the wall first.
float mirror (int index, float roomLength, float source) noexcept
{
    return (index % 2 == 0) ? float (index) * roomLength + source
                            : float (index + 1) * roomLength - source;
}
float loudestOf (const float* samples, int c) noexcept
{
    float loudest = 0.0f;
    for (int s = 0; s < c; ++s)
        loudest = std::max (loudest, std::fabs (samples[s]));
    return loudest;
}

// One fixed tap's reading for each of c samples, exactly as readFixedTap reads it when the
// line's write position is firstWrite at the first sample and moves on by one per sample:
// a plain run over the buffer where no wrap falls inside. take (s, reading) receives each.
template <typename Take>
void readChunkTap (const DelayLine& line, int firstWrite, FixedTap tap, int c, Take&& take) noexcept
{
    const int size = line.size();
    int first = firstWrite - tap.back;
    if (first < 0)
        first += size;
    if (first >= size)
        first -= size;
    const float* const buffer = line.buffer.data();
    const float weight = tap.weightNext;

    if (first + c < size)
    {
        const float* const at = buffer + first;
        for (int s = 0; s < c; ++s)
            take (s, at[s] + (at[s + 1] - at[s]) * weight);
        return;
    }

    for (int s = 0; s < c; ++s)
    {
        int i = first + s;
        if (i >= size)
            i -= size;
        const int next = i + 1 < size ? i + 1 : 0;
        const float a = buffer[i];
        take (s, a + (buffer[next] - a) * weight);
    }
}

void readChunkTap (const DelayLine& line, int firstWrite, FixedTap tap, float* readings, int c) noexcept
{
    readChunkTap (line, firstWrite, tap, c, [readings] (int s, float reading) noexcept { readings[s] = reading; });
}
} // namespace

void Reverb::prepare (double fs)
{
    sampleRate = fs;
    preDelay.resize (int (0.2 * fs) + 4);
    for (auto& d : diffusers)
        d.resize (int (0.03 * fs) + 4);
    for (auto& l : lines)
        l.resize (int (0.25 * fs) + 4);
    // The input loses everything below about 90 Hz: low rumble in a reverb only muddies the mix.
    inputLowCoef = float (std::exp (-565.4867 / fs));
    reset();
}

void Reverb::reset() noexcept
{
    clearLinesAndStates();
    rest.reset();
    lastSize = lastDamp = -1.0f;
}

void Reverb::clearLinesAndStates() noexcept
{
    preDelay.clear();
    for (auto& d : diffusers)
        d.clear();
    for (auto& l : lines)
        l.clear();
    inputLowState = 0.0f;
    earlyState[0] = earlyState[1] = 0.0f;
    std::fill (std::begin (dampState), std::end (dampState), 0.0f);
    asleep = false;
}

bool Reverb::noteTail (bool silentInput, float loudestWrite, int n) noexcept
{
    if (! rest.noteSpan (n, ! silentInput || ! (loudestWrite < tailSleepLevel), lines[0].size()))
        return false;

    // Every slot of every line has been rewritten below the sleep level since the input
    // went quiet: the tail is gone, so the reverb rests from true silence.
    const auto small = [] (float x) { return std::fabs (x) < tailSleepLevel; };
    if (! (small (inputLowState) && small (earlyState[0]) && small (earlyState[1])
           && std::all_of (std::begin (dampState), std::end (dampState), small)))
        return false;
    clearLinesAndStates();
    asleep = true;
    rest.restart();
    return true;
}

void Reverb::buildTaps (float size, float damp) noexcept
{
    const float W = 10.5f * size + 3.5f;
    const float L = 8.0f * size + 3.0f;
    const float H = 2.6f * size + 2.4f;
    const Point source { W * 0.5f, 0.35f * L, 0.9f };
    const float spacing = 0.8f * size + 0.6f;
    const float micY = 0.35f * L + 0.6f + 1.2f * size;
    const float micZ = 1.9f + 0.6f * size;
    const Point mics[2] = { { W * 0.5f - spacing, micY, micZ }, { W * 0.5f + spacing, micY, micZ } };
    const float wallReflection = 0.82f - 0.35f * damp;

    struct Image
    {
        float distance;
        int order;
    };

    for (int mic = 0; mic < 2; ++mic)
    {
        const float direct = distance (source, mics[mic]);

        // The 24 images of first and second order (the direct path is not one of them).
        Image images[24];
        int count = 0;
        for (int i = -2; i <= 2; ++i)
            for (int j = -2; j <= 2; ++j)
                for (int k = -2; k <= 2; ++k)
                {
                    const int order = std::abs (i) + std::abs (j) + std::abs (k);
                    if (order < 1 || order > 2)
                        continue;
                    const Point image { mirror (i, W, source.x), mirror (j, L, source.y), mirror (k, H, source.z) };
                    images[count++] = { distance (image, mics[mic]), order };
                }

        // Nearest first.
        stableInsertionSort (images, count, [] (const Image& a, const Image& b) { return a.distance < b.distance; });

        int tapsMade = 0;
        for (int n = 0; n < count && tapsMade < maxTaps; ++n)
        {
            const float t = (images[n].distance - direct) / speedOfSound;
            if (! (t > 0.0005f && t <= 0.18f))
                continue;
            // Spherical spreading relative to the direct sound, and one wall loss per bounce.
            const float gain = (direct / images[n].distance) * std::pow (wallReflection, float (images[n].order));
            taps[mic][tapsMade++] = { float (sampleRate * t), gain };
        }
        tapCount[mic] = tapsMade;
    }
}

void Reverb::updateGeometry (float size, float damp) noexcept
{
    buildTaps (size, damp);

    const float scale = plate ? 0.6f + 0.2f * size : 0.45f + 0.9f * size;
    for (int m = 0; m < 8; ++m)
        lineDelay[m] = float (lineSeconds[m] * scale * sampleRate);
    for (int d = 0; d < 4; ++d)
        diffuserDelay[d] = float (diffuserSeconds[d] * (0.6f * size + 0.7f) * sampleRate);
}

void Reverb::process (float* left, float* right, int n, float size, float damp) noexcept
{
    size = clampUnit (size);
    damp = clampUnit (damp);

    if (std::fabs (size - lastSize) > 0.002f || std::fabs (damp - lastDamp) > 0.002f)
    {
        updateGeometry (size, damp);
        lastSize = size;
        lastDamp = damp;
    }

    if (asleep && isSilentBlock (left, right, n))
    {
        rest.restThrough (left, right, n);
        return;
    }

    const double fs = sampleRate;
    const float t60 = plate ? 3.7f * size + 0.8f
                            : 2.2f * size * size * (1.1f - 0.6f * damp) + 0.25f;

    // Each line loses exactly the share of 60 dB that its length is of the decay time,
    // so every path through the network decays at the same rate.
    float g[8];
    float energyLoss = 0.0f;
    for (int m = 0; m < 8; ++m)
    {
        g[m] = float (std::pow (10.0, -3.0 * double (lineDelay[m]) / (double (t60) * fs)));
        energyLoss += 1.0f - g[m] * g[m];
    }
    // Short decays lose more per pass; this keeps the tail's loudness even across sizes.
    const float tailGain = 1.3f * std::sqrt (energyLoss / 8.0f);

    // Damping darkens the walls: early sound from 14 kHz down to 3.5 kHz, the tail from
    // 9 kHz down to 2 kHz.
    const float ce = float (std::exp (-double (twoPiF * 14000.0f * std::pow (0.25f, damp)) / fs));
    const float cd = float (1.0 - std::exp (-double (twoPiF * 9000.0f * std::pow (2.0f / 9.0f, damp)) / fs));
    const float earlyGain = plate ? 0.0f : 0.9f;

    // Every delay holds still for the block: split each once.
    const FixedTap plateTap = makeFixedTap (float (0.012 * fs + 1.0));
    FixedTap earlyTaps[2][maxTaps];
    for (int mic = 0; mic < 2; ++mic)
        for (int t = 0; t < tapCount[mic]; ++t)
            earlyTaps[mic][t] = makeFixedTap (taps[mic][t].delay);
    FixedTap diffuserTaps[4], lineTaps[8];
    for (int d = 0; d < 4; ++d)
        diffuserTaps[d] = makeFixedTap (diffuserDelay[d]);
    for (int m = 0; m < 8; ++m)
        lineTaps[m] = makeFixedTap (lineDelay[m]);

    // The pre-delay is written a chunk at a time and the early taps then read the whole
    // chunk tap by tap, which vectorises; each sample's sum still adds its taps in order.
    // A chunk stays short enough that its writes never reach a slot a tap still reads.
    int longestBack = plateTap.back;
    for (int mic = 0; mic < 2; ++mic)
        for (int t = 0; t < tapCount[mic]; ++t)
            longestBack = std::max (longestBack, earlyTaps[mic][t].back);
    // The diffusers and the network lines are read for the whole chunk before it writes
    // them, so a chunk is also shorter than their shortest delay.
    int shortestBack = maxChunk + 1;
    for (const auto& tap : diffuserTaps)
        shortestBack = std::min (shortestBack, tap.back);
    for (const auto& tap : lineTaps)
        shortestBack = std::min (shortestBack, tap.back);
    const int chunk = std::max (1, std::min ({ preDelay.size() - longestBack, shortestBack - 1, maxChunk }));

    const Float4 g0 { g[0], g[1], g[2], g[3] }, g1 { g[4], g[5], g[6], g[7] };
    const Float4 cdLanes = float4::splat (cd), normLanes = float4::splat (hadamardNorm);
    const Float4 inputSigns { -1.0f, 1.0f, -1.0f, 1.0f }; // the input enters with alternating signs
    Float4 damp0 = float4::load (dampState), damp1 = float4::load (dampState + 4);

    // Chunks also end where the rest cells end, so the tail is let go at the same sample
    // whatever the blocks are.
    for (int chunkStart = 0, c = 0; chunkStart < n; chunkStart += c)
    {
        c = std::min ({ chunk, n - chunkStart, rest.untilCellEnd() });
        float* const chunkLeft = left + chunkStart;
        float* const chunkRight = right + chunkStart;

        const bool silentInput = isSilentBlock (chunkLeft, chunkRight, c);
        if (asleep)
        {
            // Resting lines hold zeros: running them on silence would give silence.
            if (silentInput)
            {
                rest.restThrough (chunkLeft, chunkRight, c);
                continue;
            }
            asleep = false;
            rest.restart();
        }
        float loudestWrite = 0.0f;

        const int writeBefore = preDelay.writeIndex;
        for (int s = 0; s < c; ++s)
        {
            const float x = (chunkLeft[s] + chunkRight[s]) * 0.5f;
            inputLowState = flushTiny ((inputLowState - x) * inputLowCoef + x);
            preDelay.write (x - inputLowState);
            if (silentInput)
                loudestWrite = std::max (loudestWrite, std::fabs (x - inputLowState));
        }

        float early[2][maxChunk];
        float readings[maxChunk];
        if (plate)
        {
            readChunkTap (preDelay, writeBefore + 1, plateTap, readings, c);
            for (int s = 0; s < c; ++s)
                early[0][s] = 0.7f * readings[s];
        }
        else
        {
            for (int mic = 0; mic < 2; ++mic)
            {
                std::fill_n (early[mic], c, 0.0f);
                for (int t = 0; t < tapCount[mic]; ++t)
                {
                    float* const sum = early[mic];
                    const float gain = taps[mic][t].gain;
                    readChunkTap (preDelay, writeBefore + 1, earlyTaps[mic][t], c,
                                  [sum, gain] (int s, float reading) noexcept { sum[s] += reading * gain; });
                }
            }
        }

        float diffuserReadings[4][maxChunk];
        for (int d = 0; d < 4; ++d)
            readChunkTap (diffusers[d], diffusers[d].writeIndex, diffuserTaps[d], diffuserReadings[d], c);
        float lineReadings[8][maxChunk];
        for (int m = 0; m < 8; ++m)
            readChunkTap (lines[m], lines[m].writeIndex, lineTaps[m], lineReadings[m], c);

        float diffuserWrites[4][maxChunk];
        float lineWrites[8][maxChunk];

        for (int s = 0; s < c; ++s)
        {
            float eL, eR;
            if (plate)
            {
                eL = eR = early[0][s];
            }
            else
            {
                earlyState[0] = flushTiny ((earlyState[0] - early[0][s]) * ce + early[0][s]);
                earlyState[1] = flushTiny ((earlyState[1] - early[1][s]) * ce + early[1][s]);
                eL = earlyState[0];
                eR = earlyState[1];
            }

            // Four all-pass diffusers smear the early sound into a dense onset for the tail.
            float u = (eL + eR) * 0.5f;
            for (int d = 0; d < 4; ++d)
            {
                const float v = diffuserReadings[d][s];
                const float w = flushTiny (u + diffusion * v);
                diffuserWrites[d][s] = w;
                u = v - diffusion * w;
            }
            u = flushTiny (u);

            // The eight lines side by side, four to a register: each line's damping, its
            // share of the unnormalised 8 x 8 Hadamard mix (every line feeds every other
            // one) and its write are the same operations as line by line.
            const Float4 read0 = g0 * Float4 { lineReadings[0][s], lineReadings[1][s], lineReadings[2][s], lineReadings[3][s] };
            const Float4 read1 = g1 * Float4 { lineReadings[4][s], lineReadings[5][s], lineReadings[6][s], lineReadings[7][s] };
            damp0 = flushTiny4 (damp0 + (read0 - damp0) * cdLanes);
            damp1 = flushTiny4 (damp1 + (read1 - damp1) * cdLanes);
            const Float4 h0 = hadamardHalves (damp0), h1 = hadamardHalves (damp1);
            const Float4 input = inputSigns * float4::splat (0.5f * u);
            const Float4 write0 = (h0 + h1) * normLanes + input;
            const Float4 write1 = (h0 - h1) * normLanes + input;
            for (int m = 0; m < 4; ++m)
            {
                lineWrites[m][s] = write0[m];
                lineWrites[m + 4][s] = write1[m];
            }

            const float f[8] = { damp0[0], damp0[1], damp0[2], damp0[3], damp1[0], damp1[1], damp1[2], damp1[3] };
            const float tailL = (f[0] + f[1] - f[2] + f[3] - f[4] + f[5] + f[6] - f[7]) * hadamardNorm * tailGain;
            const float tailR = (f[0] - f[1] + f[2] + f[3] + f[4] - f[5] + f[6] - f[7]) * hadamardNorm * tailGain;
            chunkLeft[s] = tailL + eL * earlyGain;
            chunkRight[s] = tailR + eR * earlyGain;
        }

        // Nothing written in this chunk is read before the chunk ends.
        for (int d = 0; d < 4; ++d)
            diffusers[d].writeBlock (diffuserWrites[d], c);
        for (int m = 0; m < 8; ++m)
            lines[m].writeBlock (lineWrites[m], c);
        if (silentInput)
        {
            for (const auto& written : diffuserWrites)
                loudestWrite = std::max (loudestWrite, loudestOf (written, c));
            for (const auto& written : lineWrites)
                loudestWrite = std::max (loudestWrite, loudestOf (written, c));
        }

        float4::store (dampState, damp0);
        float4::store (dampState + 4, damp1);
        if (noteTail (silentInput, loudestWrite, c))
        {
            damp0 = float4::load (dampState);
            damp1 = float4::load (dampState + 4);
        }
    }
}

bool Reverb::hasSubnormalState() const noexcept
{
    if (anySubnormal (preDelay))
        return true;
    for (const auto& d : diffusers)
        if (anySubnormal (d))
            return true;
    for (const auto& l : lines)
        if (anySubnormal (l))
            return true;
    return isSubnormal (inputLowState) || isSubnormal (earlyState[0]) || isSubnormal (earlyState[1])
        || std::any_of (std::begin (dampState), std::end (dampState), isSubnormal);
}

} // namespace tambrel
