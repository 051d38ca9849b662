#include "kestor/coderun/project_input.h"

#include "kestor/base/thread_pool.h"
#include "kestor/codec/preset_codes.h"
#include "kestor/codec/sample_file_name.h"
#include "kestor/product/output_formats.h"
#include "project/embedded_blocks.h"
#include "project/manager/project_manager.h"
#include "project/note.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/stroke.h"
#include "project/zone.h"

#include <wx/filename.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace Codec {

using namespace Kestor::Codec;
using Project::InstrumentParam::kCategoryDynamicsEnable;
namespace PresetParam = Project::PresetParam;
namespace StrokeParam = Project::StrokeParam;
namespace ZoneParam = Project::ZoneParam;

namespace {

// The codec descriptor of an entry of the output-format list.
Kestor::Codec::SFormat ToCodecFormat(const Kestor::Product::SFormatSpec& spec)
{
    return {spec.version, spec.variant, spec.wordKind, spec.fourth};
}

// Truncation toward zero that never overflows the result.
std::int32_t ToInt(double v)
{
    if (!(v == v))
        return 0;
    return static_cast<std::int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

std::uint32_t ToUInt(double v)
{
    if (!(v == v) || v <= 0)
        return 0;
    return static_cast<std::uint32_t>(std::min(std::trunc(v), 4294967295.0));
}

std::string ToEightBit(const wxString& text)
{
    const wxCharBuffer converted = text.mb_str(wxConvLibc);
    return converted.data() ? std::string(converted.data(), converted.length()) : std::string();
}

} // namespace

const std::vector<SGenerateFormat>& GetGenerateFormats()
{
    static const std::vector<SGenerateFormat> formats = [] {
        const Kestor::Product::COutputFormatList& list = Kestor::Product::COutputFormatList::Get();
        std::vector<SGenerateFormat> out;
        for (std::int32_t i = 0; i < list.GetCount(); ++i)
            out.push_back({list.GetFormat(i).name, ToCodecFormat(list.GetSpec(i))});
        return out;
    }();
    return formats;
}

double GainToDecibels(double gain)
{
    return gain > 0 ? 20.0 * std::log10(gain) : -144.0;
}

// ---------------------------------------------------------------------------

CEncodeInput::CEncodeInput(IStrokeSource& stroke) : CSmpStreamBridge(0), m_stroke(&stroke)
{
    Render();
    m_stroke = nullptr; // the handle is not kept
}

SStrokeAudio CEncodeInput::GetSourceInfo()
{
    SStrokeAudio info;
    if (!m_stroke)
        return info;
    const int channels = m_stroke->GetChannels();
    info.m_rate = ToInt(m_stroke->GetRate());
    info.m_channels = channels;
    info.m_bits = m_stroke->GetSourceBitDepth();
    info.m_secondStart = channels * m_stroke->GetStartSecondaryFrame();
    info.m_loopStart = channels * m_stroke->GetLoopStartFrame();
    info.m_playEnd = channels * m_stroke->GetPlayEndFrame();
    return info;
}

bool CEncodeInput::ReadFloat(float* buffer, std::uint32_t frameCount)
{
    if (!m_stroke)
        return false;
    m_stroke->Begin(m_stroke->GetChannels() > 1 ? -1 : 0, 0);
    const int r = m_stroke->Read(static_cast<int>(frameCount), buffer);
    m_stroke->End();
    return r == 0;
}

// ---------------------------------------------------------------------------

EncodeOutputFiles::EncodeOutputFiles(const SFormat& format, const wxString& target) : m_format(format)
{
    SetPath(target);
}

// A project saved only into the program's own scratch folder (as the end of
// a generate saves a project never saved) still has no file of the user's:
// its library stays where the first one was made, under the same name.
EncodeOutputFiles::EncodeOutputFiles(const SFormat& format, const wxString& folder,
                                     const CProjectManager& manager)
    : EncodeOutputFiles(format, folder, manager.HasProjectFile(),
                        manager.HasProjectFile() ? manager.GetProjectPath() : CProjectManager::GetNewProjectName(),
                        CProjectManager::GetProjectFileExtension())
{
}

EncodeOutputFiles::EncodeOutputFiles(const SFormat& format, const wxString& folder, bool savedToFile,
                                     const wxString& projectPath, const wxString& projectExtension)
    : m_format(format)
{
    // Beside the project file; a project never saved is named in the folder.
    const wxFileName project =
        savedToFile ? wxFileName(projectPath) : wxFileName(folder, projectPath + "." + projectExtension);
    SetPath(LibraryIn(project.GetPath(), project.GetName()));
}

EncodeOutputFiles::EncodeOutputFiles(const SFormat& format, const Project::CProject& project)
    : m_format(format)
{
    SetPath(LibraryIn(wxFileName(project.GetPath()).GetPath(),
                      project.GetInstrumentParam(Project::InstrumentParam::kName).GetText()));
}

wxString EncodeOutputFiles::LibraryIn(const wxString& folder, const wxString& name)
{
    const wxString sep(wxFileName::GetPathSeparator());
    if (!wxIsAbsolutePath(folder) || wxFileName::DirName(folder).GetDirCount() == 0)
        return wxString();
    return folder.EndsWith(sep) ? folder + name : folder + sep + name;
}

void EncodeOutputFiles::SetPath(const wxString& fileName)
{
    m_major = 0;
    m_minor = 0;
    m_nameMain.clear();
    m_nameSub.clear();
    m_nameAux.clear();
    m_outputPath.clear();
    if (fileName.empty())
        return;
    const int sep = fileName.Find(wxFileName::GetPathSeparator(), true);
    const wxString name = sep == wxNOT_FOUND ? fileName : fileName.Mid(static_cast<std::size_t>(sep) + 1);
    SplitSampleFileName(name, m_nameMain, m_nameSub, m_nameAux, m_major, m_minor);
    m_outputPath = fileName + L"." + Kestor::Product::COutputFormatList::GetExtensionOfVersion(m_format.kind);
}

// ---------------------------------------------------------------------------

CProject2Struct::CProject2Struct(const SFormat& format, Project::CProject& project,
                                 Kestor::Codec::Util::IProgress* progress, IStrokeRenderer& renderer,
                                 const SAppVersion& app)
    : m_project(project), m_progress(progress), m_renderer(renderer), m_app(app), m_format(format),
      m_instrument(std::make_unique<SInstrument>())
{
    m_options.startResolution = 16;
    m_options.order0Only = false;
    m_options.width16 = false;
    m_options.shiftMode = 0;
}

CProject2Struct::~CProject2Struct()
{
    m_inputs.Clear();
    m_instrument.reset();
}

int CProject2Struct::Build(const EncodeOutputFiles& output)
{
    BuildHeader(output);
    BuildKeyMap();
    if (!(m_format.kind == 3 && m_format.revision <= 10))
        BuildPreset();
    BuildCategory();
    return BuildInputs();
}

void CProject2Struct::BuildHeader(const EncodeOutputFiles& output)
{
    SInstrumentHeader& header = m_instrument->GetHeader();
    header.SetVersions(m_app.version, m_app.build);
    if (m_format.kind >= 2 && m_format.kind <= 4) {
        // A library made from a project is never a factory library.
        header.SetNames(output.GetNameMain(), output.GetNameSub(), output.GetNameAux(), false);
        header.SetNameVersion(static_cast<std::uint32_t>(output.GetMinorVersion()));
    }
}

void CProject2Struct::BuildKeyMap()
{
    SKeyMap& map = m_instrument->GetKeyMap();
    map.SetDetune(m_project.GetDetune());
    map.SetGain(GainToDecibels(m_project.GetGain()));
    for (auto note = m_project.NotesBegin(); note != m_project.NotesEnd(); ++note) {
        const int key = (*note)->GetNo();
        if (key < 0 || key > 127)
            continue;
        map.SetKeyDetune(key, ToInt((*note)->GetParam(Project::NoteParam::kDetune).AsDouble()));
        map.SetKeyGain(key, GainToDecibels(m_project.GetNoteGain(key)));
    }
    for (auto it = m_project.ZonesBegin(); it != m_project.ZonesEnd(); ++it) {
        const Project::CZone& zone = **it;
        if (zone.GetParam(ZoneParam::kIsEnabled).AsDouble() == 0)
            continue;
        SMapZone z(ToInt(zone.GetParam(ZoneParam::kRootKey).AsDouble()));
        z.SetTopNote(ToInt(zone.GetParam(ZoneParam::kTopNote).AsDouble()));
        z.SetBottomNote(ToInt(zone.GetParam(ZoneParam::kBtmNote).AsDouble()));
        if (m_format.kind >= 2 && m_format.kind <= 4) {
            const std::int32_t mode = ToInt(zone.GetParam(ZoneParam::kZoneMode).AsDouble());
            z.SetZoneMode(mode == 1 || mode == 2 ? mode : 0);
        }
        z.SetPlayback(ToInt(zone.GetParam(ZoneParam::kZonePlayback).AsDouble()) == 1 ? 1 : 0);
        z.SetOneShot(zone.GetParam(ZoneParam::kIsOneShot).AsDouble() != 0);
        z.SetLayerCount(0);
        map.AddZone(z);
        for (auto s = zone.StrokesBeginConst(); s != zone.StrokesEndConst(); ++s) {
            const Project::CStroke& stroke = **s;
            if (!m_project.IsStrokePlayable(stroke.GetGlobalId()))
                continue;
            SMapLayer layer(stroke.GetGlobalId());
            layer.SetGain(GainToDecibels(stroke.GetParam(StrokeParam::kGain).AsDouble()));
            layer.SetDetune(ToInt(stroke.GetParam(StrokeParam::kDetune).AsDouble()));
            layer.SetRelativeStrength(ToInt(stroke.GetParam(StrokeParam::kRelStrength).AsDouble()));
            layer.SetVelocityMin(ToInt(stroke.GetParam(StrokeParam::kVelocityMin).AsDouble()));
            layer.SetVelocityMax(ToInt(stroke.GetParam(StrokeParam::kVelocityMax).AsDouble()));
            map.AddLayer(layer);
        }
    }
}

void CProject2Struct::BuildPreset()
{
    Project::CEmbeddedPreset& preset = m_project.GetPreset();
    const bool dynamics = m_project.GetInstrumentParam(kCategoryDynamicsEnable).AsDouble() != 0;
    const bool useDefaults = !dynamics && m_format.kind != 1 && m_format.kind != 2;
    auto value = [&](int id) {
        return useDefaults ? preset.GetDefault(id).AsDouble() : preset.GetParam(id).AsDouble();
    };
    // Values outside the six-entry tables are held at their ends.
    const int decay = std::clamp(ToInt(value(PresetParam::kDecay)), 0, 5);
    const int velTimbre = std::clamp(ToInt(value(PresetParam::kVelTimbre)), 0, 5);
    static const std::uint32_t DECAY[6] = {59, 72, 83, 96, 104, 0};
    static const std::uint32_t VEL_TIMBRE[6] = {127, 74, 62, 50, 38, 25};
    static const int VEL_TIMBRE_2[6] = {0, -35, -38, -41, -44, -47};

    SPresetBlock* block = m_instrument->CreatePreset();
    auto& v = block->m_values.m_values;
    v[0] = 0;
    v[1] = DECAY[decay];
    v[2] = decay == 5 ? 127 : 0;
    v[3] = ToUInt(value(PresetParam::kRelease));
    v[4] = (ToUInt(value(PresetParam::kVelAmpl)) * 127 + 2) / 3;
    if (m_format.kind != 4)
        std::fill(v.begin() + 5, v.begin() + 10, 0u);
    v[10] = 0;
    v[11] = ToUInt(value(PresetParam::kFltSlope)) + 1;
    v[12] = VEL_TIMBRE[velTimbre];
    v[13] = 0;
    v[14] = ToUInt(value(PresetParam::kFltKBT));
    v[15] = 0;
    v[16] = static_cast<std::uint32_t>(VEL_TIMBRE_2[velTimbre] * -127 / 60);
    v[17] = v[18] = 0;
    v[19] = 64;
    v[20] = v[21] = 0;
    v[22] = ToUInt(value(PresetParam::kPhaseVar));
    v[23] = ToUInt(value(PresetParam::kRndStart));
    (void)value(PresetParam::kVoiceMode); // read, not stored

    ToCodes(block->m_values, block->m_codes);
    block->m_codes.m_codes[3] = dynamics ? 1 : 0;
    ToExtended(block->m_values, block->m_extended);
}

void CProject2Struct::BuildCategory()
{
    SCategoryInfo* category = m_instrument->CreateCategory();
    category->m_category = static_cast<std::uint32_t>(m_project.GetCategory());
    category->m_subCategory = static_cast<std::uint8_t>(m_project.GetSubCategory());
    category->m_timbre = static_cast<std::uint8_t>(m_project.GetCategoryTimbre());
    category->m_envelope = static_cast<std::uint8_t>(m_project.GetCategoryEnvelope());
    category->m_motion = static_cast<std::uint32_t>(m_project.GetCategoryMotion());
    category->m_production = ToEightBit(m_project.GetCategoryProduction());
    category->m_origin = ToEightBit(m_project.GetCategoryOrigin());
}

namespace {

// One stroke of a conversion: made on the GUI thread (handle and
// information), rendered by whichever thread takes it.
struct SStrokeWork {
    std::shared_ptr<IStrokeSource> handle;
    std::unique_ptr<SStrokeInfo> info;
    std::unique_ptr<CSmpStream> input;
};

// The strokes of a conversion and the threads' shared place in them. The
// GUI thread makes the strokes' handles one after the other and publishes
// each as it is made, so the workers render while it makes the next ones.
struct SRenderWork {
    std::vector<SStrokeWork>& strokes; // sized once: a published entry never moves
    const std::atomic<bool>& cancel;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t published = 0;   // strokes whose handle is made (under the mutex)
    bool closed = false;         // no stroke is published any more (under the mutex)
    std::size_t done = 0;        // strokes rendered (under the mutex)
    std::exception_ptr failure;  // the first exception a stroke threw (under the mutex)

    explicit SRenderWork(std::vector<SStrokeWork>& s, const std::atomic<bool>& c) : strokes(s), cancel(c) {}

    // The strokes [0, count) may be rendered.
    void Publish(std::size_t count)
    {
        std::lock_guard<std::mutex> lock(mutex);
        published = count;
        changed.notify_all();
    }
    // No more strokes follow.
    void Close()
    {
        std::lock_guard<std::mutex> lock(mutex);
        closed = true;
        changed.notify_all();
    }
    // Waits until stroke i is published; false once it never will be.
    bool WaitFor(std::size_t i)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return i < published || closed; });
        return i < published;
    }

    // Renders strokes until none is left, the conversion is cancelled or stop answers true.
    template <class Stop> void RenderStrokes(const Stop& stop)
    {
        for (;;) {
            // The stop test may report progress and so see a cancel first.
            if (stop() || cancel.load())
                return;
            const std::size_t i = next.fetch_add(1);
            if (!WaitFor(i) || cancel.load())
                return;
            SStrokeWork& work = strokes[i];
            std::exception_ptr thrown;
            try {
                if (work.handle)
                    work.input = std::make_unique<CEncodeInput>(*work.handle);
                else
                    work.input = std::make_unique<CSmpStreamMemory>(); // nothing to render: an empty stroke
            } catch (...) {
                thrown = std::current_exception();
            }
            work.handle.reset(); // released as soon as its stroke is rendered
            std::lock_guard<std::mutex> lock(mutex);
            ++done;
            if (thrown && !failure)
                failure = thrown;
            changed.notify_all();
        }
    }
};

// A worker of the pool that renders strokes of the conversion.
class CRenderStrokesThread : public Kestor::Thread::CThreadBase {
public:
    explicit CRenderStrokesThread(SRenderWork& work) : m_work(work) {}
    int Run() override
    {
        m_work.RenderStrokes([this] { return IsStopRequested(); });
        return 0;
    }

private:
    SRenderWork& m_work;
};

} // namespace

std::unique_ptr<SStrokeInfo> CProject2Struct::MakeStrokeInfo(const Project::CZone& zone,
                                                             const Project::CStroke& stroke) const
{
    auto info = std::make_unique<SStrokeInfo>();
    info->m_id = stroke.GetGlobalId();
    const std::int32_t type = ToInt(stroke.GetParam(StrokeParam::kStrokeType).AsDouble());
    info->m_type = type == 1 || type == 2 ? type : 0;
    info->m_rootKey = ToInt(zone.GetParam(ZoneParam::kRootKey).AsDouble());
    info->m_detune = ToInt(stroke.GetParam(StrokeParam::kDetune).AsDouble());
    info->m_gain = static_cast<float>(GainToDecibels(stroke.GetParam(StrokeParam::kGain).AsDouble()));
    info->m_loopEnabled = stroke.GetParam(StrokeParam::kLoopEnabled).AsDouble() != 0;
    info->m_loopDecay = static_cast<float>(stroke.GetParam(StrokeParam::kLoopDecay).AsDouble());
    info->m_loopDecayEnabled = stroke.GetParam(StrokeParam::kLoopDecayEnabled).AsDouble() != 0;
    info->m_attackLength = ToInt(stroke.GetParam(StrokeParam::kAttackLen).AsDouble() + 0.5);
    return info;
}

void CProject2Struct::ReportStrokes(std::size_t made, int layers)
{
    if (m_progress && layers > 0)
        m_progress->SetPercent(static_cast<int>(double(made) * 100.0 / double(layers)));
}

int CProject2Struct::BuildInputs()
{
    const int n = m_instrument->GetKeyMap().GetLayerCount();
    m_inputs.Clear();
    m_inputs.Reserve(static_cast<std::size_t>(n));
    const int threads =
        m_threads > 0 ? m_threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // On the worker pool (more than one thread) each stroke renders on one
    // thread as soon as its handle is published (a stroke's render depends on
    // nothing but its handle, so each comes out as it would alone).
    std::size_t playable = 1;
    if (threads > 1) {
        playable = 0;
        for (auto it = m_project.ZonesBegin(); it != m_project.ZonesEnd(); ++it)
            for (auto s = (*it)->StrokesBeginConst(); s != (*it)->StrokesEndConst(); ++s)
                playable += m_project.IsStrokePlayable((*s)->GetGlobalId()) ? 1 : 0;
    }
    std::vector<SStrokeWork> strokes(playable);
    SRenderWork work(strokes, m_cancel);
    // However the build ends, the workers end (none waits for a stroke any
    // more) before the strokes go.
    struct SWorkers {
        SRenderWork& work;
        std::unique_ptr<Kestor::Thread::CThreadHandler> pool;
        ~SWorkers() { Stop(); }
        void Stop()
        {
            work.Close();
            if (pool)
                pool->JoinAll();
        }
    } workers{work, nullptr};
    if (threads > 1 && playable > 0) {
        workers.pool = std::make_unique<Kestor::Thread::CThreadHandler>(
            static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads), playable)), nullptr);
        while (workers.pool->HasFreeSlot() && workers.pool->Start(new CRenderStrokesThread(work)) == 0) {
        }
    }

    // Handles and information come from the project, here on the GUI thread,
    // in layer order; the flag is tested before every stroke, playable or not.
    std::size_t made = 0;
    bool tail = false; // a stroke, playable or not, follows the last playable one
    for (auto it = m_project.ZonesBegin(); it != m_project.ZonesEnd(); ++it) {
        const Project::CZone& zone = **it;
        for (auto s = zone.StrokesBeginConst(); s != zone.StrokesEndConst(); ++s) {
            if (m_cancel)
                return 1;
            const Project::CStroke& stroke = **s;
            tail = true;
            if (!m_project.IsStrokePlayable(stroke.GetGlobalId()))
                continue;
            tail = false;
            SStrokeWork& next = strokes.at(threads > 1 ? made : 0);
            next.handle = m_renderer.GetStroke(m_project, stroke);
            next.info = MakeStrokeInfo(zone, stroke);
            if (threads > 1) {
                work.Publish(++made);
                continue;
            }
            // One thread: each stroke renders before the next handle is made.
            SRenderWork one(strokes, m_cancel);
            one.Publish(1);
            one.Close();
            one.RenderStrokes([] { return false; });
            if (one.failure)
                std::rethrow_exception(one.failure);
            m_inputs.Add(std::move(next.info), std::move(next.input));
            ReportStrokes(m_inputs.Size(), n);
        }
    }
    if (threads <= 1)
        return 0;

    // This thread reports every stroke made, in order, and passes a cancel
    // on: no stroke starts after it, and one that comes with the last report
    // ends the build only if a stroke followed the last playable one.
    work.Close();
    if (!workers.pool || workers.pool->GetRunningCount() == 0)
        work.RenderStrokes([] { return false; }); // no worker could start: this thread renders
    bool cancelled = false;
    {
        std::size_t reported = 0;
        std::unique_lock<std::mutex> lock(work.mutex);
        while (reported < made && !work.failure && !cancelled) {
            if (work.done == reported)
                work.changed.wait_for(lock, std::chrono::milliseconds(20));
            while (reported < work.done && !cancelled) {
                ++reported;
                lock.unlock();
                ReportStrokes(reported, n); // may cancel, and may let the window process events
                lock.lock();
                cancelled = m_cancel && (reported < made || tail);
            }
        }
    }
    workers.Stop(); // every worker ends before the strokes are looked at
    if (work.failure)
        std::rethrow_exception(work.failure);
    if (cancelled)
        return 1;
    for (std::size_t i = 0; i < made; ++i)
        m_inputs.Add(std::move(strokes[i].info), std::move(strokes[i].input));
    return 0;
}

} // namespace Codec
