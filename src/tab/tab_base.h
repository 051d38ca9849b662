// The common base of the pages the view shows in its notebook: an identity
// (page id and page name, the name being the notebook tab's label), the
// activation the notebook drives (only the shown page is active, and only
// active pages are told about project changes) and the project observer
// every page is. Each page is created from the view's layout by class name.
#pragma once

#include "project/sync_handler.h"
#include "widgets/pnl_custom_base.h"

#include <wx/string.h>

namespace Progress {
class CProgress;
}

class CTabBase : public CPnlCustomBase, public Project::IView {
public:
    // The page ids; they are also the values of the system value "tabFocus".
    enum : int {
        kPageImport = 0,
        kPageLoop = 1,
        kPageStart = 2,
        kPageStart2nd = 3,
        kPageInstrument = 4,
        kPageEqualizer = 5,
        kPageSampPreset = 6,
        kPageSimple = 7,
        kPageManager = 8,
        kPageEncode = 9,
        kPageCount = 10,
    };

    CTabBase(int pageId, const wxString& pageName);
    ~CTabBase() override;

    int GetPageId() const { return m_pageId; }
    wxString GetPageName() const { return m_pageName; }
    bool IsActive() const { return m_active; }
    // Stores the flag, then tells the page (also when it did not change).
    void SetActive(bool active);
    // Lays out the sizer that holds the page, then the page itself.
    void RelayoutPage();

    // Called once for every page after all pages exist.
    virtual void InitPage() {}

    // Project::IView: the base part of every page's reaction.
    void OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor) override;
    void OnProjectOpened(Project::CProject* project) override;
    void OnProjectClosed(Project::CProject* project) override;

protected:
    // After SetActive stored the flag.
    virtual void OnActivate(bool active) {}
    Progress::CProgress* GetProgressSink() const { return m_progress; }

private:
    int m_pageId;
    wxString m_pageName;
    Progress::CProgress* m_progress;
    bool m_active = false;

    wxDECLARE_ABSTRACT_CLASS(CTabBase);
};
