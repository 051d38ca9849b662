// The view inside a frame over the project manager, on the scripted sound
// card, with every timer manual and every question answered by the test:
// the tests drive it as the main frame and the pages would and check the
// project, the undo history, the files and the samples at the card's output.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "app_settings.h"
#include "kestor/base/manual_timer.h"
#include "main_test_support.h"
#include "project/manager/shell_hooks.h"
#include "test_audio_backend.h"
#include "test_support.h"
#include "view.h"

namespace Project {
class CProject;
class CStroke;
class CZone;
} // namespace Project
namespace VAudio {
class CAudioCacheHooks;
class CPlayerStroke;
class CStrokeCache;
class CThumbFileList;
} // namespace VAudio
class CProjectManager;

namespace ViewTest {

constexpr double kRate = 48000.0;
constexpr int kFramesPerMs = 48;

struct SQuestion {
    wxString caption;
    wxString text;
    long style = 0;
};

// The application as the tests play it: answers from a list (No when the
// list is empty), boxes and opened files noted, a clock the test moves.
class CTestHost : public IViewHost {
public:
    CAppSettings* GetSettings() override { return settings; }
    wxString GetWorkFolder() override { return workFolder; }
    bool IsRecording() override { return recording; }
    void SetRecording(bool on) override { recording = on; }
    bool IsUIEnabled() override { return uiEnabled; }
    void UpdateUI() override { ++updates; }
    void EnableMenuItem(const wxString& menu, const wxString& item, bool enable) override;
    void OpenFile(const wxString& path) override { opened.push_back(path); }
    void RaiseMainFrame() override {}
    int Ask(const wxString& caption, const wxString& text, long style) override;
    void ShowMessage(const wxString& caption, const wxString& text, long style) override;
    int64_t NowMicroseconds() override { return now; }
    std::unique_ptr<Kestor::ITimer> MakeTimer(std::function<void()> expired) override;
    void AdjustAudioHooks(VAudio::SAudioHandlerHooks& hooks) override;
    // The test's answer to a modal dialog, after it has looked at it.
    int ShowModal(wxDialog& dialog) override { return onModal ? onModal(dialog) : wxID_CANCEL; }
    std::function<int(wxDialog&)> onModal;

    CAppSettings* settings = nullptr;
    wxString workFolder;
    bool recording = false;
    bool uiEnabled = true;
    int updates = 0;
    std::vector<wxString> opened;
    std::deque<int> answers; // wxYES / wxNO
    std::vector<SQuestion> questions;
    std::vector<SQuestion> messages;
    std::vector<std::pair<wxString, bool>> menuItems; // item text, enabled
    int64_t now = 0;
    Kestor::CManualTimers timers; // the view's own (the record timer)
    // The scripted card the stroke player's stopping waits pump (1 ms = 48 frames).
    Kestor::Audio::CTestAudioBackend* backend = nullptr;
    std::vector<VAudio::CPlayerStroke*> players;
};

// The project manager's boxes and dialogs, answered without windows.
class CQuietProjectUI : public IProjectUI {
public:
    void ShowMessage(const wxString& caption, const wxString& text, EMessageIcon) override
    {
        messages.push_back(caption + ": " + text);
    }
    EAnswer Ask(const wxString& caption, const wxString&, bool) override
    {
        questions.push_back(caption);
        return answer;
    }
    bool ChooseFileToOpen(const SFileDialogRequest&, wxString&) override { return false; }
    bool ChooseFileToSave(const SFileDialogRequest&, wxString&, bool&) override { return false; }
    void SetTitle(const wxString&) override {}
    void EnableUI(bool enable) override { enables.push_back(enable); }
    void SetProgress(int) override {}
    // The test's answer to a modal dialog of the program, after it has
    // looked at it and acted on it (cancelled without one).
    int RunModal(wxDialog& dialog) override { return onModal ? onModal(dialog) : wxID_CANCEL; }

    std::function<int(wxDialog&)> onModal;
    EAnswer answer = EAnswer::kYes;
    std::vector<bool> enables; // every EnableUI, in order
    std::vector<wxString> messages;
    std::vector<wxString> questions;
};

// The project manager's settings: the "/Global" record of the test and its folders.
class CTestProjectSettings : public IProjectSettings {
public:
    explicit CTestProjectSettings(CAppSettings& settings, wxString temp) : m_settings(settings), m_temp(temp)
    {
    }
    wxString GetProjectFileDir() const override { return m_settings.GetProjectFileDir(); }
    void SetProjectFileDir(const wxString& folder) override { m_settings.SetProjectFileDir(folder); }
    wxString GetWorkingDir() const override { return m_settings.GetWorkingDir(); }
    wxString GetDefaultProjectDir() const override { return m_settings.GetProjectFileDir(); }
    wxString GetTempFolder() const override { return m_temp; }
    void AddFileToHistory(const wxString&) override {}

private:
    CAppSettings& m_settings;
    wxString m_temp;
};

class CViewTest : public ::testing::Test {
protected:
    CViewTest();
    ~CViewTest() override;
    void SetUp() override;
    void TearDown() override;

    Project::CProject& Project();
    CProjectManager& Manager() { return *m_manager; }
    CView& View() { return *m_view; }

    std::string File(const std::string& name) const { return (m_scratch / name).string(); }
    // A zone on the root key with one enabled stroke over a WAV file of the
    // samples (32-bit float), put straight into the project.
    Project::CStroke* AddStroke(const std::string& name, int rate, int channels,
                                const std::vector<float>& samples, int rootKey = 60);
    // Every queued event (syncs come queued) handled.
    void Pump() { VeskTest::PumpPendingEvents(); }
    // Buffers through the card; the 16-bit samples they produced.
    std::vector<int16_t> PumpAudio(int buffers, int frames = 256);
    // The record timer of the view.
    Kestor::CManualTimer& RecordTimer()
    {
        return static_cast<Kestor::CManualTimer&>(m_view->GetRecordTimer());
    }
    // The stroke player the handler made (null before the device opens).
    VAudio::CPlayerStroke* Player();
    // The zone menu of a context-menu event on the key (null: none), handed
    // here instead of shown.
    wxMenu* ZoneMenu(int area, int key);

    VeskTest::CScratchDir m_scratch;
    MainTest::CScratchHome m_home;
    std::unique_ptr<CAppSettings> m_settings;
    CTestHost m_host;
    CQuietProjectUI m_ui;
    std::unique_ptr<CTestProjectSettings> m_projectSettings;
    Kestor::CManualTimers m_engineTimers; // the renderer's and the players'
    Kestor::Audio::CTestAudioBackend m_backend;
    std::unique_ptr<Kestor::Audio::CScopedAudioBackend> m_use;
    std::unique_ptr<VAudio::CStrokeCache> m_cache;
    std::unique_ptr<VAudio::CThumbFileList> m_thumbs;
    std::unique_ptr<VAudio::CAudioCacheHooks> m_caches;
    wxFrame* m_frame = nullptr;
    CView* m_view = nullptr;
    std::unique_ptr<CProjectManager> m_manager;
    // Opens the scripted card in SetUp (false: the test opens it).
    bool m_openAudio = true;
};

} // namespace ViewTest
