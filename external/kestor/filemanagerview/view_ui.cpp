// The modal seam of the librarian views.
#include "kestor/filemanagerview/view_ui.h"

#include "kestor/ui/dlg_msg.h"

#include <wx/clntdata.h>

namespace Kestor::FileManager::View {

namespace {

IViewUI* g_ui = nullptr;

} // namespace

void SetViewUI(IViewUI* ui)
{
    g_ui = ui;
}

IViewUI* GetViewUI()
{
    return g_ui;
}

int ShowModal(wxDialog& dialog)
{
    return g_ui ? g_ui->ShowModal(dialog) : dialog.ShowModal();
}

int AskUser(wxWindow* parent, const wxString& text, const wxString& caption, long style, const wxString& yes,
            const wxString& no)
{
    Kestor::CDlgMsg dialog(parent, text, caption, style);
    // The text as given (the box wraps its label), for whoever looks at the box.
    dialog.SetClientObject(new wxStringClientData(text));
    if (!yes.empty())
        dialog.SetButtonText(Kestor::CDlgMsg::BUTTON_YES, yes);
    if (!no.empty())
        dialog.SetButtonText(Kestor::CDlgMsg::BUTTON_NO, no);
    if (!yes.empty() || !no.empty())
        dialog.Fit();
    return ShowModal(dialog);
}

} // namespace Kestor::FileManager::View
