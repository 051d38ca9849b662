// The loop edit record.
#include "loop_edit.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "audio/audio_data.h"
#include "audio/stroke_edit.h"
#include "audio/stroke_operations.h"
#include "framework/status.h"
#include "param_number.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/stroke.h"
#include "project/stroke_editor.h"

namespace TabSimple {

namespace SP = Project::StrokeParam;

namespace {

// The clarity below which a pitch estimate is not trusted.
constexpr float kClarityTrusted = 0.85f;
// The longest sample, in seconds.
constexpr double kLongestSeconds = 60.0;

double Value(const Project::CStroke& stroke, int id)
{
    return stroke.GetParam(id).GetNumber();
}

// What a commit writes, in the order it writes it.
const std::vector<int> kWrittenParams = {SP::kBegin,         SP::kEnd,          SP::kStart,
                                         SP::kStartSecondary, SP::kLoopEnabled,  SP::kLoopStart,
                                         SP::kShortLoopEnabled, SP::kLoopLengthShort, SP::kLoopXFadeShort,
                                         SP::kLoopLengthLong, SP::kStop,         SP::kLoopXFadeLengthLong};

using SValues = std::vector<std::pair<int, Project::ParamValue>>;

// Writes values into a stroke in one change of the project, when any of them
// differs from what the stroke holds (true then).
bool WriteValues(Project::CProject& project, Project::CStroke& stroke, const SValues& values)
{
    bool differs = false;
    for (const auto& [id, value] : values)
        differs = differs || !(stroke.GetParam(id) == value);
    if (!differs)
        return false;
    Project::CStrokeEditor editor(&project, &stroke);
    for (const auto& [id, value] : values)
        editor.SetParam(id, value);
    return true;
}

double CurrentLoopLength(const Project::CStroke& stroke)
{
    return Value(stroke, SP::kShortLoopEnabled) != 0 ? Value(stroke, SP::kLoopLengthShort)
                                                       : Value(stroke, SP::kLoopLengthLong);
}

} // namespace

int XFadePercentOf(const Project::CStroke& stroke)
{
    if (Value(stroke, SP::kShortLoopEnabled) != 0)
        return stroke.GetParam(SP::kLoopXFadeShort).AsInt();
    return Project::LoopXFadePercent(Value(stroke, SP::kLoopXFadeLengthLong),
                                     Value(stroke, SP::kLoopLengthLong));
}

SLoopValues::SLoopValues(const Project::CStroke& stroke)
    : m_start(Value(stroke, SP::kStart)), m_loopEnabled(Value(stroke, SP::kLoopEnabled) != 0),
      m_loopStart(Value(stroke, SP::kLoopStart)), m_loopLength(CurrentLoopLength(stroke)),
      m_stop(std::min(Value(stroke, SP::kStop), m_loopStart + m_loopLength)),
      m_xfadePercent(Status::ReadLoopXFade(Status::GetLoopXFadeSetting()))
{
}

CLoopEdit::CLoopEdit(Project::CProject* project, Project::CStroke* stroke, std::shared_ptr<VAudio::CAData> source,
                     bool noSnap, bool exact)
    : m_project(project), m_stroke(stroke), m_source(std::move(source)), m_noSnap(noSnap)
{
    if (m_stroke)
        m_values = SLoopValues(*m_stroke);
    m_values.m_exact = exact ? 1 : 0;
}

CLoopEdit::~CLoopEdit()
{
    Commit();
}

bool CLoopEdit::Takes(double oldValue, double newValue) const
{
    return m_values.m_exact == 1 || std::fabs(newValue - oldValue) >= 1.0;
}

void CLoopEdit::SetStart(double position)
{
    if (!Takes(m_values.m_start, position))
        return;
    m_values.m_start = position;
    m_values.m_changed |= SLoopValues::kStartChanged;
}

void CLoopEdit::SetLoopStart(double position)
{
    if (!Takes(m_values.m_loopStart, position))
        return;
    m_values.m_loopStart = position;
    m_values.m_changed |= SLoopValues::kLoopChanged;
}

void CLoopEdit::SetStop(double position)
{
    if (!Takes(m_values.m_stop, position))
        return;
    m_values.m_stop = position;
    m_values.m_changed |= SLoopValues::kStopChanged;
}

void CLoopEdit::SetLoopEnabled(bool on)
{
    if (on == m_values.m_loopEnabled)
        return;
    m_values.m_loopEnabled = on;
    m_values.m_changed |= SLoopValues::kLoopChanged;
}

void CLoopEdit::SetXFade(int32_t percent)
{
    m_values.m_xfadePercent = percent;
}

void CLoopEdit::Commit()
{
    if (m_committed)
        return;
    m_committed = true;
    if (!m_project || !m_stroke || !m_source || !m_project->HasFocus())
        return;
    const double rate = m_source->GetRate();
    const double frames = m_source->GetEndFrame();
    if (!(rate > 0) || !(frames > 0))
        return;
    const bool startChanged = (m_values.m_changed & SLoopValues::kStartChanged) != 0;
    const bool stopChanged = (m_values.m_changed & SLoopValues::kStopChanged) != 0;
    const bool loopChanged = (m_values.m_changed & SLoopValues::kLoopChanged) != 0;
    const bool loopOn = m_values.m_loopEnabled;

    // 1. The length limits of the kind of loop the values ask for.
    const double shortLimit = 0.1 * rate;
    const Project::ParamDescriptor& limits = m_stroke->GetParamDescriptor(
        shortLimit > m_values.m_stop - m_values.m_loopStart ? SP::kLoopLengthShort : SP::kLoopLengthLong);
    const double minLength = limits.minimum.GetNumber();
    const double maxLength = limits.maximum.GetNumber();

    // 2 to 4. Start and stop inside the media, at most 60 s and at least the
    // shortest length apart.
    double w0 = std::max(0.0, m_values.m_start);
    double v0 = std::min(m_values.m_stop, frames);
    const double longest = kLongestSeconds * rate;
    if (v0 - w0 > longest) {
        if (startChanged)
            w0 = v0 - longest;
        else
            v0 = w0 + longest;
    }
    if (v0 - w0 < minLength) {
        if (startChanged)
            w0 = std::max(0.0, w0 - (minLength - (v0 - w0)));
        if (stopChanged && v0 - w0 < minLength)
            v0 = std::min(frames, v0 + (minLength - (v0 - w0)));
    }

    // The sample's pitch, for a loop of whole cycles (6): measured once,
    // whatever distance the placing below is tried with; 0 when none.
    double pitch = 0;
    if (loopOn && (loopChanged || stopChanged) && !m_noSnap) {
        const CStrokeEdit edit(m_project, m_stroke);
        pitch = edit.GetPitchClarity() < kClarityTrusted ? edit.GetNominalPitch() : edit.GetEstimatedPitch();
    }

    // 5 to 12 for the distance the second start keeps after the start.
    struct SPlaced {
        double w, v, a, loopStart, xfade, secondStart;
        int percent;
        bool shortLoop;
    };
    const double end = Value(*m_stroke, SP::kEnd);
    const auto place = [&](double distance) {
        double w = w0;
        double v = v0;
        // 5. The loop inside the sample. The stroke keeps its second start,
        // and with it the loop start, a little way after the start (a time
        // that holds at every rate of the file): the loop starts there at
        // the earliest.
        double b = std::clamp(m_values.m_loopStart, std::min(w + distance, v), std::max(w + distance, v));
        double a = std::max(std::min(v - b, maxLength), minLength);

        // 6. Whole cycles of the sample's pitch.
        if (pitch > 0 && std::isfinite(pitch)) {
            const double current = CurrentLoopLength(*m_stroke);
            const double oldCycles = std::trunc(current * pitch / rate + 0.5);
            double newCycles = std::trunc(a * pitch / rate + 0.5);
            if (newCycles == 0)
                newCycles = 1;
            if (oldCycles == newCycles) {
                a = current;
            } else if (newCycles < 1e6) {
                // The cycles are measured on the stroke as it is; whether
                // they fit before the end of its audio region depends on
                // where the loop goes, not on where it was (a paste or a
                // menu command moves it far).
                const CShortLoopLength whole(m_project, m_stroke, static_cast<int>(newCycles), pitch);
                const double length = whole.GetLength();
                if (length >= 1 && b + length <= end)
                    a = length;
            }
        }

        // 7. The loop ends at the stop.
        if (b + a != v) {
            if (loopChanged)
                b = v - a;
            else if (stopChanged) {
                if (loopOn)
                    v = std::min({b + a, end, frames});
                else
                    b = std::max(w, v - a);
            }
        }

        // 8. A loop longer than the sample moves the start earlier (never
        // before the region kept around it) or, when the stop was moved, the
        // stop later.
        if (w + distance > v - a) {
            if (startChanged)
                w = std::max(std::min(w, Value(*m_stroke, SP::kBegin)), v - a - distance);
            if (w + distance > v - a && stopChanged)
                v = std::max(v, std::min({end, frames, w + distance + a}));
            if (w + distance > v - a)
                a = std::max(0.0, v - w - distance);
            b = v - a;
        }

        // 9 to 12. At least two samples at the instrument's rate, ending at
        // the stop (the loop start moves earlier for them, never closer to
        // the start than the second start keeps it; a sample too short for
        // that stops later); the cross-fade mixing in nothing from before
        // the start (a short loop keeps it as a percent: one held shorter
        // keeps the whole percent that does not reach further); the second
        // start half way to the loop.
        a = std::max(a, 2.0 * rate / VAudio::kInstrumentRate);
        const double loopStart = std::max(w + distance, std::min(b, v - a));
        if (loopStart + a > v)
            v = std::min(frames, loopStart + a);
        const double xfade = std::max(0.0, std::min(Project::LoopXFadeShare(m_values.m_xfadePercent, a),
                                                    Project::LoopXFadeLimit(loopStart - w)));
        return SPlaced{w,     v,         a, loopStart, xfade, std::max((loopStart + w) / 2, w + distance),
                       Project::LoopXFadePercent(xfade, a), shortLimit > a};
    };
    // A short loop keeps its second start further from the start (the coder
    // tunes it): a loop that comes out short is placed again with that
    // distance, which leaves it no longer.
    SPlaced placed = place(m_project->GetSecondaryStartDistance(*m_stroke, false));
    if (loopOn && placed.shortLoop)
        placed = place(m_project->GetSecondaryStartDistance(*m_stroke, true));

    // 13, 14. One change of the project.
    SValues values;
    auto set = [&](int id, double number) { values.emplace_back(id, Pages::ClampedStrokeParam(*m_stroke, id, number)); };
    set(SP::kBegin, std::max(0.0, placed.w - rate));
    set(SP::kEnd, std::min(frames, placed.v + rate));
    set(SP::kStart, placed.w);
    set(SP::kStartSecondary, placed.secondStart);
    set(SP::kLoopEnabled, loopOn ? 1 : 0);
    set(SP::kLoopStart, placed.loopStart);
    set(SP::kShortLoopEnabled, placed.shortLoop ? 1 : 0);
    if (placed.shortLoop) {
        set(SP::kLoopLengthShort, placed.a);
        set(SP::kLoopXFadeShort, placed.percent);
    } else {
        set(SP::kLoopLengthLong, placed.a);
    }
    set(SP::kStop, placed.v);
    set(SP::kLoopXFadeLengthLong, placed.xfade);
    WriteValues(*m_project, *m_stroke, values);
}

const std::vector<int>& CLoopEdit::WrittenParams()
{
    return kWrittenParams;
}

} // namespace TabSimple
