// The common base of the pages the view shows in its notebook: an identity
// (page id and page name, the name being the notebook tab's label), the
// activation the notebook drives (only the shown page is active, and only
// active pages are told about project changes), the project observer every
// page is, and the page's preview stroke: the focused stroke's audio as the
// page renders it, renewed when the focus moves to another stroke. Each page
// is created from the view's layout by class name.
#pragma once

#include <memory>

#include "audio/audio_data.h"
#include "project/sync_handler.h"
#include "widgets/pnl_custom_base.h"

#include <wx/string.h>

namespace Progress {
class CProgress;
}
namespace Project {
class CStroke;
}
namespace VAudio {
class CAStroke;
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
    // The render settings of the page's preview stroke. The standard ones
    // (those of a default SRenderSettings) make the preview the stroke
    // cache's own handle of the focused stroke.
    virtual VAudio::SRenderSettings GetPlayerOptions() const { return VAudio::SRenderSettings(); }

    // The preview stroke (empty before the first sync with a focus and after
    // the project closed).
    const std::shared_ptr<VAudio::CAStroke>& GetPreviewStroke() const { return m_preview; }
    // Makes the preview from the stroke with the page's render settings.
    void UpdatePreviewStroke(Project::CProject& project, const Project::CStroke& stroke);
    void ReleasePreviewStroke() { m_preview.reset(); }

    // Project::IView: the base part of every page's reaction (the preview
    // stroke follows the focus; see the .cpp).
    void OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor) override;
    void OnProjectOpened(Project::CProject* project) override;
    void OnProjectClosed(Project::CProject* project) override;

    // Whether a change of the descriptor alters how the focused stroke
    // sounds: the zone's root key or one of the stroke parameters that the
    // render chain reads.
    static bool IsPlaybackParamChanged(const Project::CSyncDescriptor& descriptor);

protected:
    // After SetActive stored the flag.
    virtual void OnActivate(bool active) {}
    Progress::CProgress* GetProgressSink() const { return m_progress; }

private:
    int m_pageId;
    wxString m_pageName;
    Progress::CProgress* m_progress;
    std::shared_ptr<VAudio::CAStroke> m_preview;
    bool m_active = false;

    wxDECLARE_ABSTRACT_CLASS(CTabBase);
};
