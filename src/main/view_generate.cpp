// Generating the library file of the project and sending it to the
// instrument: the output format, the save under the instrument's name, the
// protection of a library that another project generated, the run on the
// encode page, and the checksum of the new file recorded on the state of the
// project it was made from.
#include "view.h"

#include <memory>

#include <wx/msgdlg.h>

#include "app_settings.h"
#include "audio/stroke_cache.h"
#include "framework/progress.h"
#include "kestor/base/file_system.h"
#include "kestor/coderun/project_input.h"
#include "kestor/filestream/container_streams.h"
#include "kestor/filestream/meta_data.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"
#include "project/manager/project_manager.h"
#include "project/manager/sample_warnings.h"
#include "project/manager/undo_history.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"

namespace {

constexpr uint32_t kGenerateNoCrc = Kestor::FileStream::CMetaData::NO_CRC;
// The format of the plain generate commands: "v3 B (vsmp3)".
constexpr int kPlainGenerateFormat = 3;

const Kestor::Codec::SFormat& FormatOfEntry(int index)
{
    return ::Codec::GetGenerateFormats().at(static_cast<size_t>(index)).format;
}

} // namespace

int CView::GetOutputFormat() const
{
    CAppSettings* settings = m_host->GetSettings();
    const int codec = settings ? settings->GetOutputCodec() : 0;
    int index = codec == 1 ? 0 : codec == 2 ? 4 : 3;
    // While an instrument is ready its model decides, by what its sample
    // partition takes; the newest generation wins.
    auto* simple = GetPageAs<ISimplePage>(CTabBase::kPageSimple);
    const bool ready = simple ? simple->IsInstrumentReady() : m_instrumentReady;
    if (!ready)
        return index;
    Kestor::Product::CProductBase* model = Kestor::Product::GetCurrentProduct();
    if (!model)
        return index;
    const Kestor::Product::SPartition& samples = model->FindPartition("Samp Lib");
    static const struct {
        const char* extension;
        int entry;
    } choices[] = {{"vsmp4", 4}, {"vsmp3", 3}, {"vsmp", 0}};
    for (const auto& choice : choices)
        if (samples.CheckExtension(choice.extension) == 0)
            return choice.entry;
    return index;
}

void CView::GenerateAndTransfer(bool transfer, bool afterSave)
{
    CProjectManager* manager = CProjectManager::Get();
    Project::CProject* project = CurrentProject();
    if (!manager || !project)
        return;
    if (auto* simple = GetPageAs<ISimplePage>(CTabBase::kPageSimple)) {
        // The library's preset that the category gives is no edit of the
        // musician's: an undo after the generate takes back the edit before it.
        if (CUndoHistory* history = CUndoHistory::Get())
            history->Derive(*project, [simple] { simple->ApplyCategoryDefaults(); });
        else
            simple->ApplyCategoryDefaults();
    }

    const int index = GetOutputFormat();
    CAppSettings* settings = m_host->GetSettings();
    if (settings)
        settings->SetOutputCodec(index == 0 ? 1 : index == 4 ? 2 : 0);

    manager->EnsureInstrumentName();
    if (!(manager->IsSavedToFile() && manager->IsInstrumentNamedAsProject())) {
        if (manager->SaveAsInstrumentName() != 0)
            return;
        afterSave = true;
    }

    const Kestor::Codec::SFormat& format = FormatOfEntry(index);
    const ::Codec::EncodeOutputFiles output(format, *project);

    // The run looks for missing audio files as it starts.
    m_runFollowsSave = afterSave;
    StartEncodeRun(format, output, transfer);
    m_runFollowsSave = false;
    if (CSampleWarnings* warnings = CSampleWarnings::Get())
        warnings->ClearAll();
}

void CView::Generate()
{
    Project::CProject* project = CurrentProject();
    const bool transfer = project && project->GetSystemParam(Project::SystemParam::kDownload).AsBool();
    // The window shows the simple page, whose status line has no room for
    // the encode page's "not downloading" text: without an instrument, the
    // transfer key (Ctrl+T) says so in a box, as the transfer button says
    // "No Vesk Connected" beside it; once the run has begun, after any
    // question about the file it writes, so the two never show at once.
    auto* simple = GetPageAs<ISimplePage>(CTabBase::kPageSimple);
    const bool notReady = transfer && !m_expertMode && simple && !simple->IsInstrumentReady();
    if (GeneratePlain(transfer) && notReady)
        m_host->ShowMessage("Save and Transfer",
                            "No Vesk Connected.\n\nThe sample library is not transferred: connect "
                            "your Vesk and press Ctrl+T again.",
                            wxICON_INFORMATION);
}

void CView::GenerateNoTransfer()
{
    GeneratePlain(false);
}

bool CView::GeneratePlain(bool transfer)
{
    // The library of the plain commands: "v3 B (vsmp3)", named after the
    // project, beside its file (a project never saved: in the media files'
    // folder); no name or save step.
    CProjectManager* manager = CProjectManager::Get();
    if (!manager)
        return false;
    CAppSettings* settings = m_host->GetSettings();
    const Kestor::Codec::SFormat& format = FormatOfEntry(kPlainGenerateFormat);
    const ::Codec::EncodeOutputFiles output(format, settings ? settings->GetMediaFilesDir() : wxString(),
                                            *manager);
    return StartEncodeRun(format, output, transfer);
}

bool CView::MayWriteLibrary(const wxString& path)
{
    // A library at the path that this project did not generate (now or in an
    // earlier state since it was opened) is overwritten only when the user
    // says so; also when this project has never generated one.
    if (!Kestor::FileSystem::FileExists(path))
        return true;
    Project::CProject* project = CurrentProject();
    const uint32_t fileCrc = Kestor::FileStream::ReadFileCrc(path);
    const uint32_t projectCrc =
        project ? project->GetInstrumentParam(Project::InstrumentParam::kCrcProj).AsUInt()
                : Project::InstrumentParam::kNoLibraryCrc;
    CUndoHistory* history = CUndoHistory::Get();
    const bool ours =
        fileCrc != kGenerateNoCrc && (fileCrc == projectCrc || (history && history->HasProjectCrc(fileCrc)));
    if (ours)
        return true;
    const int answer = m_host->Ask(
        "File mismatch",
        wxString::Format("The file %s\nis not generated by the current project.\n\nDo you want to overwrite?", path),
        wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION);
    return answer == wxYES;
}

bool CView::StartEncodeRun(const Kestor::Codec::SFormat& format, const ::Codec::EncodeOutputFiles& output,
                           bool transfer)
{
    if (!MayWriteLibrary(output.GetOutputPath()))
        return false;
    auto* encode = GetPageAs<IEncodePage>(CTabBase::kPageEncode);
    if (!encode) {
        if (m_progress)
            m_progress->SetState(7, "Generating needs the encode page, which this program does not have yet.");
        return false;
    }
    return encode->Generate(format, output, transfer, this);
}

bool CView::WasToldMissing(const std::vector<const Project::CMediaFile*>& files)
{
    CProjectManager* manager = CProjectManager::Get();
    return m_runFollowsSave && manager && manager->SaveToldMissing(files);
}

void CView::OnEncodeStart()
{
    if (VAudio::CStrokeCache* cache = VAudio::CStrokeCache::GetInstance())
        cache->EnableRendering(false);
}

void CView::OnEncodeDone(int result, const wxString& file, const SEncodeMade& made)
{
    CProjectManager* manager = CProjectManager::Get();
    if (result == 0 && manager && CurrentProject()) {
        // The library's checksum goes to the state it was made from, and the
        // project is saved with it (in the simple mode); a library that
        // records none shows only its size. A run that wrote no file (it
        // had nothing to generate) is recorded as such.
        const bool written = Kestor::FileSystem::FileExists(file);
        const uint32_t crc = written ? Kestor::FileStream::ReadFileCrc(file) : kNoFileCrc;
        if (written || !m_expertMode)
            manager->RecordLibrary(crc, made.size, made.state, !m_expertMode && crc != kGenerateNoCrc);
    }
    if (VAudio::CStrokeCache* cache = VAudio::CStrokeCache::GetInstance())
        cache->EnableRendering(true);
    // The command that waits for the run (a close, a New, an Open) comes
    // again from the main frame once the run has ended, which it tells
    // whether the run failed.
    if (result != 0 && m_pendingCommand != -1)
        m_pendingRunFailed = true;
}
