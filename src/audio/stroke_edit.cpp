/*
 * Turns a stroke's marker parameters into frames for the editing pages and writes changed markers
 * back through the project. Construction finds the missing one of stroke and handle, then takes
 * one snapshot of the frames. A later write does not refresh that snapshot, while methods that
 * read a parameter directly see the new value at once. The marker setters convert frames to source
 * units with the handle, and every change ends in the same Write. The short-loop arithmetic works
 * in source frames and derives cycles and instrument samples from the source rate.
 */
#include "audio/stroke_edit.h"

#include <algorithm>
#include <cmath>

#include "audio/audio_stroke.h"
#include "audio/pitch_estimate.h"
#include "audio/stroke_handles.h"
#include "audio/stroke_operations.h"
#include "audio/vector_base.h"
#include "project/manager/project_manager.h"
#include "project/manager/shell_hooks.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/stroke.h"
#include "project/sync_scope.h"

using namespace Project;
namespace SP = Project::StrokeParam;

namespace {

CProject* CurrentProject()
{
    CProjectManager* manager = CProjectManager::Get();
    return manager ? manager->GetProject() : nullptr;
}

} // namespace

double RatioToCents(double ratio)
{
    // The logarithm needs a positive ratio. 1.5 gives about 702 cents.
    return ratio > 0 ? 1200.0 * std::log2(ratio) : 0.0;
}

CStrokeEdit::CStrokeEdit(CStroke* stroke)
    : CStrokeEdit(CurrentProject(), stroke, CProjectManager::CurrentUI())
{
}

CStrokeEdit::CStrokeEdit(std::shared_ptr<VAudio::CAStroke> handle)
    : CStrokeEdit(CurrentProject(), std::move(handle), CProjectManager::CurrentUI())
{
}

CStrokeEdit::CStrokeEdit(CProject* project, CStroke* stroke, IProjectUI* ui)
    : m_project(project), m_stroke(stroke), m_ui(ui)
{
    // The lookup takes references, so both pointers must be set; otherwise there is no handle and
    // nothing is written later.
    if (m_project && m_stroke)
        m_handle = VAudio::GetCachedStrokeRef(*m_project, *m_stroke);
    ReadFrames();
}

CStrokeEdit::CStrokeEdit(CProject* project, std::shared_ptr<VAudio::CAStroke> handle, IProjectUI* ui)
    : m_project(project), m_handle(std::move(handle)), m_ui(ui)
{
    // The stroke is found through the id in the handle. If that gives null, parameters read as 0
    // and writes are dropped.
    if (m_project && m_handle)
        m_stroke = m_project->GetStroke(m_handle->GetStrokeId());
    ReadFrames();
}

CStrokeEdit::~CStrokeEdit() = default;

double CStrokeEdit::Param(int id) const
{
    return m_stroke ? m_stroke->GetParam(id).GetNumber() : 0.0;
}

void CStrokeEdit::ReadFrames()
{
    if (!m_stroke || !m_handle)
        return;
    const VAudio::CAStroke& h = *m_handle;
    m_beginFrame = h.ToFrame(Param(SP::kBegin));
    m_startSecondaryFrame = h.ToFrame(Param(SP::kStartSecondary));
    m_loopStartFrame = h.ToFrame(Param(SP::kLoopStart));
    m_stopFrame = h.ToFrame(Param(SP::kStop));
    m_endFrame = h.ToFrame(Param(SP::kEnd));
    m_loopEnabled = Param(SP::kLoopEnabled) != 0;
    m_shortLoopEnabled = Param(SP::kShortLoopEnabled) != 0;
    m_loopLengthShort = h.ToOutputLength(Param(SP::kLoopLengthShort));
    m_loopLengthLong = h.ToOutputLength(Param(SP::kLoopLengthLong));
    // The cross-fade is first worked out from its setting and the loop length in source frames,
    // and only then converted.
    m_loopXFadeShort = h.ToOutputLength(
        LoopXFadeFrames(VAudio::ClampToInt(Param(SP::kLoopXFadeShort)), Param(SP::kLoopLengthShort)));
    m_loopXFadeLong = h.ToOutputLength(Param(SP::kLoopXFadeLengthLong));
    m_fadeOutLength = h.ToOutputLength(Param(SP::kFadeOutLength));
    m_fadeInLength = h.ToOutputLength(Param(SP::kFadeInLength));
}

double CStrokeEdit::GetEstimatedPitch() const
{
    return m_handle ? VAudio::GetEstimatedPitchOf(*m_handle).GetFrequency() : 0.0;
}

float CStrokeEdit::GetPitchClarity() const
{
    return m_handle ? VAudio::GetEstimatedPitchOf(*m_handle).GetClarity() : 0.0f;
}

double CStrokeEdit::GetNominalPitch() const
{
    return m_handle ? m_handle->GetNominalPitch() : 440.0;
}

void CStrokeEdit::Write(int id, double value, int mode)
{
    if (!m_project || !m_stroke || !std::isfinite(value))
        return;
    CSyncScope scope(m_project);
    // The number is wrapped in the type of the parameter's default value, so a parameter keeps its
    // type whichever setter writes it.
    m_project->SetStrokeParamAs(
        m_stroke, id, ParamValue(m_stroke->GetParamDescriptor(id).defaultValue.GetType(), value), mode);
}

void CStrokeEdit::SetLoopStart(int frame)
{
    if (!m_handle)
        return;
    // The loop as the stroke holds it now (a caller may just have changed its kind).
    int room = kMinLongLoopFrames;
    // Read from the parameter because m_loopLengthShort still holds the value from construction.
    // Rounding up makes part of a source frame count as a whole one: 100.3 frames ask for the room
    // of 101.
    if (Param(SP::kShortLoopEnabled) != 0 && Param(SP::kLoopLengthShort) > 0)
        room = std::max(1, m_handle->ToOutputLength(std::ceil(Param(SP::kLoopLengthShort))));
    // With the end at frame 1000 and a room of 2, a request for 999 becomes 998, while 990 is
    // kept.
    const int last = m_handle->ToFrame(Param(SP::kEnd)) - room;
    Write(SP::kLoopStart, m_handle->ToSourcePosition(std::min(frame, last)), 1);
}

void CStrokeEdit::SetLoopLengthLong(int frames)
{
    if (m_handle)
        Write(SP::kLoopLengthLong, m_handle->ToSourceLength(std::max(frames, kMinLongLoopFrames)), 1);
}

void CStrokeEdit::SetStop(int frame)
{
    if (m_handle)
        Write(SP::kStop, m_handle->ToSourcePosition(frame), 0);
}

void CStrokeEdit::SetFadeOutLength(int frames)
{
    if (m_handle)
        Write(SP::kFadeOutLength, m_handle->ToSourceLength(frames), 0);
}

void CStrokeEdit::SetLoopXFadeLengthLong(int frames)
{
    if (m_handle)
        Write(SP::kLoopXFadeLengthLong, m_handle->ToSourceLength(frames), 0);
}

void CStrokeEdit::SetLoopLengthShort(int frames)
{
    if (m_handle && IsPlayableShortLoop(m_handle->ToSourceLength(frames)))
        Write(SP::kLoopLengthShort, m_handle->ToSourceLength(frames), 0);
}

double CStrokeEdit::SourceRate() const
{
    return m_handle ? m_handle->GetSourceRate() : 0.0;
}

double CStrokeEdit::PitchByUse(int use) const
{
    if (use == 1)
        return GetEstimatedPitch();
    if (use == 0 || use == 2)
        return GetNominalPitch();
    return 440.0;
}

bool CStrokeEdit::IsPlayableShortLoop(double sourceFrames) const
{
    const double rate = SourceRate();
    // At a source rate of 44100, one source frame is 0.79 instrument samples and rounds to 1, so
    // it passes; 0.6 frames are 0.48 and round to 0.
    return rate > 0 && std::trunc(sourceFrames * VAudio::kInstrumentRate / rate + 0.5) >= 1;
}

double CStrokeEdit::GetShortLoopPitch() const
{
    return PitchByUse(static_cast<int>(Param(SP::kShortLoopUsesPitch)));
}

double CStrokeEdit::GetShortLoopRounding(int* count) const
{
    const double rate = SourceRate();
    // 100 source frames at 44100 Hz are x = 79.37 samples, so n = 79 and the result is 1.0047,
    // about 8 cents.
    const double x = rate > 0 ? Param(SP::kLoopLengthShort) * VAudio::kInstrumentRate / rate : 0.0;
    const double n = std::trunc(x + 0.5);
    const bool usable = n >= 1 && std::isfinite(n);
    if (count)
        *count = usable ? VAudio::ClampToInt(n) : 0;
    return usable ? x / n : 0.0;
}

double CStrokeEdit::GetShortLoopFramesAt(double rate) const
{
    return ConvertFrames(rate, Param(SP::kLoopLengthShort));
}

double CStrokeEdit::ConvertFrames(double rateOrPitch, double frames) const
{
    const double rate = SourceRate();
    // Equals frames x rateOrPitch / rate. At a source rate of 44100, 300 frames are 150 frames at
    // 22050 Hz, or 3 cycles of a 441 Hz pitch.
    return rate > 0 ? frames / (rate / rateOrPitch) : 0.0;
}

void CStrokeEdit::SetNominalShortLoop()
{
    const double pitch = GetNominalPitch();
    const double rate = SourceRate();
    if (pitch > 0 && rate > 0)
        Write(SP::kLoopLengthShort, rate / pitch, 0);
}

void CStrokeEdit::DetuneShortLoop(double cents)
{
    const double s = Param(SP::kLoopLengthShort);
    if (s == 0) {
        SetNominalShortLoop();
        return;
    }
    // Positive cents lengthen the loop and so lower its pitch: 1200 cents turn 100 frames into
    // 200.
    const double detuned = s * std::pow(2.0, cents / 1200.0);
    if (IsPlayableShortLoop(detuned))
        Write(SP::kLoopLengthShort, detuned, 0);
}

void CStrokeEdit::AddShortLoopCycles(double pitch, int cycles)
{
    const double s = Param(SP::kLoopLengthShort);
    if (s == 0) {
        SetNominalShortLoop();
        return;
    }
    const double rate = SourceRate();
    // No pitch, no cycles to count.
    if (!(pitch > 0) || !(rate > 0))
        return;
    const int64_t d = static_cast<int64_t>(std::trunc(s / (rate / pitch) + 0.5));
    // A loop shorter than half a cycle counts as one, which keeps the division below from dividing
    // by 0.
    const int64_t d1 = d == 0 ? 1 : d;
    if (cycles + d <= 0)
        return;
    // Scaling the present length keeps its detuning: with a cycle of 100, 202 frames count as 2
    // cycles, and one more gives 3 / 2 x 202 = 303, not 300.
    Write(SP::kLoopLengthShort, static_cast<double>(cycles + d1) / static_cast<double>(d1) * s, 0);
}

bool CStrokeEdit::SnapShortLoopToCycles(bool showMessage)
{
    const int use = static_cast<int>(Param(SP::kShortLoopUsesPitch));
    if (use == 0 || !m_stroke)
        return true;
    const double pitch = use == 1 ? GetEstimatedPitch() : use == 2 ? GetNominalPitch() : 440.0;
    const double rate = SourceRate();
    int64_t cycles = 1;
    if (pitch > 0 && rate > 0)
        cycles = std::max<int64_t>(
            1, static_cast<int64_t>(std::trunc(Param(SP::kLoopLengthShort) / (rate / pitch) + 0.5)));
    // Measures from the stroke's present loop start and writes nothing itself. The count is capped
    // to fit the int parameter.
    const CShortLoopLength measured(m_project, m_stroke,
                                    static_cast<int>(std::min<int64_t>(cycles, INT32_MAX)), pitch);
    if (!measured.GetFailed()) {
        Write(SP::kLoopLengthShort, measured.GetLength(), 0);
        return true;
    }
    if (!showMessage)
        return false;
    if (m_ui)
        m_ui->ShowMessage("Message", GetCycleMessage(), EMessageIcon::kNone);
    // Runs without a ui as well: showMessage decides on the fallback length, m_ui only on whether
    // the text appears.
    SetNominalShortLoop();
    return false;
}
