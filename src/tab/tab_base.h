// The common base of the pages the view shows in its notebook: an identity
// (page id and page name, the name being the notebook tab's label), the
// activation the notebook drives (only the shown page is active, and only
// active pages are told about project changes) and the project observer
// every page is. Each page is created from the view's layout by class name.
//
// It also keeps the page's preview stroke (the focused stroke's audio as the
// page renders it) and moves parameter values between the page's controls
// and the project: check boxes, frequency, dB and decimal spin controls.
#pragma once

#include <memory>

#include <wx/string.h>
#include <wx/xrc/xmlres.h>

#include "audio/audio_data.h"
#include "project/param_value.h"
#include "project/sync_handler.h"
#include "widgets/pnl_custom_base.h"
#include "widgets/progress.h"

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
    // How the page renders its preview stroke; the standard settings (the
    // stroke cache's own) unless the page says otherwise.
    virtual VAudio::SRenderSettings GetPlayerOptions() const { return {}; }
    // The control bound to a zone or an instrument parameter, or null.
    virtual wxWindow* GetZoneParamControl(int paramId) { return nullptr; }
    virtual wxWindow* GetInstrumentParamControl(int paramId) { return nullptr; }

    // Project::IView: the base part of every page's reaction (the preview
    // stroke follows the focus and, for a page with its own render
    // settings, every change of how the stroke sounds).
    void OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor) override;
    void OnProjectOpened(Project::CProject* project) override;
    // Releases the preview stroke.
    void OnProjectClosed(Project::CProject* project) override;

    // The focused stroke's audio as this page renders it (may be empty).
    const std::shared_ptr<VAudio::CAStroke>& GetPreviewStroke() const { return m_preview; }
    // The stroke cache's handle with standard options, else a private copy,
    // then the page's render settings.
    void UpdatePreviewStroke(const Project::CProject& project, const Project::CStroke& stroke);
    void ReleasePreviewStroke();

    // A control's value as a parameter value (check box: bool; frequency,
    // dB and decimal spin controls: double); false for any other control.
    static bool GetControlValue(wxWindow* control, Project::ParamValue& value);
    // Shows a parameter value in one of those controls; others are left alone.
    static void SetControlValue(wxWindow* control, const Project::ParamValue& value);

    // The parameter's value into its control (zone: only with a complete focus).
    void UpdateInstrumentParamControl(Project::CProject& project, int paramId);
    void UpdateZoneParamControl(Project::CProject& project, int paramId);
    // The control's value into the parameter, with a complete focus: the
    // instrument, or every selected zone; one change, so one sync.
    void ApplyInstrumentParamControl(int paramId, Project::CProject& project);
    void ApplyZoneParamControl(int paramId, Project::CProject& project);
    // With a complete focus: the focused stroke's value plus delta, or the
    // value, set on every selected stroke (mode: the project's setter mode).
    void AddToStrokeParam(int paramId, int delta, int mode);
    void SetStrokeParam(int paramId, const Project::ParamValue& value, int mode);

protected:
    // After SetActive stored the flag.
    virtual void OnActivate(bool active) {}
    // The page's progress sink, else the program's (null only when there is none).
    Progress::CProgress* GetProgressSink() const;
    // The current project of the project manager, or null.
    static Project::CProject* CurrentProject();

    // The control of the page's layout with that id, or, when the layout
    // lacks it, a hidden control made by class name (null when the class
    // is not of the asked type).
    template <class T> T* FindControl(const char* layoutId, const char* className)
    {
        const int id = wxXmlResource::GetXRCID(layoutId);
        if (auto* control = dynamic_cast<T*>(FindWindow(id)))
            return control;
        auto* control = dynamic_cast<T*>(CreateChildByClassName(this, className));
        if (control)
            control->SetId(id);
        return control;
    }
    // Loads a layout panel into the page under a vertical sizer; false (and
    // the toolkit's error log names the caller) when the layout is missing.
    bool LoadLayoutPanel(const char* layoutId, const char* caller);

private:
    int m_pageId;
    wxString m_pageName;
    Progress::CProgress* m_progress;
    bool m_active = false;
    std::shared_ptr<VAudio::CAStroke> m_preview;

    wxDECLARE_ABSTRACT_CLASS(CTabBase);
};
