/*
 * Sends the messages of an import to a user interface and counts them. An installed interface wins
 * over the project manager's, and without either the text goes to the log, as an error or a plain
 * message by its icon.
 */
#include "import/import_messages.h"

#include <wx/log.h>

#include "project/manager/project_manager.h"

namespace {

IProjectUI* g_importUI = nullptr;
int g_messageCount = 0;

} // namespace

IProjectUI* SetImportUI(IProjectUI* ui)
{
    IProjectUI* previous = g_importUI;
    g_importUI = ui;
    return previous;
}

IProjectUI* GetImportUI()
{
    if (g_importUI)
        return g_importUI;
    return CProjectManager::CurrentUI();
}

int GetImportMessageCount()
{
    return g_messageCount;
}

void ShowImportMessage(const wxString& caption, const wxString& text, EMessageIcon icon)
{
    // Counted before the way out is chosen, so a message that only reaches the log raises the
    // count too.
    ++g_messageCount;
    if (IProjectUI* ui = GetImportUI()) {
        ui->ShowMessage(caption, text, icon);
        return;
    }
    if (icon == EMessageIcon::kError)
        wxLogError(L"%s: %s", caption, text);
    else
        wxLogMessage(L"%s: %s", caption, text);
}

void ShowUnableToOpen(const wxString& path)
{
    ShowImportMessage(L"Unable to open audio file", wxString::Format(L"Unable to open %s.", path),
                      EMessageIcon::kError);
}

void ShowUnableToOpen(const wxString& path, const wxString& reason)
{
    // Without a reason the shorter text is used, which leaves no empty lines at its end.
    if (reason.empty()) {
        ShowUnableToOpen(path);
        return;
    }
    ShowImportMessage(L"Unable to open audio file", wxString::Format(L"Unable to open %s.\n\n%s", path, reason),
                      EMessageIcon::kError);
}
