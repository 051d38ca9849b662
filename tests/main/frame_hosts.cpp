/*
 * Stands in for the user and the application when a program drives the real main frame. A call is
 * first written to lists the test can read, then answered by a real interface or callback if one
 * is set, else from the front of a queue. An answer is used up as it is given, so a test must
 * queue answers in the order the questions will come. SettleBus then runs bus, events and timers
 * in rounds, so that results can be checked at rest.
 */
#include "frame_hosts.h"

#include <wx/app.h>
#include <wx/config.h>
#include <wx/dialog.h>

#include "audio/audio_handler.h"
#include "audio/tick_timer.h"
#include "main_frame.h"
#include "test_support.h"

namespace FrameTest {

void CScriptedUI::ShowMessage(const wxString& caption, const wxString& text, EMessageIcon icon)
{
    messages.push_back(caption + ": " + text);
    if (own)
        own->ShowMessage(caption, text, icon);
}

// Adds one entry to each of three lists, so the same index finds a question's caption, text and
// default. With own set the queued answers stay untouched.
EAnswer CScriptedUI::Ask(const wxString& caption, const wxString& text, bool withCancel)
{
    questions.push_back(caption);
    questionTexts.push_back(text);
    defaultNo.push_back(false);
    if (own) {
        return own->Ask(caption, text, withCancel);
    }
    if (answers.empty())
        return EAnswer::kNo;
    const EAnswer answer = answers.front();
    answers.pop_front();
    return answer;
}

EAnswer CScriptedUI::AskDefaultNo(const wxString& caption, const wxString& text)
{
    // Noted here and not through Ask, which would put the question to own->Ask and lose the No
    // default.
    if (own) {
        questions.push_back(caption);
        questionTexts.push_back(text);
        defaultNo.push_back(true);
        return own->AskDefaultNo(caption, text);
    }
    const EAnswer answer = Ask(caption, text, false);
    // Ask has just appended false for this question; the last entry is corrected.
    defaultNo.back() = true;
    return answer;
}

bool CScriptedUI::ChooseFileToOpen(const SFileDialogRequest& request, wxString& path)
{
    dialogs.push_back(request.caption);
    fileNames.push_back(request.fileName);
    if (files.empty())
        return false;
    path = files.front();
    files.pop_front();
    // An empty string in the queue plays a dismissed dialog: with files = {""} the entry is used
    // up and the result is false.
    return !path.empty();
}

bool CScriptedUI::ChooseFileToSave(const SFileDialogRequest& request, wxString& path, bool& createFolder)
{
    if (own) {
        dialogs.push_back(request.caption);
        fileNames.push_back(request.fileName);
        return own->ChooseFileToSave(request, path, createFolder);
    }
    createFolder = false;
    // ChooseFileToOpen does the noting on this path, so noting above as well would list the dialog
    // twice.
    return ChooseFileToOpen(request, path);
}

bool CScriptedUI::ChooseFilesToOpen(const SFileDialogRequest& request, wxArrayString& paths)
{
    dialogs.push_back(request.caption);
    fileNames.push_back(request.fileName);
    return own && own->ChooseFilesToOpen(request, paths);
}

int CFrameHost::Ask(const wxString& caption, const wxString& text, long)
{
    questions.push_back(caption);
    questionTexts.push_back(text);
    if (answers.empty())
        return wxNO;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

void CFrameHost::ShowMessage(const wxString& caption, const wxString& text, long style)
{
    messages.push_back(caption + ": " + text);
    if (onMessage)
        onMessage(caption, text, style);
}

bool CFrameHost::IsRecording()
{
    return frame && frame->IsRecording();
}

void CFrameHost::SetRecording(bool recording)
{
    if (frame)
        frame->SetRecording(recording);
}

std::unique_ptr<Kestor::ITimer> CFrameHost::MakeTimer(std::function<void()> expired)
{
    if (timers)
        return timers(std::move(expired));
    return VAudio::MakeTimer(std::move(expired));
}

int CFrameHost::ShowModal(wxDialog& dialog)
{
    dialogs.push_back(dialog.GetTitle());
    // onModal goes first and leaves dialogAnswers unused.
    if (onModal)
        return onModal(dialog);
    if (dialogAnswers.empty())
        return wxID_CANCEL;
    const int answer = dialogAnswers.front();
    dialogAnswers.pop_front();
    return answer;
}

void CFrameHost::AdjustAudioHooks(VAudio::SAudioHandlerHooks& hooks)
{
    hooks.config = wxConfigBase::Get();
}

void SettleBus(VeskSim::CSimBackend& bus, Kestor::CManualTimers& busTimers,
               const std::function<void()>& beforeEachStep)
{
    // A round with beforeEachStep takes at most one bus step, hence the far higher bound. The
    // bound also ends the loop if something keeps moving.
    const int rounds = beforeEachStep ? 100000 : 500;
    for (int round = 0; round < rounds; ++round) {
        if (beforeEachStep)
            beforeEachStep();
        const std::size_t delivered = beforeEachStep ? (bus.Step() ? 1 : 0) : bus.RunUntilIdle();
        // Read before the pump, which empties the queue; the handlers it runs may have given the
        // bus new work, so another round must follow.
        const bool pending = wxTheApp && wxTheApp->HasPendingEvents();
        VeskTest::PumpPendingEvents();
        // The USB manager's rescan, 250 ms after a device change.
        const bool fired = busTimers.FireRunning(250);
        if (!delivered && !pending && !fired)
            return;
    }
}

} // namespace FrameTest
