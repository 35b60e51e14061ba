#include "engine/sequencing/StepExpansion.h"

#include <algorithm>

namespace tambrel
{

int stepsPerBeat (int resolution) noexcept
{
    switch (resolution)
    {
        case 0: return 2;
        case 1: return 3;
        case 2: return 4;
        case 3: return 6;
        case 4: return 8;
        default: return 4;
    }
}

int effectiveSwing (const Pattern& pattern, const Song& song) noexcept
{
    const int swing = pattern.swing >= 50 ? pattern.swing : song.swing;
    return std::min (swing, 75);
}

float hashPercent (uint32_t a, uint32_t b, uint32_t c) noexcept
{
    uint32_t u = (a * 0x9E3779B1u) ^ (b * 0x85EBCA77u + 0xC1CF3FC3u) ^ (c * 0xC2B2AE3Du + 0x4823032Du);
    u ^= u >> 15;
    u *= 0x2C1B3C6Du;
    u ^= u >> 12;
    u *= 0x297A2D39u;
    u ^= u >> 15;
    return (float) (u % 10000u) / 100.0f;
}

TimedVelocity humanizeHit (double time, float velocity, uint32_t k,
                           uint32_t cycle, uint32_t step, uint32_t lane,
                           float humanize, double bpm) noexcept
{
    // Two uniform draws summed give a triangular spread in -1 .. +1: small
    // deviations are common, the full 10 ms / 12 % rare, as with a player.
    const float timeJitter = (hashPercent (7u * cycle + k, step, lane)
                              + hashPercent (99u + k, cycle, 31u * step + lane)) / 100.0f - 1.0f;
    time += (double) (timeJitter * humanize) * 0.01 * bpm / 60.0;

    const float velocityJitter = (hashPercent (13u * cycle + k, lane, step)
                                  + hashPercent (7u + k, 17u * lane, cycle)) / 100.0f - 1.0f;
    velocity *= velocityJitter * humanize * 0.12f + 1.0f;
    velocity = std::clamp (velocity, 0.02f, 1.0f);

    return { time, velocity };
}

namespace
{
    int clampLength (int length) noexcept { return std::clamp (length, 1, maxSteps); }

    // The lane's own step index: lanes with a length of their own cycle
    // independently of the pattern, counted from the start of the pattern's run.
    int laneStepIndex (const Pattern& p, int lane, int stepIndex, int laneOffset) noexcept
    {
        const int ownLength = p.laneLength[(size_t) lane];
        const int laneLen = clampLength (ownLength > 0 ? ownLength : p.length);
        const long long position = (long long) stepIndex + (long long) laneOffset;
        const long long index = position % laneLen;
        return (int) (index < 0 ? index + laneLen : index);
    }

    double swingDelay (int swing, int resolution, int stepIndex, double stepLen) noexcept
    {
        // Triplet grids have no off-beat pairs to swing.
        const bool straightGrid = resolution == 0 || resolution == 2 || resolution == 4;
        if (! straightGrid || (stepIndex & 1) == 0)
            return 0.0;
        return (double) (swing - 50) / 50.0 * stepLen;
    }
}

int scheduleLane (const StepContext& ctx, int lane, ScheduledEvent* out, int room) noexcept
{
    const Song& d = *ctx.song;
    const Pattern& p = *ctx.pattern;

    if ((d.mutes >> lane) & 1u)
        return 0;

    const int i = laneStepIndex (p, lane, ctx.stepIndex, ctx.laneOffset);
    const Step& st = p.steps[(size_t) lane][(size_t) i];

    if (st.velocity == 0)
        return 0;

    // One draw decides the whole step: its repeats and its flam sound together or not at all.
    const auto cycle = ctx.cycleCount;
    const auto s = (uint32_t) ctx.stepIndex;
    const auto l = (uint32_t) lane;
    if (st.chance <= 99 && ! (hashPercent (cycle, s, l) < (float) st.chance))
        return 0;

    VoiceHit hit;
    hit.velocity = (float) st.velocity / 127.0f;
    hit.strike = st.strike == 0 ? -1.0f : (float) (st.strike - 1) / 100.0f;
    hit.dead = st.dead;
    hit.moveCount = ctx.moves->countAt (lane, i);
    std::copy_n (ctx.moves->movesAt (lane, i), hit.moveCount, hit.moves);

    const double base = ctx.grid
                      + swingDelay (effectiveSwing (p, d), p.resolution, ctx.stepIndex, ctx.stepLen)
                      + (double) st.nudge / 100.0 * ctx.stepLen;
    const int repeats = st.repeats == 0 ? 1 : std::min ((int) st.repeats, 8);
    const float stepVelocity = hit.velocity;
    const bool humanized = d.humanize > 0.0f;

    int written = 0;
    auto append = [&] (double time, const VoiceHit& h)
    {
        if (written >= room)
            return;
        ScheduledEvent& e = out[written++];
        e.time = time;
        e.lane = lane;
        e.step = i;
        e.absoluteStep = 0;
        e.hit = h;
    };

    for (int j = 0; j < repeats; ++j)
    {
        TimedVelocity tv { base + j * ctx.stepLen / repeats, stepVelocity };
        if (humanized)
            tv = humanizeHit (tv.time, tv.velocity, (uint32_t) j + 1u, cycle, s, l, d.humanize, ctx.bpm);
        hit.velocity = tv.velocity;
        append (tv.time, hit);
    }

    if (st.flam)
    {
        // The grace note comes 22 ms ahead of the main stroke, softer, and is
        // always allowed to ring: a dead flam would be a click, not a flam.
        TimedVelocity tv { base - 0.022 * ctx.bpm / 60.0, 0.45f * stepVelocity };
        if (humanized)
            tv = humanizeHit (tv.time, tv.velocity, 77u, cycle, s, l, d.humanize, ctx.bpm);
        hit.velocity = tv.velocity;
        hit.dead = false;
        append (tv.time, hit);
    }

    return written;
}

} // namespace tambrel
