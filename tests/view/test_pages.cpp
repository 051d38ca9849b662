/*
 * Turns calls on the simple, import and encode pages into short strings through Note, and keeps
 * richer arguments in typed vectors beside them. The pages share CTestPage, which creates the
 * window and logs the syncs. Nothing here clears a log, so entries add up until the test empties
 * them. The encode page does more: inside Generate it takes the caller's IEncode through start,
 * the test's own run and done.
 */
#include "test_pages.h"

#include <algorithm>

#include "kestor/codec/format.h"
#include "kestor/coderun/project_input.h"
#include "project/zone.h"
#include "widgets/monitor_events.h"

namespace ViewTest {

CTestPage::CTestPage(wxWindow* parent, int pageId, const wxString& name) : CTabBase(pageId, name)
{
    Create(parent, wxID_ANY);
}

void CTestPage::OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor)
{
    Note("sync");
    syncs.push_back(descriptor);
}

bool CTestPage::Called(const std::string& call) const
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

int CTestPage::Count(const std::string& call) const
{
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

CTestSimplePage::CTestSimplePage(wxWindow* parent) : CTestPage(parent, kPageSimple, "Simple")
{
    Bind(EVT_RECORD_STATE, [this](wxCommandEvent& e) { recordStates.emplace_back(e.GetId(), e.GetInt()); });
    Bind(EVT_RECORD_MONITOR_DATA, [this](CRecordMonitorDataEvent& e) {
        // The row holds floats only, so the channel count is cast: 2 channels become a leading
        // 2.0.
        recordLevels.push_back({static_cast<float>(e.GetChannels()), e.GetLevel0(), e.GetLevel1(),
                                e.GetLevel2(), e.GetLevel3()});
    });
    Bind(EVT_PLAYER_MONITOR_DATA, [this](CPlayerMonitorDataEvent& e) {
        playLevels.push_back({e.GetLevel0(), e.GetLevel1(), e.GetLevel2(), e.GetLevel3()});
    });
}

bool CTestSimplePage::OnKey(int code, bool down)
{
    Note("OnKey(" + std::to_string(code) + (down ? ",1)" : ",0)"));
    return usesKeys;
}

void CTestSimplePage::PasteZoneProperties(const Project::CZone& source, Project::CZone& target)
{
    Note("PasteZoneProperties");
    pasted.emplace_back(source.GetId(), target.GetId());
}

bool CTestSimplePage::GetAudioSelection(int& start, int& end) const
{
    // A fixed selection of 100 to 900, so a caller can be checked against known numbers.
    start = 100;
    end = 900;
    return true;
}

CTestImportPage::CTestImportPage(wxWindow* parent) : CTestPage(parent, kPageImport, "Audio File/Assign") {}

void CTestImportPage::ImportSelection(int start, int end)
{
    Note("ImportSelection(" + std::to_string(start) + "," + std::to_string(end) + ")");
}

bool CTestImportPage::AddFilesAtKey(int key, const wxArrayString& files, bool loopEnabled)
{
    Note("AddFilesAtKey(" + std::to_string(key) + (loopEnabled ? ",1)" : ",0)"));
    imported.push_back(files);
    return accept;
}

bool CTestImportPage::ImportCollection(const wxArrayString& paths, bool twoMakeMulti)
{
    Note(twoMakeMulti ? "ImportCollection(1)" : "ImportCollection(0)");
    imported.push_back(paths);
    return accept;
}

bool CTestImportPage::ImportDroppedFiles(const wxArrayString& files, int key, bool twoMakeMulti)
{
    Note("ImportDroppedFiles(" + std::to_string(key) + (twoMakeMulti ? ",1)" : ",0)"));
    imported.push_back(files);
    return accept;
}

CTestEncodePage::CTestEncodePage(wxWindow* parent) : CTestPage(parent, kPageEncode, "Encode") {}

bool CTestEncodePage::Generate(const Kestor::Codec::SFormat& format, const Codec::EncodeOutputFiles& output,
                               bool transfer, IEncode* encode)
{
    // Recorded before the run starts, so a run that fails is listed as well.
    runs.push_back({format.kind, format.variant, output.GetOutputPath(), transfer});
    Note("Generate");
    encode->OnEncodeStart();
    // The work is done synchronously between the two callbacks, so both have been made when
    // Generate returns. Without a run function the result is 0. A failure, say 3, reaches the
    // caller only through OnEncodeDone; the return value stays true.
    const int result = run ? run(format, output, transfer) : 0;
    encode->OnEncodeDone(result, output.GetOutputPath(), {});
    return true;
}

} // namespace ViewTest
