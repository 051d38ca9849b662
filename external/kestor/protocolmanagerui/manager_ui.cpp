/*
 * Answers questions from the protocol manager and the librarian core with modal dialogs and text
 * measurements. Install registers one static instance in both places, and calls then reach it
 * through its two base interfaces. The ShowMessage overloads differ: one translates an icon code
 * and uses the stored parent, the other passes toolkit style bits on and returns the dialog's raw
 * answer.
 */
#include "kestor/protocolmanagerui/manager_ui.h"

#include "kestor/protocolmanager/setup.h"
#include "kestor/protocolmanagerui/probe_list_dialog.h"
#include "kestor/ui/dlg_msg.h"
#include "kestor/ui/widgets.h"

#include <wx/dcscreen.h>
#include <wx/dirdlg.h>
#include <wx/settings.h>

namespace Kestor::ProtocolManager {

int CManagerUI::ShowMessage(const wxString& message, const wxString& caption, int icon, bool withCancel)
{
    long style = withCancel ? wxOK | wxCANCEL : wxOK;
    // An icon code other than warning or error gets the information icon.
    style |= icon == ICON_WARNING ? wxICON_WARNING : icon == ICON_ERROR ? wxICON_ERROR : wxICON_INFORMATION;
    Kestor::CDlgMsg box(m_parent, message, caption, style);
    // A result other than wxID_OK becomes ANSWER_CANCEL, even if the box had no Cancel button.
    return box.ShowModal() == wxID_OK ? ANSWER_OK : ANSWER_CANCEL;
}

bool CManagerUI::ChooseFolder(const wxString& message, const wxString& start, wxString& folder)
{
    wxDirDialog dialog(m_parent, message, start, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST | wxRESIZE_BORDER);
    // On cancel the caller's folder stays unchanged.
    if (dialog.ShowModal() != wxID_OK)
        return false;
    folder = dialog.GetPath();
    return !folder.empty();
}

int CManagerUI::GetTextWidth(const wxString& text)
{
    // A screen context measures in pixels without needing a window.
    wxScreenDC dc;
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    return dc.GetTextExtent(text).GetWidth();
}

std::unique_ptr<IProbeChooser> CManagerUI::MakeProbeChooser()
{
    return std::make_unique<CProbeListDialog>(nullptr, wxID_ANY, "Connect Instrument", wxDefaultPosition,
                                              wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
}

int CManagerUI::ShowMessage(const wxString& message, const wxString& caption, long style)
{
    Kestor::CDlgMsg box(nullptr, message, caption, style);
    return box.ShowModal();
}

bool CManagerUI::ChooseFiles(const Kestor::FileManager::Util::SFileChoice& choice, wxArrayString& paths)
{
    CFileDialogFilter filter;
    filter.SetDescription(choice.filterDescription);
    for (const wxString& extension : choice.extensions)
        filter.AddWildcard(extension);
    long style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    if (choice.multiple)
        style |= wxFD_MULTIPLE;
    Kestor::Widget::CFileDialog dialog(nullptr, choice.title, choice.folder, wxString(), filter, style);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // Emptied only after the user accepted, so a cancelled dialog leaves the caller's list as it
    // was.
    paths.clear();
    if (choice.multiple)
        dialog.GetPaths(paths);
    else
        paths.push_back(dialog.GetPath());
    return !paths.empty();
}

CManagerUI& CManagerUI::Install()
{
    // Built on the first call and kept until program exit, so the registered pointers outlive this
    // function.
    static CManagerUI ui;
    SetDefaultUI(&ui);
    Kestor::FileManager::Util::SetPrompt(&ui);
    return ui;
}

} // namespace Kestor::ProtocolManager
