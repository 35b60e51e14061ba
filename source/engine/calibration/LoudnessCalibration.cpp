#include "engine/calibration/LoudnessCalibration.h"

#include "engine/dsp/Biquad.h"
#include "engine/dsp/MathConstants.h"
#include "engine/voice/VoiceEngine.h"
#include "model/VoiceParamUnits.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tambrel
{

namespace
{
    constexpr float silenceLevel = 0.000000001f;
    constexpr int renderRun = 256;

    float clampGain (double g, double lo, double hi) noexcept
    {
        return (float) std::clamp (g, lo, hi);
    }

    bool measurable (float loudness) noexcept
    {
        return std::isfinite (loudness) && ! (loudness < silenceLevel);
    }

    // The loudness weighting: a 60 Hz high-pass (two first-order sections, so the lowest
    // body modes, which the ear hears weakly, do not rule the level) and a +4 dB shelf
    // above 1700 Hz (where the ear is most sensitive).
    struct Weighting
    {
        Biquad highPass, shelf;

        explicit Weighting (double fs) noexcept
        {
            const double K = std::tan (pi * 60.0 / fs);
            const double g = 1.0 / ((1.0 + K) * (1.0 + K));
            highPass.b0 = (float) g;
            highPass.b1 = (float) (-2.0 * g);
            highPass.b2 = (float) g;
            highPass.a1 = (float) (2.0 * g * (K * K - 1.0));
            highPass.a2 = (float) (g * (1.0 - K) * (1.0 - K));

            const double A = std::sqrt (1.58);
            const double w = 2.0 * pi * 1700.0 / fs;
            const double cw = std::cos (w);
            const double beta = std::sqrt (A) * std::sin (w) / 0.7;
            const double a0 = (A + 1.0) - (A - 1.0) * cw + beta;
            shelf.b0 = (float) (A * ((A + 1.0) + (A - 1.0) * cw + beta) / a0);
            shelf.b1 = (float) (-2.0 * A * ((A - 1.0) + (A + 1.0) * cw) / a0);
            shelf.b2 = (float) (A * ((A + 1.0) + (A - 1.0) * cw - beta) / a0);
            shelf.a1 = (float) (2.0 * ((A - 1.0) - (A + 1.0) * cw) / a0);
            shelf.a2 = (float) (((A + 1.0) - (A - 1.0) * cw - beta) / a0);
        }

        // A section's output this small counts as silence, so a decayed tail settles at
        // exactly zero instead of crawling through denormals.
        static float step (Biquad& s, float in) noexcept
        {
            float out = s.b0 * in + s.z1;
            if (std::abs (out) <= 0.00000001f)
                out = 0.0f;
            s.z1 = s.b1 * in - s.a1 * out + s.z2;
            s.z2 = s.b2 * in - s.a2 * out;
            return out;
        }

        float process (float x) noexcept { return step (shelf, step (highPass, x)); }
    };

    // Mean square of the loudest 50 ms of the squared samples (the whole buffer when it
    // is shorter, still divided by the full window).
    float loudestWindowMeanSquare (const float* squares, int length, double fs) noexcept
    {
        const int W = std::max ((int) std::floor (0.05 * fs), 1);
        double sum = 0.0;
        const int first = std::min (W, length);
        for (int i = 0; i < first; ++i)
            sum += squares[i];
        double best = sum;
        for (int i = W; i < length; ++i)
        {
            sum += (double) squares[i] - (double) squares[i - W];
            best = std::max (best, sum);
        }
        return (float) (best / W);
    }

    // Weights the buffer in place (leaving the squared weighted samples) and returns the
    // mean square of its loudest 50 ms; peak takes the largest unweighted sample too.
    float weighInPlace (float* buffer, int length, double fs, float& peak) noexcept
    {
        Weighting weighting (fs);
        for (int i = 0; i < length; ++i)
        {
            const float x = buffer[i];
            peak = std::max (peak, std::abs (x));
            const float y = weighting.process (x);
            buffer[i] = y * y;
        }
        return loudestWindowMeanSquare (buffer, length, fs);
    }
}

float measureLoudness (const float* samples, int length, double sampleRate, float& peak)
{
    peak = 0.0f;
    if (length <= 0)
        return 0.0f;
    std::vector<float> work (samples, samples + length);
    return std::sqrt (weighInPlace (work.data(), length, sampleRate, peak));
}

int calibrationRenderLength (const VoiceSettings& voice) noexcept
{
    const int ex = voice.exciter;
    const bool feedsBack = voice.params[param::feedback] > 0.3f;
    const int shortLength = 14400; // 0.3 s
    const int longLength = 72000;  // 1.5 s

    const bool longExciting = ex == exciterBrush || ex == exciterBow || ex == exciterScrape
                           || ex == exciterShaker || ex == exciterNoise;
    if (! longExciting)
        return feedsBack ? longLength : shortLength;

    const double l = 0.1 + lengthSeconds (voice.params[param::length]);
    if (l < 0.3)
        return feedsBack ? longLength : shortLength;
    if (feedsBack && l < 1.5)
        return longLength;
    return std::min ((int) std::floor (48000.0 * l), 100800);
}

namespace
{
    // One of the two standard hits of a measurement, weighed: the mean square of its
    // loudest 50 ms and its largest unweighted sample.
    struct HitLevel
    {
        float meanSquare = 0.0f;
        float peak = 0.0f;
        bool soundedToTheEnd = false; // the voice was still playing when the buffer was full
    };

    HitLevel measureHit (float* samples, int length, double sampleRate, const VoiceSettings& voice, uint32_t k)
    {
        VoiceHit hit;
        hit.velocity = calibration::hitVelocity;
        hit.strike = -1.0f;
        hit.dead = false;
        hit.moveCount = 0;

        // Every hit starts from a freshly built engine with fixed seeds, so the measurement
        // depends on nothing but the settings.
        VoiceEngine engine;
        engine.modeLoad = ModeLoad::oneVoice; // each hit has a core to itself
        engine.prepare (sampleRate);
        engine.seedNoise ((int) k);
        engine.trigger (voice, hit);

        std::fill (samples, samples + length, 0.0f);
        for (int pos = 0; pos < length && engine.active; pos += renderRun)
            engine.render (samples + pos, std::min (renderRun, length - pos), nullptr);

        HitLevel level;
        level.soundedToTheEnd = engine.active;
        level.meanSquare = weighInPlace (samples, length, sampleRate, level.peak);
        return level;
    }

    // A measurement of two hits: the power mean of their loudest 50 ms and the larger of
    // their peaks.
    struct Measurement
    {
        float loudness = 0.0f;
        float peak = 0.0f;

        // The voice's output gain is its last multiply, so another output gain would only
        // scale what was measured: true when neither hit reached the output's soft clip
        // (above 1.5) nor fell silent before the end, where the silence test reads the
        // scaled output.
        bool scalesWithOutputGain = false;

        Measurement scaledBy (double gainRatio) const noexcept
        {
            return { (float) (loudness * gainRatio), (float) (peak * gainRatio), scalesWithOutputGain };
        }
    };

    constexpr float softClipStart = 1.5f;

    Measurement combineHits (const HitLevel& first, const HitLevel& second) noexcept
    {
        double sum = 0.0;
        sum += 0.5 * (double) first.meanSquare;
        sum += 0.5 * (double) second.meanSquare;
        Measurement m;
        m.loudness = (float) std::sqrt (sum);
        m.peak = std::max (first.peak, second.peak);
        m.scalesWithOutputGain = first.soundedToTheEnd && second.soundedToTheEnd && m.peak <= softClipStart;
        return m;
    }

    // Jobs started on threads of their own and waited for together. A job no thread could
    // be had for runs on the waiting thread instead, with the same result.
    class HelperThreads
    {
    public:
        HelperThreads() = default;
        HelperThreads (const HelperThreads&) = delete;
        HelperThreads& operator= (const HelperThreads&) = delete;

        ~HelperThreads()
        {
            for (auto& t : threads)
                t.join();
        }

        void start (const std::function<void()>& job)
        {
            try
            {
                threads.emplace_back (job);
            }
            catch (...)
            {
                leftOver.push_back (job);
            }
        }

        void wait()
        {
            for (auto& t : threads)
                t.join();
            threads.clear();
            for (auto& job : leftOver)
                job();
            leftOver.clear();
        }

    private:
        std::vector<std::thread> threads;
        std::vector<std::function<void()>> leftOver;
    };

    // A thread that renders the second hit of each measurement while the calling thread
    // renders the first. It lives for one calibration and sleeps between hits: a thread
    // that spun there would take a core from the host's audio thread for the whole
    // calibration, which on a busy machine is an xrun. Should no thread be had, the
    // caller renders both hits.
    class HitPartner
    {
    public:
        HitPartner()
        {
            try
            {
                thread = std::thread ([this] { serve(); });
            }
            catch (...)
            {
            }
        }

        HitPartner (const HitPartner&) = delete;
        HitPartner& operator= (const HitPartner&) = delete;

        ~HitPartner()
        {
            if (! thread.joinable())
                return;
            {
                const std::lock_guard<std::mutex> lock (mutex);
                stopping = true;
            }
            changed.notify_all();
            thread.join();
        }

        // Runs partnerJob on the partner and ownJob here, and returns when both are done
        // (rethrowing what either threw, once neither runs any more).
        void runBeside (const std::function<void()>& partnerJob, const std::function<void()>& ownJob)
        {
            if (! thread.joinable())
            {
                ownJob();
                partnerJob();
                return;
            }

            {
                const std::lock_guard<std::mutex> lock (mutex);
                pending = &partnerJob;
            }
            changed.notify_all();

            std::exception_ptr ownFailure;
            try
            {
                ownJob();
            }
            catch (...)
            {
                ownFailure = std::current_exception();
            }

            {
                std::unique_lock<std::mutex> lock (mutex);
                changed.wait (lock, [this] { return pending == nullptr; });
            }

            if (ownFailure != nullptr)
                std::rethrow_exception (ownFailure);
            if (partnerFailure != nullptr)
                std::rethrow_exception (std::exchange (partnerFailure, nullptr));
        }

    private:
        void serve() noexcept
        {
            std::unique_lock<std::mutex> lock (mutex);
            for (;;)
            {
                changed.wait (lock, [this] { return stopping || pending != nullptr; });
                if (stopping)
                    return;

                const auto* job = pending;
                lock.unlock();
                try
                {
                    (*job)();
                }
                catch (...)
                {
                    partnerFailure = std::current_exception();
                }
                lock.lock();
                pending = nullptr;
                changed.notify_all();
            }
        }

        std::mutex mutex;
        std::condition_variable changed;          // a job was handed over, finished, or stopping
        const std::function<void()>* pending = nullptr;
        bool stopping = false;
        std::exception_ptr partnerFailure; // written by the partner before it clears pending
        std::thread thread;
    };

    // The buffers of one voice's calibration, two for the hits of each measurement, which
    // render side by side, and two for the contact sound's.
    struct HitBuffers
    {
        // Left uninitialised: each hit clears its own buffer on its own thread.
        explicit HitBuffers (int bufferLength) : length (bufferLength)
        {
            for (auto& b : buffers)
                b.reset (new float[(size_t) length]);
        }

        HitLevel measureHitInto (int buffer, const VoiceSettings& voice, uint32_t k)
        {
            return measureHit (buffers[(size_t) buffer].get(), length, calibration::sampleRate, voice, k);
        }

        Measurement measure (const VoiceSettings& voice)
        {
            HitLevel first, second;
            partner.runBeside ([&] { second = measureHitInto (1, voice, 1); },
                               [&] { first = measureHitInto (0, voice, 0); });
            return combineHits (first, second);
        }

        const int length;
        std::array<std::unique_ptr<float[]>, 4> buffers;
        HitPartner partner;
    };

    void bringBodyToTarget (VoiceSettings& w, float loudness) noexcept
    {
        w.calibration[0] = clampGain ((double) calibration::targetLoudness * w.calibration[0] / loudness, 0.00001, 1000000.0);
    }

    float contactGainFor (float contactLoudness) noexcept
    {
        return measurable (contactLoudness) && contactLoudness > silenceLevel
                 ? clampGain ((double) calibration::targetLoudness / contactLoudness, 0.00001, 1000000.0)
                 : 0.0f;
    }

    // Body alone: no contact sound.
    VoiceSettings bodyOnly (const VoiceSettings& voice)
    {
        VoiceSettings w = voice;
        w.calibration = { 1.0f, 0.0f, 1.0f };
        return w;
    }

    // Contact sound alone, at full click and without wires, so it is brought to the same
    // loudness as the body before the voice's own click scales it.
    VoiceSettings contactOnly (const VoiceSettings& voice)
    {
        VoiceSettings c = voice;
        c.params[param::wires] = 0.0f;
        c.params[param::click] = 1.0f;
        c.calibration = { 0.0f, 1.0f, 1.0f };
        return c;
    }

    // The whole voice: loudness to the target, the peak kept under the ceiling. Two
    // passes; measure gives the loudness and the peak of a hit pair. When the first pass
    // shows the voice linear in its output gain, the second pass's render would be the
    // first one scaled, and it is taken as that instead of rendered again.
    template <typename Measure>
    void bringVoiceToTarget (VoiceSettings& w, Measure&& measure)
    {
        const float firstGain = w.calibration[2];
        Measurement first;
        for (int pass = 0; pass < 2; ++pass)
        {
            const bool scaleFirst = pass > 0 && first.scalesWithOutputGain;
            const Measurement m = scaleFirst ? first.scaledBy ((double) w.calibration[2] / firstGain) : measure (w);
            if (pass == 0)
                first = m;
            const float L = m.loudness, peak = m.peak;
            if (! measurable (L))
                break;
            const double R = peak < silenceLevel ? (double) calibration::peakCeiling / silenceLevel
                                                 : (double) calibration::peakCeiling / peak;
            w.calibration[2] = clampGain ((double) w.calibration[2] * std::min (R, (double) calibration::targetLoudness / L),
                                          0.0001, 10000.0);
        }
    }

    // The calibration, whatever renders its measurements: the body alone in two passes,
    // because its feedback and its noises (wires, rivets, sizzle) do not scale linearly
    // with the gain; then the contact sound's gain from contactLoudness(), asked for once
    // the body passes are done; then the whole voice.
    template <typename Measure, typename ContactLoudness>
    void calibrateWith (VoiceSettings& voice, Measure&& measure, ContactLoudness&& contactLoudness)
    {
        VoiceSettings w = bodyOnly (voice);
        for (int pass = 0; pass < 2; ++pass)
        {
            const float L = measure (w).loudness;
            if (! measurable (L))
                break;
            bringBodyToTarget (w, L);
        }

        w.calibration = { w.calibration[0], contactGainFor (contactLoudness()), 1.0f };
        bringVoiceToTarget (w, measure);
        voice.calibration = w.calibration;
    }

    // One voice on one thread, for when many voices share the cores.
    void calibrateVoiceAlone (VoiceSettings& voice)
    {
        std::vector<float> buffer ((size_t) calibrationRenderLength (voice), 0.0f);
        const auto measure = [&] (const VoiceSettings& v)
        {
            const HitLevel first = measureHit (buffer.data(), (int) buffer.size(), calibration::sampleRate, v, 0);
            return combineHits (first, measureHit (buffer.data(), (int) buffer.size(), calibration::sampleRate, v, 1));
        };
        calibrateWith (voice, measure, [&] { return measure (contactOnly (voice)).loudness; });
    }
}

float renderCalibrationHit (CalibrationSetup& setup, const VoiceSettings& voice, float& peak)
{
    float* const samples = setup.buffer.data();
    const int length = (int) setup.buffer.size();
    const HitLevel first = measureHit (samples, length, setup.sampleRate, voice, 0);
    const HitLevel second = measureHit (samples, length, setup.sampleRate, voice, 1);
    const Measurement m = combineHits (first, second);
    peak = m.peak;
    return m.loudness;
}

void calibrateVoice (VoiceSettings& voice)
{
    // The same measurements as calibrateVoiceAlone, in the same order of use, but with the
    // independent hits rendered at once: each measurement's two side by side, and the
    // contact sound's two beside both body passes, which do not need them. The gains are
    // bit-identical; the wait on the message thread after a knob edit is about three hits.
    HitBuffers hits (calibrationRenderLength (voice));

    const VoiceSettings contactAlone = contactOnly (voice);
    HitLevel contactHits[2];
    HelperThreads contactThreads;
    contactThreads.start ([&] { contactHits[0] = hits.measureHitInto (2, contactAlone, 0); });
    contactThreads.start ([&] { contactHits[1] = hits.measureHitInto (3, contactAlone, 1); });

    calibrateWith (voice, [&] (const VoiceSettings& v) { return hits.measure (v); },
                   [&]
                   {
                       contactThreads.wait();
                       return combineHits (contactHits[0], contactHits[1]).loudness;
                   });
}

void calibrateVoices (VoiceSettings* const* voices, int count)
{
    if (count <= 0)
        return;
    if (count == 1)
    {
        calibrateVoice (*voices[0]);
        return;
    }

    std::atomic<int> next { 0 };
    auto work = [&]
    {
        for (int i = next.fetch_add (1); i < count; i = next.fetch_add (1))
            calibrateVoiceAlone (*voices[i]);
    };

    // The caller's thread works too; helpers only share the queue of voice indices.
    const int hardware = (int) std::max (1u, std::thread::hardware_concurrency());
    const int helpers = std::min (count, hardware) - 1;
    std::vector<std::thread> threads;
    threads.reserve ((size_t) std::max (helpers, 0));
    for (int t = 0; t < helpers; ++t)
    {
        try
        {
            threads.emplace_back (work);
        }
        catch (...)
        {
            break; // no more threads to be had: the others (and this thread) finish the work
        }
    }

    work();
    for (auto& t : threads)
        t.join();
}

void calibrateAllVoices (std::array<VoiceSettings, numVoices>& voices)
{
    std::array<VoiceSettings*, numVoices> all {};
    for (int i = 0; i < numVoices; ++i)
        all[(size_t) i] = &voices[(size_t) i];
    calibrateVoices (all.data(), numVoices);
}

} // namespace tambrel
