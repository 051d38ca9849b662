// The project manager's user interface and settings for the real program.
#include "project_ui.h"

#include <wx/config.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include "app_settings.h"
#include "file_history.h"
#include "framework/progress.h"
#include "main_frame.h"
#include "message_boxes.h"
#include "kestor/ui/widgets.h"
#include "panel/pnl_save_extra.h"

// Turns the project manager's requests into boxes and dialogs over the main frame, and its
// settings calls into calls on the settings object and the file history. Messages and questions
// share one route through MessageBoxes, where the style bits decide whether the caller waits. The
// choosers block until the user answers and write their output arguments only after OK, so a
// cancelled choice leaves the caller's values as they were.
void CProjectUI::ShowMessage(const wxString& caption, const wxString& text, EMessageIcon icon)
{
    const long iconStyle = icon == EMessageIcon::kError         ? wxICON_ERROR
                           : icon == EMessageIcon::kInformation ? wxICON_INFORMATION
                                                                : 0;
    // With wxOK as the only button bit the box is queued, so this returns before the user has read
    // it.
    MessageBoxes::Show(m_frame, text, caption, wxOK | iconStyle);
}

EAnswer CProjectUI::Ask(const wxString& caption, const wxString& text, bool withCancel)
{
    const int result =
        MessageBoxes::Show(m_frame, text, caption, wxYES_NO | (withCancel ? wxCANCEL : 0) | wxICON_QUESTION);
    if (result == wxID_YES)
        return EAnswer::kYes;
    // Whatever is neither Yes nor No counts as cancel, even when no Cancel button was asked for,
    // so callers must handle kCancel in both cases.
    return result == wxID_NO ? EAnswer::kNo : EAnswer::kCancel;
}

// Only an explicit Yes gives kYes; any other result falls to kNo, so the caller never sees kCancel
// here.
EAnswer CProjectUI::AskDefaultNo(const wxString& caption, const wxString& text)
{
    return MessageBoxes::Show(m_frame, text, caption, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) == wxID_YES
               ? EAnswer::kYes
               : EAnswer::kNo;
}

// Cuts one description and pattern pair apart: "Audio (*.wav;*.aif)|*.wav;*.aif" gives the
// description "Audio" and the extensions "wav" and "aif". Without a '|' the filter gets no
// extensions.
CFileDialogFilter CProjectUI::FilterFromWildcard(const wxString& wildcard)
{
    // Trim takes off the blank left before the bracket.
    const wxString description = wildcard.BeforeFirst('|').BeforeFirst('(').Trim();
    CFileDialogFilter filter(description, wxString());
    wxStringTokenizer patterns(wildcard.AfterFirst('|'), ";");
    while (patterns.HasMoreTokens()) {
        wxString ext = patterns.GetNextToken();
        if (ext.StartsWith("*."))
            ext = ext.Mid(2);
        // The tokenizer returns an empty token for ";;", and "*." is empty once its prefix is cut;
        // both are passed over, as are repeats.
        if (!ext.empty() && !filter.HasWildcard(ext))
            filter.AddWildcard(ext);
    }
    return filter;
}

bool CProjectUI::ChooseFileToOpen(const SFileDialogRequest& request, wxString& path)
{
    Kestor::Widget::CFileDialog dialog(m_frame, request.caption, request.folder, request.fileName,
                                       FilterFromWildcard(request.wildcard),
                                       wxFD_OPEN | (request.mustExist ? wxFD_FILE_MUST_EXIST : 0));
    if (dialog.ShowModal() != wxID_OK)
        return false;
    path = dialog.GetPath();
    return true;
}

bool CProjectUI::ChooseFilesToOpen(const SFileDialogRequest& request, wxArrayString& paths)
{
    // The toolkit's own dialog takes the wildcard string as it is, so no filter record is built.
    wxFileDialog dialog(m_frame, request.caption, request.folder, request.fileName, request.wildcard,
                        wxFD_OPEN | wxFD_MULTIPLE | (request.mustExist ? wxFD_FILE_MUST_EXIST : 0),
                        wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK)
        return false;
    dialog.GetPaths(paths);
    return true;
}

bool CProjectUI::ChooseFolder(const wxString& message, const wxString& folder, wxString& path)
{
    wxDirDialog dialog(m_frame, message, folder, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxDD_DIR_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    path = dialog.GetPath();
    return true;
}

int CProjectUI::RunModal(wxDialog& dialog)
{
    return dialog.ShowModal();
}

bool CProjectUI::ChooseFileToSave(const SFileDialogRequest& request, wxString& path, bool& createFolder)
{
    Kestor::Widget::CFileDialog dialog(m_frame, request.caption, request.folder, request.fileName,
                                       FilterFromWildcard(request.wildcard),
                                       wxFD_SAVE | (request.confirmOverwrite ? wxFD_OVERWRITE_PROMPT : 0));
    dialog.SetExtraControlCreator(&CPnlSaveExtra::Create);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    path = dialog.GetPath();
    // The panel is read while the dialog object still exists; if there is none, createFolder
    // becomes false.
    auto* panel = dynamic_cast<CPnlSaveExtra*>(dialog.GetExtraControl());
    createFolder = panel && panel->GetCreateProjectFolder();
    return true;
}

void CProjectUI::SetTitle(const wxString& title)
{
    if (m_frame)
        m_frame->SetTitle(title);
}

void CProjectUI::SetProgress(int percent)
{
    // The sink is looked up on each call; while there is none, the percentage is dropped.
    if (Progress::CProgress* sink = Progress::CProgress::Get())
        sink->SetPercent(percent);
}

void CProjectUI::EnableUI(bool enabled)
{
    // A frame of another class, or none, has no busy lock and is left alone.
    if (auto* frame = dynamic_cast<CMainFrame*>(m_frame))
        frame->EnableUI(enabled);
}

// Keeps a reference to the settings, which must outlive this object, but its own copy of the
// folder name.
CProjectSettings::CProjectSettings(CAppSettings& settings, const wxString& tempFolder)
    : m_settings(settings), m_tempFolder(tempFolder)
{
}

wxString CProjectSettings::GetProjectFileDir() const
{
    return m_settings.GetProjectFileDir();
}

void CProjectSettings::SetProjectFileDir(const wxString& folder)
{
    m_settings.SetProjectFileDir(folder);
}

wxString CProjectSettings::GetWorkingDir() const
{
    return m_settings.GetWorkingDir();
}

wxString CProjectSettings::GetDefaultProjectDir() const
{
    return m_settings.GetDefaultProjectDir();
}

void CProjectSettings::AddFileToHistory(const wxString& path)
{
    // Without a history object the path is not recorded, and the caller is not told.
    if (CFileHistory* history = CFileHistory::Get())
        history->AddFileToHistory(path);
}
