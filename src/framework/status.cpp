// The status model and its return-to-idle timer.
#include "status.h"

#include "app_state_event.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"
#include "progress.h"
#include "project/manager/project_manager.h"
#include "project/manager/undo_history.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_descriptor.h"

namespace Status {

wxIMPLEMENT_CLASS(CAppStateChanger, wxEvtHandler);

// clang-format off
wxBEGIN_EVENT_TABLE(CAppStateChanger, wxEvtHandler)
    EVT_TIMER(wxID_ANY, CAppStateChanger::OnTimer)
wxEND_EVENT_TABLE();
// clang-format on

CAppStateChanger::CAppStateChanger() : m_timer(this) {}

CAppStateChanger::~CAppStateChanger()
{
    m_timer.Stop();
}

void CAppStateChanger::Start(int milliseconds)
{
    if (!m_timer.IsRunning())
        m_timer.StartOnce(milliseconds);
}

void CAppStateChanger::Stop()
{
    m_timer.Stop();
}

void CAppStateChanger::ReturnToIdle()
{
    if (Progress::CProgress* sink = Progress::CProgress::Get())
        sink->SetState(Progress::kIdle);
}

void CAppStateChanger::OnTimer(wxTimerEvent&)
{
    ReturnToIdle();
}

const char* const CAppState::kSamplePartitionName = "Samp Lib";

namespace {

// A checksum of a library as this status keeps it (signed, as the files of
// the instrument report theirs) is the one that records no library.
bool RecordsNoLibrary(int32_t crc)
{
    return static_cast<uint32_t>(crc) == Project::InstrumentParam::kNoLibraryCrc;
}

// Sync results of the comparison with the instrument.
enum { kSame = 0, kDifferent = 1, kMissing = 2, kNotComparable = 3 };

// Stands for the sample partition of an instrument that has none.
class CDefaultPartition : public IPartition {
public:
    wxString GetName() const override { return "Undefined"; }
    bool FindFileCrc(const wxString&, int32_t&) const override { return false; }
    uint32_t GetFreeSize() const override { return 0; }
    uint32_t GetDeletedSize() const override { return 0; }
    uint32_t GetBlockSize() const override { return 0; }
};

const CDefaultPartition& DefaultPartition()
{
    static const CDefaultPartition partition;
    return partition;
}

void SetSinkIdle()
{
    if (Progress::CProgress* sink = Progress::CProgress::Get())
        sink->SetState(Progress::kIdle);
}

} // namespace

CAppState::CAppState() : m_changer(std::make_unique<CAppStateChanger>()) {}

CAppState::~CAppState() = default;

void CAppState::SetInstrument(const IInstrument* instrument)
{
    m_instrument = instrument;
    m_samplePartition = nullptr;
    if (!instrument)
        return;
    for (int i = 0; i < instrument->GetPartitionCount(); ++i) {
        const IPartition* partition = instrument->GetPartition(i);
        if (partition && partition->GetName() == kSamplePartitionName) {
            m_samplePartition = partition;
            break;
        }
    }
    if (!m_samplePartition)
        m_samplePartition = &DefaultPartition();
}

void CAppState::SetInstrumentReady(bool ready)
{
    if (ready == m_instrumentReady)
        return;
    m_instrumentReady = ready;
    Evaluate();
}

unsigned CAppState::GetSampleMemorySize() const
{
    if (!m_instrument || !m_samplePartition)
        return 0;
    const uint64_t blocks = uint64_t(m_samplePartition->GetFreeSize()) + m_samplePartition->GetDeletedSize();
    const uint64_t bytes = blocks * m_samplePartition->GetBlockSize();
    // Kept within the result's range rather than wrapped.
    return bytes > UINT32_MAX ? UINT32_MAX : static_cast<unsigned>(bytes);
}

bool CAppState::IsConnected() const
{
    return m_instrument && m_instrument->IsReady();
}

void CAppState::Retain()
{
    ++m_batchDepth;
}

void CAppState::Release()
{
    if (m_batchDepth > 0)
        --m_batchDepth;
    if (m_batchDepth == 0 && m_pending) {
        m_pending = false;
        Evaluate();
    }
}

void CAppState::OnProgressEvent(const CEventAppState& event)
{
    bool changed = false;
    if (event.HasState() && event.GetState() != m_state) {
        m_state = event.GetState();
        m_changer->Stop(); // a new state cancels a pending return to idle
        changed = true;
    }
    if (event.HasText() && event.GetText() != m_text) {
        m_text = event.GetText();
        changed = true;
    }
    if (event.HasPercent() && event.GetPercent() != m_percent) {
        m_percent = event.GetPercent();
        changed = true;
    }
    if (changed)
        Evaluate();
}

bool CAppState::OnProjectSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor)
{
    using Project::InstrumentParam::kCrc;
    using Project::InstrumentParam::kName;
    if (!project)
        return false;
    bool changed = false;
    CBatch batch(*this);

    const bool hasContent = project->IsFocusComplete();
    if (hasContent != m_hasContent) {
        m_hasContent = hasContent;
        changed = true;
        Evaluate();
    }
    const int32_t crc = static_cast<int32_t>(project->GetInstrumentParam(kCrc).AsUInt());
    if (descriptor.IsInstrumentParamChanged(kCrc) && crc != m_generatedCrc) {
        m_generatedCrc = crc;
        changed = true;
        Evaluate();
    }
    // An edit, an undo or a redo after a job the user cancelled: the line
    // says the project's state again (its changes, or that it is saved)
    // rather than the word of that job.
    if (m_state == Progress::kCancel && CUndoHistory::HasEditRecords(descriptor)) {
        SetSinkIdle();
        changed = true;
    }
    const bool dirty = project->IsModified() || RecordsNoLibrary(crc);
    const bool edited = CUndoHistory::HasEditRecords(descriptor);
    // The library the project records no longer holds the project's state
    // once the project changes after it was made: when it becomes changed,
    // and at each edit of a changed project (a library recorded on a project
    // not saved, or made from a state the project had left while it ran).
    auto forgetLibrary = [&] {
        if (!RecordsNoLibrary(crc))
            project->SetInstrumentParamScoped(
                kCrc, Project::ParamValue::UInt32(Project::InstrumentParam::kNoLibraryCrc));
    };
    if (dirty != m_dirty) {
        m_dirty = dirty;
        changed = true;
        // An edit taken back (an undo, a redo, a drag called off) to the
        // state the project's file holds: it is saved, whether this session
        // wrote the file or opened it.
        if (!dirty && edited)
            m_generated = true;
        Evaluate();
        if (dirty) {
            forgetLibrary();
            // A job under way keeps its word ("Saving...", "Transferring...")
            // and its bar: its end tells the state the project is in.
            if (m_state != Progress::kGenerating && m_state != Progress::kDownloading)
                SetSinkIdle();
        }
    } else if (dirty && edited) {
        forgetLibrary();
    }
    if (descriptor.IsInstrumentParamChanged(kName)) {
        const wxString name = project->GetInstrumentParam(kName).GetText();
        if (name != m_instrumentName) {
            m_instrumentName = name;
            changed = true;
            Evaluate();
        }
    }
    const CProjectManager* manager = CProjectManager::Get();
    // The files are looked at when the project's media may have changed.
    if (descriptor.IsAllLevel() || project->GetMediaCount() != m_mediaCount ||
        descriptor.IsMediaParamChanged(Project::AudioFileParam::kFullName)) {
        m_mediaCount = project->GetMediaCount();
        const int missing = manager && manager->GetProject() == project
                                ? static_cast<int>(manager->GetMissingMedia().size())
                                : 0;
        if (missing != m_missingMedia) {
            m_missingMedia = missing;
            changed = true;
            Evaluate();
        }
    }
    const bool hasFile = manager && manager->HasProjectFile();
    if (hasFile != m_hasProjectFile) {
        m_hasProjectFile = hasFile;
        changed = true;
        Evaluate();
    }
    return changed;
}

void CAppState::Evaluate()
{
    if (m_batchDepth > 0) {
        m_pending = true;
        return;
    }
    const bool connected = IsConnected();
    switch (m_state) {
    case Progress::kIdle:
        m_transferPercent = 0;
        EvaluateIdle();
        break;
    case Progress::kProjectOpened:
        m_connectHintShown = m_generated = m_downloaded = false;
        SetSinkIdle(); // comes back as an event and evaluates idle
        break;
    case Progress::kGenerating: {
        m_generated = m_downloaded = false;
        m_line.kind = CStatusLine::kBusy;
        m_line.text = m_hasProjectFile ? "Saving..." : "Generating...";
        const int p = connected ? m_percent / 2 : m_percent;
        if (p != -1)
            m_line.percent = p;
        m_line.attention = false;
        break;
    }
    case Progress::kGenerateComplete:
        m_generated = true;
        m_line.text = m_hasProjectFile ? "Saved" : "Generated";
        if (connected) {
            m_line.kind = CStatusLine::kBusy;
            m_line.percent = 50; // the transfer follows
        } else {
            m_line.kind = CStatusLine::kDone;
            m_line.percent = 100;
            m_changer->Start(50);
        }
        m_line.attention = false;
        break;
    case Progress::kDownloading: {
        int p = connected ? 50 + m_percent / 2 : m_percent;
        if (p < m_transferPercent && m_percent > 0)
            p = m_transferPercent;
        m_line.kind = CStatusLine::kBusy;
        m_line.text = "Transferring...";
        if (p != -1)
            m_line.percent = p;
        m_line.attention = false;
        m_transferPercent = m_line.percent;
        break;
    }
    case Progress::kDownloadComplete:
        m_downloaded = true;
        SetSinkIdle();
        break;
    case Progress::kProjectClosed:
        m_transferPercent = 0;
        m_line = CStatusLine();
        break;
    case Progress::kError:
        // A failure empties the bar: nothing it had done stands.
        m_transferPercent = 0;
        m_line.kind = CStatusLine::kError;
        m_line.text = m_text;
        m_line.percent = 0;
        m_line.attention = false;
        break;
    case Progress::kCancel:
        m_transferPercent = 0;
        m_line.kind = CStatusLine::kCancelled;
        m_line.text = "Cancelled By User";
        if (m_percent != -1)
            m_line.percent = m_percent;
        m_line.attention = false;
        break;
    case Progress::kStateCount:
        m_transferPercent = 0;
        break;
    default:
        m_line.text = "XXX";
        break;
    }
}

int CAppState::CompareWithInstrument() const
{
    if (!m_instrumentReady || !m_samplePartition)
        return kNotComparable;
    bool acceptsVsmp = false;
    if (Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct())
        acceptsVsmp = product->FindPartition(kSamplePartitionName).CheckExtension("vsmp") == 0;
    int32_t crc = static_cast<int32_t>(Project::InstrumentParam::kNoLibraryCrc);
    if (!m_samplePartition->FindFileCrc(m_instrumentName, crc))
        return kMissing;
    if (crc == m_generatedCrc || (acceptsVsmp && RecordsNoLibrary(crc)))
        return kSame;
    return kDifferent;
}

void CAppState::EvaluateIdle()
{
    const bool connected = IsConnected();
    if (connected && !m_instrumentReady) {
        m_line.kind = CStatusLine::kNotice;
        m_line.text = "Synchronizing...";
        m_line.attention = false;
        return;
    }
    m_line.attention = false;
    m_line.kind = CStatusLine::kNotice;
    if (!m_hasContent) {
        m_line.text = "No Audio Files Imported";
    } else if (m_missingMedia > 0) {
        // Silent samples: nothing else the line could say matters more.
        m_line.kind = CStatusLine::kError;
        m_line.text = m_missingMedia == 1 ? wxString("1 Audio File Missing")
                                          : wxString::Format("%d Audio Files Missing", m_missingMedia);
    } else if (m_dirty) {
        m_line.text = "Unsaved Changes";
        m_line.attention = true;
    } else if (connected) {
        m_syncResult = CompareWithInstrument();
        if (m_syncResult == kSame) {
            m_line.kind = CStatusLine::kDone;
            m_line.text = "Vesk Synchronized";
        } else if (m_syncResult == kDifferent || m_syncResult == kMissing) {
            m_line.text = "Sample Instrument Not Transferred";
            m_line.attention = true;
        } else {
            m_line.text = "Unsaved Changes";
            m_line.attention = true;
        }
    } else if (m_generated) {
        m_line.kind = CStatusLine::kDone;
        m_line.text = m_hasProjectFile ? "Saved" : "Generated";
    } else if (m_connectHintShown) {
        m_line.text = "Welcome to Vesk Sample Editor";
    } else {
        m_connectHintShown = true;
        m_line.text = "Please Connect Your Instrument";
    }
    m_line.percent = 100;
}

namespace {
int* g_loopXFade = nullptr;
} // namespace

int* CreateLoopXFadeSetting()
{
    if (!g_loopXFade)
        g_loopXFade = new int(0);
    return g_loopXFade;
}

void DestroyLoopXFadeSetting()
{
    delete g_loopXFade;
    g_loopXFade = nullptr;
}

int* GetLoopXFadeSetting()
{
    return g_loopXFade;
}

int ReadLoopXFade(const int* place)
{
    return place ? *place : 0;
}

void StoreLoopXFade(int* place, int value)
{
    if (place)
        *place = value;
}

} // namespace Status
