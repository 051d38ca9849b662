/*
 * Shapes the equaliser's frames by gain and mixes the loop's cross-fade. ReadParams and
 * ApplyRenderSettings let the source update first, rebuild m_pos through ComputePositions, then
 * drop or shorten what is held. Fill brings the cross-fade partners into the source's secondary
 * cache, and Compute then stores the mixed frames in m_zone. ReadFrames takes those from m_zone
 * and works out the others through GainOf and Apply. It fetches nothing itself, so a range must be
 * filled before it is read.
 */
#include "audio/vector_fade.h"

#include <algorithm>
#include <climits>
#include <tuple>

#include "audio/vector_equalizer.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/stroke.h"

namespace VAudio {

using namespace Project;

namespace {

// Adds in 64 bits and then limits the sum, so INT_MAX plus 127 stays INT_MAX instead of wrapping
// to a negative frame.
int SumClamped(int64_t a, int64_t b)
{
    return static_cast<int>(std::clamp<int64_t>(a + b, INT_MIN, INT_MAX));
}

// The parameters ReadParams takes from the stroke. It returns early when none of these changed, so
// a parameter newly read there must be listed here too or its changes go unnoticed.
const int kFadeParams[] = {
    StrokeParam::kLoopEnabled,
    StrokeParam::kShortLoopEnabled,
    StrokeParam::kBegin,
    StrokeParam::kStartSecondary,
    StrokeParam::kLoopStart,
    StrokeParam::kStop,
    StrokeParam::kEnd,
    StrokeParam::kLoopLengthShort,
    StrokeParam::kLoopLengthLong,
    StrokeParam::kFadeInEnable,
    StrokeParam::kFadeInLength,
    StrokeParam::kFadeOutEnable,
    StrokeParam::kFadeOutLength,
    StrokeParam::kLoopXFadeShort,
    StrokeParam::kLoopXFModeLong,
    StrokeParam::kLoopXFadeLengthLong,
};

} // namespace

CVectorFade::CVectorFade(CVectorEqualizer* equalizer, const char* owner) : CVectorBase(kCacheContinue, owner)
{
    SetSource(equalizer);
    // Held ranges only: the frames are worked out when they are read.
    m_primary = CFrameCache(false);
    m_secondary = CFrameCache(false);
}

CVectorEqualizer* CVectorFade::Equalizer() const
{
    // The cast holds as long as the source is the equaliser handed to the constructor.
    return static_cast<CVectorEqualizer*>(m_source);
}

// Turns the stored source positions and lengths into output frames with the source's current
// conversion, so it has to run again after a change of rate as well as of any input. The set is
// built aside and stored whole.
void CVectorFade::ComputePositions()
{
    SPositions p;
    p.fadeInLength = ToOutputLength(m_fadeInLength);
    p.begin = ToFrame(m_begin);
    p.startSecondary = ToFrame(m_startSecondary);
    p.end = ToFrame(m_end);
    p.stop = ToFrame(m_stop);
    p.loopStart = ToFrame(m_loopStart);
    p.fullLoopLength = ToOutputLength(m_loopLength);
    p.loopLength = m_loopEnabled ? p.fullLoopLength : 127;
    // The audio faded in ends at the loop start and begins no earlier than
    // the start (frame 0), whatever the stroke asks for.
    p.xfadeLength = static_cast<int>(
        std::min<double>(ToOutputLength(m_xfadeLength), LoopXFadeLimit(static_cast<double>(p.loopStart))));
    p.loopEnd = SumClamped(p.loopStart, p.loopLength);
    p.fullLoopEnd = SumClamped(p.loopStart, p.fullLoopLength);
    p.fadeOutStart = SumClamped(p.stop, -static_cast<int64_t>(ToOutputLength(m_fadeOutLength)));
    p.playEnd = m_loopEnabled ? SumClamped(p.loopStart, p.loopLength) : SumClamped(p.stop, 127);
    p.startRamp = ToOutputLength(m_startRampLength);
    // Shortened only after loopEnd and playEnd are set, which keep the uncut length: with
    // loopStart 1000, a length of 500 and end 1200, loopLength becomes 200 while loopEnd stays
    // 1500.
    if (static_cast<int64_t>(p.loopStart) + p.loopLength > p.end)
        p.loopLength = SumClamped(p.end, -static_cast<int64_t>(p.loopStart));
    // Tested after the cut above: an end at or before the loop start leaves a length of 0 or less,
    // which turns the loop off.
    p.loopActive = m_settings.noLoop == 0 && m_loopEnabled && p.loopLength >= 1;
    p.fadeInActive = m_settings.noFadeIn == 0 && p.fadeInLength >= 1;
    p.stopFadeActive = m_settings.noStopFade == 0 && !m_loopEnabled;
    // The length of at least 1 also protects the division by xfadeLength in GainOf. This flag
    // alone mixes nothing: the loop must be active too.
    p.xfadeActive = m_settings.loopXFadeRender == 0 && p.xfadeLength >= 1;
    p.loopStartSide = m_settings.loopXFadeRender == 1;
    p.loopEndSide = m_settings.loopXFadeRender == 2;
    p.startRampOn = true;
    m_pos = p;
}

int CVectorFade::ApplyRenderSettings(const SRenderSettings& settings)
{
    const int r = m_source ? m_source->ApplyRenderSettings(settings) : 0;
    // A source result of 1 forces new positions even with equal settings, because the conversion
    // to frames may have changed. On the early return m_settings keeps its old copy, which is
    // enough since only these four fields are used here.
    if (r != 1 && settings.noLoop == m_settings.noLoop &&
        settings.loopXFadeRender == m_settings.loopXFadeRender && settings.noFadeIn == m_settings.noFadeIn &&
        settings.noStopFade == m_settings.noStopFade)
        return r;
    m_settings = settings;
    ComputePositions();
    Reset();
    return 1;
}

int CVectorFade::ReadParams(const CProject& project, const CSyncDescriptor& changes, int strokeId)
{
    // The source reads first: the rate and the conversions used below depend on what it takes from
    // the stroke.
    const int r = m_source ? m_source->ReadParams(project, changes, strokeId) : 0;
    if (r != 1 && std::none_of(std::begin(kFadeParams), std::end(kFadeParams),
                               [&changes](int id) { return changes.IsStrokeParamChanged(id); }))
        return r;
    const CStroke* stroke = project.GetStroke(strokeId);
    if (!stroke)
        return r;
    auto v = [stroke](int id) { return stroke->GetParam(id).GetNumber(); };
    // What the frames are worked out from, before and after: a change that
    // leaves all of it as it was (a refresh of everything, a value set to
    // what it held) keeps the frames.
    auto inputs = [this] {
        return std::make_tuple(m_loopEnabled, m_shortLoop, m_begin, m_startSecondary, m_loopStart, m_stop, m_end,
                               m_fadeInLength, m_fadeOutLength, m_startRampLength, m_loopLength, m_xfadeMode,
                               m_xfadeLength);
    };
    const auto before = inputs();
    m_loopEnabled = v(StrokeParam::kLoopEnabled) != 0;
    m_shortLoop = v(StrokeParam::kShortLoopEnabled) != 0;
    m_begin = v(StrokeParam::kBegin);
    m_startSecondary = v(StrokeParam::kStartSecondary);
    m_loopStart = v(StrokeParam::kLoopStart);
    m_stop = v(StrokeParam::kStop);
    m_end = v(StrokeParam::kEnd);
    // A fade that is not enabled gets length 0, which ComputePositions turns into an inactive
    // fade-in, or a fade-out start equal to the stop.
    m_fadeInLength = v(StrokeParam::kFadeInEnable) == 1 ? v(StrokeParam::kFadeInLength) : 0.0;
    m_fadeOutLength = v(StrokeParam::kFadeOutEnable) == 1 ? v(StrokeParam::kFadeOutLength) : 0.0;
    // One millisecond of output frames, 48 at 48000 Hz, held in source units so that
    // ComputePositions converts it back like the other lengths.
    m_startRampLength = ToSourceLength(ClampToInt(GetOutputRate() * 0.001));
    if (m_shortLoop) {
        m_loopLength = v(StrokeParam::kLoopLengthShort);
        m_xfadeMode = 0;
        // Needs m_loopLength from the line above, so the order matters. Mode 0 gives the short
        // loop linear cross-fade gains.
        m_xfadeLength = LoopXFadeFrames(ClampToInt(v(StrokeParam::kLoopXFadeShort)), m_loopLength);
    } else {
        m_loopLength = v(StrokeParam::kLoopLengthLong);
        m_xfadeMode = ClampToInt(v(StrokeParam::kLoopXFModeLong));
        m_xfadeLength = v(StrokeParam::kLoopXFadeLengthLong);
    }
    // Without m_read, a first stroke whose values equal the defaults would return here before its
    // positions were ever computed.
    if (r != 1 && m_read && inputs() == before)
        return r;
    m_read = true;
    // A copy, because ComputePositions overwrites m_pos, which now refers to.
    const SPositions old = m_pos;
    ComputePositions();
    const SPositions& now = m_pos;
    if (r == 1) {
        Reset();
        return 1;
    }
    // The start ramp and the fade-in shape frames from 0 on, so a change there leaves no useful
    // beginning to keep.
    if (old.fadeInActive != now.fadeInActive || (now.fadeInActive && old.fadeInLength != now.fadeInLength) ||
        old.startRamp != now.startRamp) {
        Reset();
        return 1;
    }
    bool set = false;
    int64_t a = 0;
    if (old.loopActive != now.loopActive || old.xfadeActive != now.xfadeActive ||
        old.loopEnd != now.loopEnd || old.xfadeLength != now.xfadeLength) {
        // Frames before both the old and the new cross-fade are unaffected. With full loop ends
        // 5000 and 5200 and a cross-fade of 100 each, the smaller start is 4900 and the limit
        // 4899.
        a = std::min<int64_t>(static_cast<int64_t>(old.fullLoopEnd) - old.xfadeLength,
                              static_cast<int64_t>(now.fullLoopEnd) - now.xfadeLength) -
            1;
        set = true;
    }
    if (old.stopFadeActive != now.stopFadeActive || old.fadeOutStart != now.fadeOutStart) {
        // Alone, this change keeps frames up to just before the earlier fade-out start: 9600 moved
        // to 9000 gives 8999. On top of a loop change the limit drops to 0 or below, so the range
        // passed on is empty.
        a = set ? std::min<int64_t>(a, 0)
                : std::max<int64_t>(0, std::min(old.fadeOutStart, now.fadeOutStart) - 1LL);
        set = true;
    }
    if (old.stop != now.stop) {
        a = set ? std::min<int64_t>(a, 0) : std::min(old.stop, now.stop) - 1LL;
        set = true;
    }
    if (set) {
        const int range[2] = {0, static_cast<int>(std::clamp<int64_t>(a, INT_MIN, INT_MAX))};
        Truncate(range);
    } else {
        // Some input changed but none of the positions compared above did, as when only the
        // cross-fade mode differs; everything is worked out afresh.
        Reset();
    }
    return 1;
}

bool CVectorFade::Reserve(const int range[2])
{
    return m_source ? m_source->Reserve(range) : false;
}

void CVectorFade::Reset()
{
    CVectorBase::Reset();
    // With the zone empty, ReadFrames finds no frame in it and the next Compute sets m_zoneFirst
    // anew. Shrinking gives back the capacity that GetCacheBytes counts.
    m_zone.clear();
    m_zone.shrink_to_fit();
}

int CVectorFade::GetCacheBytes() const
{
    return static_cast<int>(m_zone.capacity() * sizeof(float));
}

void CVectorFade::PartnerRange(int s, int e, int out[2]) const
{
    const int64_t l = m_pos.loopLength;
    // Partners lie one loop length earlier: [5000, 5100) with length 1000 gives [4000, 4100). If
    // that would start below 0, the range starts at 0 and keeps its length: [300, 500) with length
    // 400 gives [0, 200), which covers the partners 0 to 99.
    if (s - l < 0) {
        out[0] = 0;
        out[1] = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(e) - s, 0, INT_MAX));
    } else {
        out[0] = static_cast<int>(s - l);
        out[1] = static_cast<int>(std::clamp<int64_t>(e - l, INT_MIN, INT_MAX));
    }
}

// Cuts the partners in the source along with the held range. m_zone is not cut, so frames past the
// cut must be filled again before they are read.
void CVectorFade::Truncate(const int range[2])
{
    int partner[2];
    PartnerRange(range[0], range[1], partner);
    if (m_source)
        m_source->TruncateSecondary(partner);
    CVectorBase::Truncate(range);
}

void CVectorFade::Fill(const int range[2])
{
    const int s = range[0];
    const int e = range[1];
    if (e <= s || m_primary.Holds(s, e))
        return;
    // Partners must be in place before FillCache, since Compute only looks them up in the
    // secondary cache. With loopEnd 5000 and a cross-fade of 100, ranges ending at 4900 or later
    // ask for them.
    if (m_pos.loopActive && m_pos.xfadeActive &&
        static_cast<int64_t>(e) >= static_cast<int64_t>(m_pos.loopEnd) - m_pos.xfadeLength) {
        int partner[2];
        PartnerRange(s, e, partner);
        if (m_source)
            m_source->FillSecondary(partner);
    }
    FillCache(m_primary, range);
}

CVectorFade::SGain CVectorFade::GainOf(int i) const
{
    const SPositions& p = m_pos;
    SGain g;
    double a = 1.0;
    // A cubic rise: halfway through the ramp the gain is 0.125. Frames below 0 skip it, and a ramp
    // of 0 frames is never divided by.
    if (p.startRamp > 0 && i >= 0 && i <= p.startRamp) {
        const double t = static_cast<double>(i) / p.startRamp;
        a = t * t * t;
    }
    double b = 1.0;
    if (p.fadeInActive) {
        if (i < 0)
            b = 0.0;
        else if (i <= p.fadeInLength)
            b = static_cast<double>(i) / p.fadeInLength;
    }
    const double c = a * b;
    const int64_t xfadeStart = static_cast<int64_t>(p.loopEnd) - p.xfadeLength;
    // With loopEnd 5000 and xfadeLength 100, frame 4901 is the first one mixed (h 0.01), 4950 is
    // the middle and at 5000 the outgoing gain reaches 0.
    if (p.loopActive && p.xfadeActive && i > xfadeStart) {
        const double h = static_cast<double>(i - xfadeStart) / p.xfadeLength;
        const double gg = 1.0 - h;
        g.crossFade = true;
        g.ramp = c;
        // All three curves run from 1 to 0 for out and from 0 to 1 for in. Halfway both gains are
        // about 0.57 in mode 1, about 0.67 in mode 2 and 0.5 otherwise.
        if (m_xfadeMode == 1) {
            g.out = (2.57 * gg + 1.0 - h * h) / 3.57;
            g.in = (2.57 * h + 1.0 - gg * gg) / 3.57;
        } else if (m_xfadeMode == 2) {
            g.out = (0.51 * gg + 1.0 - h * h) / 1.51;
            g.in = (0.51 * h + 1.0 - gg * gg) / 1.51;
        } else {
            g.out = gg;
            g.in = h;
        }
        return g;
    }
    if (p.loopActive) {
        g.factor = c;
    } else if (p.loopEndSide) {
        g.factor = i > p.loopEnd ? 0.0 : c;
    } else if (p.loopStartSide) {
        g.factor = static_cast<int64_t>(i) < static_cast<int64_t>(p.loopStart) - p.xfadeLength ? 0.0 : c;
    } else {
        double e = 1.0;
        // With a fade-out from 9600 to 10000, frame 9900 gets 0.25 and frame 10000 gets 0. When
        // the fade has no length, the test against stop comes first and the division is never
        // reached.
        if (p.stopFadeActive) {
            if (i > p.stop)
                e = 0.0;
            else if (i > p.fadeOutStart)
                e = static_cast<double>(static_cast<int64_t>(p.stop) - i) /
                    (static_cast<double>(p.stop) - static_cast<double>(p.fadeOutStart));
        }
        g.factor = e * c;
    }
    return g;
}

// Rounds to float after each product and after the sum, so regrouping the terms can change the
// last bits of a sample. Without a partner the frame still takes its outgoing gain and the ramp.
float CVectorFade::Apply(const SGain& g, float cur, float partner, bool hasPartner)
{
    if (!g.crossFade)
        return static_cast<float>(cur * g.factor);
    const float out = static_cast<float>(cur * g.out);
    if (hasPartner) {
        const float in = static_cast<float>(partner * g.in);
        return static_cast<float>(static_cast<float>(out + in) * g.ramp);
    }
    return static_cast<float>(out * g.ramp);
}

void CVectorFade::Compute(CFrameCache&, int c, int d)
{
    const int range[2] = {c, d};
    m_source->Fill(range);
    // Only cross-fade frames are kept: their partner is taken as the
    // equaliser holds it now. The others are worked out when they are read.
    const bool xfade = m_pos.loopActive && m_pos.xfadeActive;
    const int64_t xfadeStart = static_cast<int64_t>(m_pos.loopEnd) - m_pos.xfadeLength;
    // The first cross-fade frame is xfadeStart + 1, matching the strict comparison in GainOf.
    if (!xfade || d <= xfadeStart + 1)
        return;
    const int from = static_cast<int>(std::max<int64_t>(c, xfadeStart + 1));
    // Room for [from, d) in the kept frames.
    const int64_t held = static_cast<int64_t>(m_zone.size() / 2);
    if (held == 0) {
        m_zoneFirst = from;
        m_zone.assign(2 * static_cast<size_t>(d - from), 0.0f);
    } else {
        // The zone stays one unbroken run: holding [4901, 4950) and adding [4980, 5000) grows it
        // to [4901, 5000), with zeros in the gap until those frames are computed. Offsets are
        // doubled because each frame is two floats.
        const int64_t first = std::min<int64_t>(m_zoneFirst, from);
        const int64_t end = std::max<int64_t>(m_zoneFirst + held, d);
        if (first < m_zoneFirst || end > m_zoneFirst + held) {
            std::vector<float> grown(2 * static_cast<size_t>(end - first), 0.0f);
            std::copy(m_zone.begin(), m_zone.end(), grown.begin() + 2 * (m_zoneFirst - first));
            m_zone.swap(grown);
            m_zoneFirst = static_cast<int>(first);
        }
    }
    const bool source = m_source->GetPrimary().Holds(c, d);
    const CFrameCache& secondary = m_source->GetSecondary();
    float* out = m_zone.data() + 2 * static_cast<size_t>(from - m_zoneFirst);
    for (int i = from; i < d; ++i, out += 2) {
        if (!source) {
            out[0] = out[1] = 0.0f;
            continue;
        }
        const float* cur = m_source->PrimaryFrame(i);
        const int64_t j = static_cast<int64_t>(i) - m_pos.loopLength;
        // A partner must lie inside the stroke and inside the frames the
        // secondary cache holds; otherwise the frame fades out alone.
        const bool hasPartner =
            j >= 0 && j <= m_pos.end && j >= secondary.GetFirst() && j < secondary.GetEnd();
        const float* partner = hasPartner ? m_source->SecondaryFrame(static_cast<int>(j)) : nullptr;
        const SGain g = GainOf(i);
        out[0] = Apply(g, cur[0], hasPartner ? partner[0] : 0.0f, hasPartner);
        out[1] = Apply(g, cur[1], hasPartner ? partner[1] : 0.0f, hasPartner);
    }
}

bool CVectorFade::SourceHolds(int from, int to) const
{
    return m_source && m_source->GetPrimary().Holds(from, to);
}

void CVectorFade::PlainFrame(int i, const SGain& g, bool held, float* out) const
{
    if (!held) {
        out[0] = out[1] = 0.0f;
        return;
    }
    const float* cur = m_source->PrimaryFrame(i);
    out[0] = Apply(g, cur[0], 0.0f, false);
    out[1] = Apply(g, cur[1], 0.0f, false);
}

// out needs room for two floats per frame when channel is negative, otherwise for one.
void CVectorFade::ReadFrames(int from, int to, int channel, float* out) const
{
    const int64_t zoneEnd = m_zoneFirst + static_cast<int64_t>(m_zone.size() / 2);
    // Mostly the equaliser holds them all; else each frame is looked up.
    const bool allHeld = SourceHolds(from, to);
    float frame[2];
    for (int i = from; i < to; ++i) {
        const float* v = frame;
        const SGain g = GainOf(i);
        // A cross-fade frame outside the zone goes to PlainFrame and fades out without its
        // partner.
        if (g.crossFade && i >= m_zoneFirst && i < zoneEnd)
            v = m_zone.data() + 2 * static_cast<size_t>(i - m_zoneFirst);
        else
            PlainFrame(i, g, allHeld || SourceHolds(i, i + 1), frame);
        if (channel < 0) {
            *out++ = v[0];
            *out++ = v[1];
        } else {
            *out++ = v[channel];
        }
    }
}

} // namespace VAudio
