// The modal seam of the librarian views and the download file chooser.
#include "kestor/filemanagerview/view_ui.h"

#include "kestor/filemanager/local_file.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"
#include "kestor/ui/dlg_msg.h"

#include <wx/clntdata.h>
#include <wx/filedlg.h>

namespace Kestor::FileManager::View {

namespace {

IViewUI* g_ui = nullptr;

// "Description (*.a;*.b)|*.a;*.b"; every file when the filter names none.
wxString Wildcard(const Kestor::Product::SFileFilter& filter)
{
    wxString patterns;
    for (const wxString& extension : filter.extensions) {
        if (!patterns.empty())
            patterns += ";";
        patterns += "*." + extension;
    }
    if (patterns.empty())
        return "All files (*)|*";
    return filter.description + " (" + patterns + ")|" + patterns;
}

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

namespace Kestor::FileManager::Util {

int SelectFilesToDownload(ICommandEx* command, const SFileLocation& target, CLocalFileCollection& out,
                          bool bundle, bool multiple)
{
    Kestor::Product::CProductBase* model = Kestor::Product::GetCurrentProduct();
    wxString title = "Sound Download";
    wxString wildcard = "All files (*)|*";
    if (model && target.partition >= 0) {
        const Kestor::Product::SPartition& partition =
            model->GetPartitionByIndex(static_cast<std::uint32_t>(target.partition));
        const Kestor::Product::SFileFilter filter =
            bundle ? partition.GetBundleDialogFilter() : partition.GetFileDialogFilter();
        wildcard = View::Wildcard(filter);
        if (bundle)
            title = filter.description + " Download";
    }
    const wxString folder = command ? command->GetUploadFolder() : wxString();
    wxArrayString paths;
    bool chosen;
    if (View::IViewUI* ui = View::GetViewUI()) {
        chosen = ui->ChooseFiles(title, folder, wildcard, multiple, paths);
    } else {
        wxFileDialog dialog(nullptr, title, folder, wxString(), wildcard,
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST | (multiple ? wxFD_MULTIPLE : 0));
        chosen = dialog.ShowModal() == wxID_OK;
        if (chosen)
            dialog.GetPaths(paths);
    }
    if (!chosen)
        return wxID_CANCEL;
    for (const wxString& path : paths)
        out.AddFile(path);
    return wxID_OK;
}

} // namespace Kestor::FileManager::Util
