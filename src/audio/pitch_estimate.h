// Pitch estimation: the fundamental frequency of one window of mono samples,
// found in two stages. A spectral stage votes over the strong peaks of the
// spectrum for their common fundamental; an autocorrelation stage refines it
// to a whole lag and gives a clarity between 0 and 1. Results for strokes are
// kept in a process-wide cache by stroke id and source range.
//
// Threads: the estimators and the cache belong to the GUI thread. FFTW's
// planner is not thread-safe; every planner call of the program goes through
// FftwPlannerLock. The transform of each window length is planned once and
// kept; estimates may run on several threads at once.
#pragma once

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

class CAudioFileReader;

namespace VAudio {

class CAStroke;

// The lock every FFTW planner call (plan, destroy, wisdom, clean-up) holds.
std::mutex& FftwPlannerLock();

class CEstimatePitch {
public:
    // Nothing estimated.
    CEstimatePitch() = default;
    CEstimatePitch(double frequency, float clarity) : m_frequency(frequency), m_clarity(clarity) {}
    // The pitch of frames [start, end) of the file's first channel; start =
    // end means the whole file. A non-zero skip divisor d skips the first
    // (end - start) / d frames of the region.
    CEstimatePitch(CAudioFileReader& file, int start, int end, unsigned skipDivisor);

    // Hz; 0 when nothing was estimated.
    double GetFrequency() const { return m_frequency; }
    // The normalised autocorrelation at the chosen lag; 0 when nothing was estimated.
    float GetClarity() const { return m_clarity; }
    // A measurement that can be used: a frequency above 0.
    bool IsValid() const { return m_frequency > 0; }

private:
    double m_frequency = 0.0;
    float m_clarity = 0.0f;
};

// The analysis window length at a rate: 8192 frames at 35002 Hz, 16384 at
// 44100 and 48000 Hz, 32768 at 96000 Hz; 0 for a rate not above 0.
int PitchWindowLength(double rate);

// The spectral stage over count samples: the fundamental (0 when none) and
// the bin width rate / count.
std::pair<double, double> spectrumPeakPitch(double rate, const float* samples, int count);
// The autocorrelation stage around the spectral frequency f0.
CEstimatePitch refinePitchByAutocorrelation(double rate, double f0, const float* samples, int count,
                                            double binWidth);
// Both stages over one window.
CEstimatePitch EstimatePitchOfSamples(double rate, const float* samples, int count);

// The pitch of the stroke over [start, end), positions at the given rate,
// read from a private copy at the source rate without loop or equaliser.
CEstimatePitch estimatePitchOfStroke(const CAStroke& handle, double rate, int start, int end);
// The pitch of the stroke's analysis region (before its loop end or its
// stop), through the pitch cache.
CEstimatePitch estimateStrokePitch(const CAStroke& handle);
// The handle's own estimate: computed once per handle and kept in it until
// the stroke changes.
CEstimatePitch GetEstimatedPitchOf(CAStroke& handle);

// Number of stroke estimates run since the program started (cache misses).
int64_t GetStrokeEstimateRuns();

// Confident stroke estimates by stroke id and source range.
class CPitchCache {
public:
    struct SEntry {
        double frequency;
        float clarity;
        int32_t start;
        int32_t end;
    };

    static CPitchCache& Get();

    // A stored entry that overlaps [start, end] by at least half of both ranges.
    const SEntry* Find(int strokeId, int start, int end) const;
    // Adds the result unless a matching entry exists.
    void Store(int strokeId, double frequency, float clarity, int start, int end);
    // Drops the stroke's entries (the stroke was removed).
    void Remove(int strokeId);
    // Drops everything (a project was created, opened or closed).
    void Clear();
    size_t GetStrokeCount() const { return m_strokes.size(); }

private:
    using EntryList = std::vector<SEntry>;
    std::vector<std::pair<int32_t, EntryList>>::const_iterator FindStroke(int strokeId) const;
    std::vector<std::pair<int32_t, EntryList>> m_strokes; // sorted by stroke id
};

} // namespace VAudio
