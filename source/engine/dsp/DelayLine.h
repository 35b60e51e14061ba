#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace tambrel
{

// A circular buffer of past samples. Sized on the preparing thread only; writing and
// reading never allocate.
struct DelayLine
{
    std::vector<float> buffer;
    int writeIndex = 0; // the slot the next sample goes to

    // Sizes the line to length samples of silence, write position at the start.
    void resize (int length)
    {
        buffer.assign (size_t (std::max (length, 2)), 0.0f);
        writeIndex = 0;
    }

    // Silences the line; the write position stays where it is.
    void clear() noexcept { std::fill (buffer.begin(), buffer.end(), 0.0f); }

    void write (float x) noexcept
    {
        buffer[size_t (writeIndex)] = x;
        if (++writeIndex >= int (buffer.size()))
            writeIndex = 0;
    }

    // The same as writing the samples one by one.
    void writeBlock (const float* samples, int count) noexcept
    {
        for (int done = 0; done < count;)
        {
            const int run = std::min (count - done, size() - writeIndex);
            std::copy_n (samples + done, run, buffer.begin() + writeIndex);
            writeIndex += run;
            if (writeIndex >= size())
                writeIndex = 0;
            done += run;
        }
    }

    int size() const noexcept { return int (buffer.size()); }
};

// Feedback paths (reverb network, echo loop, envelopes) decay geometrically towards
// zero and would otherwise spend their last seconds in subnormal numbers, which cost
// a hundred times more on CPUs that do not flush them. Anything below -360 dBFS is
// silence to every listener, so it is made exactly zero.
inline float flushTiny (float x) noexcept
{
    return std::fabs (x) < 1.0e-18f ? 0.0f : x;
}

// Effect tails are let go once everything they hold is below this (-180 dBFS): even summed
// over every line and tap and raised by the returns and the glue's make-up, what is
// dropped stays far below -120 dBFS.
constexpr float tailSleepLevel = 1.0e-9f;

inline bool isSilentBlock (const float* left, const float* right, int n) noexcept
{
    for (int s = 0; s < n; ++s)
        if (left[s] != 0.0f || right[s] != 0.0f)
            return false;
    return true;
}

// The signal d samples back, linearly interpolated between neighbouring samples.
// Read before writing the current sample, a delay of d gives exactly d samples.
// The position is worked out in double so that long lines at high sample rates keep
// sub-sample accuracy while a delay time glides.
inline float readDelayLine (const DelayLine& line, float d) noexcept
{
    const int size = line.size();
    double pos = double (line.writeIndex) - double (d);
    if (pos < 0.0)
    {
        pos += size;
        if (pos < 0.0)
            pos = std::fmod (pos, double (size)) + size;
    }
    if (pos >= size)
        pos -= size;
    if (! (pos >= 0.0 && pos < size)) // a delay that is not a number reads the newest slot
        pos = 0.0;
    const int i = int (pos);
    const float frac = std::clamp (float (pos - i), 0.0f, 1.0f);
    const int next = i + 1 < size ? i + 1 : 0;
    const float a = line.buffer[size_t (i)];
    return a + (line.buffer[size_t (next)] - a) * frac;
}

// A delay that stays put for a whole block, split once into whole samples and an
// interpolation weight, so reading it costs no more than two loads. Reads exactly what
// readDelayLine reads for the same delay.
struct FixedTap
{
    int back = 1;            // slots behind the write position of the older sample
    float weightNext = 0.0f; // share of the sample after it
};

inline FixedTap makeFixedTap (float d) noexcept
{
    const double whole = std::floor (double (d));
    const float frac = float (double (d) - whole);
    return frac > 0.0f ? FixedTap { int (whole) + 1, 1.0f - frac } : FixedTap { int (whole), 0.0f };
}

inline float readFixedTap (const DelayLine& line, FixedTap tap) noexcept
{
    const int size = line.size();
    int i = line.writeIndex - tap.back;
    if (i < 0)
        i += size;
    const int next = i + 1 < size ? i + 1 : 0;
    const float a = line.buffer[size_t (i)];
    return a + (line.buffer[size_t (next)] - a) * tap.weightNext;
}

} // namespace tambrel
