/*
 * Asks for confirmation before a restore and shows on request what the unpacked folder holds. The
 * constructor builds the controls with the details hidden, sizes the dialog for that short form
 * and then fills the tree from disk, so showing the details later reads no files. Visibility and
 * expansion are separate flags, each flipped by the handler of its own button. Restore, Cancel and
 * closing the window end through EndDialogWith with a stock code; carrying out the restore is left
 * to the code that showed the dialog.
 */
#include "kestor/featuresui/dlg_backup_contents.h"

#include "kestor/base/file_system.h"
#include "kestor/featuresui/dialog_helpers.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"
#include "kestor/ui/art.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <functional>

namespace Kestor::FileManager::Feature {

wxIMPLEMENT_CLASS(CDlgBackupContents, wxDialog);

// The buttons use the class's own ids, so wxDialog's built-in handling of wxID_OK and wxID_CANCEL
// does not end the dialog; these handlers do.
wxBEGIN_EVENT_TABLE(CDlgBackupContents, wxDialog)
    EVT_BUTTON(CDlgBackupContents::ID_RESTORE, CDlgBackupContents::OnRestore)
    EVT_BUTTON(CDlgBackupContents::ID_CANCEL, CDlgBackupContents::OnCancel)
    EVT_BUTTON(CDlgBackupContents::ID_DETAILS, CDlgBackupContents::OnDetails)
    EVT_BUTTON(CDlgBackupContents::ID_EXPAND, CDlgBackupContents::OnExpand)
    EVT_CLOSE(CDlgBackupContents::OnClose)
wxEND_EVENT_TABLE()

namespace {

// The entries directly inside a folder, in the order of the walk.
wxArrayString DirectChildren(const wxArrayString& paths, const wxString& folder)
{
    // An entry is kept when its parent path equals the folder. DirName makes a trailing separator
    // irrelevant: for "/tmp/a/" the entry "/tmp/a/Piano" is kept, while "/tmp/a/Piano/Bank" has
    // the parent "/tmp/a/Piano" and is dropped.
    wxArrayString out;
    for (const wxString& path : paths)
        if (wxFileName(path).GetPath() == wxFileName::DirName(folder).GetPath())
            out.Add(path);
    return out;
}

} // namespace

CDlgBackupContents::CDlgBackupContents(const wxString& archivePath, const wxString& folder)
    : wxDialog(GetDialogParent(), wxID_ANY, "Restore", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "dialog")
{
    const int b = Kestor::Art::ScaleInt(10);
    const wxSize minimum = Kestor::Art::ScaleSize(350, 200);
    SetMinSize(minimum);
    const int w = minimum.GetWidth();
    // The tree starts twice as wide as it is high, so a scaled width of 350 gives a height of 175.
    m_tree = new CTreeCtrlBackup(this, wxID_ANY, wxDefaultPosition, wxSize(w, w / 2),
                                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_TWIST_BUTTONS | wxTR_MULTIPLE |
                                     wxTR_HIDE_ROOT,
                                 wxDefaultValidator, "treeCtrl");
    m_tree->SetImageList(Kestor::Art::GetImageList(Kestor::Art::GetIconCache()));
    // Hidden windows take no space in a sizer. Hiding the detail controls before SetSizeHints
    // below is what makes the dialog open in its short form.
    m_tree->Hide();
    auto* bitmap = new wxStaticBitmap(this, wxID_ANY,
                                      Kestor::Art::GetBitmap48(Kestor::Art::GetIconCache(), Kestor::Art::ICON_BACKUP),
                                      wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
    // The name is shown without folder and extension. The text is kept in a member because Wrap
    // puts line breaks into the control's label.
    m_questionText = wxString::Format("The contents of your instrument will be replaced by the contents of backup "
                                      "archive \"%s\".\n\nDo you wish to continue?",
                                      wxFileName(archivePath).GetName());
    m_question = new wxStaticText(this, wxID_ANY, m_questionText, wxDefaultPosition, wxDefaultSize, 0, "staticText");
    m_question->Wrap(w);
    // Controls are created in tab order, which differs from the layout: Cancel comes before
    // Restore here but stands to its right.
    m_details = new wxButton(this, ID_DETAILS, "Show Details >>", wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "button");
    m_cancel = new wxButton(this, ID_CANCEL, "Cancel", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                            "button");
    m_restore = new wxButton(this, ID_RESTORE, "Restore", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                             "button");
    m_line = new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "staticLine");
    m_line->Hide();
    m_label = new wxStaticText(this, wxID_ANY, "Backup archive contents:", wxDefaultPosition, wxDefaultSize, 0,
                               "staticText");
    m_label->Hide();
    m_expand = new wxButton(this, ID_EXPAND, "Expand", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                            "button");
    m_expand->Hide();

    auto* main = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(bitmap, 0, wxALL, b);
    top->Add(m_question, 1, wxALL, b);
    main->Add(top, 0, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_details, 0, wxALL, b);
    buttons->AddStretchSpacer();
    buttons->Add(m_restore, 0, wxALL, b);
    buttons->Add(m_cancel, 0, wxALL, b);
    main->Add(buttons, 0, wxEXPAND);
    main->Add(m_line, 0, wxALL | wxEXPAND, b);
    auto* label = new wxBoxSizer(wxHORIZONTAL);
    label->Add(m_label, 0, wxTOP | wxLEFT | wxALIGN_BOTTOM, b);
    label->AddStretchSpacer();
    label->Add(m_expand, 0, wxTOP | wxRIGHT, b);
    main->Add(label, 0, wxEXPAND);
    // The tree has the one non-zero proportion in the vertical sizer, so it takes the extra height
    // when the user enlarges the dialog with the details shown.
    main->Add(m_tree, 1, wxALL | wxEXPAND, b);
    // The sizer needs the minimum too, since SetSizeHints takes the dialog's minimum from the
    // sizer, here and again in each Refit.
    main->SetMinSize(minimum);
    SetSizer(main);
    main->SetSizeHints(this);
    // Escape and the affirmative action have to be pointed at the custom ids, as wxDialog looks
    // for the stock ids by default.
    SetEscapeId(ID_CANCEL);
    SetAffirmativeId(ID_RESTORE);
    // Filling needs the tree and its image list, so it comes after both are set up.
    Fill(folder);
    Raise();
}

wxString CDlgBackupContents::GetQuestion() const
{
    return m_questionText;
}

// Builds partition, bank and file levels by walking each folder in turn. A folder the current
// product does not know is still listed, but with warning icons on it, its banks and its files.
void CDlgBackupContents::Fill(const wxString& folder)
{
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    const wxTreeItemId root = m_tree->AddRoot("Backup Root", Kestor::Art::ICON_FOLDER);
    wxArrayString folders, files;
    Kestor::FileSystem::TraverseFolder(folder, &folders, &files);
    for (const wxString& partitionPath : DirectChildren(folders, folder)) {
        const wxString name = wxFileName(partitionPath).GetFullName();
        // Without a product every partition counts as unknown. The partition lookup below relies
        // on this test and runs only for a name the product has.
        const bool known = product && product->HasPartition(name);
        const int image = known ? Kestor::Art::ICON_FOLDER : Kestor::Art::ICON_WARNING;
        const int fileImage = known ? product->GetPartitionByName(name).GetIconIndex() : Kestor::Art::ICON_WARNING;
        const wxTreeItemId partition = m_tree->AppendItem(root, name, image, image);
        wxArrayString bankFolders, partitionFiles;
        Kestor::FileSystem::TraverseFolder(partitionPath, &bankFolders, &partitionFiles);
        for (const wxString& bankPath : DirectChildren(bankFolders, partitionPath)) {
            const wxString bankName = wxFileName(bankPath).GetFullName();
            // A bank folder named like its partition adds no level of its own: the files of
            // "Piano/Piano" hang directly under "Piano", those of "Piano/Bank 1" under a "Bank 1"
            // item.
            const wxTreeItemId bank =
                bankName == name ? partition : m_tree->AppendItem(partition, bankName, image, image);
            wxArrayString unused, bankFiles;
            Kestor::FileSystem::TraverseFolder(bankPath, &unused, &bankFiles);
            // Unlike the folders above, the files are not filtered by parent, so each one the walk
            // returns lands under this bank, shown without its extension.
            for (const wxString& file : bankFiles)
                m_tree->AppendItem(bank, wxFileName(file).GetName(), fileImage, fileImage);
        }
    }
}

void CDlgBackupContents::OnRestore(wxCommandEvent&)
{
    EndDialogWith(*this, wxID_OK);
}

void CDlgBackupContents::OnCancel(wxCommandEvent&)
{
    EndDialogWith(*this, wxID_CANCEL);
}

void CDlgBackupContents::OnClose(wxCloseEvent&)
{
    // The event is neither skipped nor answered with Destroy, so the dialog object outlives the
    // close, just as after Cancel.
    EndDialogWith(*this, wxID_CANCEL);
}

void CDlgBackupContents::OnDetails(wxCommandEvent&)
{
    // The flag flips first because the label and the visibility calls below all read the new
    // state.
    m_detailsShown = !m_detailsShown;
    m_details->SetLabel(m_detailsShown ? "Hide Details <<" : "Show Details >>");
    m_line->Show(m_detailsShown);
    m_expand->Show(m_detailsShown);
    m_label->Show(m_detailsShown);
    m_tree->Show(m_detailsShown);
    // Needed after the visibility change, or the dialog would keep the height of the previous
    // form.
    Refit(*this);
}

void CDlgBackupContents::OnExpand(wxCommandEvent&)
{
    // The walk needs the state from before the click, and the label names the next action: after
    // expanding it reads "Collapse". The flag follows this button alone, not items the user opens
    // by hand.
    const bool wasExpanded = m_expanded;
    m_expanded = !m_expanded;
    m_expand->SetLabel(wasExpanded ? "Expand" : "Collapse");
    // Children first when collapsing, parents first when expanding; the
    // hidden root stays as it is.
    const std::function<void(const wxTreeItemId&)> walk = [&](const wxTreeItemId& item) {
        if (!wasExpanded && item != m_tree->GetRootItem() && m_tree->ItemHasChildren(item))
            m_tree->Expand(item);
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = m_tree->GetFirstChild(item, cookie); child.IsOk();
             child = m_tree->GetNextChild(item, cookie))
            walk(child);
        // Items without children are passed over, since there is nothing to open or close.
        if (wasExpanded && item != m_tree->GetRootItem() && m_tree->ItemHasChildren(item))
            m_tree->Collapse(item);
    };
    // The test keeps the walk from starting on an invalid item when the tree has no root.
    if (m_tree->GetRootItem().IsOk())
        walk(m_tree->GetRootItem());
}

} // namespace Kestor::FileManager::Feature
