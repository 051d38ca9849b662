#include "audio/pitch_estimate.h"

#include <numbers>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include <fftw3.h>

#include "audio/audio_file.h"
#include "audio/audio_stroke.h"
#include "audio/float4.h"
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
    // The inverse (complex-to-real) plans by length, made as the
    // refinement's transforms need them.
    std::map<int, fftw_plan> inverses;
    ~STransformCache()
    {
        std::lock_guard<std::mutex> lock(FftwPlannerLock());
        for (auto& [n, transform] : transforms)
            if (transform.plan)
                fftw_destroy_plan(transform.plan);
        for (auto& [n, plan] : inverses)
            if (plan)
                fftw_destroy_plan(plan);
        fftw_cleanup();
    }
};

STransformCache& TransformCache()
{
    // The lock is made before the cache, so it outlives it at the end.
    FftwPlannerLock();
    static STransformCache cache;
    return cache;
}

const SCachedTransform* CachedTransform(int n)
{
    STransformCache& cache = TransformCache();
    std::lock_guard<std::mutex> lock(FftwPlannerLock());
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

// The complex-to-real plan of length n (FFTW_ESTIMATE, kept like the
// forward ones); null when it cannot be made.
fftw_plan CachedInverse(int n)
{
    STransformCache& cache = TransformCache();
    std::lock_guard<std::mutex> lock(FftwPlannerLock());
    const auto found = cache.inverses.find(n);
    if (found != cache.inverses.end())
        return found->second;
    fftw_plan& made = cache.inverses[n];
    auto* in =
        static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * (static_cast<size_t>(n) / 2 + 1)));
    auto* out = static_cast<double*>(fftw_malloc(sizeof(double) * static_cast<size_t>(n)));
    if (in && out)
        made = fftw_plan_dft_c2r_1d(n, in, out, FFTW_ESTIMATE);
    fftw_free(in);
    fftw_free(out);
    return made;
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

// r(lag) = sum over j < m of x[j + lag] x x[j] for the four lags from each
// of the kGroups starts, into out (four values per start). Each lane holds
// one lag and adds its products in the order j = 0, 1, ... in single
// precision, exactly as one lag summed on its own; the lanes only share the
// loads of x[j], and the groups keep independent sums that the processor
// works on side by side.
template <int kGroups> void CorrelateLags(const float* x, int m, const int* starts, float* out)
{
    Float4 acc[kGroups] = {};
    const float* y[kGroups];
    for (int g = 0; g < kGroups; ++g)
        y[g] = x + starts[g];
    for (int j = 0; j < m; ++j) {
        const Float4 xj = SplatFloat4(x[j]);
        for (int g = 0; g < kGroups; ++g)
            acc[g] += LoadFloat4(y[g] + j) * xj;
    }
    for (int g = 0; g < kGroups; ++g)
        StoreFloat4(out + 4 * g, acc[g]);
}

// r(lag) for the lags of [first, last] that the flags mark (every lag
// without flags) into r[lag - first]; other entries are left alone. The
// lags go by groups of four, eight groups at a time; a group that would
// pass the last lag is moved back to end there (lags done twice come out
// the same). Fewer than four lags are summed one by one. Reads
// x[0 .. m + last).
void Autocorrelation(const float* x, int m, int first, int last, const std::vector<bool>* flags, float* r)
{
    const int count = last - first + 1;
    if (count < 4) {
        for (int lag = first; lag <= last; ++lag) {
            float sum = 0.0f;
            for (int j = 0; j < m; ++j)
                sum += x[j + lag] * x[j];
            r[lag - first] = sum;
        }
        return;
    }
    constexpr int kGroups = 8;
    int starts[kGroups];
    float out[4 * kGroups];
    int pending = 0;
    const auto flush = [&] {
        if (pending == 0)
            return;
        // Eight groups take the time of one (its sum waits on each addition
        // in turn): a partial batch repeats its last group.
        for (int g = pending; g < kGroups; ++g)
            starts[g] = starts[pending - 1];
        CorrelateLags<kGroups>(x, m, starts, out);
        for (int g = 0; g < pending; ++g)
            std::copy(out + 4 * g, out + 4 * g + 4, r + (starts[g] - first));
        pending = 0;
    };
    for (int lag = first; lag <= last; lag += 4) {
        const int at = std::min(lag, last - 3);
        if (flags) {
            bool wanted = false;
            for (int k = at; k < at + 4; ++k)
                wanted = wanted || (*flags)[static_cast<size_t>(k - first)];
            if (!wanted)
                continue;
        }
        starts[pending++] = at;
        if (pending == kGroups)
            flush();
    }
    flush();
}

// The sum of the squares of count samples, in double precision, four
// partial sums side by side.
double Energy(const float* x, int count)
{
    double part[4] = {};
    int j = 0;
    for (; j + 4 <= count; j += 4)
        for (int k = 0; k < 4; ++k)
            part[k] += static_cast<double>(x[j + k]) * x[j + k];
    for (; j < count; ++j)
        part[0] += static_cast<double>(x[j]) * x[j];
    return (part[0] + part[1]) + (part[2] + part[3]);
}

// How the correlation over lags lags (the first of them lagged by first
// samples) of m samples is cut: chunks of chunk samples each give one pair
// of forward transforms of length size (the chunk and the chunk + lags - 1
// samples it meets, zero-padded: no lag wraps round), whose products add
// up; one inverse transform at the end. The length is the power of two
// that costs the least, about (2 x chunks + 1) x size x log2(size).
struct SCorrelationPlan {
    int size = 0;
    int chunk = 0;
    int chunks = 0;
    double cost = 0.0;
};

SCorrelationPlan PlanCorrelation(int m, int lags)
{
    SCorrelationPlan best;
    int size = 1;
    while (size < 2 * lags)
        size *= 2;
    for (;; size *= 2) {
        SCorrelationPlan p;
        p.size = size;
        p.chunk = std::min(size - lags + 1, m);
        p.chunks = (m + p.chunk - 1) / p.chunk;
        p.cost = (2.0 * p.chunks + 1.0) * size * std::log2(size);
        if (best.size == 0 || p.cost < best.cost)
            best = p;
        if (p.chunk == m || size > (1 << 24))
            return best;
    }
}

// Which lags of [first, last] can hold the largest r, found from r computed
// in double precision by transforms (plan above). The float sum of a lag
// lies within gamma_m x sum |x[j] x[j + lag]| <= gamma_m x sqrt(E0 x E) of
// its exact value (gamma_m = m u / (1 - m u), u = 2^-24: m rounded
// products and additions; E0 and E the energies of x[0 .. m) and of
// x[0 .. m + last)), plus at most 2^-149 per product that falls below the
// normal range; the transforms' own error is far below a millionth of that
// and is covered by widening the bound. So a lag whose estimate lies more
// than twice the bound below the largest estimate cannot hold the largest
// float sum, nor tie with it; every other lag is flagged. False when the
// transforms cannot be used (samples not finite or too large for the float
// sums to stay finite, no plan or buffers, m too long for the bound).
bool FlagCandidateLags(const float* x, int m, int first, int last, const SCorrelationPlan& plan,
                       std::vector<bool>& flags)
{
    const int lags = last - first + 1;
    const int span = m + last; // samples read
    constexpr double kUnit = 1.0 / (1 << 24);
    const double mu = m * kUnit;
    if (mu >= 0.01)
        return false;
    // Samples beyond 2^40 could make a float sum overflow; NaN fails too.
    bool usable = true;
    for (int j = 0; j < span; ++j)
        usable &= std::abs(x[j]) <= 1099511627776.0f;
    if (!usable)
        return false;
    const double e0 = Energy(x, m);
    const double e = e0 + Energy(x + m, span - m);

    const int size = plan.size;
    const SCachedTransform* forward = CachedTransform(size);
    const fftw_plan inverse = CachedInverse(size);
    thread_local CTransformBuffers a;
    thread_local CTransformBuffers b;
    thread_local CTransformBuffers sum;
    if (!forward || !inverse || !a.Reserve(size) || !b.Reserve(size) || !sum.Reserve(size))
        return false;
    fftw_complex* total = sum.Out();
    std::fill(&total[0][0], &total[0][0] + 2 * (size / 2 + 1), 0.0);
    for (int q = 0; q < plan.chunks; ++q) {
        const int from = q * plan.chunk;
        const int length = std::min(plan.chunk, m - from);
        double* in = a.In();
        std::fill(std::copy(x + from, x + from + length, in), in + size, 0.0);
        fftw_execute_dft_r2c(forward->plan, in, a.Out());
        in = b.In();
        const float* met = x + from + first;
        std::fill(std::copy(met, met + length + lags - 1, in), in + size, 0.0);
        fftw_execute_dft_r2c(forward->plan, in, b.Out());
        // conj(A) x B: the sum over the chunk's j of x[j] x x[j + first + l].
        const fftw_complex* pa = a.Out();
        const fftw_complex* pb = b.Out();
        for (int k = 0; k <= size / 2; ++k) {
            total[k][0] += pa[k][0] * pb[k][0] + pa[k][1] * pb[k][1];
            total[k][1] += pa[k][0] * pb[k][1] - pa[k][1] * pb[k][0];
        }
    }
    double* c = sum.In();
    fftw_execute_dft_c2r(inverse, total, c); // size x r(first + l) at c[l]
    const double gamma = mu / (1.0 - mu);
    const double bound = (gamma * std::sqrt(e0 * e)) * (1.0 + 1e-6) + m * 0x1p-149;
    double largest = -HUGE_VAL;
    for (int l = 0; l < lags; ++l)
        largest = std::max(largest, c[l] / size);
    const double floor = largest - 2.0 * bound;
    flags.assign(static_cast<size_t>(lags), false);
    for (int l = 0; l < lags; ++l)
        flags[static_cast<size_t>(l)] = c[l] / size >= floor;
    return true;
}

// True when the transforms cost less than summing every lag: lags x m
// products against four times the plan's cost (the factor found by timing
// both ways on notes from A0 to C5).
bool TransformPays(int m, int lags, const SCorrelationPlan& plan)
{
    return lags >= 64 && static_cast<double>(lags) * m > 4.0 * plan.cost;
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
    const int first = std::max(shortest, 1);
    if (first <= longest) {
        // Every lag's sum, or only those of the lags that the transform
        // leaves as candidates: the same lag wins either way.
        thread_local std::vector<float> r;
        thread_local std::vector<bool> flags;
        r.resize(static_cast<size_t>(longest - first + 1));
        const int lags = longest - first + 1;
        const SCorrelationPlan plan = PlanCorrelation(m, lags);
        const bool flagged =
            TransformPays(m, lags, plan) && FlagCandidateLags(x, m, first, longest, plan, flags);
        Autocorrelation(x, m, first, longest, flagged ? &flags : nullptr, r.data());
        for (int lag = first; lag <= longest; ++lag) {
            const size_t i = static_cast<size_t>(lag - first);
            if ((!flagged || flags[i]) && r[i] > bestR) {
                bestR = r[i];
                best = lag;
            }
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
