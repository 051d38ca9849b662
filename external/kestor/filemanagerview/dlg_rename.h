// The dialog in which the user gives one instrument file a new name and,
// where the partition has categories, a category. It admits only the
// instrument's plain characters (blank, letters, digits, hyphen), at most the
// partition's longest name, and, when asked, refuses a name that another file
// of the partition already has (through IDlgRename). It only collects the
// name and category; sending them is the caller's work. GUI thread only.
#pragma once

#include "kestor/filemanager/command.h"

#include <wx/dialog.h>

#include <vector>

class wxComboBox;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

namespace Kestor::FileManager::View {

class IDlgRename {
public:
    // The file at the location has that name from now on (for the later
    // dialogs of the same batch).
    virtual std::uint32_t Rename(const SFileLocation& location, const wxString& name) = 0;
    // Another file (at another location) has that name.
    virtual bool IsNameTaken(const SFileLocation& location, const wxString& name) = 0;
    virtual ~IDlgRename() = default;
};

// Accepts every name.
class CDummy : public IDlgRename {
public:
    std::uint32_t Rename(const SFileLocation&, const wxString&) override { return 0; }
    bool IsNameTaken(const SFileLocation&, const wxString&) override { return false; }
};

class CDlgRename : public wxDialog {
public:
    enum : std::int32_t { FLAG_NAME = 1, FLAG_CATEGORY = 2, FLAG_UNIQUE = 4 };

    struct SOptions {
        SOptions(IDlgRename& lookup, std::int32_t flags, std::int32_t maxLength)
            : lookup(&lookup), flags(flags), maxLength(maxLength)
        {
        }
        IDlgRename* lookup;
        std::int32_t flags;
        std::int32_t maxLength;
        const std::vector<std::int32_t>* categoryIds = nullptr;
        const std::vector<wxString>* categoryNames = nullptr;
    };

    // Empty when the instrument takes the name; otherwise why not. A length
    // of 0 or less sets no limit.
    static wxString CheckName(const wxString& name, std::int32_t maxLength);
    // The text the name field starts with.
    static wxString InitialText(const wxString& name, std::int32_t maxLength);

    // A dialog without a window over the default options.
    CDlgRename();
    CDlgRename(const SOptions& options, const SFileLocation& location, const wxString& name,
               std::int32_t category);

    wxString GetName() const override;
    // The id of the chosen category; the first listed id when none is chosen.
    std::int32_t GetCategory() const;

    wxTextCtrl* GetNameField() const { return m_nameField; }
    wxComboBox* GetCategoryChoice() const { return m_categoryChoice; }
    wxStaticText* GetMessageText() const { return m_inUseText; }
    bool IsOkEnabled() const;
    // Checks the name, shows why it is refused and enables OK.
    void CheckInput();

private:
    void OnText(wxCommandEvent& event);

    const SOptions* m_options;
    const SFileLocation* m_location;
    wxTextCtrl* m_nameField = nullptr;
    wxComboBox* m_categoryChoice = nullptr;
    wxStaticText* m_categoryLabel = nullptr;
    wxStaticText* m_inUseText = nullptr;
    wxStaticBitmap* m_inUseIcon = nullptr;

    wxDECLARE_DYNAMIC_CLASS(CDlgRename);
    wxDECLARE_EVENT_TABLE();
};

} // namespace Kestor::FileManager::View
