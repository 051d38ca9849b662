// The common base of the notebook's pages.
#include "tab_base.h"

#include <wx/sizer.h>

#include "framework/progress.h"

wxIMPLEMENT_ABSTRACT_CLASS(CTabBase, CPnlCustomBase);

CTabBase::CTabBase(int pageId, const wxString& pageName)
    : m_pageId(pageId), m_pageName(pageName), m_progress(Progress::CProgress::Get())
{
}

CTabBase::~CTabBase() = default;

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

void CTabBase::OnSync(Project::CProject*, const Project::CSyncDescriptor&) {}

void CTabBase::OnProjectOpened(Project::CProject*) {}

void CTabBase::OnProjectClosed(Project::CProject*) {}
