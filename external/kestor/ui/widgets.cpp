/*
 * Keeps one shared record of the pop-up menu being shown, and turns the name chosen in a file
 * dialog into the path to save. ShowPopupMenu fills the record for as long as the menu runs;
 * GetPopupMenuWindow and FindFocus read it, so their answers can change during that call. The file
 * dialog copies its filter at construction, hands its wildcard string to the toolkit and uses it
 * again in CorrectPath, which GetPath and through it the loop in ShowModal depend on.
 */
#include "kestor/ui/widgets.h"

#include <wx/filename.h>
#include <wx/font.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace Kestor::Widget {

wxIMPLEMENT_DYNAMIC_CLASS(CStaticText, wxStaticText);
wxBEGIN_EVENT_TABLE(CStaticText, wxStaticText) wxEND_EVENT_TABLE()

    CStaticText::CStaticText(wxWindow* parent, wxWindowID id, const wxString& label)
    : wxStaticText(parent, id, label, wxDefaultPosition, wxDefaultSize, 0, "staticText")
{
}

void AddFontSize(wxWindow* window, int points)
{
    if (!window)
        return;
    // The change is relative to the current size, so calling this twice with 2 on a 9-point window
    // gives 13 points.
    wxFont font = window->GetFont();
    font.SetPointSize(font.GetPointSize() + points);
    window->SetFont(font);
}

void SetFontBold(wxWindow* window, bool bold)
{
    if (!window)
        return;
    wxFont font = window->GetFont();
    font.SetNumericWeight(bold ? 700 : 400);
    window->SetFont(font);
}

namespace {

PopupMenuHook& PopupHook()
{
    static PopupMenuHook hook;
    return hook;
}

// The pop-up menu that is up: the window that shows it and the one that had
// the keyboard focus before it; either may be destroyed meanwhile.
struct SPopup {
    wxWeakRef<wxWindow> window;
    wxWeakRef<wxWindow> focusBefore;
};

SPopup& Popup()
{
    static SPopup popup;
    return popup;
}

// A menu shown while another one's command runs puts the other one back
// when it closes.
class CPopupScope {
public:
    // The outer record is copied before the body replaces it, so scopes nest and must end in
    // reverse order, as locals do.
    explicit CPopupScope(wxWindow& window) : m_outer(Popup())
    {
        // Asked before the record changes: for a nested menu, FindFocus can still see through the
        // outer menu's window to the one focused before it.
        wxWindow* focus = FindFocus();
        Popup() = {&window, focus};
    }
    ~CPopupScope() { Popup() = m_outer; }
    CPopupScope(const CPopupScope&) = delete;
    CPopupScope& operator=(const CPopupScope&) = delete;

private:
    SPopup m_outer;
};

} // namespace

void ShowPopupMenu(wxWindow& window, wxMenu& menu, const wxPoint& at)
{
    // Lives until the function returns, also when the hook runs, so a command handled meanwhile
    // finds this window through GetPopupMenuWindow.
    CPopupScope popup(window);
    if (PopupHook())
        PopupHook()(window, menu);
    else
        window.PopupMenu(&menu, at);
}

wxWindow* GetPopupMenuWindow()
{
    return Popup().window;
}

wxWindow* FindFocus()
{
    wxWindow* focus = wxWindow::FindFocus();
    const SPopup& popup = Popup();
    // The answer is replaced only when the toolkit names the menu's window. If the earlier window
    // has been destroyed, its weak reference is null and the toolkit's answer stands.
    if (focus && focus == popup.window && popup.focusBefore)
        return popup.focusBefore;
    return focus;
}

void SetPopupMenuHook(PopupMenuHook hook)
{
    PopupHook() = std::move(hook);
}

} // namespace Kestor::Widget

CFileDialogFilter::CFileDialogFilter(const wxString& description, const wxString& extension)
    : m_description(description)
{
    AddWildcard(extension);
}

void CFileDialogFilter::AddWildcard(const wxString& extension)
{
    // An empty extension is dropped, and so is one that differs only in case: adding csv after CSV
    // leaves one entry.
    if (!extension.empty() && !HasWildcard(extension))
        m_extensions.push_back(extension);
}

bool CFileDialogFilter::HasWildcard(const wxString& extension) const
{
    for (const wxString& ext : m_extensions) {
        if (ext.CmpNoCase(extension) == 0)
            return true;
    }
    return false;
}

wxString CFileDialogFilter::GetWildcard() const
{
    wxString patterns;
    for (const wxString& ext : m_extensions) {
        if (!patterns.empty())
            patterns += ";";
        patterns += "*." + ext;
    }
    if (patterns.empty())
        return wxString();
    wxString result = m_description;
    if (!result.empty())
        result += " ";
    return result + "(" + patterns + ")|" + patterns;
}

namespace Kestor::Widget {

CFileDialog::CFileDialog(wxWindow* parent, const wxString& message, const wxString& folder,
                         const wxString& fileName, const CFileDialogFilter& filter, long style,
                         const wxSize& size)
    : wxFileDialog(parent, message, folder, DefaultFile(fileName), filter.GetWildcard(), style,
                   wxDefaultPosition, size, "filedlg"),
      m_filter(filter), m_isSave((style & wxFD_SAVE) != 0)
{
}

wxString CFileDialog::DefaultFile(const wxString& fileName)
{
    return fileName.empty() ? wxString() : wxFileName(fileName).GetFullName();
}

wxString CFileDialog::CorrectPath(const wxString& path, const CFileDialogFilter& filter, bool isSave)
{
    if (!isSave || filter.GetExtensions().empty())
        return path;
    // With a filter of csv, data.CSV stays as it is while data.txt becomes data.txt.csv: a foreign
    // extension is kept as part of the name, not replaced.
    if (filter.HasWildcard(wxFileName(path).GetExt()))
        return path;
    return path + "." + filter.GetExtensions().front();
}

wxString CFileDialog::GetPath() const
{
    return CorrectPath(GetChosenPath(), m_filter, m_isSave);
}

wxString CFileDialog::GetChosenPath() const
{
    return wxFileDialog::GetPath();
}

int CFileDialog::RunDialog()
{
    return wxFileDialog::ShowModal();
}

bool CFileDialog::ConfirmOverwrite(const wxString& path)
{
    wxMessageDialog question(GetParent(),
                             wxString::Format("%s already exists.\nDo you want to replace it?", path),
                             GetMessage(), wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION);
    return question.ShowModal() == wxID_YES;
}

int CFileDialog::ShowModal()
{
    for (;;) {
        const int result = RunDialog();
        if (result != wxID_OK || !m_isSave)
            return result;
        const wxString chosen = GetChosenPath();
        const wxString target = GetPath();
        // The toolkit only checked the name as typed; the name we changed
        // must be checked again before anything overwrites it.
        if (target == chosen || !wxFileName::Exists(target) || ConfirmOverwrite(target))
            return result;
        // The next round opens with the name as chosen, not the corrected one: after typing data
        // and refusing to replace data.csv, the user sees data again.
        SetFilename(wxFileName(chosen).GetFullName());
    }
}

} // namespace Kestor::Widget
