/*
 * Answers the librarian features' requests for user input, mostly with modal dialogs. A dialog
 * call builds its window on the stack from the caller's arguments, blocks until the user closes
 * it, and copies the choice out before the window is destroyed. The download and replace choices
 * are written on wxID_OK alone, so callers must test the answer before reading them. The one thing
 * remembered between calls is a pointer to the running replace dialog, through which CancelReplace
 * can end it.
 */
#include "kestor/featuresui/feature_ui.h"

#include "kestor/featuresui/dialog_helpers.h"
#include "kestor/featuresui/dlg_backup_contents.h"
#include "kestor/featuresui/dlg_bank_download.h"
#include "kestor/featuresui/dlg_bundle_download.h"
#include "kestor/featuresui/dlg_replace.h"
#include "kestor/filemanagerview/view_ui.h"
#include "kestor/ui/widgets.h"

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/utils.h>

namespace Kestor::FileManager::Feature {

int CFeatureUI::ShowMessage(const wxString& message, const wxString& caption, long style)
{
    return View::AskUser(GetDialogParent(), message, caption, style);
}

bool CFeatureUI::ChooseFile(const SFileChoice& choice, wxString& path)
{
    CFileDialogFilter filter(choice.filterDescription, choice.extension);
    // The | binds tighter than ?:, so the must-exist flag applies to opening alone; a save may
    // name a new file.
    const long style = choice.save ? wxFD_SAVE : wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    Kestor::Widget::CFileDialog dialog(GetDialogParent(), choice.caption, choice.folder, choice.name, filter, style);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    path = dialog.GetPath();
    // An empty path counts as no choice, even after OK.
    return !path.empty();
}

int CFeatureUI::ShowBackupContents(const wxString& archivePath, const wxString& folder)
{
    CDlgBackupContents dialog(archivePath, folder);
    return View::ShowModal(dialog);
}

int CFeatureUI::ShowBundleDownload(const SBundleDownloadDialog& arguments, SBundleDownloadChoice& choice)
{
    CDlgBundleDownload dialog(arguments);
    const int answer = View::ShowModal(dialog);
    if (answer == wxID_OK) {
        choice.replaceBank = dialog.IsReplaceSelected();
        choice.bank = dialog.GetSelectedBank();
    }
    return answer;
}

void CFeatureUI::BeginBusy()
{
    wxBeginBusyCursor();
}

void CFeatureUI::EndBusy()
{
    // Busy cursors nest by count, and wxWidgets asserts on an end without a begin, so an unmatched
    // EndBusy is ignored here.
    if (wxIsBusy())
        wxEndBusyCursor();
}

void CFeatureUI::Yield()
{
    // SafeYield disables the program's windows while pending events run, so the user cannot start
    // a second operation from inside the first. The true argument makes a nested yield return
    // quietly instead of asserting.
    if (wxTheApp)
        wxTheApp->SafeYield(nullptr, true);
}

int CFeatureUI::ShowBankDownload(const SBankDownloadDialog& arguments, SBankDownloadChoice& choice)
{
    CDlgBankDownload dialog(arguments.files, arguments.itemNoun, arguments.command, arguments.partition,
                            arguments.bank, arguments.replacePreset ? 1 : 0, *this);
    const int answer = View::ShowModal(dialog);
    if (answer == wxID_OK) {
        choice.bank = dialog.GetBank();
        choice.files = dialog.GetFiles();
        choice.replace = dialog.IsReplace();
    }
    return answer;
}

int CFeatureUI::ShowReplace(const SReplaceDialog& arguments, SReplaceResult& result)
{
    CDlgReplace dialog(arguments.command, arguments.partition, arguments.mode, arguments.name, arguments.secondText);
    if (arguments.hasTargets)
        dialog.SetTargetPartitions(arguments.targetPartitions);
    // The modal loop still dispatches events, so CancelReplace can arrive while ShowModal is
    // blocked. The pointer is set just for that time and cleared before the dialog leaves scope;
    // otherwise it would dangle.
    m_replace = &dialog;
    const int answer = View::ShowModal(dialog);
    m_replace = nullptr;
    if (answer == wxID_OK)
        dialog.GetResult(result);
    return answer;
}

void CFeatureUI::CancelReplace()
{
    if (m_replace)
        m_replace->Cancel();
}

int CFeatureUI::ShowDepSelect(ICommandEx* command, const SFileLocation& program, std::int32_t& index)
{
    CDlgDepSelect dialog(command, program);
    const int answer = View::ShowModal(dialog);
    // Filled in whatever the answer, and -1 when no row is selected, so check both before using it
    // as an index.
    index = dialog.GetSelection();
    return answer;
}

bool CFeatureUI::ChooseFolder(const wxString& message, const wxString& start, wxString& folder)
{
    wxDirDialog dialog(GetDialogParent(), message, start,
                       wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER | wxDD_DIR_MUST_EXIST, wxDefaultPosition,
                       wxDefaultSize, "wxDirCtrl");
    if (View::ShowModal(dialog) != wxID_OK)
        return false;
    folder = dialog.GetPath();
    return !folder.empty();
}

CFeatureUI& CFeatureUI::Install()
{
    // Created on the first call and kept until program exit, so the installed pointer stays valid;
    // a later call installs the same object again.
    static CFeatureUI ui;
    SetDefaultFeatureUI(&ui);
    return ui;
}

} // namespace Kestor::FileManager::Feature
