// The notebook of the view's pages. The notebook and its pages come from the
// view's layout; each notebook page holds one page object (a CTabBase). The
// notebook keeps a registry of the page objects, is the one place where the
// current page changes (it activates exactly one page object, detaches the
// others from their pages' sizers and records the current page in the
// system value "tabFocus"), and hides and shows pages when the view switches
// between its simple and expert modes. Pages are matched to page objects by
// the page text, which equals the object's page name.
#pragma once

#include <array>
#include <vector>

#include <wx/notebook.h>

class CTabBase;

class CNoteBook : public wxNotebook {
public:
    using TabList = std::vector<CTabBase*>;

    CNoteBook() = default;
    ~CNoteBook() override;

    // Takes the page objects from the parent's descendants (creating those
    // the layout lacks by class name), drops the pages without one, and
    // activates page 0. Called once, by the view.
    void Init(wxWindow* parent);

    void ActivatePage(int pageId);
    void SelectPageById(int pageId);
    void ShowTab(CTabBase* tab, bool show);
    void ShowTabById(int pageId, bool show);
    void SetTabAttached(CTabBase* tab, bool attached);

    CTabBase* FindTabByName(const wxString& name) const;
    CTabBase* FindTabById(int pageId) const;
    bool HasTabNamed(const wxString& name) const { return FindTabByName(name) != nullptr; }
    int GetCurrentPageId() const { return m_currentPageId; }
    bool IsInitialised() const { return m_initialised; }

    CTabBase* GetTabImport() const { return m_tabImport; }
    CTabBase* GetTabLoop() const { return m_tabLoop; }
    CTabBase* GetTabStart() const { return m_tabStart; }
    CTabBase* GetTabStart2nd() const { return m_tabStart2nd; }
    CTabBase* GetTabInstrument() const { return m_tabInstrument; }
    CTabBase* GetTabSampPreset() const { return m_tabSampPreset; }
    CTabBase* GetTabSimple() const { return m_tabSimple; }
    CTabBase* GetTabManager() const { return m_tabManager; }
    CTabBase* GetTabEncode() const { return m_tabEncode; }
    TabList::const_iterator TabsBegin() const { return m_tabs.cbegin(); }
    TabList::const_iterator TabsEnd() const { return m_tabs.cend(); }

    // The removal pass of Init on its own: drops every page without a page
    // object and returns the page count left.
    size_t RemovePagesWithoutTab();

    // The notebook page window recorded for a page id (null when none).
    wxWindow* GetPageWindow(int pageId) const;

private:
    struct SPageSlot {
        size_t index = 0;
        wxWindow* page = nullptr;
    };

    void TakePages(wxWindow* parent);
    void AddTab(CTabBase* tab);
    // The page index whose text is the name: the first, or the last one.
    int FindPageByText(const wxString& text, bool last) const;
    const SPageSlot* SlotOf(const CTabBase* tab) const;
    void OnPageChanging(wxBookCtrlEvent& event);
    void OnPageChanged(wxBookCtrlEvent& event);

    CTabBase* m_tabImport = nullptr;
    CTabBase* m_tabStart = nullptr;
    CTabBase* m_tabStart2nd = nullptr;
    CTabBase* m_tabLoop = nullptr;
    CTabBase* m_tabInstrument = nullptr;
    CTabBase* m_tabEncode = nullptr;
    CTabBase* m_tabSampPreset = nullptr;
    CTabBase* m_tabManager = nullptr;
    CTabBase* m_tabSimple = nullptr;
    TabList m_tabs;
    int m_currentPageId = -1;
    bool m_initialised = false;
    std::array<SPageSlot, 10> m_slots{};

    wxDECLARE_DYNAMIC_CLASS(CNoteBook);
    wxDECLARE_EVENT_TABLE();
};
