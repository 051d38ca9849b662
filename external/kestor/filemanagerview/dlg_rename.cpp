// The rename dialog.
#include "kestor/filemanagerview/dlg_rename.h"

#include "kestor/filemanager/file_names.h"
#include "kestor/ui/art.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <algorithm>

namespace Kestor::FileManager::View {

wxIMPLEMENT_DYNAMIC_CLASS(CDlgRename, wxDialog);

wxBEGIN_EVENT_TABLE(CDlgRename, wxDialog)
    EVT_TEXT(wxID_ANY, CDlgRename::OnText)
wxEND_EVENT_TABLE()

namespace {

// Lets the default options hold a valid lookup pointer, so m_options->lookup can be followed
// without a null test. The object must be static because SOptions keeps only its address.
CDummy& DummyLookup()
{
    static CDummy dummy;
    return dummy;
}

const CDlgRename::SOptions& DefaultOptions()
{
    static const CDlgRename::SOptions options(DummyLookup(), 0, 0);
    return options;
}

const SFileLocation& EmptyLocation()
{
    static const SFileLocation location;
    return location;
}

const wxString IN_USE_TEXT = "The name is already in use, please choose another name.";

} // namespace

// The first rule broken decides the message: blank text, then length, then characters. A name of
// blanks only counts as missing.
wxString CDlgRename::CheckName(const wxString& name, std::int32_t maxLength)
{
    if (name.empty() || name.find_first_not_of(' ') == wxString::npos)
        return "Please enter a name.";
    if (maxLength > 0 && name.length() > static_cast<size_t>(maxLength))
        return wxString::Format("The name may be at most %d characters long.", maxLength);
    const wxString plain = Kestor::FileManager::Util::PLAIN_CHARACTERS;
    for (wxUniChar c : name)
        if (plain.Find(c) == wxNOT_FOUND)
            return "The name may only contain letters, digits, blanks and hyphens.";
    return wxString();
}

// Cuts to the limit first, then drops everything from the first bracket on and the blanks before
// it: "Grand (Bright)" with a limit of 10 becomes "Grand (Bri" and then "Grand". A name that
// starts with a bracket gives an empty field.
wxString CDlgRename::InitialText(const wxString& name, std::int32_t maxLength)
{
    wxString text = maxLength > 0 ? name.Left(static_cast<size_t>(maxLength)) : name;
    const int bracket = text.Find('(');
    if (bracket != wxNOT_FOUND) {
        text = text.Left(static_cast<size_t>(bracket));
        text.Trim(true);
    }
    return text;
}

// Leaves the control pointers null, which is why GetName, GetCategory and CheckInput test them;
// the static defaults keep m_options and m_location non-null.
CDlgRename::CDlgRename() : m_options(&DefaultOptions()), m_location(&EmptyLocation()) {}

// Keeps pointers to the options and the location, not copies, so both, along with the lookup and
// category lists the options point to, must outlive the dialog's use. The name and category are
// only read here.
CDlgRename::CDlgRename(const SOptions& options, const SFileLocation& location, const wxString& name,
                       std::int32_t category)
    : wxDialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxID_ANY, "Rename", wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "dialog"),
      m_options(&options), m_location(&location)
{
    const int B = Kestor::Art::ScaleInt(20);
    const wxString initial = InitialText(name, options.maxLength);

    // Created in this order; the events of the text field are held back
    // until the dialog is complete.
    wxStdDialogButtonSizer* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL);
    auto* nameLabel = new wxStaticText(this, wxID_ANY, "File Name", wxDefaultPosition, wxDefaultSize, 0,
                                       "staticText");
    // The validator takes its allowed characters as an array of one-character strings. It filters
    // typed keys; CheckInput still tests the whole text, as the initial name is not typed.
    wxArrayString include;
    for (wxUniChar c : wxString(Kestor::FileManager::Util::PLAIN_CHARACTERS))
        include.Add(wxString(c));
    wxTextValidator validator(wxFILTER_INCLUDE_CHAR_LIST);
    validator.SetIncludes(include);
    // CheckInput uses the message text and icon, which are still null here, so a text event sent
    // while the field is created must not reach it.
    SetEvtHandlerEnabled(false);
    m_nameField = new wxTextCtrl(this, wxID_ANY, initial, wxDefaultPosition, wxSize(Kestor::Art::ScaleInt(150), -1),
                                 0, validator, "text");
    if (options.maxLength > 0)
        m_nameField->SetMaxLength(static_cast<unsigned long>(options.maxLength));
    m_categoryLabel = new wxStaticText(this, wxID_ANY, "Category", wxDefaultPosition, wxDefaultSize, 0,
                                       "staticText");
    m_categoryChoice = new wxComboBox(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                      wxCB_DROPDOWN | wxCB_READONLY, wxDefaultValidator, "comboBox");
    m_inUseText = new wxStaticText(this, wxID_ANY, IN_USE_TEXT, wxDefaultPosition, wxDefaultSize, 0,
                                   "staticText");
    m_inUseIcon = new wxStaticBitmap(this, wxID_ANY,
                                     Kestor::Art::GetBitmap16(Kestor::Art::GetIconCache(), Kestor::Art::ICON_WARNING),
                                     wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
    // Sizers give hidden windows no room, so the message takes up no space until CheckInput shows
    // it.
    m_inUseText->Hide();
    m_inUseIcon->Hide();

    auto* main = new wxBoxSizer(wxVERTICAL);
    main->AddSpacer(static_cast<int>(B * 1.5));
    auto* input = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(nameLabel, 0, wxLEFT | wxRIGHT, B);
    left->AddSpacer(Kestor::Art::ScaleInt(5));
    left->Add(m_nameField, 0, wxLEFT, B);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(m_categoryLabel, 0, wxRIGHT, B);
    right->AddSpacer(Kestor::Art::ScaleInt(5));
    right->Add(m_categoryChoice, 0, wxRIGHT, B);
    input->Add(left, 0, 0, 0);
    input->AddSpacer(Kestor::Art::ScaleInt(10));
    input->Add(right, 0, 0, 0);
    main->Add(input, 0, 0, 0);
    auto* message = new wxBoxSizer(wxHORIZONTAL);
    message->Add(m_inUseIcon, 0, wxALIGN_CENTER | wxTOP | wxLEFT, B);
    message->Add(m_inUseText, 0, wxALIGN_CENTER | wxTOP | wxLEFT | wxRIGHT, B);
    main->Add(message, 0, wxALL, 0);
    main->Add(buttons, 0, wxALIGN_RIGHT | wxALL, B);

    if ((options.flags & FLAG_CATEGORY) && options.categoryIds && options.categoryNames) {
        const std::vector<std::int32_t>& ids = *options.categoryIds;
        int selected = -1;
        for (size_t i = 0; i < ids.size(); ++i) {
            // Item positions must match positions in the id list, since GetCategory turns the
            // selection back into an id by index. A missing name therefore still adds an item:
            // with three ids and two names, the third item is blank.
            m_categoryChoice->Append(i < options.categoryNames->size() ? (*options.categoryNames)[i] : wxString());
            if (ids[i] == category)
                selected = static_cast<int>(i);
        }
        // An id not in the list leaves nothing selected, and GetCategory then gives the first id.
        if (selected >= 0)
            m_categoryChoice->SetSelection(selected);
        // Wide enough for the longest category.
        int widest = 0;
        for (unsigned i = 0; i < m_categoryChoice->GetCount(); ++i)
            widest = std::max(widest, m_categoryChoice->GetTextExtent(m_categoryChoice->GetString(i)).x);
        m_categoryChoice->SetMinSize(m_categoryChoice->GetSizeFromTextSize(widest));
    } else {
        m_categoryChoice->Hide();
        m_categoryLabel->Hide();
    }

    SetSizerAndFit(main);
    CentreOnParent(wxBOTH);
    SetEvtHandlerEnabled(true);
    m_nameField->SetFocus();
    m_nameField->SelectAll();
    // Events held back above are lost, not queued, so the first check is called directly to set
    // the OK button and message for the initial name.
    CheckInput();
}

wxString CDlgRename::GetName() const
{
    return m_nameField ? m_nameField->GetValue() : wxString();
}

// Gives -1 when the options list no ids. With ids 4 and 7, selection 1 gives 7.
std::int32_t CDlgRename::GetCategory() const
{
    const std::vector<std::int32_t>* ids = m_options->categoryIds;
    if (!ids || ids->empty() || !m_categoryChoice)
        return -1;
    const int selected = m_categoryChoice->GetSelection();
    if (selected < 0 || static_cast<size_t>(selected) >= ids->size())
        return (*ids)[0];
    return (*ids)[static_cast<size_t>(selected)];
}

bool CDlgRename::IsOkEnabled() const
{
    const wxWindow* ok = FindWindow(wxID_OK);
    return ok && ok->IsEnabled();
}

void CDlgRename::OnText(wxCommandEvent&)
{
    CheckInput();
}

void CDlgRename::CheckInput()
{
    if (!m_nameField)
        return;
    const wxString name = m_nameField->GetValue();
    // The instrument's own rules first: only then is the name worth a lookup.
    const wxString refusal = name.empty() ? wxString() : CheckName(name, m_options->maxLength);
    // An empty field turns OK off without a message; a field of blanks gets the message from
    // CheckName.
    bool okAllowed = !name.empty() && refusal.empty();
    bool inUse = false;
    // The location goes along so that the lookup can tell the file being renamed from the others.
    if (okAllowed && (m_options->flags & FLAG_UNIQUE))
        inUse = m_options->lookup->IsNameTaken(*m_location, name);
    if (inUse)
        okAllowed = false;
    const wxString text = inUse ? IN_USE_TEXT : refusal;
    if (m_inUseText->GetLabel() != text && !text.empty())
        m_inUseText->SetLabel(text);
    const bool show = !text.empty();
    m_inUseText->Show(show);
    m_inUseIcon->Show(show);
    if (wxWindow* ok = FindWindow(wxID_OK))
        ok->Enable(okAllowed);
    // Showing, hiding or changing the message alters the space needed, so the dialog is laid out
    // and resized after each check.
    Layout();
    Fit();
}

} // namespace Kestor::FileManager::View
