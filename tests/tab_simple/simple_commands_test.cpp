// The commands the simple page raises to the main frame (it opens no
// dialog of its own), the play, record and monitor buttons, the cancel
// button, the keys, the timing of the tooltips and their colours.
#include "simple_fixture.h"

#include <cerrno>
#include <cmath>
#include <filesystem>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/uiaction.h>

#include "colour_contrast.h"

#include "audio/thumbnails.h"
#include "framework/progress.h"
#include "main_frame.h"
#include "project_ui.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "widgets/button.h"
#include "widgets/check_combo_slider.h"
#include "widgets/gui_style.h"
#include "widgets/media_buttons.h"
#include "widgets/monitor_events.h"
#include "widgets/tooltip.h"
#include "widgets/vu_meter.h"
#include "kestor/audio/recorder.h"
#include "kestor/base/manual_timer.h"
#include "audio/audio_handler.h"
#include "panel/graph/plot_marker.h"
#include "panel/graph/pnl_wave_plot.h"
#include "project/media_file.h"
#include "project/zone.h"
#include "test_audio_backend.h"

namespace SimpleTest {

namespace {

class SimpleCommands : public CSimpleTest {};

SRaised MenuCommand(const char* id)
{
    return {wxEVT_MENU, wxXmlResource::GetXRCID(id)};
}

SRaised ButtonCommand(const char* id)
{
    return {wxEVT_BUTTON, wxXmlResource::GetXRCID(id)};
}

// A control of the page or a menu id, and the one command it raises.
struct SRaiseRow {
    const char* control; // null: the menu id
    int menu;
    SRaised raised;
};

} // namespace

TEST_F(SimpleCommands, EachToolbarButtonAndMenuItemRaisesItsCommandOnce)
{
    AddSample("c4.wav", 60);
    const SRaiseRow rows[] = {
        {"ID_TOOL_BUTTON_NEW", 0, MenuCommand("ID_MENUITEM_NEW_PROJECT")},
        {"ID_TOOL_BUTTON_OPEN", 0, MenuCommand("ID_MENUITEM_OPEN_PROJECT")},
        {"ID_TOOL_BUTTON_SAVE", 0, MenuCommand("ID_MENUITEM_SAVE_PROJECT")},
        {"ID_TOOL_BUTTON_IMPORT", 0, MenuCommand("ID_MENUITEM_IMPORT_SMART")},
        {"ID_TOOL_BUTTON_CONFIG", 0, MenuCommand("ID_MENUITEM_SETTINGS")},
        {"ID_TOOL_BUTTON_COPY", 0, MenuCommand("ID_MENUITEM_COPY_ZONE")},
        {"ID_TOOL_BUTTON_PASTE", 0, MenuCommand("ID_MENUITEM_PASTE_ZONE")},
        {"ID_BUTTON_ZONE_SELECT_ALL", 0, MenuCommand("ID_SELECT_ALL")},
        {"ID_BUTTON_REMOVE_ZONE", 0, MenuCommand("ID_MENUITEM_REMOVE")},
        {"ID_BUTTON_MANAGE_VESK", 0, MenuCommand("ID_OPEN_MANAGER")},
        {"ID_BUTTON_TRANSPOSE_INC", 0, MenuCommand("ID_MENUITEM_TRANS_SEM_UP")},
        {"ID_BUTTON_TRANSPOSE_DEC", 0, MenuCommand("ID_MENUITEM_TRANS_SEM_DOWN")},
        {"ID_BUTTON_SAMPLE_TRANSFER", 0, ButtonCommand("ID_BUTTON_SAMPLE_TRANSFER")},
        {nullptr, CTabSimple::kMenuTransposeUp, MenuCommand("ID_MENUITEM_TRANS_SEM_UP")},
        {nullptr, CTabSimple::kMenuTransposeDown, MenuCommand("ID_MENUITEM_TRANS_SEM_DOWN")},
        {nullptr, CTabSimple::kMenuOctaveUp, MenuCommand("ID_MENUITEM_TRANS_OCT_UP")},
        {nullptr, CTabSimple::kMenuOctaveDown, MenuCommand("ID_MENUITEM_TRANS_OCT_DOWN")},
        {nullptr, CTabSimple::kMenuGainNormalize, MenuCommand("ID_MENUITEM_STROKE_GAIN_NORMALIZE")},
        {nullptr, CTabSimple::kMenuGainReset, MenuCommand("ID_MENUITEM_STROKE_GAIN_RESET")},
        {nullptr, CTabSimple::kMenuCopy, MenuCommand("ID_MENUITEM_COPY_ZONE")},
        {nullptr, CTabSimple::kMenuPaste, MenuCommand("ID_MENUITEM_PASTE_ZONE")},
        {nullptr, CTabSimple::kMenuManualImport, MenuCommand("ID_MENUITEM_IMPORT_MULTI")},
        {nullptr, CTabSimple::kMenuSave, MenuCommand("ID_MENUITEM_SAVE_PROJECT")},
        {nullptr, CTabSimple::kMenuSaveAs, MenuCommand("ID_MENUITEM_SAVEAS_PROJECT")},
        {nullptr, CTabSimple::kMenuConsolidate, MenuCommand("ID_MENUITEM_CONSOLIDATE_PROJECT")},
        {nullptr, CTabSimple::kMenuAbout, {wxEVT_MENU, wxID_ABOUT}},
        {nullptr, CTabSimple::kMenuImportSelection, MenuCommand("ID_MENUITEM_IMPORT_SELECTION")},
    };
    for (const SRaiseRow& row : rows) {
        m_raised.clear();
        if (row.control)
            Click(row.control);
        else
            Menu(row.menu);
        EXPECT_EQ(m_raised, std::vector<SRaised>{row.raised}) << (row.control ? row.control : "menu") << " " << row.menu;
    }
    // Undo and redo are carried out by the main frame, on the project.
    m_raised.clear();
    Click("ID_TOOL_BUTTON_UNDO");
    Click("ID_TOOL_BUTTON_REDO");
    EXPECT_EQ(m_raised, (std::vector<SRaised>{MenuCommand("ID_MENUITEM_UNDO"), MenuCommand("ID_MENUITEM_REDO")}));
    // The page opened no window of its own on the way.
    EXPECT_TRUE(m_menus.empty());
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(SimpleCommands, PlayButtonPlaysStopsOrEndsARecording)
{
    AddSample("c4.wav", 60);
    Click("ID_BUTTON_PLAYSIMPLE");
    EXPECT_EQ(m_raised, std::vector<SRaised>{ButtonCommand("ID_BUTTON_PLAY_AUDIO")});
    // The view says that its player plays: the button shows it and stops.
    Page().SetPlaying(true);
    EXPECT_TRUE(Control<CButtonPlay>("ID_BUTTON_PLAYSIMPLE")->IsPlaying());
    EXPECT_TRUE(Page().GraphHandler_IsPlaying());
    m_raised.clear();
    Click("ID_BUTTON_PLAYSIMPLE");
    EXPECT_EQ(m_raised, std::vector<SRaised>{ButtonCommand("ID_BUTTON_STOP_AUDIO")});
    Page().SetPlaying(false);
    // While a recording is armed, the play button stops it and plays nothing.
    wxCommandEvent armed(EVT_RECORD_STATE, 0);
    armed.SetInt(-1);
    Page().GetEventHandler()->ProcessEvent(armed);
    m_raised.clear();
    Click("ID_BUTTON_PLAYSIMPLE");
    EXPECT_EQ(m_raised, (std::vector<SRaised>{{EVT_RECORD_REQUEST, TabSimple::CRecordHandler::kRequestStop}}));
}

TEST_F(SimpleCommands, RecordButtonSendsRequestsAndFollowsTheViewsReports)
{
    using TabSimple::CRecordHandler;
    AddSample("c4.wav", 60);
    CRecordHandler& handler = *Page().GetRecordHandler();
    auto report = [&](int id, int value) {
        wxCommandEvent event(EVT_RECORD_STATE, id);
        event.SetInt(value);
        Page().GetEventHandler()->ProcessEvent(event);
        Pump();
    };
    // Without threshold recording one press arms and starts at once; the
    // page changes its state only when the view reports.
    m_settings->SetRecordTrig(0);
    Click("ID_BUTTON_RECORD");
    EXPECT_EQ(m_raised, (std::vector<SRaised>{{EVT_RECORD_REQUEST, CRecordHandler::kRequestArm},
                                              {EVT_RECORD_REQUEST, CRecordHandler::kRequestStartNow}}));
    EXPECT_EQ(handler.GetState(), CRecordHandler::kIdle);

    // With threshold recording: arm, then start, then stop.
    m_settings->SetRecordTrig(1);
    m_raised.clear();
    Click("ID_BUTTON_RECORD");
    EXPECT_EQ(m_raised, (std::vector<SRaised>{{EVT_RECORD_REQUEST, CRecordHandler::kRequestArm}}));
    const int focusedKey = Project().GetFocusedNoteId();
    report(0, 64);
    EXPECT_EQ(handler.GetState(), CRecordHandler::kArmed);
    EXPECT_TRUE(Control<CButtonPlay>("ID_BUTTON_PLAYSIMPLE")->IsPlaying());
    EXPECT_EQ(Page().GetGraph(0)->GetRecordState(), 2);
    EXPECT_FALSE(Project().HasFocus()); // armed: nothing focused
    EXPECT_EQ(handler.GetSavedNote(), focusedKey);
    // While armed the tools are off, the play button stays usable.
    EXPECT_FALSE(Control<CButtonToolbar>("ID_TOOL_BUTTON_NEW")->IsClickEnabled());
    EXPECT_TRUE(Control<CButtonPlay>("ID_BUTTON_PLAYSIMPLE")->IsEnabled());
    m_raised.clear();
    Click("ID_BUTTON_RECORD");
    EXPECT_EQ(m_raised, (std::vector<SRaised>{{EVT_RECORD_REQUEST, CRecordHandler::kRequestStartNow}}));
    report(2, 0);
    EXPECT_EQ(handler.GetState(), CRecordHandler::kRecording);
    EXPECT_TRUE(Control<CButtonRecord>("ID_BUTTON_RECORD")->IsLit());
    EXPECT_EQ(Page().GetGraph(0)->GetRecordState(), 3);
    m_raised.clear();
    Click("ID_BUTTON_RECORD");
    EXPECT_EQ(m_raised, (std::vector<SRaised>{{EVT_RECORD_REQUEST, CRecordHandler::kRequestStop}}));
    EXPECT_EQ(Page().GetGraph(0)->GetRecordState(), 1); // importing
    // The take was dropped: idle again, the focus back on the saved key.
    report(4, 1);
    EXPECT_EQ(handler.GetState(), CRecordHandler::kIdle);
    EXPECT_FALSE(Control<CButtonRecord>("ID_BUTTON_RECORD")->IsLit());
    EXPECT_EQ(Page().GetGraph(0)->GetRecordState(), 0);
    EXPECT_EQ(Project().GetFocusedNoteId(), focusedKey);
    EXPECT_TRUE(Control<CButtonToolbar>("ID_TOOL_BUTTON_NEW")->IsClickEnabled());
    // Other reports are ignored; the page's own entry points ask the same.
    report(3, 0);
    EXPECT_EQ(handler.GetState(), CRecordHandler::kIdle);
    m_raised.clear();
    Page().StartRecording();
    Page().StopRecording(); // idle already: nothing to ask
    EXPECT_EQ(m_raised, (std::vector<SRaised>{{EVT_RECORD_REQUEST, CRecordHandler::kRequestStartNow}}));
}

TEST_F(SimpleCommands, ThresholdCheckBoxAndSliderSetTheRecordingSettings)
{
    AddSample("c4.wav", 60);
    auto* meter = Control<CVUMeter>("ID_VUMETER_V");
    ASSERT_FALSE(Control<CCheckBox>("ID_TOGGLEBUTTON_MONITOR")->GetValue());
    Click("ID_TOGGLEBUTTON_MONITOR");
    EXPECT_EQ(m_settings->GetRecordTrig(), 1);
    EXPECT_EQ(m_raised, (std::vector<SRaised>{{EVT_MONITOR_REQUEST, 0}}));
    EXPECT_TRUE(meter->IsShown());
    EXPECT_TRUE(meter->IsRunning());
    EXPECT_EQ(meter->GetSize().x, 80);
    EXPECT_EQ(meter->GetSize().y, Page().GetGraph(0)->GetClientSize().y);
    m_raised.clear();
    Click("ID_TOGGLEBUTTON_MONITOR");
    EXPECT_EQ(m_settings->GetRecordTrig(), 0);
    EXPECT_EQ(m_raised, (std::vector<SRaised>{{EVT_MONITOR_REQUEST, 1}}));
    EXPECT_FALSE(meter->IsShown());
    EXPECT_FALSE(meter->IsRunning());

    // The meter's threshold slider, in tenths of a dB.
    m_raised.clear();
    wxCommandEvent slider(wxEVT_SLIDER, meter->GetId());
    slider.SetInt(-235);
    meter->GetEventHandler()->ProcessEvent(slider);
    EXPECT_FLOAT_EQ(m_settings->GetRecordThreshold(), -23.5f);
    EXPECT_EQ(m_raised, (std::vector<SRaised>{{EVT_MONITOR_REQUEST, 2}}));
}

TEST_F(SimpleCommands, LevelsReachTheMeterAndHoldTheirPeaksWhileRecording)
{
    AddSample("c4.wav", 60);
    auto* meter = Control<CVUMeter>("ID_VUMETER_V");
    CPlayerMonitorDataEvent played(EVT_PLAYER_MONITOR_DATA, Page().GetId());
    played.SetLevel0(-6);
    played.SetLevel1(-7);
    played.SetLevel2(-3);
    played.SetLevel3(-4);
    Page().GetEventHandler()->ProcessEvent(played);
    EXPECT_FALSE(meter->IsClipped());
    CRecordMonitorDataEvent recorded(EVT_RECORD_MONITOR_DATA, Page().GetId());
    recorded.SetChannels(1);
    Page().GetEventHandler()->ProcessEvent(recorded);
    EXPECT_EQ(meter->GetChannels(), 1);
    wxCommandEvent armed(EVT_RECORD_STATE, 0);
    armed.SetInt(-1);
    Page().GetEventHandler()->ProcessEvent(armed);
    Page().GetEventHandler()->ProcessEvent(recorded);
    EXPECT_TRUE(meter->IsClipped());
}

TEST_F(SimpleCommands, CancelTransferAndTheOnlineManualStayInTheProgram)
{
    AddSample("c4.wav", 60);
    // The instrument is busy: the cancel button takes the transfer button's place.
    Page().OnInstrumentNotReady();
    auto* cancel = Control<CButton>("ID_BUTTON_CANCEL");
    EXPECT_TRUE(cancel->IsShown());
    EXPECT_TRUE(cancel->IsEnabled());
    EXPECT_FALSE(Control<CButton>("ID_BUTTON_SAMPLE_TRANSFER")->IsShown());
    Progress::CProgress::Get()->BeginJob(true);
    Click("ID_BUTTON_CANCEL");
    EXPECT_FALSE(cancel->IsEnabled());
    EXPECT_TRUE(Progress::CProgress::Get()->GetPanel()->IsCancelled());
    Page().OnInstrumentDisconnected();
    EXPECT_FALSE(cancel->IsShown());
    EXPECT_TRUE(Control<CButton>("ID_BUTTON_SAMPLE_TRANSFER")->IsShown());
    EXPECT_EQ(Control<CButton>("ID_BUTTON_SAMPLE_TRANSFER")->GetLabel(), "GENERATE");

    Menu(CTabSimple::kMenuOnlineHelp);
    ASSERT_EQ(m_launches.size(), 1u);
    EXPECT_EQ(m_launches[0].first, "browser");
    EXPECT_EQ(m_launches[0].second, CTabSimple::kOnlineHelpAddress);
    // Show in folder: the folder of the focused sample's file; a file that
    // is gone shows nothing.
    Click("ID_BUTTON_SHOW2");
    ASSERT_EQ(m_launches.size(), 2u);
    EXPECT_EQ(m_launches[1].first, "folder");
    EXPECT_EQ(m_launches[1].second, wxString::FromUTF8(m_scratch.Path().string()));
    std::filesystem::remove(File("c4.wav"));
    Click("ID_BUTTON_SHOW2");
    EXPECT_EQ(m_launches.size(), 2u);
}

// The toolkit's error and warning messages, noted while it lives.
class CNotedLog : public wxLog {
public:
    CNotedLog() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~CNotedLog() override { wxLog::SetActiveTarget(m_previous); }
    std::vector<wxString> messages;

protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& text) override
    {
        if (level <= wxLOG_Warning)
            messages.push_back(text);
    }

private:
    wxLog* m_previous;
};

// No web browser starts: one box of the program's says so and gives the
// address to open by hand; the toolkit's own message about the failure
// (which names a system error) does not come.
TEST_F(SimpleCommands, OnlineHelpWithoutABrowserGivesItsAddressInOneBox)
{
    CNotedLog log;
    m_launchFails = [](const wxString&, const wxString& target) {
        // What the toolkit does when no browser starts.
        errno = EAGAIN;
        wxLogSysError("Failed to open URL \"%s\" in default browser.", target);
        return true;
    };
    Menu(CTabSimple::kMenuOnlineHelp);
    wxLog::FlushActive();
    ASSERT_EQ(m_launches.size(), 1u);
    EXPECT_EQ(m_launches[0].first, "browser");
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].second, "View Online Help");
    EXPECT_EQ(m_messages[0].first, "No web browser could be started to show the online help.\n\n"
                                   "To read it, open this address in your web browser:\n"
                                   "https://www.vesk-instruments.com/support/sample-editor");
    EXPECT_TRUE(log.messages.empty()) << log.messages.front();
    // A browser that starts: no box.
    m_launchFails = nullptr;
    Menu(CTabSimple::kMenuOnlineHelp);
    EXPECT_EQ(m_launches.size(), 2u);
    EXPECT_EQ(m_messages.size(), 1u);
}

TEST_F(SimpleCommands, KeysHideTheTooltipAndStartAQuietTime)
{
    AddSample("c4.wav", 60);
    Tooltip::CHoverDriver& hover = *Page().GetHoverDriver();
    // The active page polls the pointer; a second activation does not restart it.
    EXPECT_TRUE(hover.IsRunning());
    auto& poll = static_cast<Kestor::CManualTimer&>(hover.GetHoverTimer());
    const int starts = poll.starts;
    Page().SetActive(true);
    EXPECT_EQ(poll.starts, starts);
    EXPECT_EQ(poll.milliseconds, CTabSimple::kPollMs);
    // A key pressed hides the tip and stops the wait; released, it starts
    // the quiet time in which no tip comes.
    hover.GetShowTimer().Start(250, true);
    EXPECT_FALSE(Page().OnKey('A', true));
    EXPECT_FALSE(hover.GetShowTimer().IsRunning());
    EXPECT_FALSE(Page().GetInputTimer().IsRunning());
    EXPECT_FALSE(Page().OnKey('A', false));
    EXPECT_TRUE(Page().GetInputTimer().IsRunning());
    EXPECT_EQ(static_cast<Kestor::CManualTimer&>(Page().GetInputTimer()).milliseconds, CTabSimple::kQuietMs);
    // Escape clears the keyboard's hover and is not the page's.
    EXPECT_FALSE(Page().OnKey(WXK_ESCAPE, true));
    // A button released on any control starts the quiet time again.
    static_cast<Kestor::CManualTimer&>(Page().GetInputTimer()).Fire();
    EXPECT_FALSE(Page().GetInputTimer().IsRunning());
    wxWindow* control = Page().FindWindow(wxXmlResource::GetXRCID("ID_TOGGLEBUTTON_FADEIN"));
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(up);
    EXPECT_TRUE(Page().GetInputTimer().IsRunning());
    // The cancel of a waiting tip says whether one waited.
    hover.GetShowTimer().Start(250, true);
    EXPECT_TRUE(Page().CancelHover());
    EXPECT_FALSE(Page().CancelHover());
    // Not shown, the page polls nothing and shows no tip.
    Page().SetActive(false);
    EXPECT_FALSE(hover.IsRunning());
    EXPECT_FALSE(hover.GetShowTimer().IsRunning());
    Page().SetActive(true);
    EXPECT_TRUE(hover.IsRunning());
}

// The pointer rests on the play button: its tip comes as a box of the
// program's dark colours whose texts read on it.
TEST_F(SimpleCommands, ATipIsDrawnInTheProgramsColours)
{
    AddSample("c4.wav", 60);
    Tooltip::CHoverDriver& hover = *Page().GetHoverDriver();
    hover.SetMayShow([] { return true; });
    wxWindow* play = Control<wxWindow>("ID_BUTTON_PLAYSIMPLE");
    const wxPoint screen = play->GetScreenRect().GetPosition() + play->GetSize() / 2;
    wxUIActionSimulator().MouseMove(screen);
    ASSERT_TRUE(VeskTest::PumpUntil([&] {
        wxYield();
        return wxGetMousePosition() == screen;
    }));
    static_cast<Kestor::CManualTimer&>(hover.GetHoverTimer()).Fire();
    ASSERT_TRUE(hover.GetShowTimer().IsRunning());
    static_cast<Kestor::CManualTimer&>(hover.GetShowTimer()).Fire();
    ASSERT_EQ(Tooltip::CRichTip::GetOpenTips().size(), 1u);
    Tooltip::CRichTip* tip = Tooltip::CRichTip::GetOpenTips().front();
    EXPECT_EQ(tip->GetTitle(), "Play (Space)");
    const wxImage picture = tip->RenderPicture(CGuiStyle::GetColour(5)).ConvertToImage();
    ASSERT_TRUE(picture.IsOk());
    // The box (its left margin, half way down) is no lighter than the
    // panels of the page around it.
    const int w = picture.GetWidth();
    const int h = picture.GetHeight();
    const wxColour fill(picture.GetRed(3, h / 2), picture.GetGreen(3, h / 2), picture.GetBlue(3, h / 2));
    EXPECT_LE(VeskTest::RelativeLuminance(fill), VeskTest::RelativeLuminance(CGuiStyle::GetColour(4)))
        << fill.GetAsString(wxC2S_HTML_SYNTAX);
    // Its texts (inside the box, away from its frame) stand out from it by
    // 4.5:1 and more.
    double best = 1.0;
    for (int y = h / 4; y < 3 * h / 4; ++y)
        for (int x = w / 4; x < w - 5; ++x)
            best = std::max(best, VeskTest::ContrastRatio(
                                      fill, wxColour(picture.GetRed(x, y), picture.GetGreen(x, y), picture.GetBlue(x, y))));
    EXPECT_GE(best, 4.5);
    tip->Close();
    wxTheApp->ProcessIdle();
}

// Runs a check inside each modal dialog the toolkit shows while it lives,
// then closes the dialog (Cancel).
class CInsideModalDialogs : public wxModalDialogHook {
public:
    explicit CInsideModalDialogs(std::function<void()> check) : m_check(std::move(check)) { Register(); }

protected:
    int Enter(wxDialog* dialog) override
    {
        dialog->CallAfter([this, dialog] {
            if (!dialog->IsModal())
                return; // told twice of the same dialog: closed already
            m_check();
            dialog->EndModal(wxID_CANCEL);
        });
        return wxID_NONE;
    }

private:
    std::function<void()> m_check;
};

// The pointer rests on the play button and its tip comes; the pointer leaves
// the window and the tip goes. While a file or folder dialog of the program
// is up (an import's, Save As', Ctrl+D's), no tip comes, though the pointer
// rests on the play button under it; with the dialog gone, tips come again.
TEST_F(SimpleCommands, NoTipComesOverAModalDialogAndNoneStaysWhenThePointerLeaves)
{
    AddSample("c4.wav", 60);
    Tooltip::CHoverDriver& hover = *Page().GetHoverDriver();
    auto& step = static_cast<Kestor::CManualTimer&>(hover.GetHoverTimer());
    auto& show = static_cast<Kestor::CManualTimer&>(hover.GetShowTimer());
    const auto& tips = Tooltip::CRichTip::GetOpenTips();
    wxWindow* play = Control<wxWindow>("ID_BUTTON_PLAYSIMPLE");
    const wxPoint onPlay = play->GetScreenRect().GetPosition() + play->GetSize() / 2;
    // A point of the display beside the window, else below it.
    const wxRect display(wxGetDisplaySize());
    const wxRect window = m_frame->GetScreenRect();
    wxPoint outside(window.GetRight() + 10, window.y + 10);
    if (!display.Contains(outside))
        outside = wxPoint(window.x + 10, window.GetBottom() + 10);
    ASSERT_TRUE(display.Contains(outside) && !window.Contains(outside));
    const auto pointAt = [](const wxPoint& at) {
        wxUIActionSimulator().MouseMove(at);
        return VeskTest::PumpUntil([&] {
            wxYield();
            return wxGetMousePosition() == at;
        });
    };
    // The pointer rests: a hover step, and the wait for the tip ends.
    const auto rest = [&] {
        step.Fire();
        if (show.IsRunning())
            show.Fire();
    };
    const auto leave = [&] {
        ASSERT_TRUE(pointAt(outside));
        step.Fire();
        wxTheApp->ProcessIdle();
        EXPECT_TRUE(tips.empty()) << "a tip stayed after the pointer left the window";
        EXPECT_FALSE(show.IsRunning());
    };

    // From outside onto the button (the pointer may rest there from before).
    leave();
    ASSERT_TRUE(pointAt(onPlay));
    rest();
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips.front()->GetTitle(), "Play (Space)");
    leave();

    CProjectUI ui(m_frame);
    SFileDialogRequest request;
    request.caption = "Select file to add...";
    request.folder = wxString::FromUTF8(m_scratch.Path().string());
    request.wildcard = "Audio Files (*.wav)|*.wav";
    const struct {
        const char* name;
        std::function<void()> run;
    } dialogs[] = {
        {"the import's files",
         [&] {
             wxArrayString paths;
             ui.ChooseFilesToOpen(request, paths);
         }},
        {"Save As",
         [&] {
             wxString path;
             bool folder = false;
             ui.ChooseFileToSave(request, path, folder);
         }},
        {"the folder chooser",
         [&] {
             wxString path;
             ui.ChooseFolder("Adding folder...", request.folder, path);
         }},
    };
    for (const auto& dialog : dialogs) {
        ASSERT_TRUE(pointAt(onPlay));
        size_t tipsInside = 0;
        int checks = 0;
        {
            CInsideModalDialogs inside([&] {
                rest();
                tipsInside = std::max(tipsInside, tips.size());
                ++checks;
            });
            dialog.run();
        }
        EXPECT_GT(checks, 0) << dialog.name;
        EXPECT_EQ(tipsInside, 0u) << dialog.name << ": a tip came over the dialog";
        rest();
        ASSERT_EQ(tips.size(), 1u) << dialog.name << ": no tip after the dialog";
        leave();
    }
}

TEST_F(SimpleCommands, ARecordingFromTheButtonGoesThroughTheFrameAndTheViewIntoATakeOfTheProject)
{
    namespace SP = Project::StrokeParam;
    namespace KA = Kestor::Audio;
    AddSample("c4.wav", 60);
    // The card's input: a tone of 440 Hz at half scale, 24 bits.
    m_backend.SetInputGenerator([](void* input, unsigned long frames, std::uint64_t first, const KA::SStreamParams& in) {
        ASSERT_EQ(in.sampleFormat, KA::kFormatInt24);
        auto* p = static_cast<unsigned char*>(input);
        for (unsigned long f = 0; f < frames; ++f) {
            const double t = static_cast<double>(first + f) / 48000.0;
            const auto v = static_cast<int32_t>(std::lround(0.5 * 8388607 * std::sin(2 * M_PI * 440 * t)));
            for (int c = 0; c < in.channels; ++c)
                for (int b = 0; b < 3; ++b)
                    *p++ = static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * b));
        }
    });
    m_recordsThroughFrame = true;
    m_settings->SetRecordTrig(0);
    TabSimple::CRecordHandler& handler = *Page().GetRecordHandler();
    KA::CRecorder* recorder = nullptr;
    auto feed = [&](int buffers) {
        for (int i = 0; i < buffers; ++i)
            ASSERT_TRUE(m_backend.Pump(480));
        recorder->Tick();
        Pump();
    };

    // One press: armed and started through the frame and the view.
    Click("ID_BUTTON_RECORD");
    recorder = View().GetAudioHandler()->GetRecorder();
    ASSERT_NE(recorder, nullptr);
    EXPECT_TRUE(recorder->IsRecording());
    EXPECT_EQ(handler.GetState(), TabSimple::CRecordHandler::kRecording);
    EXPECT_EQ(Page().GetGraph(0)->GetRecordState(), 3);
    const wxString path = recorder->GetPath();
    feed(1); // the first tick throws its input away
    feed(100);
    // The take grows on key 126 and is shown without its start and stop.
    auto& recordTimer = static_cast<Kestor::CManualTimer&>(View().GetRecordTimer());
    ASSERT_TRUE(recordTimer.Fire());
    Pump();
    ASSERT_NE(Project().GetZoneByRootKey(126), nullptr);
    EXPECT_EQ(Project().GetZoneByRootKey(126)->GetStrokeAt(0)->GetParam(SP::kEnd).GetNumber(), 48000);
    EXPECT_EQ(Plot().FindMarker(Plot::MARKER_START_STOP), nullptr);
    feed(50);

    // A second press stops and keeps it: the take is imported, found to be A4.
    const int steps = UndoSteps();
    Click("ID_BUTTON_RECORD");
    recorder = View().GetAudioHandler()->GetRecorder();
    EXPECT_TRUE(!recorder || !recorder->IsRecording());
    EXPECT_EQ(handler.GetState(), TabSimple::CRecordHandler::kIdle);
    EXPECT_EQ(Page().GetGraph(0)->GetRecordState(), 0);
    EXPECT_EQ(Project().GetZoneByRootKey(126), nullptr);
    const Project::CZone* take = Project().GetZoneByRootKey(69);
    ASSERT_NE(take, nullptr);
    const Project::CStroke* stroke = take->GetStrokeAt(0);
    const Project::CMediaFile* media = Project().GetMedia(stroke->GetParam(SP::kFileID).AsInt());
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->GetFullName(), path);
    EXPECT_EQ(stroke->GetParam(SP::kEnd).GetNumber(), 150 * 480);
    EXPECT_EQ(Project().GetFocusedZone(), take);
    EXPECT_GT(UndoSteps(), steps);
    // The file holds what the card delivered after the first tick: 24-bit stereo.
    EXPECT_EQ(std::filesystem::file_size(path.utf8_string()), 44u + 150 * 480 * 6);
    // The view started at once and said so before the page asked it to:
    // the page asked nothing twice.
    EXPECT_EQ(m_raised, (std::vector<SRaised>{{EVT_RECORD_REQUEST, TabSimple::CRecordHandler::kRequestArm},
                                              {EVT_RECORD_REQUEST, TabSimple::CRecordHandler::kRequestStop}}));
}

} // namespace SimpleTest
