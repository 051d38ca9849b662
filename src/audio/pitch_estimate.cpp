#include "audio/pitch_estimate.h"

#include <numbers>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include <fftw3.h>

#include "audio/audio_file.h"
#include "audio/audio_stroke.h"
#include "audio/vector_base.h"
#include "kestor/audiofile/audio_file_reader.h"

namespace VAudio {

namespace {

constexpr int kMaxStrongPeaks = 51;
constexpr int kMaxDivisor = 24;
constexpr float kCacheClarity = 0.85f;

int64_t g_strokeEstimateRuns = 0;

struct SInterval {
    float lower;
    float upper;
    float Centre() const { return (lower + upper) / 2.0f; }
};

// The transform of one window length, made once and kept for the life of the
// program: its plan (made under the planner lock, with FFTW_ESTIMATE, the
// plan every estimate of that length has always used) and its Hann window.
// A plan is never freed, so no thread can find it gone; it is only executed
// through FFTW's new-array interface on the caller's own buffers, which FFTW
// allows on several threads at once.
struct SCachedTransform {
    fftw_plan plan = nullptr;
    std::vector<double> window;
};

// The transforms by length, guarded by the planner lock. At the program's
// end, when no estimate runs any more, the plans and the planner's own
// tables are freed.
struct STransformCache {
    std::map<int, SCachedTransform> transforms;
    ~STransformCache()
    {
        std::lock_guard<std::mutex> lock(FftwPlannerLock());
        for (auto& [n, transform] : transforms)
            if (transform.plan)
                fftw_destroy_plan(transform.plan);
        fftw_cleanup();
    }
};

const SCachedTransform* CachedTransform(int n)
{
    // The lock is made before the cache, so it outlives it at the end.
    std::mutex& planner = FftwPlannerLock();
    static STransformCache cache;
    std::lock_guard<std::mutex> lock(planner);
    const auto found = cache.transforms.find(n);
    if (found != cache.transforms.end())
        return found->second.plan ? &found->second : nullptr;
    SCachedTransform& made = cache.transforms[n];
    auto* in = static_cast<double*>(fftw_malloc(sizeof(double) * static_cast<size_t>(n)));
    auto* out = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * (static_cast<size_t>(n) / 2 + 1)));
    if (in && out)
        made.plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    // Planning with FFTW_ESTIMATE never touches the arrays: they only show
    // the planner the alignment the buffers of every execution share.
    fftw_free(in);
    fftw_free(out);
    if (!made.plan)
        return nullptr;
    made.window.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        made.window[static_cast<size_t>(i)] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (n - 1));
    return &made;
}

// One transform's input and output buffers of this thread, kept between
// estimates and grown to the longest window it has used.
class CTransformBuffers {
public:
    ~CTransformBuffers()
    {
        fftw_free(m_in);
        fftw_free(m_out);
    }
    // False when the buffers cannot be had.
    bool Reserve(int n)
    {
        if (n <= m_length)
            return m_in && m_out;
        fftw_free(m_in);
        fftw_free(m_out);
        m_in = static_cast<double*>(fftw_malloc(sizeof(double) * static_cast<size_t>(n)));
        m_out = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * (static_cast<size_t>(n) / 2 + 1)));
        m_length = m_in && m_out ? n : 0;
        return m_length > 0;
    }
    double* In() { return m_in; }
    fftw_complex* Out() { return m_out; }
    double Magnitude(int k) const { return std::sqrt(m_out[k][0] * m_out[k][0] + m_out[k][1] * m_out[k][1]); }

private:
    double* m_in = nullptr;
    fftw_complex* m_out = nullptr;
    int m_length = 0;
};

// The settings of the analysis copy: source rate, no loop, no loop tuning,
// no equaliser, no loop cross-fade.
constexpr SRenderSettings kAnalysisSettings{.resampleMode = 1,
                                            .skipDcRemover = 1,
                                            .noLoop = 1,
                                            .loopXFadeRender = 3,
                                            .noLoopTuning = 1,
                                            .noEqualizer = 1};

// The window start of a stroke estimate over [a, b): a quarter second after
// a, moved back so that the window ends at b, never before 0.
int64_t StrokeWindowStart(double rate, int64_t a, int64_t b, int n)
{
    int64_t s = static_cast<int64_t>(0.25 * rate + static_cast<double>(a));
    if (s + n > b)
        s = b - n;
    return std::max<int64_t>(s, 0);
}

float PeakOfMinMax(const float* minMax, int channels)
{
    float peak = 0.0f;
    for (int i = 0; i < 2 * channels; ++i)
        peak = std::max(peak, std::abs(minMax[i]));
    return peak;
}

} // namespace

std::mutex& FftwPlannerLock()
{
    static std::mutex lock;
    return lock;
}

int PitchWindowLength(double rate)
{
    if (!(rate > 0) || !std::isfinite(rate))
        return 0;
    const double e = std::trunc(std::log(2.0 * rate / 20.0) / std::log(2.0) + 2.0);
    if (e < 1)
        return 2;
    return e > 24 ? 1 << 24 : 1 << static_cast<int>(e);
}

std::pair<double, double> spectrumPeakPitch(double rate, const float* x, int n)
{
    if (n < 4 || !(rate > 0))
        return {0.0, n > 0 ? rate / n : 0.0};
    const double w = rate / n;
    const int half = n / 2;
    const SCachedTransform* transform = CachedTransform(n);
    thread_local CTransformBuffers fft;
    if (!transform || !fft.Reserve(n))
        return {0.0, w};
    double* in = fft.In();
    const double* window = transform->window.data();
    for (int i = 0; i < n; ++i)
        in[i] = x[i] * window[i];
    fftw_execute_dft_r2c(transform->plan, in, fft.Out());

    const int k20 = static_cast<int>(static_cast<float>(20.0 * n) / static_cast<float>(rate) + 0.5f);
    const int k5000 = std::min(static_cast<int>(5000.0 * n / rate + 1), half);
    // The peak search and its neighbourhoods stay inside the transform's bins.
    const int k8600 = std::min(static_cast<int>(8600.0 * n / rate + 1), half);

    // The true magnitudes of every bin, and the table of the analysed band.
    std::vector<double> magnitude(static_cast<size_t>(half) + 1);
    for (int k = 0; k <= half; ++k)
        magnitude[k] = fft.Magnitude(k);
    std::vector<float> table(static_cast<size_t>(half) + 1, 0.0f);
    float maximum = 0.0f;
    int loudest = -1;
    for (int k = std::max(k20, 0); k <= k5000; ++k) {
        table[k] = static_cast<float>(magnitude[k]);
        if (loudest < 0 || table[k] > maximum) {
            maximum = table[k];
            loudest = k;
        }
    }
    const double loudestFrequency = loudest >= 0 ? loudest * w : 0.0;
    const float strong = static_cast<float>(std::pow(10.0, -0.9) * maximum);

    std::vector<SInterval> peaks;
    const float down = static_cast<float>(std::pow(2.0, -1.0 / 120.0));
    const float up = static_cast<float>(std::pow(2.0, 1.0 / 120.0));
    const double quarterDown = std::pow(2.0, -1.0 / 24.0);
    const double quarterUp = std::pow(2.0, 1.0 / 24.0);
    float previous = 0.0f;
    bool rising = false;
    const int stop = std::min(half + 1, k8600);
    for (int k = std::max(k20, 0); k < stop; ++k) {
        const float v = table[k];
        if (v < previous) {
            if (rising && k - 1 >= k20) {
                const int p = k - 1;
                const float pv = table[p];
                // Only strong maxima can be recorded: their quarter-tone
                // neighbourhood decides whether they are peaks.
                bool isPeak = pv > strong;
                const int lo = std::max(static_cast<int>(quarterDown * p), k20);
                const int hi = std::min(static_cast<int>(quarterUp * p), k8600);
                for (int i = lo; i <= hi && isPeak; ++i)
                    if (i != p && magnitude[i] >= pv)
                        isPeak = false;
                if (isPeak) {
                    peaks.push_back(
                        {static_cast<float>(down * (p - 0.5) * w), static_cast<float>(up * (p + 0.5) * w)});
                    if (static_cast<int>(peaks.size()) >= kMaxStrongPeaks)
                        break;
                }
            }
            rising = false;
        } else {
            rising = true;
        }
        previous = v;
    }

    // Every strong peak votes for its subharmonics; a candidate collects one
    // vote for itself and one per earlier candidate it overlaps.
    std::vector<SInterval> kept;
    kept.reserve(peaks.size() * kMaxDivisor);
    int bestVotes = 0;
    float bestCentre = 0.0f;
    for (int m = 1; m <= kMaxDivisor; ++m) {
        for (const SInterval& peak : peaks) {
            const SInterval c{peak.lower / m, peak.upper / m};
            if (c.upper < 20.0f)
                continue;
            int votes = 1;
            for (const SInterval& o : kept)
                if (o.upper > c.lower && c.upper > o.lower)
                    ++votes;
            kept.push_back(c);
            if (votes > bestVotes || (votes == bestVotes && c.Centre() > bestCentre)) {
                bestVotes = votes;
                bestCentre = c.Centre();
            }
        }
    }
    double f0 = 0.0;
    if (bestVotes == 1)
        f0 = loudestFrequency;
    else if (bestVotes > 1)
        f0 = bestCentre;
    if (f0 > 0) {
        const double halfF0 = f0 / 2.0;
        for (const SInterval& peak : peaks)
            if (peak.lower < halfF0 && halfF0 < peak.upper) {
                f0 = halfF0;
                break;
            }
    }
    return {f0, w};
}

CEstimatePitch refinePitchByAutocorrelation(double rate, double f0, const float* x, int n, double w)
{
    // No spectral estimate: no lag to test, a failed measurement.
    if (!(f0 > 0) || !(rate > 0) || n < 4)
        return {};
    int m = n / 2;
    m = static_cast<int>(std::min<double>(m, std::trunc(5.0 * rate / f0)));
    if (m < 2)
        return {};
    const int shortest = static_cast<int>(rate / std::max(f0 + w, 1.3 * f0));
    const double lowest = std::min(f0 - w, 0.8 * f0);
    // A spectral estimate within one bin of 0 Hz bounds the lag only by the
    // stored range.
    const double longestLag = lowest > 0 ? std::trunc(rate / lowest) : m - 1;
    const int longest = static_cast<int>(std::min<double>(longestLag, m - 1));

    float r0 = 0.0f;
    for (int j = 0; j < m; ++j)
        r0 += x[j] * x[j];
    int best = 0;
    float bestR = -r0;
    for (int lag = std::max(shortest, 1); lag <= longest; ++lag) {
        float r = 0.0f;
        const float* y = x + lag;
        for (int j = 0; j < m; ++j)
            r += y[j] * x[j];
        if (r > bestR) {
            bestR = r;
            best = lag;
        }
    }
    if (best == 0 || !(r0 > 0))
        return {};
    double frequency = rate / best;
    float clarity = bestR / r0;
    // The shifted window can hold a little more energy than the first one:
    // the clarity stays within 0 to 1 as its users read it.
    clarity = std::clamp(clarity > 0 ? clarity : 0.0f, 0.0f, 1.0f);
    if (f0 - w > 0 && static_cast<int64_t>(rate / (f0 - w)) == static_cast<int64_t>(rate / (f0 + w)))
        frequency = f0;
    return {frequency, clarity};
}

CEstimatePitch EstimatePitchOfSamples(double rate, const float* samples, int count)
{
    const auto [f0, w] = spectrumPeakPitch(rate, samples, count);
    return refinePitchByAutocorrelation(rate, f0, samples, count, w);
}

CEstimatePitch::CEstimatePitch(CAudioFileReader& file, int startFrame, int endFrame, unsigned skipDivisor)
{
    if (!file.IsValid())
        return;
    const double rate = file.GetSampleRate();
    const int n = PitchWindowLength(rate);
    const int channels = file.GetChannels();
    if (n == 0 || channels < 1 || channels > CAudioFileReader::kMaxChannels)
        return;
    int64_t start = startFrame;
    int64_t end = endFrame;
    if (start == end)
        end = file.GetFrameCount();
    // A region outside the file or turned around is not measured.
    if (start < 0 || end <= start || end > file.GetFrameCount())
        return;
    const int64_t limit = end;
    bool skipped = false;
    if (skipDivisor != 0) {
        const int64_t skip = static_cast<uint32_t>(end - start) / skipDivisor;
        start += skip;
        skipped = skip >= 1;
    }

    float minMax[4];
    if (!file.Seek(start))
        return;
    file.GetMinMax(minMax, end - start);
    const float threshold = static_cast<float>(std::pow(10.0, -1.5)) * PeakOfMinMax(minMax, channels);

    // Onset and end of the sound by blocks of 5 ms.
    const int64_t block = static_cast<int64_t>(0.005 * rate);
    int64_t onset = start;
    int64_t soundEnd = end;
    if (block >= 1) {
        const int64_t count = (end - start) / block;
        std::vector<float> buffer(static_cast<size_t>(block) * channels);
        bool haveOnset = false;
        bool haveEnd = false;
        int quiet = 0;
        file.Seek(start);
        for (int64_t b = 0; b < count; ++b) {
            const int64_t first = start + b * block;
            const int64_t got = file.ReadFrames(buffer.data(), block);
            float peak = 0.0f;
            for (int64_t i = 0; i < got * channels; ++i)
                peak = std::max(peak, std::abs(buffer[static_cast<size_t>(i)]));
            if (!haveOnset) {
                if (peak > threshold) {
                    haveOnset = true;
                    onset = first;
                }
                continue;
            }
            if (peak < threshold) {
                if (quiet == 0 && !haveEnd) {
                    soundEnd = first + block;
                    haveEnd = true;
                }
                if (++quiet >= 10)
                    break;
            } else {
                quiet = 0;
                haveEnd = false;
                soundEnd = end;
            }
        }
    }

    int64_t s = skipped ? onset : onset + static_cast<int64_t>(0.25 * rate);
    int64_t length = n;
    if (soundEnd < s + n)
        s = soundEnd - n;
    if (s < start) {
        s = soundEnd - n / 2;
        length = n / 2;
    }
    s = std::max(s, start);
    if (s + length > limit)
        return;

    std::vector<float> samples(static_cast<size_t>(length));
    const uint8_t mask[CAudioFileReader::kMaxChannels] = {1, 0};
    if (!file.Seek(s) || file.ReadFramesOfChannels(samples.data(), length, mask) != length)
        return;
    *this = EstimatePitchOfSamples(rate, samples.data(), static_cast<int>(length));
}

CEstimatePitch estimatePitchOfStroke(const CAStroke& handle, double rate, int start, int end)
{
    ++g_strokeEstimateRuns;
    std::shared_ptr<CAStroke> copy = handle.Clone("CEstimatePitchStroke");
    copy->DisableCaching();
    copy->SetRenderSettings(kAnalysisSettings);
    const double copyRate = copy->GetRate();
    const int n = PitchWindowLength(copyRate);
    if (n == 0 || !(rate > 0))
        return {};
    int64_t a = start;
    int64_t b = end;
    if (rate != copyRate) {
        a = static_cast<int64_t>(start * (copyRate / rate));
        b = static_cast<int64_t>(end * (copyRate / rate));
    }
    const int64_t s = StrokeWindowStart(copyRate, a, b, n);
    if (s > INT32_MAX - n)
        return {};
    std::vector<float> samples(static_cast<size_t>(n));
    copy->Begin(0, static_cast<int>(s));
    copy->Read(n, samples.data());
    copy->End();
    return EstimatePitchOfSamples(copyRate, samples.data(), n);
}

CEstimatePitch estimateStrokePitch(const CAStroke& handle)
{
    const double rate = handle.GetRate();
    const int n = PitchWindowLength(rate);
    if (n == 0)
        return {};
    const int64_t two = static_cast<int64_t>(2.0 * rate);
    int64_t regionStart;
    int64_t regionEnd;
    if (handle.IsLoopActive()) {
        regionEnd = static_cast<int64_t>(handle.GetLoopStartFrame()) + handle.GetLoopLengthFrames();
        const int64_t f = std::max<int64_t>(0, handle.GetLoopStartFrame() - static_cast<int64_t>(0.5 * rate));
        regionStart = two < regionEnd - f ? regionEnd - two : f;
    } else {
        regionEnd = handle.GetStopFrame();
        regionStart = two < regionEnd ? regionEnd - two : 0;
    }
    regionStart = std::clamp<int64_t>(regionStart, INT32_MIN, INT32_MAX);
    regionEnd = std::clamp<int64_t>(regionEnd, INT32_MIN, INT32_MAX);

    // The cache key: the analysis window in source frames.
    const int64_t s = StrokeWindowStart(rate, regionStart, regionEnd, n);
    const int keyStart = ClampToInt(handle.ToSourcePosition(ClampToInt(static_cast<double>(s))));
    const int keyEnd = ClampToInt(handle.ToSourcePosition(ClampToInt(static_cast<double>(s + n))));

    CPitchCache& cache = CPitchCache::Get();
    if (const CPitchCache::SEntry* e = cache.Find(handle.GetStrokeId(), keyStart, keyEnd))
        return {e->frequency, e->clarity};
    const CEstimatePitch result =
        estimatePitchOfStroke(handle, rate, static_cast<int>(regionStart), static_cast<int>(regionEnd));
    if (result.IsValid() && result.GetClarity() > kCacheClarity)
        cache.Store(handle.GetStrokeId(), result.GetFrequency(), result.GetClarity(), keyStart, keyEnd);
    return result;
}

CEstimatePitch GetEstimatedPitchOf(CAStroke& handle)
{
    if (handle.GetEstimatedPitch() >= 0)
        return {handle.GetEstimatedPitch(), handle.GetPitchClarity()};
    const CEstimatePitch result = estimateStrokePitch(handle);
    handle.SetEstimatedPitch(result.GetFrequency(), result.GetClarity());
    return result;
}

int64_t GetStrokeEstimateRuns()
{
    return g_strokeEstimateRuns;
}

CPitchCache& CPitchCache::Get()
{
    static CPitchCache cache;
    // Emptied with the other audio caches when a project is created, opened or closed.
    static const bool registered = (RegisterAudioCache([] { CPitchCache::Get().Clear(); }), true);
    (void)registered;
    return cache;
}

std::vector<std::pair<int32_t, CPitchCache::EntryList>>::const_iterator
CPitchCache::FindStroke(int strokeId) const
{
    auto it = std::lower_bound(m_strokes.begin(), m_strokes.end(), strokeId,
                               [](const auto& item, int id) { return item.first < id; });
    return it != m_strokes.end() && it->first == strokeId ? it : m_strokes.end();
}

const CPitchCache::SEntry* CPitchCache::Find(int strokeId, int start, int end) const
{
    const auto stroke = FindStroke(strokeId);
    if (stroke == m_strokes.end())
        return nullptr;
    const EntryList& list = stroke->second;
    const int64_t keyHalf = (static_cast<int64_t>(end) - start) / 2;
    auto matches = [&](const SEntry& e) {
        const int64_t overlap = static_cast<int64_t>(std::min(end, e.end)) - std::max(start, e.start);
        return overlap >= keyHalf && overlap >= (static_cast<int64_t>(e.end) - e.start) / 2 && overlap > 0;
    };
    const auto first =
        std::lower_bound(list.begin(), list.end(), start, [](const SEntry& e, int s) { return e.start < s; });
    for (auto it = first; it != list.end(); ++it)
        if (matches(*it))
            return &*it;
    for (auto it = list.begin(); it != first; ++it)
        if (matches(*it))
            return &*it;
    return nullptr;
}

void CPitchCache::Store(int strokeId, double frequency, float clarity, int start, int end)
{
    if (Find(strokeId, start, end))
        return;
    auto it = std::lower_bound(m_strokes.begin(), m_strokes.end(), strokeId,
                               [](const auto& item, int id) { return item.first < id; });
    if (it == m_strokes.end() || it->first != strokeId)
        it = m_strokes.insert(it, {strokeId, EntryList()});
    EntryList& list = it->second;
    list.push_back({frequency, clarity, start, end});
    std::stable_sort(list.begin(), list.end(),
                     [](const SEntry& a, const SEntry& b) { return a.start < b.start; });
}

void CPitchCache::Remove(int strokeId)
{
    auto it = std::lower_bound(m_strokes.begin(), m_strokes.end(), strokeId,
                               [](const auto& item, int id) { return item.first < id; });
    if (it != m_strokes.end() && it->first == strokeId)
        m_strokes.erase(it);
}

void CPitchCache::Clear()
{
    m_strokes.clear();
}

} // namespace VAudio
