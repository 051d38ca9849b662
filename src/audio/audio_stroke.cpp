/*
 * Renders one stroke through a chain of four stages, media, resampler, equalizer and fade, each
 * taking its frames from the one before. Project changes and render settings enter at the fade
 * stage; when they alter the sound, the peaks are dropped and the stage's begin, stop, end and
 * loop positions are copied again. Begin or BeginPlay must set selection and position before
 * reading. Read then cuts the request into pieces, and ReadPiece unrolls the loop over the cached
 * positions and applies the loop decay on top. Read, Advance, GetMinMax and the peak methods share
 * one position.
 */
#include "audio/audio_stroke.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/vector_equalizer.h"
#include "audio/vector_fade.h"
#include "audio/vector_media.h"
#include "audio/vector_resample.h"
#include "project/param_tables.h"
#include "project/project.h"

namespace VAudio {

using namespace Project;

namespace {

constexpr int kPieceFrames = kMaxContinuedFrames;
// Used once caching is off. The piece size also sets how often a listener hears a position, since
// ReadPiece reports once per piece.
constexpr int kUncachedPieceFrames = 8192;
constexpr int kScanFrames = 4096;

// Gives an empty path for a stroke whose media the project does not have; the constructor builds
// the chain all the same.
wxString MediaPathOf(const CProject& project, const CStroke& stroke)
{
    const CMediaFile* media = project.GetMedia(stroke.GetParam(StrokeParam::kFileID).AsInt());
    return media ? media->GetFullName() : wxString();
}

// Widens each value's minimum and maximum by n frames of `values`
// interleaved values, frame by frame in order.
void AddExtremes(const float* frames, int n, int values, float* mins, float* maxs)
{
    // The order of arguments in std::min and std::max matters: a NaN sample compares false and
    // leaves the running value alone. With 0 values per frame nothing is changed.
    if (values == 2) {
        float lo0 = mins[0], hi0 = maxs[0], lo1 = mins[1], hi1 = maxs[1];
        for (int i = 0; i < n; ++i, frames += 2) {
            lo0 = std::min(lo0, frames[0]);
            hi0 = std::max(hi0, frames[0]);
            lo1 = std::min(lo1, frames[1]);
            hi1 = std::max(hi1, frames[1]);
        }
        mins[0] = lo0, maxs[0] = hi0, mins[1] = lo1, maxs[1] = hi1;
    } else if (values == 1) {
        float lo = mins[0], hi = maxs[0];
        for (int i = 0; i < n; ++i) {
            lo = std::min(lo, frames[i]);
            hi = std::max(hi, frames[i]);
        }
        mins[0] = lo, maxs[0] = hi;
    }
}

} // namespace

CAStroke::CAStroke(const CProject& project, const CStroke& stroke, const char* owner)
    : m_strokeId(stroke.GetGlobalId())
{
    // Each stage keeps a pointer to the one before it, so they are built from the source towards
    // the output.
    m_media = std::make_unique<CVectorMedia>(MediaPathOf(project, stroke), owner);
    m_resample = std::make_unique<CVectorResample>(m_media.get(), owner);
    m_equalizer = std::make_unique<CVectorEqualizer>(m_resample.get(), owner);
    m_fade = std::make_unique<CVectorFade>(m_equalizer.get(), owner);
    // Marks everything as changed, so the stages read all their parameters and the positions are
    // filled before the first use.
    ApplyProjectChanges(project, CSyncDescriptor(ESync::kAll));
    m_channels = m_media->GetChannels();
}

// Copies the stages themselves, so the copy can be read without moving this stroke's position.
// Position, listener and end limit come along until the next Begin. m_scan is left out; GetMinMax
// sizes it on first use.
CAStroke::CAStroke(const CAStroke& other)
    : CAData(other), m_strokeId(other.m_strokeId), m_channels(other.m_channels),
      m_media(std::make_unique<CVectorMedia>(*other.m_media)),
      m_resample(std::make_unique<CVectorResample>(*other.m_resample)),
      m_equalizer(std::make_unique<CVectorEqualizer>(*other.m_equalizer)),
      m_fade(std::make_unique<CVectorFade>(*other.m_fade)), m_settings(other.m_settings),
      m_listener(other.m_listener), m_endLimitOn(other.m_endLimitOn), m_endLimit(other.m_endLimit),
      m_playRate(other.m_playRate), m_selection(other.m_selection), m_position(other.m_position),
      m_fraction(other.m_fraction), m_peak(other.m_peak), m_peakOfRange(other.m_peakOfRange),
      m_begin(other.m_begin), m_stop(other.m_stop), m_end(other.m_end), m_loopStart(other.m_loopStart),
      m_loopLength(other.m_loopLength), m_nominalPitch(other.m_nominalPitch),
      m_stopFadeActive(other.m_stopFadeActive), m_loopActive(other.m_loopActive),
      m_loopDecayApply(other.m_loopDecayApply), m_loopDecayEnabled(other.m_loopDecayEnabled),
      m_decayFactor(other.m_decayFactor), m_decaySet(other.m_decaySet), m_cachingDisabled(other.m_cachingDisabled),
      m_changed(other.m_changed), m_estimatedPitch(other.m_estimatedPitch), m_clarity(other.m_clarity)
{
    // Links the copied stages to each other. A copy must not take frames from the other stroke's
    // stages, which may be destroyed before it.
    m_resample->SetSource(m_media.get());
    m_equalizer->SetSource(m_resample.get());
    m_fade->SetSource(m_equalizer.get());
}

CAStroke::~CAStroke() = default;

std::shared_ptr<CAStroke> CAStroke::Clone(const char* owner) const
{
    return std::shared_ptr<CAStroke>(new CAStroke(*this));
}

// Returns true only when the stroke may sound different. ReadParams passes the changes to the
// stages and reports 1 when their frames changed; the loop decay is handled here, because no stage
// applies it.
bool CAStroke::ApplyProjectChanges(const CProject& project, const CSyncDescriptor& changes)
{
    const CStroke* stroke = project.GetStroke(m_strokeId);
    // A stroke that is gone from the project leaves the last state in place.
    if (!stroke)
        return false;
    if (const CZone* zone = project.GetZoneOfStroke(m_strokeId)) {
        // Key 69 gives 440 Hz and key 57 gives 220 Hz. This is updated even when the method then
        // returns false, and a stroke without a zone keeps its previous pitch.
        const int root = ClampToInt(zone->GetParam(ZoneParam::kRootKey).GetNumber());
        m_nominalPitch = 440.0 * std::pow(2.0, (root - 69) / 12.0);
    }
    const int r = m_fade->ReadParams(project, changes, m_strokeId);
    if (r != 1 && !changes.IsStrokeParamChanged(StrokeParam::kLoopDecay) &&
        !changes.IsStrokeParamChanged(StrokeParam::kLoopDecayEnabled) &&
        !changes.IsInstrumentParamChanged(InstrumentParam::kLoopDecayEnabled))
        return false;
    const CInstrument* instrument = project.GetInstrument();
    // Both the stroke's and the instrument's switch must be on; without an instrument the decay is
    // off.
    const bool decayEnabled = stroke->GetParam(StrokeParam::kLoopDecayEnabled).GetNumber() != 0 && instrument &&
                              instrument->GetParam(InstrumentParam::kLoopDecayEnabled).GetNumber() != 0;
    // The level falls by 40 dB in m_loopDecay seconds; a decay time of 0 or
    // less (or no rate) has no factor and leaves the level alone.
    const double seconds = GetRate() * stroke->GetParam(StrokeParam::kLoopDecay).GetNumber();
    // This is the gain per frame. At 48000 Hz and 0.5 s there are 24000 frames and the factor is
    // about 0.999808, which gives 0.1 after 12000 frames and 0.01 after 24000.
    const double factor = seconds > 0 && std::isfinite(seconds) ? std::pow(0.01, 1.0 / seconds) : 1.0;
    // The stages kept their frames and the decay is what it was: nothing
    // the stroke sounds by has changed.
    if (r != 1 && m_decaySet && decayEnabled == m_loopDecayEnabled && factor == m_decayFactor)
        return false;
    m_decaySet = true;
    m_changed = true;
    m_loopDecayEnabled = decayEnabled;
    m_decayFactor = factor;
    // Pitch, clarity and both peaks described the old frames, so they go together.
    m_estimatedPitch = -1.0;
    m_clarity = 0.0f;
    m_peak.valid = false;
    m_peakOfRange.valid = false;
    CopyPositions();
    return true;
}

void CAStroke::CopyPositions()
{
    // The copies are what ReadPiece and CopyRange work by, so this must run after each change to
    // the fade stage or to the decay settings. Decay needs the project's switches, the render
    // setting and an active loop.
    m_loopDecayApply = m_loopDecayEnabled && m_settings.applyLoopDecay == 1 && m_fade->IsLoopActive();
    m_loopActive = m_fade->IsLoopActive();
    m_stopFadeActive = m_fade->IsStopFadeActive();
    m_begin = m_fade->GetBeginFrame();
    m_end = m_fade->GetEndFrame();
    m_stop = m_fade->GetStopFrame();
    m_loopStart = m_fade->GetLoopStartFrame();
    m_loopLength = m_fade->GetLoopLengthFrames();
}

void CAStroke::SetRenderSettings(const SRenderSettings& settings)
{
    if (settings == m_settings)
        return;
    // Compared before m_settings is overwritten below.
    const bool decayChanged = settings.applyLoopDecay != m_settings.applyLoopDecay;
    const int r = m_fade->ApplyRenderSettings(settings);
    // Stored before CopyPositions, which reads applyLoopDecay from it.
    m_settings = settings;
    // The decay is applied after the stages, so switching it changes the sound even when they
    // report no change.
    if (r == 1 || decayChanged) {
        m_peak.valid = false;
        m_peakOfRange.valid = false;
        CopyPositions();
    }
}

double CAStroke::GetRate() const
{
    return m_fade->GetOutputRate();
}

int CAStroke::GetFramesPerCycle() const
{
    const double rate = GetRate();
    // Written as negated comparisons so that NaN is turned away along with 0 and negative values.
    if (!(m_nominalPitch > 0) || !(rate > 0))
        return -1;
    return ClampToInt(rate / m_nominalPitch + 0.5);
}

int CAStroke::ToFrame(double sourcePosition) const
{
    return m_fade->ToFrame(sourcePosition);
}

double CAStroke::ToSourcePosition(int frame) const
{
    return m_fade->ToSourcePosition(frame);
}

int CAStroke::ToOutputLength(double sourceFrames) const
{
    return m_fade->ToOutputLength(sourceFrames);
}

double CAStroke::ToSourceLength(int outputFrames) const
{
    return m_fade->ToSourceLength(outputFrames);
}

int CAStroke::GetStartSecondaryFrame() const
{
    return m_fade->GetStartSecondaryFrame();
}

int CAStroke::GetLoopXFadeFrames() const
{
    return m_fade->GetLoopXFadeFrames();
}

int CAStroke::GetPlayEndFrame() const
{
    return m_fade->GetPlayEndFrame();
}

void CAStroke::SetMediaLoading(bool on)
{
    m_media->SetLoading(on);
}

void CAStroke::LoadMediaForPlay(double sourceFrame) const
{
    if (!m_media->IsMediaValid() || !std::isfinite(sourceFrame))
        return;
    // The resampler reads 16 frames on either side of a position.
    constexpr double kMargin = 32.0;
    // Counted in source frames, at the media's own rate and not the output rate.
    const double ahead = kPlayAheadSeconds * m_media->GetOutputRate();
    m_media->LoadSource(sourceFrame - kMargin, sourceFrame + ahead + kMargin);
    if (m_loopActive) {
        const double loop = ToSourcePosition(m_loopStart);
        // Play can jump back to the loop start, so its pages are wanted too, unless the position
        // is at most `ahead` past it. With the loop at 5000 and 1000 frames ahead, positions 4000
        // and 7000 load it and 5500 does not.
        if (loop + ahead < sourceFrame || loop > sourceFrame)
            m_media->LoadSource(loop - kMargin, loop + ahead + kMargin);
    }
}

int CAStroke::GetSourceRate() const
{
    return ClampToInt(m_media->GetOutputRate());
}

int CAStroke::GetSourceBitDepth() const
{
    return m_media->GetSourceBitDepth();
}

float CAStroke::GetSourcePeak() const
{
    return m_media->GetSourcePeak();
}

float CAStroke::GetSourcePeakOfRange(const int range[2]) const
{
    // The range is in output frames; the media stage wants source positions.
    return m_media->GetSourcePeakOfRange(ToSourcePosition(range[0]), ToSourcePosition(range[1]));
}

bool CAStroke::IsMediaValid() const
{
    return m_media->IsMediaValid();
}

void CAStroke::DisableCaching()
{
    // Besides switching off the stage caches, this makes Read use the uncached piece size.
    m_cachingDisabled = true;
    m_media->SetCacheKind(kCacheOff);
    m_resample->SetCacheKind(kCacheOff);
    m_equalizer->SetCacheKind(kCacheOff);
    m_fade->SetCacheKind(kCacheOff);
}

int CAStroke::GetCacheBytes() const
{
    return m_media->GetCacheBytes() + m_resample->GetCacheBytes() + m_equalizer->GetCacheBytes() +
           m_fade->GetCacheBytes();
}

bool CAStroke::Reserve(const int range[2])
{
    return m_fade->Reserve(range);
}

int CAStroke::Begin(int channel, int frame)
{
    m_selection = SelectionOf(channel);
    m_position = frame;
    m_fraction = 0.0;
    // Begin means plain reading: without a listener ReadPiece never reports the end of play, and
    // frames past the end come out silent with kReadOk.
    m_listener = nullptr;
    m_endLimitOn = false;
    return m_selection;
}

void CAStroke::BeginPlay(int channel, int frame, IRealTimeNotify* listener, int length)
{
    // Comes first because Begin clears the listener and the end limit set below.
    Begin(channel, frame);
    if (listener) {
        m_playRate = m_fade->GetOutputRate();
        m_listener = listener;
    }
    // A length of -1 means no limit. Frame 1000 with length 500 gives a limit of 1500, which
    // ReadPiece checks only while there is a listener.
    m_endLimitOn = length != -1;
    m_endLimit =
        static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(frame) + length, INT32_MIN, INT32_MAX));
}

void CAStroke::SetPosition(int frame)
{
    // Selection, listener and end limit stay, so a running playback can be moved.
    m_position = frame;
    m_fraction = 0.0;
}

int CAStroke::ValuesPerFrame() const
{
    return ValuesOf(m_selection);
}

int CAStroke::Read(int count, float* out)
{
    if (count <= 0)
        return kReadOk;
    const int values = ValuesPerFrame();
    const int pieceMax = m_cachingDisabled ? kUncachedPieceFrames : kPieceFrames;
    int result = kReadOk;
    int left = count;
    while (left > 0) {
        const int n = std::min(left, pieceMax);
        result = ReadPiece(n, out);
        out += static_cast<int64_t>(n) * values;
        left -= n;
        // Pieces already written stay in `out`, and the caller gets the code of the piece that
        // stopped the read.
        if (result != kReadOk)
            break;
    }
    // A read that stopped early still covers the whole count: the position
    // moves on, and frames that would carry sound are silent.
    if (left > 0) {
        // If the first 8192 of 20000 uncached frames fail, ReadPiece has moved the position by
        // 8192 and this part covers the other 11808. The missing second channel of a mono stroke
        // is the case where `out` stays untouched.
        if (result == kReadPlayEnded ||
            (result == kReadUnusable && !(m_selection == kSelectSecond && m_channels == 1)))
            std::fill(out, out + static_cast<int64_t>(left) * values, 0.0f);
        m_position = static_cast<int>(
            std::clamp<int64_t>(static_cast<int64_t>(m_position) + left, INT32_MIN, INT32_MAX));
    }
    return result;
}

float* CAStroke::CopyRange(int from, int to, float* out)
{
    // Frames before the begin and from the end on are silent.
    const int values = ValuesPerFrame();
    if (values == 0 || to <= from)
        return out;
    // For the range 0 to 1000 with begin 200 and end 700, this gives 200 silent frames, 500 from
    // the stage and 300 silent ones. A range wholly outside collapses to lo == hiInside and is all
    // silence.
    const int lo = std::clamp(m_begin, from, to);
    const int hiInside = std::clamp(m_end, lo, to);
    std::fill(out, out + static_cast<int64_t>(lo - from) * values, 0.0f);
    out += static_cast<int64_t>(lo - from) * values;
    if (hiInside > lo) {
        const int range[2] = {lo, hiInside};
        // The frames are read between Fill and Release, so nothing may return in between.
        m_fade->Fill(range);
        const int n = hiInside - lo;
        // Fill may leave the range out of the primary frames; silence is written then, which keeps
        // the output length right.
        const bool held = m_fade->GetPrimary().Holds(lo, hiInside);
        if (!held)
            std::fill(out, out + static_cast<int64_t>(n) * values, 0.0f);
        else
            m_fade->ReadFrames(lo, hiInside,
                               m_selection == kSelectBoth ? -1 : m_selection == kSelectSecond ? 1 : 0, out);
        m_fade->Release();
        out += static_cast<int64_t>(n) * values;
    }
    std::fill(out, out + static_cast<int64_t>(to - hiInside) * values, 0.0f);
    return out + static_cast<int64_t>(to - hiInside) * values;
}

int CAStroke::ReadPiece(int count, float* out)
{
    const int values = ValuesPerFrame();
    // Positions are handled in 64 bits here, since p0 + count can pass the int range.
    const int64_t p0 = m_position;
    auto advance = [this, count]() {
        m_position = static_cast<int>(
            std::clamp<int64_t>(static_cast<int64_t>(m_position) + count, INT32_MIN, INT32_MAX));
    };
    if (m_listener) {
        // Tested once, at the start of a piece: a piece that begins exactly on the stop or the
        // limit is still rendered in full. With an active loop only the limit can end play.
        if ((!m_loopActive && p0 > m_stop) || (m_endLimitOn && p0 > m_endLimit)) {
            m_listener->SetActive(0);
            std::fill(out, out + static_cast<int64_t>(count) * values, 0.0f);
            advance();
            return kReadPlayEnded;
        }
        int64_t p = p0;
        // The listener gets the place inside the loop, not the running count. With loop start 1000
        // and length 400, position 1900 is reported as 1100, converted to a source position.
        if (m_loopActive && p > m_loopStart)
            p = m_loopStart + (p - m_loopStart) % m_loopLength;
        m_listener->OnPlayPosition(ClampToInt(ToSourcePosition(static_cast<int>(p))));
    }
    // There is no second channel to give, so `out` is not written, but the position still moves.
    if (m_selection == kSelectSecond && m_channels == 1) {
        advance();
        return kReadUnusable;
    }
    if (!m_media->IsMediaValid()) {
        std::fill(out, out + static_cast<int64_t>(count) * values, 0.0f);
        advance();
        return kReadUnusable;
    }
    const int64_t p1 = p0 + count;
    float* w = out;
    if (!m_loopActive) {
        w = CopyRange(static_cast<int>(p0), static_cast<int>(std::min<int64_t>(p1, INT32_MAX)), w);
    } else {
        const int64_t loopStart = m_loopStart;
        const int64_t loopLength = m_loopLength; // >= 1 while the loop is active
        const int64_t loopEnd = loopStart + loopLength;
        int64_t x = p0;
        // The run-up to the loop start is played once, straight from the stage.
        if (x < loopStart) {
            const int64_t upTo = std::min(p1, loopStart);
            w = CopyRange(static_cast<int>(x), static_cast<int>(upTo), w);
            x = upTo;
        }
        while (x < p1) {
            // Where x falls inside the loop; the read position itself keeps counting.
            const int64_t inLoop = x >= loopEnd ? loopStart + (x - loopStart) % loopLength : x;
            // Each copy stops at the loop end. With a loop from 1000 to 1400, reading 600 frames
            // from 1300 copies 1300 to 1400, then 1000 to 1400, then 1000 to 1100.
            const int64_t n = std::min({p1 - x, loopEnd - inLoop, loopLength});
            w = CopyRange(static_cast<int>(inLoop), static_cast<int>(inLoop + n), w);
            x += n;
        }
        if (m_loopDecayApply && values > 0) {
            const int64_t from = std::max(p0, loopStart);
            if (from < p1) {
                // The gain follows the unfolded distance from the loop start, so it keeps falling
                // from pass to pass. Computing it afresh for each piece makes it depend on the
                // position alone and keeps rounding errors from building up across reads.
                double g = std::pow(m_decayFactor, static_cast<double>(from - loopStart));
                float* f = out + (from - p0) * values;
                for (int64_t q = from; q < p1; ++q) {
                    for (int v = 0; v < values; ++v, ++f)
                        *f = static_cast<float>(*f * g);
                    g *= m_decayFactor;
                }
            }
        }
    }
    advance();
    return kReadOk;
}

int CAStroke::GetMinMax(const int range[2], float* mins, float* maxs)
{
    mins[0] = mins[1] = 2.0f;
    maxs[0] = maxs[1] = -2.0f;
    // A scan that continues at the current position keeps the fraction Advance works with; a jump
    // clears it.
    if (range[0] != m_position) {
        m_position = range[0];
        m_fraction = 0.0;
    }
    const int values = ValuesPerFrame();
    // One buffer for the handle's scans: a graph asks once per pixel column.
    if (m_scan.empty())
        m_scan.resize(2 * static_cast<size_t>(kScanFrames));
    int result = kReadOk;
    for (int64_t from = range[0]; from < range[1];) {
        const int n = static_cast<int>(std::min<int64_t>(kScanFrames, range[1] - from));
        const int r = Read(n, m_scan.data());
        // Silence from a failed read is not folded in, so if every read fails, the minima stay at
        // 2 and the maxima at -2. The failure is still returned when later pieces succeed.
        if (r == kReadOk) {
            AddExtremes(m_scan.data(), n, values, mins, maxs);
        } else {
            result = r;
        }
        from += n;
    }
    return result;
}

int CAStroke::Advance(double frames, float* mins, float* maxs)
{
    // The part below one frame is carried on: four steps of 1.25 cover 1, 1, 1 and 2 frames, 5 in
    // all. Frames outside the stroke count as silence here.
    const double total = m_fraction + frames;
    const double whole = std::floor(total);
    m_fraction = total - whole;
    const int n = ClampToInt(whole);
    const int range[2] = {m_position, static_cast<int>(std::clamp<int64_t>(
                                          static_cast<int64_t>(m_position) + n, INT32_MIN, INT32_MAX))};
    const double keep = m_fraction;
    const int r = GetMinMax(range, mins, maxs);
    m_fraction = keep;
    return r;
}

float CAStroke::PeakOf(const int range[2], SPeakCache& cache)
{
    // Only the last range is remembered. ApplyProjectChanges and SetRenderSettings invalidate it
    // when the sound changes.
    if (cache.valid && cache.from == range[0] && cache.to == range[1])
        return cache.peak;
    float mins[2];
    float maxs[2];
    // Replaces selection and position and drops any listener, so do not ask a stroke for an
    // uncached peak while it is playing; use a clone.
    Begin(m_channels == 1 ? 0 : -1, range[0]);
    GetMinMax(range, mins, maxs);
    End();
    const int values = std::max(ValuesPerFrame(), 1);
    float peak = 0.0f;
    for (int v = 0; v < values; ++v)
        peak = std::max({peak, std::abs(mins[v]), std::abs(maxs[v])});
    cache = {true, range[0], range[1], peak};
    return peak;
}

float CAStroke::GetPeak()
{
    const int range[2] = {0, GetPlayEndFrame()};
    // Has its own cache, so asking GetPeakOfRange for other ranges does not throw away the peak of
    // the whole stroke.
    return PeakOf(range, m_peak);
}

float CAStroke::GetPeakOfRange(const int range[2])
{
    return PeakOf(range, m_peakOfRange);
}

} // namespace VAudio
