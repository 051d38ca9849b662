/*
 * Measures and rearranges strokes for the editing pages. Free functions find zero crossings on
 * channel 0 and average the cycle length from them; the quiet-point and short-loop classes use
 * them to choose a frame, a loop start or a loop length, which they only report. The short-loop
 * classes read through a private copy with its own render settings. The mapping and zone classes
 * work on the project itself, inside a sync scope. Each class does its whole job in its
 * constructor.
 */
#include "audio/stroke_operations.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/audio_stroke.h"
#include "audio/stroke_handles.h"
#include "audio/vector_base.h"
#include "kestor/product/limits.h"
#include "kestor/product/note_names.h"
#include "project/model_limits.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"

namespace VAudio {

namespace {

// Frames searched for a zero crossing: a fifth of a second.
int CrossingSearchFrames(const CAStroke& handle)
{
    return std::max(ClampToInt(static_cast<float>(handle.GetRate()) * 0.2f), 0);
}

std::vector<float> ReadChannel0(CAStroke& handle, int64_t first, int count)
{
    std::vector<float> x(static_cast<size_t>(std::max(count, 0)), 0.0f);
    if (count > 0 && first >= INT32_MIN && first + count <= INT32_MAX) {
        handle.Begin(0, static_cast<int>(first));
        handle.Read(count, x.data());
        handle.End();
    }
    return x;
}

} // namespace

// Returns the first crossing from frame a on, as a fractional frame. count is only a switch: 0
// gives a back, any other value finds that same first crossing. When the search range holds none,
// the result is a as well.
double NextZeroCrossing(CAStroke& handle, int a, int count)
{
    if (count == 0)
        return a;
    const int n = CrossingSearchFrames(handle);
    const std::vector<float> x = ReadChannel0(handle, a, n);
    for (int j = 0; j + 1 < n; ++j) {
        if (x[j] == 0.0f)
            return static_cast<double>(a) + j;
        // A straight line between the two samples gives the fraction: 0.3 followed by -0.1 crosses
        // at 0.3 / 0.4 = 0.75 of a frame.
        if (x[j] * x[j + 1] < 0.0f)
            return static_cast<double>(a) + j + static_cast<double>(x[j] / (x[j] - x[j + 1]));
    }
    return a;
}

double PrevZeroCrossing(CAStroke& handle, int a, int count)
{
    if (count == 0)
        return a;
    const int n = CrossingSearchFrames(handle);
    // x[i] is frame a - n + 1 + i; frame a + j is x[n - 1 + j].
    const std::vector<float> x = ReadChannel0(handle, static_cast<int64_t>(a) - n + 1, n);
    // Goes back pair by pair, e being frame a + j + 1 and f frame a + j, starting with the pair
    // that ends at a. A sample of exactly 0 is reported only when it lies before a.
    for (int j = -1; j > -n; --j) {
        const float e = x[static_cast<size_t>(n + j)];
        const float f = x[static_cast<size_t>(n - 1 + j)];
        if (e * f < 0.0f)
            return static_cast<double>(a) + j + static_cast<double>(f / (f - e));
        if (f == 0.0f)
            return static_cast<double>(a) + j;
    }
    return a;
}

double NearestZeroCrossing(CAStroke& handle, int a)
{
    if (a > handle.GetEndFrame())
        return -1.0;
    // The searches start three frames past a on opposite sides, so either can reach a crossing
    // close to a. For a = 100 they start at 103 and 97; crossings at 102.5 and 99.2 give 99.2. The
    // int limits are tested to avoid overflow.
    const double p = PrevZeroCrossing(handle, a >= INT32_MAX - 3 ? INT32_MAX : a + 3, 1);
    const double q = NextZeroCrossing(handle, a <= INT32_MIN + 3 ? INT32_MIN : a - 3, 1);
    return std::abs(q - a) <= std::abs(p - a) ? q : p;
}

std::shared_ptr<CAStroke> CloneCurrentStroke(const Project::CProject& project, const Project::CStroke& stroke,
                                            const char* tag)
{
    std::shared_ptr<CAStroke> copy = CloneCachedStroke(project, stroke, tag);
    // Marks all stroke items as changed, so the copy takes the project's present values even where
    // the cached handle had older ones.
    Project::CSyncDescriptor all(Project::ESync::kAll);
    all.MarkAllChanged(Project::kStroke);
    copy->ApplyProjectChanges(project, all);
    return copy;
}

bool AverageCycleLength(CAStroke& handle, double period, double start, double& average)
{
    average = period;
    // A period that rounds to no frame has no cycles to measure.
    if (!(period >= 0.5) || !std::isfinite(period))
        return false;
    std::vector<double> x{start};
    for (int i = 1; i <= 49; ++i) {
        // The next crossing is expected one period after the last one found, not counted from the
        // start, so a small error in the period does not add up.
        const double next = std::trunc(period + x.back());
        if (next > handle.GetEndFrame() || next < INT32_MIN + 3)
            break;
        const int d = static_cast<int>(next);
        const double p = PrevZeroCrossing(handle, d + 3, 1);
        const double q = NextZeroCrossing(handle, d - 3, 1);
        const double xi = std::abs(q - d) > std::abs(p - d) ? p : q;
        if (xi == -1.0)
            break;
        x.push_back(xi);
    }
    const size_t k = x.size() - 1; // crossings found after the start
    if (k < 2)
        return false;
    // Accepts distances within 99 cents of the period: for 100 frames, about 94.4 to 105.9. This
    // keeps missed or extra crossings out of the average.
    const double lo = std::pow(2.0, -0.0825) * period;
    const double hi = std::pow(2.0, 0.0825) * period;
    double sum = 0.0;
    int accepted = 0;
    // The last distance found is left out. Crossings at 0, 100, 201, 350 and 450 give 100, 101 and
    // 149; 149 is out of range, so the average is 100.5.
    for (size_t j = 1; j + 1 <= k; ++j) {
        const double diff = x[j] - x[j - 1];
        if (diff >= lo && diff <= hi) {
            sum += diff;
            ++accepted;
        }
    }
    if (accepted == 0)
        return false;
    average = sum / accepted;
    return true;
}

} // namespace VAudio

using namespace Project;
using VAudio::CAStroke;

namespace {

struct SMappedStroke {
    int id;
    double start;
};

double StrokeValue(const CStroke& stroke, int id)
{
    return stroke.GetParam(id).GetNumber();
}

} // namespace

// Checks all targets first and moves strokes only afterwards, so a mapping refused by the checks
// moves nothing. Strokes are placed in order of their start: startKey 60 and interval 2 put three
// of them on 60, 62 and 64. A negative interval goes down.
CMapStrokesToKeys::CMapStrokesToKeys(CProject* project, int mediaId, int startKey, int interval)
{
    if (!project || interval == 0)
        return;
    CSyncScope scope(project);
    std::vector<SMappedStroke> strokes;
    for (const auto& zone : project->GetZones())
        for (const auto& stroke : zone->GetStrokes())
            if (stroke->GetParam(StrokeParam::kFileID).AsInt() == mediaId)
                strokes.push_back({stroke->GetGlobalId(), StrokeValue(*stroke, StrokeParam::kStart)});
    std::stable_sort(strokes.begin(), strokes.end(),
                     [](const SMappedStroke& a, const SMappedStroke& b) { return a.start < b.start; });

    const Kestor::Product::CLimits& limits = ModelLimits();
    std::vector<int> targets;
    for (size_t i = 0; i < strokes.size(); ++i) {
        // In 64 bits, since a large interval times the index could overflow an int before the
        // range check.
        const int64_t target = startKey + static_cast<int64_t>(i) * interval;
        // Targets below the lowest key fail the same way: no move is made
        // that the last ones could not complete.
        if (target > limits.GetHighestKey() || target < limits.GetLowestKey()) {
            m_message = "Mapping will not fit, decrease interval or start note.";
            return;
        }
        const int key = static_cast<int>(target);
        // Strokes of the same file do not block a key: they are in the list and get targets
        // themselves.
        if (const CZone* zone = project->GetZoneByRootKey(key))
            for (const auto& stroke : zone->GetStrokes())
                if (stroke->GetParam(StrokeParam::kFileID).AsInt() != mediaId) {
                    m_message = wxString::Format("Zone %s blocks reassign for this file.",
                                                 Kestor::Product::NoteName(key));
                    return;
                }
        targets.push_back(key);
    }
    for (size_t i = 0; i < strokes.size(); ++i) {
        const CZone* zone = project->GetZoneOfStroke(strokes[i].id);
        const int from = zone ? zone->GetRootKey() : -1;
        if (from == targets[i])
            continue;
        if (!project->MoveStrokeToKey(strokes[i].id, targets[i], true)) {
            m_message =
                wxString::Format("Moving of sample %d from %s to %s failed", strokes[i].id,
                                 Kestor::Product::NoteName(from), Kestor::Product::NoteName(targets[i]));
            return;
        }
    }
    m_message = "Success";
    m_result = 1;
}

// A mono stroke gets a zero crossing near the target, other strokes the quietest frame within five
// cycles of it. The search is bounded by the loop start, or by the stop when no loop is active.
CFindQuietPoint::CFindQuietPoint(CAStroke& handle, int target)
{
    constexpr int kFirst = 72;
    const int64_t limit = handle.IsLoopActive() ? handle.GetLoopStartFrame() : handle.GetStopFrame();
    const int64_t d = std::min<int64_t>(target, limit - 1);
    if (handle.GetChannels() == 1) {
        const int from = static_cast<int>(std::max<int64_t>(d, kFirst));
        m_frame = VAudio::ClampToInt(std::trunc(VAudio::NearestZeroCrossing(handle, from) + 0.5));
        if (m_frame < kFirst)
            m_frame = VAudio::ClampToInt(std::trunc(VAudio::NextZeroCrossing(handle, from, 1) + 0.5));
        // The nearest crossing may lie past the loop start (or the stop): the
        // last one before it instead, never past the last frame before it.
        if (m_frame > limit - 1 && limit - 1 >= kFirst) {
            const double before = VAudio::PrevZeroCrossing(handle, static_cast<int>(limit - 1), 1);
            m_frame = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(std::trunc(before + 0.5)), kFirst,
                                                           limit - 1));
        }
        return;
    }
    const int64_t p = std::max(handle.GetFramesPerCycle(), 0);
    // For d = 1000, 100 frames per cycle and a limit of 1400, the window runs from 500 to 1399.
    // With no cycle length it shrinks to a single frame.
    const int64_t first = d - 5 * p <= kFirst - 1 ? kFirst : std::min(limit - 1, d - 5 * p);
    const int64_t last = d + 5 * p < kFirst ? kFirst : std::min(limit - 1, d + 5 * p);
    if (last < first)
        return; // empty window: frame 0
    const int count = static_cast<int>(std::min<int64_t>(last - first + 1, 1 << 24));
    std::vector<float> x(2 * static_cast<size_t>(count));
    handle.Begin(-1, static_cast<int>(first));
    handle.Read(count, x.data());
    handle.End();
    float quietest = 2.0f;
    m_frame = static_cast<int>(first);
    for (int i = 0; i < count; ++i) {
        // The louder channel counts, and of equally quiet frames the first is kept.
        const float level =
            std::max(std::abs(x[2 * static_cast<size_t>(i)]), std::abs(x[2 * static_cast<size_t>(i) + 1]));
        if (level < quietest) {
            quietest = level;
            m_frame = static_cast<int>(first + i);
        }
    }
}

// Finds a new short-loop start and reports it in source frames without changing the stroke. kind
// picks the nearest crossing (0), an earlier one (1) or a later one (2); any other kind keeps the
// loop start.
CShortLoopBegin::CShortLoopBegin(CProject* project, const CStroke* stroke, int kind, int count)
{
    if (!project || !stroke)
        return;
    std::shared_ptr<CAStroke> copy = VAudio::CloneCurrentStroke(*project, *stroke, "CShortLoopBegin");
    // At the instrument rate, without loop or equaliser.
    copy->SetRenderSettings({.resampleMode = 0, .skipDcRemover = 1, .noLoop = 1, .noEqualizer = 1});

    const int loopStart = copy->GetLoopStartFrame();
    double b = loopStart;
    switch (kind) {
    case 0:
        b = VAudio::NearestZeroCrossing(*copy, loopStart);
        break;
    case 1:
        // Searching from two frames before the present start keeps a start already on a crossing
        // from being found again.
        b = VAudio::PrevZeroCrossing(*copy, loopStart - 2, count);
        break;
    case 2:
        b = VAudio::NextZeroCrossing(*copy, loopStart + 2, count);
        break;
    default:
        break;
    }
    // A loop start beyond the stroke's end has no crossing to move to.
    if (b < 0 && kind == 0)
        return;
    m_start = copy->ToSourcePosition(VAudio::ClampToInt(std::trunc(b + 0.5)));
    // Cleared only when the loop still fits: a start of 900 with a length of 120 passes an end at
    // 1000. m_start is set either way.
    if (m_start + StrokeValue(*stroke, StrokeParam::kLoopLengthShort) <=
        StrokeValue(*stroke, StrokeParam::kEnd))
        m_failed = 0;
}

CShortLoopLength::CShortLoopLength(const CProject* project, const CStroke* stroke, int cycles, double pitch)
{
    if (!project || !stroke)
        return;
    std::shared_ptr<CAStroke> copy = VAudio::CloneCurrentStroke(*project, *stroke, "CShortLoopLength");
    // At the source rate, without loop or loop tuning.
    copy->SetRenderSettings({.resampleMode = 1, .skipDcRemover = 1, .noLoop = 1, .noLoopTuning = 1});

    // No pitch, or a cycle shorter than half a frame: nothing to measure.
    if (!(pitch > 0) || !std::isfinite(pitch))
        return;
    // Read after the render settings, which select the source rate, so the period is in source
    // frames like the loop parameters. 44100 Hz and a pitch of 441 give 100.
    const double period = copy->GetRate() / pitch;
    if (!(period >= 0.5) || !std::isfinite(period))
        return;
    const double s = VAudio::NearestZeroCrossing(*copy, copy->GetLoopStartFrame());
    if (s < 0)
        return;
    double average = period;
    // The return value is not needed: with too few usable crossings average stays the period, and
    // the length becomes cycles x period.
    VAudio::AverageCycleLength(*copy, period, s, average);
    m_length = cycles * average;
    // A loop that rounds to no frame is refused.
    if (!(std::trunc(m_length + 0.5) >= 1))
        return;
    m_failed =
        StrokeValue(*stroke, StrokeParam::kLoopStart) + m_length > StrokeValue(*stroke, StrokeParam::kEnd);
}

CValidateZone::CValidateZone(CProject* project, int zoneId)
{
    if (!project)
        return;
    CSyncScope scope(project);
    project->GetZone(zoneId);
}

CFitZoneRanges::CFitZoneRanges(CProject* project)
{
    if (!project)
        return;
    CSyncScope scope(project);
    project->FitZoneRanges(-1);
}

// Switches zones off by root key, then divides the keys into windows of interval keys and enables
// the highest root in each. An interval of 0 or less stops after switching off.
CEnableZonesByInterval::CEnableZonesByInterval(CProject* project, int interval)
{
    if (!project || project->GetZoneCount() == 0)
        return;
    CSyncScope scope(project);
    std::vector<int> roots;
    for (const auto& zone : project->GetZones())
        roots.push_back(zone->GetRootKey());
    std::sort(roots.begin(), roots.end());
    for (int root : roots)
        project->SetZoneEnabledWithStrokes(project->GetZoneByRootKey(root), false, false);
    if (interval <= 0)
        return;
    // Puts the lowest root mid-window and the highest in the last window: roots 60 to 72 with
    // interval 12 give d = 54 and the windows 54-65 and 66-77.
    const int d = roots.front() - interval / 2;
    const int groups = (roots.back() - d) / interval + 1;
    for (int g = 0; g < groups; ++g) {
        const int base = d + g * interval;
        bool found = false;
        for (int key = base + interval - 1; key >= base && !found; --key)
            if (CZone* zone = project->GetZoneByRootKey(key)) {
                project->SetZoneEnabledWithStrokes(zone, true, false);
                found = true;
            }
        if (found)
            continue;
        // An empty group lends its place to the next window when that holds
        // at least two zones: the lowest of them is enabled as well.
        int count = 0;
        CZone* lowest = nullptr;
        for (int key = base + interval; key <= base + 2 * interval - 1; ++key)
            if (CZone* zone = project->GetZoneByRootKey(key)) {
                if (!lowest)
                    lowest = zone;
                ++count;
            }
        // With interval 4 and roots 60, 66 and 68, window 62-65 is empty: 66 is enabled here and
        // 68 by its own window. A lone zone needs no help, as its own window enables it.
        if (count >= 2)
            project->SetZoneEnabledWithStrokes(lowest, true, false);
    }
}
