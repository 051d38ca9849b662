// The view's relays: project changes to the active pages only (narrowed to
// the focus), the waveform graph of the current page to the audio handler,
// the display modes, the opened and closed project, dropped files, the
// instrument's notifications and the page commands.
#include "view_fixture.h"

#include <algorithm>

#include <wx/utils.h>

#include "audio/audio_data.h"
#include "audio/audio_handler.h"
#include "audio_fixture.h"
#include "framework/progress.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"
#include "project/focus.h"
#include "project/manager/project_manager.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "test_pages.h"

namespace ViewTest {
namespace {

using AudioTest::Sine;
namespace SysP = Project::SystemParam;

// A page with a waveform graph that notes what the player tells the graph.
class CGraphPage : public CTestPage, public IWaveGraphPage, public VAudio::IRealTimeNotify {
public:
    CGraphPage(wxWindow* parent, int id, const wxString& name) : CTestPage(parent, id, name) {}
    VAudio::IRealTimeNotify* GetRealTimeNotify() override { return this; }
    void OnPlayPosition(int frame) override { positions.push_back(frame); }
    void SetActive(int active) override
    {
        states.push_back(active);
        m_state = active;
    }
    int GetActive() const override { return m_state; }
    std::vector<int> positions;
    std::vector<int> states;

private:
    int m_state = 0;
};

class ViewPages : public CViewTest {
protected:
    void SetUp() override
    {
        CViewTest::SetUp();
        m_simple = new CTestSimplePage(m_frame);
        m_import = new CTestImportPage(m_frame);
        m_start = new CGraphPage(m_frame, CTabBase::kPageStart, "Sample Start");
        m_encode = new CTestEncodePage(m_frame);
        View().SetPage(CTabBase::kPageSimple, m_simple);
        View().SetPage(CTabBase::kPageImport, m_import);
        View().SetPage(CTabBase::kPageStart, m_start);
        View().SetPage(CTabBase::kPageEncode, m_encode);
    }
    void SetTab(int page)
    {
        Project().SetSystemParam(SysP::kTabFocus, Project::ParamValue::Int32(page));
        Pump();
    }

    CTestSimplePage* m_simple = nullptr;
    CTestImportPage* m_import = nullptr;
    CGraphPage* m_start = nullptr;
    CTestEncodePage* m_encode = nullptr;
};

TEST_F(ViewPages, OnlyActivePagesHearOfChangesNarrowedToTheFocus)
{
    m_simple->SetActive(true);
    Project::CStroke* a = AddStroke("a.wav", 44100, 1, Sine(4410, 1, 44100, 440), 60);
    Project::CStroke* b = AddStroke("b.wav", 44100, 1, Sine(4410, 1, 44100, 660), 64);
    m_simple->syncs.clear();
    m_import->syncs.clear();

    // A change of the focused stroke: the stroke, zone, note and media
    // filters name the focused objects.
    {
        Project::CSyncScope scope(&Project());
        Project().SetStrokeParamAs(b, Project::StrokeParam::kGain, Project::ParamValue::Double(0.5), 0);
    }
    Pump();
    ASSERT_EQ(m_simple->syncs.size(), 1u);
    EXPECT_TRUE(m_import->syncs.empty()) << "inactive pages are not told";
    const Project::CFocusIds& focus = Project().GetFocusIds();
    EXPECT_EQ(m_simple->syncs[0].GetFilter(Project::kStroke), focus.strokeId);
    EXPECT_EQ(m_simple->syncs[0].GetFilter(Project::kZone), focus.zoneId);
    EXPECT_EQ(m_simple->syncs[0].GetFilter(Project::kMedia), focus.mediaId);

    // The focus moves to another stroke: every stroke counts as changed, and
    // the zone too (the focused zone changed with it).
    Project().FocusStroke(a->GetGlobalId(), false);
    Pump();
    ASSERT_EQ(m_simple->syncs.size(), 2u);
    EXPECT_EQ(m_simple->syncs[1].GetFilter(Project::kStroke), Project::kFilterAllChanged);
    EXPECT_EQ(m_simple->syncs[1].GetFilter(Project::kZone), Project::kFilterAllChanged);

    // A page change: everything counts as changed for the pages that are told,
    // and "Select All" is offered on the import and manager pages only.
    m_import->SetActive(true);
    SetTab(CTabBase::kPageManager);
    ASSERT_FALSE(m_import->syncs.empty());
    for (int type = 0; type < Project::kObjectTypeCount; ++type)
        EXPECT_EQ(m_import->syncs.back().GetFilter(static_cast<Project::EObjectType>(type)),
                  Project::kFilterAllChanged);
    ASSERT_FALSE(m_host.menuItems.empty());
    EXPECT_EQ(m_host.menuItems.back(), std::make_pair(wxString("Select &All\tCTRL+A"), true));
    SetTab(CTabBase::kPageSimple);
    EXPECT_EQ(m_host.menuItems.back(), std::make_pair(wxString("Select &All\tCTRL+A"), false));
}

TEST_F(ViewPages, TheCurrentPagesGraphFollowsThePlayingStroke)
{
    AddStroke("a.wav", 44100, 1, Sine(44100, 1, 44100, 440), 60);
    SetTab(CTabBase::kPageStart);
    View().Play(false, 0);
    ASSERT_TRUE(View().GetAudioHandler()->IsPlaying());
    EXPECT_EQ(m_start->states, std::vector<int>{1});
    PumpAudio(4);
    EXPECT_FALSE(m_start->positions.empty()) << "the play position reaches the start page's graph";
    // Page 5 has no graph: the handler lets go of the start page's.
    SetTab(CTabBase::kPageEqualizer);
    EXPECT_EQ(m_start->states.back(), 0);
    View().Stop();
    EXPECT_TRUE(m_simple->Called("SetPlaying(1)"));
    EXPECT_TRUE(m_simple->Called("SetPlaying(0)"));
}

TEST_F(ViewPages, ModesTheOpenedAndClosedProjectAndTheSpaceBar)
{
    // Simple mode: the progress sink reports to the simple page; expert mode to nobody.
    View().SetExpertMode(false);
    EXPECT_EQ(Progress::CProgress::Get()->GetListener(), m_simple);
    View().SetExpertMode(true);
    EXPECT_TRUE(View().IsExpertMode());
    EXPECT_EQ(Progress::CProgress::Get()->GetListener(), nullptr);
    View().SetExpertMode(false);

    Project().SetSystemParam(SysP::kVsmpSize, Project::ParamValue::UInt32(1234));
    Manager().NewProject(1);
    Pump();
    EXPECT_TRUE(m_simple->Called("closed"));
    EXPECT_TRUE(m_import->Called("closed"));
    EXPECT_TRUE(m_simple->Called("opened"));
    EXPECT_EQ(Project().GetSystemParam(SysP::kVsmpSize).AsInt(), 0);
    EXPECT_EQ(Progress::CProgress::Get()->GetState(), 1);

    // Space: play, then stop; while the recorder waits or records it goes
    // to the simple page's record handler.
    AddStroke("a.wav", 44100, 1, Sine(44100, 1, 44100, 440), 60);
    View().TogglePlay();
    EXPECT_TRUE(View().GetAudioHandler()->IsPlaying());
    View().TogglePlay();
    EXPECT_FALSE(View().GetAudioHandler()->IsPlaying());
    m_settings->SetRecordTrig(1);
    View().StartRecording(-1);
    View().TogglePlay();
    EXPECT_TRUE(m_simple->Called("StartRecording"));
    View().StopRecording(false);
}

TEST_F(ViewPages, DroppedFilesOpenALibraryOrAProjectOrGoToTheImport)
{
    const wxString one = wxString::FromUTF8(File("Piano.vsmp4"));
    View().DropFiles(wxArrayString(1, &one));
    EXPECT_EQ(m_host.opened, std::vector<wxString>{one});
    EXPECT_TRUE(m_import->imported.empty());

    wxArrayString two;
    two.Add(one);
    two.Add(wxString::FromUTF8(File("Organ.vsmp4")));
    EXPECT_TRUE(View().DropFiles(two));
    EXPECT_TRUE(m_import->Called("ImportCollection(0)")) << "two libraries are imported, not opened";
    EXPECT_EQ(m_host.opened.size(), 1u);
    EXPECT_EQ(m_settings->GetMediaFilesDir(), m_scratch.Path().string());

    m_host.recording = true;
    EXPECT_TRUE(View().DropFiles(two)) << "accepted and left alone while recording";
    EXPECT_EQ(m_import->imported.size(), 1u);
}

TEST_F(ViewPages, PageCommandsAndTheInstrumentsNotificationsReachTheirPages)
{
    View().ImportSmart();
    View().SetExpertMode(true);
    View().ImportSmart();
    View().ImportFolder();
    View().ImportSelection();
    EXPECT_TRUE(m_import->Called("OnImportSmart(1)"));
    EXPECT_TRUE(m_import->Called("OnImportSmart(0)"));
    EXPECT_TRUE(m_import->Called("OnImportFolder(0)"));
    EXPECT_TRUE(m_import->Called("ImportSelection(100,900)"));
    View().ZoomIn();
    View().BrowseSamples();
    EXPECT_TRUE(m_simple->Called("ZoomIn"));
    EXPECT_TRUE(m_encode->Called("BrowseSamples"));

    // A model with a key range of its own.
    for (int32_t id = 1; id < 256; ++id) {
        auto candidate = Kestor::Product::CProductRegistry::Get().CreateProduct(id);
        if (candidate && candidate->GetHighestKey() > candidate->GetLowestKey()) {
            Kestor::Product::CProductRegistry::Get().ReplaceCurrentProduct(std::move(candidate), id);
            break;
        }
    }
    EXPECT_EQ(View().OnInstrumentConnected(true), View().GetPage(CTabBase::kPageManager));
    Pump();
    const Kestor::Product::CProductBase* model = Kestor::Product::GetCurrentProduct();
    EXPECT_EQ(Project().GetSystemParam(SysP::kInstLoNote).AsInt(), static_cast<int>(model->GetLowestKey()));
    EXPECT_EQ(Project().GetSystemParam(SysP::kInstHiNote).AsInt(), static_cast<int>(model->GetHighestKey()));
    View().OnInstrumentChanged(nullptr, nullptr);
    View().OnInstrumentReady(true);
    View().OnInstrumentNotReady();
    View().OnInstrumentDisconnected();
    for (const char* call :
         {"OnInstrumentChanged", "OnInstrumentReady", "OnInstrumentNotReady", "OnInstrumentDisconnected"})
        EXPECT_TRUE(m_simple->Called(call)) << call;
    // Ready is a queue that succeeded: the transfer hears result 0.
    for (const char* call : {"SetInstrument", "OnTransferConnected(1)", "OnTransferReady(0)",
                             "OnTransferNotReady", "OnTransferDisconnected"})
        EXPECT_TRUE(m_encode->Called(call)) << call;

    const float levels[4] = {-6.0f, -7.0f, -1.0f, -2.0f};
    View().OnPlayLevels(levels);
    ASSERT_EQ(m_simple->playLevels.size(), 1u);
    EXPECT_EQ(m_simple->playLevels[0], (std::vector<float>{-6.0f, -7.0f, -1.0f, -2.0f}));
}

} // namespace
} // namespace ViewTest

namespace ViewTest {
namespace {

TEST_F(ViewPages, TheAudioSettingsCloseTheDeviceWhileTheDialogRunsAndOpenTheChoiceOnOk)
{
    ASSERT_TRUE(View().GetAudioHandler()->IsDeviceOpen());
    const int opened = m_backend.OpenCount();
    int openWhileAsked = -1;
    wxString title;
    m_host.onModal = [&](wxDialog& dialog) {
        openWhileAsked = m_backend.OpenStreamCount();
        title = dialog.GetTitle();
        return wxID_OK;
    };
    View().ShowAudioSettings();
    EXPECT_EQ(openWhileAsked, 0);
    EXPECT_FALSE(title.empty());
    EXPECT_TRUE(View().GetAudioHandler()->IsDeviceOpen());
    EXPECT_EQ(m_backend.OpenCount(), opened + 1);
    // Cancel: the device that was open before comes back.
    m_host.onModal = [](wxDialog&) { return wxID_CANCEL; };
    View().ShowAudioSettings();
    EXPECT_TRUE(View().GetAudioHandler()->IsDeviceOpen());
    EXPECT_EQ(m_backend.OpenCount(), opened + 2);
}

} // namespace
} // namespace ViewTest

namespace ViewTest {
namespace {

// The wheel scrolls what lies under the pointer, not what has the focus.
TEST_F(ViewPages, TheWheelGoesToTheWindowUnderThePointer)
{
    m_frame->Show();
    auto* under = new wxWindow(&View(), wxID_ANY, wxPoint(200, 100), wxSize(200, 100));
    std::vector<wxPoint> wheels;
    under->Bind(wxEVT_MOUSEWHEEL, [&](wxMouseEvent& e) { wheels.push_back(e.GetPosition()); });
    for (int i = 0; i < 5; ++i)
        wxYield();
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.SetPosition(wxPoint(250, 130)); // in the view's coordinates
    wheel.m_wheelRotation = 120;
    wheel.SetEventObject(&View());
    View().GetEventHandler()->ProcessEvent(wheel);
    ASSERT_EQ(wheels.size(), 1u);
    EXPECT_EQ(wheels[0], wxPoint(50, 30));
}

} // namespace
} // namespace ViewTest
