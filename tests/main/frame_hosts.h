// The shell's answers for programs that drive the real main frame (its
// tests and the window's road benchmark): the project manager's questions
// and file dialogs answered from lists, the view's host with scripted modal
// answers, the protocol manager's boxes noted, and the simulated bus run
// until nothing moves. No test framework here.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "kestor/base/manual_timer.h"
#include "kestor/protocolmanager/manager_ui.h"
#include "project/manager/shell_hooks.h"
#include "sim_backend.h"
#include "view.h"

class CAppSettings;
class CMainFrame;

namespace FrameTest {

// The project manager's questions and dialogs: answers from lists (a
// question without an answer is No, a dialog without one is dismissed).
class CScriptedUI : public IProjectUI {
public:
    void ShowMessage(const wxString& caption, const wxString& text, EMessageIcon icon) override;
    EAnswer Ask(const wxString& caption, const wxString& text, bool withCancel) override;
    EAnswer AskDefaultNo(const wxString& caption, const wxString& text) override;
    bool ChooseFileToOpen(const SFileDialogRequest& request, wxString& path) override;
    bool ChooseFileToSave(const SFileDialogRequest& request, wxString& path, bool& createFolder) override;
    // The import's chooser of several files: noted; with `own` set, the
    // program's own, else dismissed.
    bool ChooseFilesToOpen(const SFileDialogRequest& request, wxArrayString& paths) override;
    void SetTitle(const wxString& text) override
    {
        title = text;
        if (onTitle)
            onTitle();
    }
    void EnableUI(bool enabled) override { enableCalls.push_back(enabled); }
    void SetProgress(int percent) override
    {
        progress.push_back(percent);
        if (onProgress)
            onProgress(percent);
    }

    // When set, the questions, the message boxes and the save dialog are
    // the program's own (those of this user interface), answered by the
    // test on the display; they are noted all the same.
    IProjectUI* own = nullptr;

    std::deque<EAnswer> answers;
    std::deque<wxString> files; // the paths the file dialogs choose
    std::vector<wxString> questions;     // their captions
    std::vector<wxString> questionTexts; // and their texts
    std::vector<bool> defaultNo;         // and whether No was their default
    std::vector<wxString> messages; // "caption: text"
    std::vector<wxString> dialogs;  // captions of the file dialogs shown
    std::vector<wxString> fileNames; // the file names they offered
    std::vector<bool> enableCalls;
    std::vector<int> progress;
    // Runs at each percentage (none: the percentages are only noted).
    std::function<void(int)> onProgress;
    // Runs at each new title (a project saved or opened).
    std::function<void()> onTitle;
    wxString title;
};

// The application as the view sees it in these tests.
class CFrameHost : public IViewHost {
public:
    CAppSettings* GetSettings() override { return settings; }
    wxString GetWorkFolder() override { return workFolder; }
    // The recording mark is the main frame's, as the program's application
    // keeps it (without a frame: none).
    bool IsRecording() override;
    void SetRecording(bool recording) override;
    bool IsUIEnabled() override { return true; }
    void UpdateUI() override {}
    void EnableMenuItem(const wxString&, const wxString&, bool) override {}
    // Notes the path; with onOpenFile set, hands it on (to the frame, as the
    // program's application does).
    void OpenFile(const wxString& path) override
    {
        opened.push_back(path);
        if (onOpenFile)
            onOpenFile(path);
    }
    void RaiseMainFrame() override {}
    // Notes the question and answers with the next of the list (No when it
    // is empty).
    int Ask(const wxString& caption, const wxString& text, long) override;
    // Notes the message; with onMessage set, hands it on.
    void ShowMessage(const wxString& caption, const wxString& text, long style) override;
    int64_t NowMicroseconds() override { return 0; }
    std::unique_ptr<Kestor::ITimer> MakeTimer(std::function<void()> expired) override;
    // Notes the dialog's title and answers with the next of the list (Cancel
    // when it is empty); with onModal set, onModal answers (it may run the
    // dialog itself).
    int ShowModal(wxDialog& dialog) override;
    std::function<int(wxDialog&)> onModal;
    std::function<void(const wxString&)> onOpenFile;
    std::function<void(const wxString& caption, const wxString& text, long style)> onMessage;
    void AdjustAudioHooks(VAudio::SAudioHandlerHooks& hooks) override;

    CAppSettings* settings = nullptr;
    CMainFrame* frame = nullptr;
    // The view's timers (empty: the toolkit's).
    Kestor::TimerFactory timers;
    wxString workFolder;
    std::vector<wxString> opened;
    std::vector<wxString> questions;     // their captions
    std::vector<wxString> questionTexts; // and their texts
    std::deque<int> answers;             // of the questions (wxNO when it is empty)
    std::vector<wxString> messages;
    std::vector<wxString> dialogs;
    std::deque<int> dialogAnswers;
};

// The protocol manager's boxes, noted and answered OK.
class CQuietManagerUI : public Kestor::ProtocolManager::IManagerUI {
public:
    int ShowMessage(const wxString& message, const wxString& caption, int, bool) override
    {
        messages.push_back(caption + ": " + message);
        return ANSWER_OK;
    }
    bool ChooseFolder(const wxString&, const wxString&, wxString&) override { return false; }
    int GetTextWidth(const wxString& text) override { return static_cast<int>(text.length()) * 7; }
    std::vector<wxString> messages;
};

// Runs every completion of the simulated bus, every posted event and every
// due rescan of the USB manager until nothing moves. With beforeEachStep the
// bus goes one step at a time, the function running before each.
void SettleBus(VeskSim::CSimBackend& bus, Kestor::CManualTimers& busTimers,
               const std::function<void()>& beforeEachStep = {});

} // namespace FrameTest
