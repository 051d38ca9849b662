/*
 * Runs two dialogs: one picks what takes the place of a sound, the other picks which of a
 * program's links to change. CDlgReplace works in two modes: substituting takes a local file
 * through Browse, relinking takes a file from a list of what the instrument holds. Whatever the
 * user does there ends in UpdateChoice, which rewrites the texts, stores the choice in m_result
 * and enables the affirmative button; GetResult then copies it out. CDlgDepSelect lists the links
 * of one file and keeps m_links beside the list, so that a selected row can be turned back into
 * the index of its link.
 */
#include "kestor/featuresui/dlg_replace.h"

#include "kestor/featuresui/dialog_helpers.h"
#include "kestor/filemanager/partition.h"
#include "kestor/filemanagerview/file_list_simple.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"
#include "kestor/ui/art.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace Kestor::FileManager::Feature {

namespace {

// Falls back to the empty partition when no product is set, so callers can use the nouns without a
// null check.
const Kestor::Product::SPartition& ModelPartition(std::uint32_t partition)
{
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    return product ? product->GetPartitionByIndex(partition) : Kestor::Product::CProductBase::GetEmptyPartition();
}

} // namespace

// ---- substitute and relink ---------------------------------------------------------

wxIMPLEMENT_CLASS(CDlgReplace, wxDialog);

// The list events are taken from any id because the dialog has at most one list. Selecting and
// deselecting share a handler, since either can change whether there is a choice.
wxBEGIN_EVENT_TABLE(CDlgReplace, wxDialog)
    EVT_CLOSE(CDlgReplace::OnClose)
    EVT_BUTTON(CDlgReplace::ID_AFFIRMATIVE, CDlgReplace::OnAffirmative)
    EVT_BUTTON(CDlgReplace::ID_CANCEL, CDlgReplace::OnCancel)
    EVT_RADIOBUTTON(wxID_ANY, CDlgReplace::OnRadio)
    EVT_BUTTON(CDlgReplace::ID_BROWSE, CDlgReplace::OnBrowse)
    EVT_LIST_ITEM_SELECTED(wxID_ANY, CDlgReplace::OnSelectionChanged)
    EVT_LIST_ITEM_DESELECTED(wxID_ANY, CDlgReplace::OnSelectionChanged)
    EVT_LIST_ITEM_ACTIVATED(wxID_ANY, CDlgReplace::OnActivated)
    EVT_COMBOBOX(CDlgReplace::ID_TARGET, CDlgReplace::OnTarget)
wxEND_EVENT_TABLE()

CDlgReplace::CDlgReplace(ICommandEx* command, std::uint32_t partition, std::int32_t mode, const wxString& name,
                         const wxString& secondText)
    : wxDialog(GetDialogParent(), wxID_ANY, mode == SReplaceDialog::SUBSTITUTE ? "Substitute" : "Relink",
               wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "dialog"),
      CDlgTranscodeBase(command, static_cast<std::int32_t>(partition)),
      m_target(partition),
      m_mode(mode),
      m_name(name),
      m_secondText(secondText),
      m_own(partition),
      m_textWidth(Kestor::Art::ScaleSize(500, -1).GetWidth())
{
    const int b = Kestor::Art::ScaleInt(10);
    const bool substitute = mode == SReplaceDialog::SUBSTITUTE;
    // The partition is filled in from the start, so the result names one before anything is
    // chosen.
    m_result.location = SFileLocation(static_cast<std::int32_t>(partition));

    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* bitmap = new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX),
                                      wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
    m_description = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(m_textWidth, -1), 0,
                                     "staticText");
    row->Add(bitmap, 0, wxALL, b);
    row->Add(m_description, 1, wxALL | wxEXPAND, b);
    top->Add(row, 0, wxEXPAND);

    // Each mode creates just its own controls: the label and list for relinking, the button and
    // note for substituting. The methods used in both modes therefore test m_list, m_note or
    // m_browse before touching them.
    wxBoxSizer* choice = nullptr;
    wxWindow* area = this;
    if (substitute) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Substitute");
        // Controls placed in a wxStaticBoxSizer should be children of its static box, so the
        // parent differs between the modes.
        area = box->GetStaticBox();
        choice = box;
    } else {
        choice = new wxBoxSizer(wxVERTICAL);
    }
    m_combo = new wxComboBox(area, ID_TARGET, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_READONLY,
                             wxDefaultValidator, "comboBox");
    // Stays hidden unless SetTargetPartitions supplies partitions to choose from.
    m_combo->Hide();
    choice->Add(m_combo, 0, wxALL, 10);
    if (!substitute) {
        m_choose = new wxStaticText(this, ID_CHOOSE, "Choose new " + ModelPartition(partition).GetItemNoun() + ":",
                                    wxDefaultPosition, wxDefaultSize, 0, "staticText");
        View::CFileListSimple::SOptions options(0);
        m_list = new View::CFileListSimple(this, wxID_ANY, wxSize(m_textWidth, m_textWidth / 2), options,
                                           wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
        choice->Add(m_choose, 0, wxLEFT | wxRIGHT, b);
        choice->Add(m_list, 1, wxALL | wxEXPAND, b);
    } else {
        m_browse = new wxButton(area, ID_BROWSE, "Browse", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                "button");
        m_note = new wxStaticText(area, wxID_ANY, "No file selected.", wxDefaultPosition, wxDefaultSize, 0,
                                  "staticText");
        auto* browse = new wxBoxSizer(wxHORIZONTAL);
        browse->Add(m_browse, 0, wxALL, b);
        browse->Add(m_note, 1, wxALL | wxALIGN_CENTER_VERTICAL, b);
        choice->Add(browse, 0, wxEXPAND);
    }
    top->Add(choice, 1, wxALL | wxEXPAND, substitute ? b : 0);

    m_cancel = new wxButton(this, ID_CANCEL, "Cancel", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                            "button");
    // The button takes its label from the window title, so it reads "Substitute" or "Relink" to
    // match the mode.
    m_affirmative = new wxButton(this, ID_AFFIRMATIVE, GetTitle(), wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, "button");
    m_affirmative->Disable();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_affirmative, 0, wxALL, b);
    buttons->Add(m_cancel, 0, wxALL, b);
    top->Add(buttons, 0, wxEXPAND);
    SetSizer(top);
    top->SetSizeHints(this);
    SetEscapeId(ID_CANCEL);
    SetAffirmativeId(ID_AFFIRMATIVE);

    // The list has to be filled before UpdateChoice, which asks it for the selected file.
    if (m_list)
        m_list->SetFiles(m_command, m_target);
    UpdateChoice();
    Raise();
    Layout();
}

CDlgReplace::~CDlgReplace() = default;

const Kestor::Product::SPartition& CDlgReplace::Model(std::uint32_t partition) const
{
    return ModelPartition(partition);
}

// Compares with the text as it was before wrapping, because Wrap puts line breaks into the label
// and the control's own text would no longer match. There is one remembered string, so this works
// for a single control; all callers pass m_description.
void CDlgReplace::SetWrapped(wxStaticText* text, const wxString& label)
{
    if (m_descriptionText == label)
        return;
    m_descriptionText = label;
    text->SetLabel(label);
    text->Wrap(m_textWidth);
}

// The location and the file are both copied in either mode. inInstrument tells which one is the
// choice: true for the location, false for the file.
void CDlgReplace::GetResult(SResult& result) const
{
    result.inInstrument = m_result.inInstrument;
    result.location = m_result.location;
    result.file = m_result.file;
}

// Offers several partitions to take the replacement from. Row i of the box stands for
// partitions[i], and OnTarget relies on that. If the current target is not in the list, nothing is
// selected and the target stays as it was until the user picks one.
void CDlgReplace::SetTargetPartitions(const std::vector<std::uint32_t>& partitions)
{
    m_targets = partitions;
    m_hasTargets = true;
    m_combo->Clear();
    for (std::size_t i = 0; i < partitions.size(); ++i) {
        // A partition number out of range gets an empty name instead of being skipped, which keeps
        // the rows in step with m_targets.
        const CPartition* p =
            m_command && partitions[i] < m_command->GetPartitionCount() ? m_command->GetPartition(partitions[i]) : nullptr;
        m_combo->Insert(p ? p->GetName() : wxString(), static_cast<unsigned>(i));
        if (partitions[i] == m_target)
            m_combo->SetSelection(static_cast<int>(i));
    }
    m_combo->Show();
    Refit(*this);
}

// Brings the texts, m_result and the affirmative button into line with the current choice. It has
// to run after anything that changes the target, the list or the file. The own partition is that
// of the sound being replaced and stays fixed, while the target is where the new one comes from,
// so the two nouns can differ.
void CDlgReplace::UpdateChoice()
{
    const Kestor::Product::SPartition& target = Model(m_target);
    const Kestor::Product::SPartition& own = Model(m_own);
    if (m_mode != SReplaceDialog::SUBSTITUTE) {
        if (m_mode == SReplaceDialog::RELINK_SOUND)
            SetWrapped(m_description, wxString::Format("This will relink all %s using \"%s\" to use the new %s.",
                                                       own.GetNounC(), m_name, target.GetItemNoun()));
        else
            SetWrapped(m_description,
                       wxString::Format("This will relink the selected %s to use the new %s instead of the current "
                                        "%s \"%s\".",
                                        m_secondText, target.GetItemNoun(), own.GetItemNoun(), m_name));
        const wxString choose = "Choose new " + target.GetItemNoun() + ":";
        if (m_choose->GetLabel() != choose)
            m_choose->SetLabel(choose);
        m_result.inInstrument = true;
        // With nothing selected the location found earlier stays in m_result, but the button is
        // disabled, so it cannot be confirmed with it.
        SFileLocation selected;
        const bool chosen = m_list->GetFirstSelected(selected);
        if (chosen)
            m_result.location = selected;
        m_affirmative->Enable(chosen);
        return;
    }
    SetWrapped(m_description,
               wxString::Format("This will delete \"%s\", download a replacement %s and relink the affected %s to use "
                                "the replacement instead.",
                                m_name, target.GetItemNoun(), target.GetNounC()));
    // Only the partition of the location is updated here; the file itself is what the user
    // chooses.
    m_result.inInstrument = false;
    m_result.location.partition = static_cast<std::int32_t>(m_target);
    m_note->Enable();
    // The file pointer is used without a null test, so "no file" must be a CLocalFile with an
    // empty path, as ClearFile and UseFiles create it. A file that has been deleted since it was
    // chosen counts as not selected.
    const bool exists = !m_result.file->GetFullPath().empty() && m_result.file->Exists();
    m_note->SetLabel(exists ? wxString::Format("Substitute with \"%s\".", m_result.file->GetName())
                            : wxString("No file selected."));
    m_affirmative->Enable(exists);
}

// For use after the instrument's contents have changed. Refilling can alter the selection, so the
// button and the result are worked out again.
void CDlgReplace::RefreshList()
{
    if (m_list)
        m_list->SetFiles(m_command, m_target);
    UpdateChoice();
}

void CDlgReplace::ClearFile()
{
    m_result.file = CLocalFile::Create(wxString());
    UpdateChoice();
}

// Ends the dialog without asking IsBusy, unlike the handlers for the close box and the Cancel
// button.
void CDlgReplace::Cancel()
{
    EndDialogWith(*this, wxID_CANCEL);
}

wxString CDlgReplace::GetDescription() const
{
    return m_descriptionText;
}

// The note exists only when substituting, so relinking gives an empty string.
wxString CDlgReplace::GetNote() const
{
    return m_note ? m_note->GetLabel() : wxString();
}

// Progress text takes the place of the note about the selected file until UpdateChoice writes that
// note again.
void CDlgReplace::ShowStatus(const wxString& text)
{
    if (m_note)
        m_note->SetLabel(text);
}

// Enabling turns the affirmative button on whether or not a file is chosen. UpdateChoice is what
// ties it to the choice.
void CDlgReplace::EnableControls(bool enable)
{
    m_cancel->Enable(enable);
    m_affirmative->Enable(enable);
    if (m_browse)
        m_browse->Enable(enable);
}

// A substitute is exactly one file. None, or two and more, leave an empty file, so the note reads
// "No file selected." and the button is disabled.
void CDlgReplace::UseFiles(const CLocalFileCollection& files)
{
    m_result.file = files.GetCount() == 1 ? files.GetAt(0) : CLocalFile::Create(wxString());
    UpdateChoice();
}

// The veto keeps the window open while work is running, because the dialog must not end underneath
// it. The two button handlers ignore clicks for the same reason.
void CDlgReplace::OnClose(wxCloseEvent& event)
{
    if (IsBusy()) {
        event.Veto();
        return;
    }
    EndDialogWith(*this, wxID_CANCEL);
}

void CDlgReplace::OnAffirmative(wxCommandEvent&)
{
    if (!IsBusy())
        EndDialogWith(*this, wxID_OK);
}

void CDlgReplace::OnCancel(wxCommandEvent&)
{
    if (!IsBusy())
        EndDialogWith(*this, wxID_CANCEL);
}

void CDlgReplace::OnRadio(wxCommandEvent&)
{
    UpdateChoice();
}

// The chosen file comes back through UseFiles, which stores it and updates the dialog.
void CDlgReplace::OnBrowse(wxCommandEvent&)
{
    BrowseFiles(false);
}

void CDlgReplace::OnSelectionChanged(wxListEvent&)
{
    UpdateChoice();
}

// Activating a row, for instance by a double click, chooses and confirms in one step. UpdateChoice
// goes first so that m_result holds this row and the button shows whether it can be accepted.
void CDlgReplace::OnActivated(wxListEvent&)
{
    UpdateChoice();
    if (m_affirmative->IsEnabled())
        EndDialogWith(*this, wxID_OK);
}

// Without target partitions, or with no row selected (-1), the target stays unchanged.
void CDlgReplace::OnTarget(wxCommandEvent&)
{
    if (!m_hasTargets)
        return;
    const int selection = m_combo->GetSelection();
    if (selection < 0 || static_cast<std::size_t>(selection) >= m_targets.size())
        return;
    // When relinking, the list is reloaded for the new partition. When substituting, the chosen
    // file is kept and just the texts and the result's partition change.
    m_target = m_targets[static_cast<std::size_t>(selection)];
    if (m_list)
        m_list->SetFiles(m_command, m_target);
    UpdateChoice();
}

// ---- the link to relink ------------------------------------------------------------

wxIMPLEMENT_CLASS(CDlgDepSelect, wxDialog);

// OK and Cancel carry the standard ids and share one handler, which passes the id on as the
// result.
wxBEGIN_EVENT_TABLE(CDlgDepSelect, wxDialog)
    EVT_LIST_ITEM_SELECTED(wxID_ANY, CDlgDepSelect::OnSelectionChanged)
    EVT_LIST_ITEM_DESELECTED(wxID_ANY, CDlgDepSelect::OnSelectionChanged)
    EVT_CLOSE(CDlgDepSelect::OnClose)
    EVT_BUTTON(wxID_OK, CDlgDepSelect::OnButton)
    EVT_BUTTON(wxID_CANCEL, CDlgDepSelect::OnButton)
wxEND_EVENT_TABLE()

CDlgDepSelect::CDlgDepSelect(ICommandEx* command, const SFileLocation& program)
    : wxDialog(GetDialogParent(), wxID_ANY, "Relink", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "dialog"),
      m_program(program),
      m_command(command)
{
    const int b = Kestor::Art::ScaleInt(10);
    // A negative partition is raised to 0 before the cast, since -1 would turn into 4294967295.
    // The text made from it is provisional; Fill replaces it once the file is found.
    const Kestor::Product::SPartition& model =
        ModelPartition(static_cast<std::uint32_t>(std::max<std::int32_t>(program.partition, 0)));
    m_text = new wxStaticText(this, wxID_ANY, "Select " + model.GetItemNoun() + " to relink:", wxDefaultPosition,
                              wxDefaultSize, 0, "staticText");
    const int width = Kestor::Art::ScaleInt(400);
    m_list = new View::CFileListSimple(this, wxID_ANY, wxSize(width, width / 3), View::CFileListSimple::SOptions(2),
                                       wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    m_cancel = new wxButton(this, wxID_CANCEL, "Cancel", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                            "button");
    m_ok = new wxButton(this, wxID_OK, "OK", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
    // Nothing is selected at first, so OK waits for OnSelectionChanged.
    m_ok->Disable();
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_text, 0, wxTOP | wxLEFT | wxRIGHT, b);
    top->Add(m_list, 1, wxEXPAND | wxTOP | wxLEFT | wxRIGHT, b);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_ok, 0, wxALL, b);
    buttons->Add(m_cancel, 0, wxALL, b);
    top->Add(buttons, 0, wxEXPAND);
    SetSizer(top);
    top->SetSizeHints(this);
    // Has to come after SetSizer, because Fill uses the dialog's sizer to fit the window again.
    Fill();
    Raise();
}

// Looks up the program file and lists its links. If the partition number is out of range or the
// file is not found, the list stays empty, OK stays disabled and GetSelection gives -1.
void CDlgDepSelect::Fill()
{
    const CPartition* partition =
        m_command && m_program.partition >= 0 &&
                static_cast<std::uint32_t>(m_program.partition) < m_command->GetPartitionCount()
            ? m_command->GetPartition(static_cast<std::uint32_t>(m_program.partition))
            : nullptr;
    const CFile* file = partition ? partition->FindFile(m_program) : nullptr;
    if (!file)
        return;
    m_list->SetDependencies(*file, m_command, 0);
    // The list leaves out links that name no partition: each row keeps the
    // index of the link it shows.
    m_links.clear();
    // Links with partitions 3, -1 and 5 make two rows and m_links {0, 2}, so selecting the second
    // row means link 2. The test here must leave out the same links as the list does, or rows and
    // indices drift apart.
    const auto& records = file->GetDependencies();
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].partition != -1)
            m_links.push_back(static_cast<std::int32_t>(i));
    const Kestor::Product::SPartition& model = ModelPartition(static_cast<std::uint32_t>(m_program.partition));
    const int n = m_list->GetRowCount();
    m_text->SetLabel(wxString::Format("This %s uses %d %s. Select which one to relink.", model.GetItemNoun(), n,
                                      n == 1 ? model.GetNounB() : model.GetNounD()));
    // The sentence with the count is longer than the provisional one, so the window is measured
    // again.
    GetSizer()->SetSizeHints(this);
}

// Returns the index into the file's dependencies, not the row number, or -1 when no row is
// selected.
std::int32_t CDlgDepSelect::GetSelection() const
{
    const long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row < 0 || static_cast<std::size_t>(row) >= m_links.size())
        return -1;
    return m_links[static_cast<std::size_t>(row)];
}

wxString CDlgDepSelect::GetText() const
{
    return m_text->GetLabel();
}

// Asks the list each time instead of trusting the event, because moving from one row to another
// sends a deselection as well as a selection.
void CDlgDepSelect::OnSelectionChanged(wxListEvent&)
{
    m_ok->Enable(m_list->HasSelection());
}

void CDlgDepSelect::OnClose(wxCloseEvent&)
{
    EndDialogWith(*this, wxID_CANCEL);
}

void CDlgDepSelect::OnButton(wxCommandEvent& event)
{
    EndDialogWith(*this, event.GetId());
}

} // namespace Kestor::FileManager::Feature
