// Small items of the framework's widget layer: the static text class the
// layouts name for their labels, the file dialog with its filter record and
// save-path rule, two font helpers and the one place pop-up menus are shown.
#pragma once

#include <wx/filedlg.h>
#include <wx/stattext.h>

#include <functional>
#include <vector>

class wxMenu;

namespace Kestor::Widget {

class CStaticText : public wxStaticText {
public:
    CStaticText() = default;
    CStaticText(wxWindow* parent, wxWindowID id, const wxString& label);

private:
    wxDECLARE_DYNAMIC_CLASS(CStaticText);
    wxDECLARE_EVENT_TABLE();
};

// Adds points to the window's font size.
void AddFontSize(wxWindow* window, int points);
void SetFontBold(wxWindow* window, bool bold);

// Pops the menu up at a point of the window (client coordinates; the default
// is the pointer's place) and returns when it closes; a chosen item arrives
// at the window as a menu command before then. Every pop-up menu of the
// program is shown here.
void ShowPopupMenu(wxWindow& window, wxMenu& menu, const wxPoint& at = wxDefaultPosition);
// The window that shows the pop-up menu that is up, also while the command
// chosen from it runs (null when none is). Meanwhile the toolkit names it as
// the window that has the keyboard focus, and as the one that took the focus
// from the window that had it; the display gives the focus back to that
// window when the menu closes.
wxWindow* GetPopupMenuWindow();
// The window that has the keyboard focus, as the user sees it: while a
// pop-up menu is up, the one that had it before the menu.
wxWindow* FindFocus();
// Tests are handed each menu and its window instead; the menu is then not
// shown, and a test chooses an item by sending its command to the window
// (null: the menus show again).
using PopupMenuHook = std::function<void(wxWindow& window, wxMenu& menu)>;
void SetPopupMenuHook(PopupMenuHook hook);

} // namespace Kestor::Widget

// A description and extensions (without "*.", no two equal ignoring case).
class CFileDialogFilter {
public:
    CFileDialogFilter() = default;
    CFileDialogFilter(const wxString& description, const wxString& extension);

    void AddWildcard(const wxString& extension);
    bool HasWildcard(const wxString& extension) const;
    wxString GetDescription() const { return m_description; }
    void SetDescription(const wxString& text) { m_description = text; }
    const std::vector<wxString>& GetExtensions() const { return m_extensions; }
    // "Description (*.a;*.b)|*.a;*.b"; empty without extensions.
    wxString GetWildcard() const;

private:
    wxString m_description;
    std::vector<wxString> m_extensions;
};

namespace Kestor::Widget {

class CFileDialog : public wxFileDialog {
public:
    CFileDialog(wxWindow* parent, const wxString& message, const wxString& folder, const wxString& fileName,
                const CFileDialogFilter& filter, long style, const wxSize& size = wxDefaultSize);

    // Runs the dialog. In a save dialog whose chosen name gets the filter's
    // extension appended, an existing final target is only overwritten after
    // the user agreed; otherwise the dialog is shown again.
    int ShowModal() override;
    // The chosen path; a save dialog appends the filter's first extension
    // when the name has none of the filter's extensions.
    wxString GetPath() const override;

    // The save-path rule on its own.
    static wxString CorrectPath(const wxString& path, const CFileDialogFilter& filter, bool isSave);
    // The name the dialog opens with: the file name's name and extension
    // (the folder is the dialog's default folder).
    static wxString DefaultFile(const wxString& fileName);

protected:
    // Asks whether an existing file may be replaced.
    virtual bool ConfirmOverwrite(const wxString& path);
    // The toolkit dialog's own modal run and the path it reports.
    virtual int RunDialog();
    virtual wxString GetChosenPath() const;

private:
    CFileDialogFilter m_filter;
    bool m_isSave;
};

} // namespace Kestor::Widget
