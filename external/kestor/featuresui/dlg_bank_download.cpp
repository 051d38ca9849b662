/*
 * Lets the user choose files and a destination bank and confirms the download, with the decisions
 * kept in m_model and the controls redrawn from it. Files from the constructor or the folder
 * button go through CheckFiles, and UseFiles passes a file set on to SetFiles. A change of files,
 * bank or destination is stored in the model first; UpdateFileList then recomputes the lists and
 * UpdateView refreshes the controls. The details tree is filled lazily, guarded by m_treeFilled.
 * While IsBusy holds, closing, cancelling and downloading are refused.
 */
#include "kestor/featuresui/dlg_bank_download.h"

#include "kestor/base/text_helpers.h"
#include "kestor/features/feature_dialogs.h"
#include "kestor/featuresui/dialog_helpers.h"
#include "kestor/filemanagerview/view_ui.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"
#include "kestor/ui/art.h"
#include "kestor/ui/widgets.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <map>

namespace Kestor::FileManager::Feature {

wxIMPLEMENT_CLASS(CDlgBankDownload, wxDialog);

// Both destination radios are created with wxID_ANY, so one entry for any id catches them.
wxBEGIN_EVENT_TABLE(CDlgBankDownload, wxDialog)
    EVT_CLOSE(CDlgBankDownload::OnClose)
    EVT_BUTTON(CDlgBankDownload::ID_DOWNLOAD, CDlgBankDownload::OnDownload)
    EVT_BUTTON(CDlgBankDownload::ID_CANCEL, CDlgBankDownload::OnCancel)
    EVT_BUTTON(CDlgBankDownload::ID_DETAILS, CDlgBankDownload::OnDetails)
    EVT_BUTTON(CDlgBankDownload::ID_FOLDER, CDlgBankDownload::OnBrowseFolder)
    EVT_BUTTON(CDlgBankDownload::ID_FILES, CDlgBankDownload::OnBrowseFiles)
    EVT_COMBOBOX(CDlgBankDownload::ID_BANK, CDlgBankDownload::OnBankChanged)
    EVT_RADIOBUTTON(wxID_ANY, CDlgBankDownload::OnDestinationChanged)
wxEND_EVENT_TABLE()

namespace {

int PartitionIcon(std::int32_t partition)
{
    // A negative partition or a missing product falls back to the plain file icon. The sign is
    // tested before the cast, which would turn -1 into a huge index.
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    return product && partition >= 0 ? product->GetPartitionByIndex(static_cast<std::uint32_t>(partition)).GetIconIndex()
                                     : Kestor::Art::ICON_FILE;
}


} // namespace

// A replacePreset of 1 starts with Replace chosen; any other value starts with Add. The border and
// minimum size are set in the initialiser list because CreateControls already uses them.
CDlgBankDownload::CDlgBankDownload(const CLocalFileCollection& files, const wxString& itemNoun, ICommandEx* command,
                                   std::int32_t partition, std::int32_t requestedBank, int replacePreset,
                                   IFeatureUI& ui)
    : wxDialog(GetDialogParent(), wxID_ANY, CapitalizeWords(itemNoun) + " Download", wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "dialog"),
      CDlgTranscodeBase(command, partition),
      m_model(command, partition, itemNoun, ui, requestedBank, replacePreset == 1),
      m_noun(itemNoun),
      m_partitionIndex(partition),
      m_border(Kestor::Art::ScaleInt(10)),
      m_minSize(Kestor::Art::ScaleSize(550, 200))
{
    CreateControls();
    SetMinSize(m_minSize);
    // Refit takes the dialog's minimum from the sizer, so without this line the dialog could
    // shrink below m_minSize when controls are hidden.
    GetSizer()->SetMinSize(m_minSize);
    GetSizer()->SetSizeHints(this);
    m_replace->SetValue(m_model.IsReplaceChosen() && !m_model.IsReplaceImpossible());
    m_add->SetValue(!m_replace->GetValue());
    SyncBankChoice();
    // The buttons have custom ids, so Escape and the affirmative action must be directed to them
    // explicitly.
    SetEscapeId(ID_CANCEL);
    SetAffirmativeId(ID_DOWNLOAD);
    CentreOnParent(wxBOTH);
    // The files first go through the conversion, so that samples the model
    // cannot take are never offered unconverted.
    if (files.GetCount() > 0)
        CheckFiles(files);
    else
        SetFiles(files);
    Layout();
    Raise();
}

CDlgBankDownload::~CDlgBankDownload() = default;

// Builds the controls and the sizer tree but leaves the texts that depend on the model empty;
// UpdateView fills them in. It runs once, before anything else touches a control.
void CDlgBankDownload::CreateControls()
{
    const int b = m_border;
    auto* main = new wxBoxSizer(wxVERTICAL);

    // Header: the partition's icon, the title and what the dialog does.
    m_icon = new wxStaticBitmap(this, wxID_ANY,
                                Kestor::Art::GetBitmap48(Kestor::Art::GetIconCache(), PartitionIcon(m_partitionIndex)),
                                wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
    m_title = new Kestor::Widget::CStaticText(this, wxID_ANY, GetTitle());
    Kestor::Widget::SetFontBold(m_title, true);
    // Created empty, because UpdateView sets and wraps the text once the width of the icon is
    // known.
    m_description = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "staticText");
    auto* header = new wxBoxSizer(wxHORIZONTAL);
    header->Add(m_icon, 0, wxALL, b);
    auto* headerText = new wxBoxSizer(wxVERTICAL);
    headerText->Add(m_title, 0, wxALL, b);
    headerText->Add(m_description, 0, wxLEFT | wxRIGHT | wxBOTTOM, b);
    header->Add(headerText, 1, wxEXPAND);
    main->Add(header, 0, wxEXPAND);

    // Source.
    auto* source = new wxStaticBoxSizer(wxVERTICAL, this, "Source");
    m_source = new Kestor::Widget::CStaticText(source->GetStaticBox(), wxID_ANY,
                                               "Please browse for " + m_noun + "s to download.");
    m_files = new wxButton(source->GetStaticBox(), ID_FILES, "Files...", wxDefaultPosition, wxDefaultSize, 0,
                           wxDefaultValidator, "button");
    m_folder = new wxButton(source->GetStaticBox(), ID_FOLDER, "Folder...", wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "button");
    m_browseFor = new wxStaticText(source->GetStaticBox(), wxID_ANY, "Browse for", wxDefaultPosition, wxDefaultSize, 0,
                                   "staticText");
    source->Add(m_source, 0, wxALL | wxEXPAND, 5);
    auto* browse = new wxBoxSizer(wxHORIZONTAL);
    browse->AddStretchSpacer();
    browse->Add(m_browseFor, 0, wxALL | wxALIGN_CENTER_VERTICAL, b);
    browse->Add(m_files, 0, wxALL, b);
    browse->Add(m_folder, 0, wxALL, b);
    source->Add(browse, 0, wxEXPAND);
    main->Add(source, 0, wxALL | wxEXPAND, b);

    // Destination.
    const SDestinationBox destination = MakeDestinationBox(this, ID_BANK, b);
    m_add = destination.add;
    m_replace = destination.replace;
    m_bank = destination.bank;
    // Adding the sizer hands it over to main; the radios and the combo box stay children of the
    // static box.
    main->Add(destination.sizer, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, b);

    // Status.
    m_status = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "staticText");
    m_statusIcon = new wxStaticBitmap(this, wxID_ANY,
                                      Kestor::Art::GetBitmap16(Kestor::Art::GetIconCache(), Kestor::Art::ICON_WARNING),
                                      wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
    m_statusIcon->Hide();
    auto* status = new wxBoxSizer(wxHORIZONTAL);
    status->Add(m_statusIcon, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 20);
    status->Add(m_status, 1, wxALL | wxALIGN_CENTER_VERTICAL, b);
    main->Add(status, 0, wxEXPAND);

    // Buttons.
    m_details = new wxButton(this, ID_DETAILS, "Show Details >>", wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "button");
    m_cancel = new wxButton(this, ID_CANCEL, "Cancel", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                            "button");
    m_download = new wxButton(this, ID_DOWNLOAD, "Download", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                              "button");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_details, 0, wxALL, b);
    buttons->AddStretchSpacer();
    buttons->Add(m_download, 0, wxALL, b);
    buttons->Add(m_cancel, 0, wxALL, b);
    main->Add(buttons, 0, wxEXPAND);

    // Details.
    const int w = m_minSize.GetWidth();
    m_tree = new CTreeCtrlBank(this, wxID_ANY, wxDefaultPosition, wxSize(w - 100, (w - 100) / 2),
                               wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_TWIST_BUTTONS | wxTR_MULTIPLE |
                                   wxTR_HIDE_ROOT,
                               wxDefaultValidator, "treeCtrl");
    m_tree->SetImageList(Kestor::Art::GetImageList(Kestor::Art::GetIconCache()));
    m_detailsLabel = new wxStaticText(this, wxID_ANY, "Files to download:", wxDefaultPosition, wxSize(w - 100, -1), 0,
                                      "staticText");
    m_line = new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "staticLine");
    main->Add(m_line, 0, wxALL | wxEXPAND, b);
    main->Add(m_detailsLabel, 0, wxLEFT | wxRIGHT | wxEXPAND, b);
    // The tree alone has a proportion above zero in the main sizer, so extra height goes to it.
    main->Add(m_tree, 1, wxALL | wxEXPAND, b);
    // The details start hidden, matching the "Show Details >>" label, and take no space in the
    // layout until OnDetails shows them.
    m_tree->Hide();
    m_detailsLabel->Hide();
    m_line->Hide();
    SetSizer(main);
}

// Copies the model's bank list, selection and destination into the controls. Setting values from
// code sends no combo box or radio events, so this does not loop back into OnBankChanged or
// OnDestinationChanged.
void CDlgBankDownload::SyncBankChoice()
{
    m_bank->Freeze();
    m_bank->Clear();
    for (const wxString& label : m_model.GetBankLabels())
        m_bank->Append(label);
    // Clear has dropped the old selection, so an index outside the list leaves the box without
    // one. With three labels 0 to 2 are accepted, -1 and 3 are not.
    if (m_model.GetSelection() >= 0 && m_model.GetSelection() < static_cast<int>(m_bank->GetCount()))
        m_bank->SetSelection(m_model.GetSelection());
    m_bank->Thaw();
    // Replace is shown only if it is both chosen and possible. Chosen but impossible shows Add,
    // without changing the choice held in the model.
    m_replace->SetValue(m_model.IsReplaceChosen() && !m_model.IsReplaceImpossible());
    m_add->SetValue(!m_replace->GetValue());
}

void CDlgBankDownload::SetFiles(const CLocalFileCollection& files)
{
    m_model.SetFiles(files);
    UpdateFileList();
}

void CDlgBankDownload::UpdateFileList()
{
    // Freeze calls are counted, so the inner pairs in SyncBankChoice and Refit do not repaint the
    // dialog before the last Thaw here.
    Freeze();
    m_model.UpdateFileList();
    // The tree shows the lists that were just recomputed, so it must be marked stale before
    // UpdateView reaches FillDetailsTree.
    m_treeFilled = false;
    SyncBankChoice();
    UpdateView();
    Thaw();
}

void CDlgBankDownload::UpdateView()
{
    const bool chosen = m_model.GetList().GetAllFiles().GetCount() > 0;
    // The browse controls disappear once there are files, so the source is picked only while the
    // list is empty. Details work the other way round and need at least one file.
    m_files->Show(!chosen);
    m_folder->Show(!chosen);
    m_browseFor->Show(!chosen);
    m_details->Enable(chosen);
    // A true result means that the bank labels and the tree may no longer match the model, so both
    // are renewed. This comes before the destination check, so that the check and the texts below
    // use the updated mode.
    if (m_model.UpdateMode()) {
        m_treeFilled = false;
        SyncBankChoice();
    }
    m_bank->Enable(m_model.IsBankChoiceEnabled());
    wxString text;
    // The check gives its verdict as the result and its message through text; both feed the status
    // line, while the verdict alone goes into the decision on the Download button.
    const bool ok = m_model.CheckDestination(text);
    m_download->Enable(m_model.CanDownload(ok));
    const wxString status = m_model.GetStatusText(ok, text);
    m_status->SetLabel(status);
    m_status->Show(!status.empty());
    m_statusIcon->Show(!status.empty());
    m_description->SetLabel(m_model.GetDescriptionText());
    // Wrap works on the label just set and must follow it each time. With a minimum width of 550,
    // a border of 10 and an icon 48 wide, the text gets 550 - 20 - 48 = 482.
    m_description->Wrap(m_minSize.GetWidth() - 2 * m_border - m_icon->GetSize().GetWidth());
    m_source->SetLabel(m_model.GetSourceText());
    FillDetailsTree();
    Refit(*this);
}

// Rebuilds the tree from the model's file lists, but only when it is visible and stale. Showing
// the details a second time without a change costs nothing.
void CDlgBankDownload::FillDetailsTree()
{
    if (!m_detailsShown || m_treeFilled)
        return;
    m_treeFilled = true;
    m_tree->DeleteAllItems();
    const wxTreeItemId root = m_tree->AddRoot("Backup Root", Kestor::Art::ICON_FOLDER);
    const CLocalFileCollection& all = m_model.GetList().GetAllFiles();
    const CLocalFileCollection& download = m_model.GetList().GetFilesToDownload();
    const CLocalFileCollection& differing = m_model.GetList().GetDifferingFiles();
    // Folder items are relative to the folder all files share, so the tree does not repeat the
    // path leading to it.
    const wxFileName base = all.GetCommonFolder();
    // Folders by their path relative to the base, most recent last.
    std::vector<std::pair<wxString, wxTreeItemId>> folders = {{wxString(), root}};
    // The search runs backwards, so files that follow each other from the same folder find it at
    // once.
    const auto find = [&](const wxString& relative) -> const wxTreeItemId* {
        for (auto it = folders.rbegin(); it != folders.rend(); ++it)
            if (it->first == relative)
                return &it->second;
        return nullptr;
    };
    std::uint32_t created = 0;
    const int icon = PartitionIcon(m_partitionIndex);
    for (std::uint32_t i = 0; i < all.GetCount(); ++i) {
        const CLocalFilePtr file = all.GetAt(i);
        wxFileName folder(file->GetFullPath());
        folder.MakeRelativeTo(base.GetPath());
        const wxArrayString parts = folder.GetDirs();
        // The deepest known ancestor, then one folder item per missing level.
        std::size_t known = parts.size();
        const auto relativeOf = [&](std::size_t count) {
            wxString path;
            for (std::size_t k = 0; k < count; ++k)
                path += (k ? "/" : "") + parts[k];
            return path;
        };
        // For a first file in "x/y" neither "x/y" nor "x" is known, so known drops to 0 and two
        // folders are created. A next file in "x/z" stops at "x" and creates only "z", which
        // brings created to 3.
        while (known > 0 && !find(relativeOf(known)))
            --known;
        // The root is stored under the empty path, so the search at level 0 succeeds and the
        // pointer can be dereferenced. The item is copied because emplace_back below may move the
        // vector's elements.
        wxTreeItemId parent = *find(relativeOf(known));
        for (std::size_t level = known; level < parts.size(); ++level) {
            parent = m_tree->AppendItem(parent, parts[level], Kestor::Art::ICON_FOLDER, Kestor::Art::ICON_FOLDER);
            folders.emplace_back(relativeOf(level + 1), parent);
            ++created;
        }
        wxString label = file->GetName();
        bool grey = false;
        // When all files are to be downloaded, the count comparison spares the lookup. A file left
        // out of the download is greyed even if it also differs, so the second label goes to files
        // not left out.
        if (download.GetCount() < all.GetCount() && !download.Contains(file)) {
            label += " (already downloaded)";
            grey = true;
        } else if (differing.Contains(file)) {
            label += " (already downloaded, but content differs)";
        }
        const wxTreeItemId item = m_tree->AppendItem(parent, label, icon, icon);
        if (grey)
            m_tree->SetItemTextColour(item, GetHeldItemColour());
    }
    // The label takes the number of folder items created, which is known only after the loop.
    m_detailsLabel->SetLabel(m_model.GetDetailsLabel(created));
    // The width is measured from the item texts, so it comes after the tree is filled. A minimum
    // size of 550 makes the lower bound 450.
    FitTreeWidth(*m_tree, m_minSize.GetWidth() - 100, Kestor::Art::ScaleInt(900));
}

wxString CDlgBankDownload::GetSourceText() const
{
    return m_source->GetLabel();
}

wxString CDlgBankDownload::GetStatusText() const
{
    // A hidden status reads as empty, whatever text the label still holds.
    return m_status->IsShown() ? m_status->GetLabel() : wxString();
}

wxString CDlgBankDownload::GetDetailsLabel() const
{
    return m_detailsLabel->GetLabel();
}

// ---- the transcode base -----------------------------------------------------------

void CDlgBankDownload::ShowStatus(const wxString& text)
{
    // Progress text goes to the source line, not to m_status, which EnableControls uses for its
    // waiting message. UpdateView later replaces it with the model's source text.
    m_source->SetLabel(text);
}

void CDlgBankDownload::EnableControls(bool enable)
{
    // The warning icon and the message show exactly while the controls are disabled. The Download
    // button is left alone here, and OnDownload tests IsBusy for itself.
    m_statusIcon->Show(!enable);
    m_status->SetLabel(enable ? wxString() : wxString("Please wait for sample conversion to complete"));
    m_status->Show(!enable);
    m_files->Enable(enable);
    m_folder->Enable(enable);
    m_cancel->Enable(enable);
    Refit(*this);
}

void CDlgBankDownload::UseFiles(const CLocalFileCollection& files)
{
    SetFiles(files);
}

// ---- events -------------------------------------------------------------------------

void CDlgBankDownload::OnClose(wxCloseEvent& event)
{
    // The veto keeps the dialog open, so it does not end in the middle of a conversion.
    if (IsBusy()) {
        event.Veto();
        return;
    }
    EndDialogWith(*this, wxID_CANCEL);
}

void CDlgBankDownload::OnDownload(wxCommandEvent&)
{
    if (IsBusy())
        return;
    // Adding needs no further question, while replacing the bank's contents has to be confirmed.
    if (!m_model.IsReplace()) {
        EndDialogWith(*this, wxID_OK);
        return;
    }
    const int answer = View::AskUser(this, m_model.GetReplaceQuestion(), "Bank Download", wxYES_NO | wxICON_QUESTION);
    // Answering No ends the whole dialog as cancelled; it does not return to the choices.
    EndDialogWith(*this, answer == wxID_YES ? wxID_OK : wxID_CANCEL);
}

void CDlgBankDownload::OnCancel(wxCommandEvent&)
{
    if (!IsBusy())
        EndDialogWith(*this, wxID_CANCEL);
}

void CDlgBankDownload::OnDetails(wxCommandEvent&)
{
    m_detailsShown = !m_detailsShown;
    // The flag is already flipped, so the tree is filled before it becomes visible; when hiding,
    // the call returns at once.
    FillDetailsTree();
    m_details->SetLabel(m_detailsShown ? "Hide Details <<" : "Show Details >>");
    m_line->Show(m_detailsShown);
    m_detailsLabel->Show(m_detailsShown);
    m_tree->Show(m_detailsShown);
    Refit(*this);
}

void CDlgBankDownload::OnBrowseFolder(wxCommandEvent&)
{
    wxString folder;
    // A cancelled choice or an empty folder leaves the current files as they are. Without a
    // command the chooser gets an empty start folder.
    if (!GetFeatureDialogs(m_model.GetUI())
             .ChooseFolder("Please select the bank folder", m_command ? m_command->GetUploadFolder() : wxString(),
                           folder) ||
        folder.empty())
        return;
    CLocalFileCollection files;
    files.AddFolder(folder);
    // The chosen folder takes the same way through the conversion as files handed to the
    // constructor.
    CheckFiles(files);
}

void CDlgBankDownload::OnBrowseFiles(wxCommandEvent&)
{
    BrowseFiles(true);
}

void CDlgBankDownload::OnBankChanged(wxCommandEvent&)
{
    // The model must learn the new index first, because UpdateFileList refills the combo box from
    // the model and would otherwise bring back the old bank.
    m_model.SetSelection(m_bank->GetSelection());
    UpdateFileList();
}

void CDlgBankDownload::OnDestinationChanged(wxCommandEvent&)
{
    // Either radio can raise this event, so the state of Replace is read instead of the sender.
    // The refresh may show Add again if replacing is impossible.
    m_model.SetReplaceChosen(m_replace->GetValue());
    UpdateFileList();
}

} // namespace Kestor::FileManager::Feature
