// The common base of the notebook's pages.
#include "tab_base.h"

#include <wx/sizer.h>

#include "audio/audio_stroke.h"
#include "audio/stroke_handles.h"
#include "framework/progress.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_descriptor.h"

wxIMPLEMENT_ABSTRACT_CLASS(CTabBase, CPnlCustomBase);

CTabBase::CTabBase(int pageId, const wxString& pageName)
    : m_pageId(pageId), m_pageName(pageName), m_progress(Progress::CProgress::Get())
{
}

CTabBase::~CTabBase()
{
    m_preview.reset();
}

void CTabBase::SetActive(bool active)
{
    m_active = active;
    OnActivate(active);
}

void CTabBase::RelayoutPage()
{
    if (wxSizer* holder = GetContainingSizer())
        holder->Layout();
    Layout();
}

bool CTabBase::IsPlaybackParamChanged(const Project::CSyncDescriptor& descriptor)
{
    namespace SP = Project::StrokeParam;
    static const int kSoundParams[] = {
        SP::kLoopXFadeLengthLong, SP::kLoopXFModeLong, SP::kLoopStart,    SP::kLoopLengthLong,
        SP::kLoopLengthShort,     SP::kLoopXFadeShort, SP::kLoopDecay,    SP::kLoopDecayEnabled,
        SP::kRelease,             SP::kFadeInEnable,   SP::kFadeInLength, SP::kFadeOutEnable,
        SP::kFadeOutLength,       SP::kLoopDetune,     SP::kBegin,        SP::kEnd,
        SP::kStart,               SP::kStartSecondary, SP::kStop,         SP::kLoopEnabled,
        SP::kShortLoopEnabled,
    };
    if (descriptor.IsZoneParamChanged(Project::ZoneParam::kRootKey))
        return true;
    for (int id : kSoundParams)
        if (descriptor.IsStrokeParamChanged(id))
            return true;
    return false;
}

void CTabBase::UpdatePreviewStroke(Project::CProject& project, const Project::CStroke& stroke)
{
    const VAudio::SRenderSettings options = GetPlayerOptions();
    // The standard settings share the cache's handle; any other gets a
    // private copy, which does not follow the cache's renewals.
    if (options == VAudio::SRenderSettings())
        m_preview = VAudio::GetCachedStrokeRef(project, stroke);
    else
        m_preview = VAudio::CloneCachedStroke(project, stroke, "page preview");
    if (m_preview)
        m_preview->SetRenderSettings(options);
}

void CTabBase::OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor)
{
    if (!project || !project->HasFocus())
        return;
    const bool standard = GetPlayerOptions() == VAudio::SRenderSettings();
    const bool renew = (!standard && IsPlaybackParamChanged(descriptor)) ||
                       descriptor.IsFocusParamChanged(Project::FocusParam::kStrokeID) || !m_preview;
    if (!renew)
        return;
    if (Project::CStroke* stroke = project->GetFocusedStroke())
        UpdatePreviewStroke(*project, *stroke);
}

void CTabBase::OnProjectOpened(Project::CProject*) {}

void CTabBase::OnProjectClosed(Project::CProject*)
{
    m_preview.reset();
}
