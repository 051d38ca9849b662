// The simple page as the program builds it: the real main frame with its
// view, on the scripted sound card, with the settings in a scratch home. The
// page's pop-up menus, message boxes and desktop launches are noted instead
// of shown, every command the page raises to the main frame is noted (and
// only undo and redo are carried out there, on the real undo history), and
// the timers of the page and the audio engine are manual.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/event.h>
#include <wx/xrc/xmlres.h>

#include "app_settings.h"
#include "kestor/base/manual_timer.h"
#include "main_test_support.h"
#include "project/manager/shell_hooks.h"
#include "tab/tab_simple.h"
#include "test_audio_backend.h"
#include "test_support.h"
#include "view.h"

class CMainFrame;
class wxTopLevelWindow;
class CPnlWavePlot;
class CProjectManager;
namespace Project {
class CProject;
class CStroke;
} // namespace Project

namespace SimpleTest {

// A command the page raised: its event type and id.
struct SRaised {
    wxEventType type;
    int id;
    bool operator==(const SRaised& other) const { return type == other.type && id == other.id; }
};

class CSimpleTest : public ::testing::Test {
protected:
    CSimpleTest();
    ~CSimpleTest() override;
    void SetUp() override;
    void TearDown() override;

    CTabSimple& Page() { return *m_page; }
    CView& View();
    Project::CProject& Project();
    std::string File(const std::string& name) const { return (m_scratch / name).string(); }
    void Pump() { VeskTest::PumpPendingEvents(); }

    // A control of the page by its layout id.
    template <class T> T* Control(const char* id)
    {
        return dynamic_cast<T*>(m_page->FindWindow(wxXmlResource::GetXRCID(id)));
    }
    // A button-click event from a control of the page (as a click sends it).
    void Click(const char* id);
    // A menu command that reaches the page (a pop-up item, a command of the view).
    void Menu(int id);
    // The spin control's event: a value and the action bits.
    void Spin(const char* id, double value, int action = 0);
    // A choice from a combo box.
    void Choose(const char* id, int index, const wxString& text);

    // A media file of a sine tone (mono, 44100 Hz) and a zone on the key
    // with one stroke over all of it, its loop (off) the last 0.1 s; the
    // stroke is focused. frames: length.
    Project::CStroke* AddSample(const std::string& name, int key, int frames = 44100, double freq = 440.0);
    // The same over a file of these samples (interleaved) at a rate.
    Project::CStroke* AddSampleOf(const std::string& name, int key, const std::vector<float>& samples,
                                  int channels = 1, int rate = 44100);
    // A loop of the stroke from the position to its stop (as an import with
    // a loop leaves it), on or off.
    void SetLoop(int strokeId, double loopStart, bool on);
    // A further stroke of an existing media file in the zone of the key.
    Project::CStroke* AddStrokeOf(int mediaId, int key, double start, double stop);
    Project::CStroke* Stroke(int id);
    double StrokeValue(int strokeId, int param);
    // Undo through the page's undo button; the project may be a new object afterwards.
    void Undo();
    int UndoSteps() const;

    // The waveform's drawing surface, and mouse input on it as the toolkit
    // delivers it (client pixels of the plot; modifier bits as CModifierKeys).
    CPnlWavePlot& Plot();
    void PlotMouse(wxEventType type, const wxPoint& at, uint32_t keys = 0, bool leftHeld = false);
    // One step of the wheel (rotation: +120 forward / right, -120 back / left).
    void PlotWheel(const wxPoint& at, int rotation, uint32_t keys = 0, bool horizontal = false);
    // The visible sample range of the waveform.
    std::pair<int, int> Visible();
    // Where the mouse grabs a part (0 left edge, 1 region, 2 right edge) of
    // the graph's marker of a kind, found by hovering as the user would;
    // (-1, -1) when no point of the plot grabs it.
    wxPoint Grip(int kind, int part);

    // What the page raised to the main frame, in order; cleared by the test.
    std::vector<SRaised> m_raised;
    // Commands the main frame carries out besides undo and redo (menu and
    // button ids), and whether record requests go on to it: a test that
    // follows a command through the frame and the view sets them.
    std::set<int> m_carriedOut;
    bool m_recordsThroughFrame = false;
    // The pop-up menus shown (their item texts, "-" for a separator, "[x]"
    // before a disabled item; submenus as "Text>").
    std::vector<std::vector<std::string>> m_menus;
    std::vector<std::pair<wxString, wxString>> m_launches; // kind, target
    // A launch fails when this says so (after doing what the desktop does
    // then); none fails without it.
    std::function<bool(const wxString& kind, const wxString& target)> m_launchFails;
    std::vector<std::pair<wxString, wxString>> m_messages; // text, caption

    // The frame's size when the test starts (the program's default is smaller).
    wxSize m_initialSize{1280, 1000};
    VeskTest::CScratchDir m_scratch;
    MainTest::CScratchHome m_home;
    Kestor::Audio::CTestAudioBackend m_backend;
    std::unique_ptr<Kestor::Audio::CScopedAudioBackend> m_use;
    Kestor::CManualTimers m_timers;
    std::unique_ptr<CAppSettings> m_settings;
    std::unique_ptr<IProjectSettings> m_projectSettings;
    std::unique_ptr<IViewHost> m_host;
    CMainFrame* m_frame = nullptr;
    CTabSimple* m_page = nullptr;
};

// The first window of a class among the window and its descendants.
template <class T> T* FindChild(wxWindow& window)
{
    if (auto* found = dynamic_cast<T*>(&window))
        return found;
    for (wxWindow* child : window.GetChildren())
        if (T* found = FindChild<T>(*child))
            return found;
    return nullptr;
}

// The item texts of a menu as the fixture notes them.
std::vector<std::string> MenuTexts(const wxMenu& menu);
// Saves a picture of the frame's client area as a PNG in the test's output folder.
bool SavePicture(wxWindow* window, const std::string& name);
// Resizes the window as the desktop does when the user drags its border or
// maximises it (the display server tells the toolkit of the new size, which
// lays the window out in its own time), and waits until the window has the
// size. False when it does not get it.
bool ResizeFromOutside(wxTopLevelWindow* window, const wxSize& size);

} // namespace SimpleTest
