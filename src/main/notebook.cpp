// The notebook of the view's pages.
#include "notebook.h"

#include <algorithm>

#include <wx/sizer.h>
#include <wx/xrc/xmlres.h>

#include "project/manager/project_manager.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "tab/tab_base.h"
#include "widgets/progress.h"

wxIMPLEMENT_DYNAMIC_CLASS(CNoteBook, wxNotebook);

// The notebook sees only its own page notifications: those of a notebook
// inside one of its pages rise to it as well and are left alone.
// clang-format off
wxBEGIN_EVENT_TABLE(CNoteBook, wxNotebook)
    EVT_NOTEBOOK_PAGE_CHANGING(wxID_ANY, CNoteBook::OnPageChanging)
    EVT_NOTEBOOK_PAGE_CHANGED(wxID_ANY, CNoteBook::OnPageChanged)
wxEND_EVENT_TABLE();
// clang-format on


CNoteBook::~CNoteBook() = default;

void CNoteBook::TakePages(wxWindow* parent)
{
    // The registration order; the registry keeps it.
    static const struct {
        const char* layoutId;
        const char* className;
    } kRows[] = {
        {"ID_TAB_STROKE_IMPORT", "CTabImport"}, {"ID_TAB_LOOP", "CTabLoop"},
        {"ID_TAB_STROKE_START", "CTabStart"},   {"ID_TAB_START_2ND", "CTabStart2nd"},
        {"ID_TAB_INSTRUMENT", "CTabInstrument"}, {"ID_TAB_SMP_PRESET", "CTabSampPreset"},
        {"ID_TAB_SIMPLE", "CTabSimple"},        {"ID_TAB_FILE_MANAGER", "CTabSynth"},
        {"ID_TAB_ENCODE", "CTabEncode"},
    };
    for (const auto& row : kRows) {
        CTabBase* tab = nullptr;
        if (wxWindow* found = parent->FindWindow(wxXmlResource::GetXRCID(row.layoutId)))
            tab = dynamic_cast<CTabBase*>(found);
        if (!tab) {
            // A page the layout lacks is made by its class name, when the
            // program has that page at all.
            const wxClassInfo* info = wxClassInfo::FindClass(row.className);
            if (info && info->IsKindOf(wxCLASSINFO(CTabBase)))
                tab = dynamic_cast<CTabBase*>(CreateChildByClassName(parent, row.className));
            if (!tab)
                continue;
            tab->SetId(wxXmlResource::GetXRCID(row.layoutId));
        }
        switch (tab->GetPageId()) {
        case CTabBase::kPageImport: m_tabImport = tab; break;
        case CTabBase::kPageLoop: m_tabLoop = tab; break;
        case CTabBase::kPageStart: m_tabStart = tab; break;
        case CTabBase::kPageStart2nd: m_tabStart2nd = tab; break;
        case CTabBase::kPageInstrument: m_tabInstrument = tab; break;
        case CTabBase::kPageSampPreset: m_tabSampPreset = tab; break;
        case CTabBase::kPageSimple: m_tabSimple = tab; break;
        case CTabBase::kPageManager: m_tabManager = tab; break;
        case CTabBase::kPageEncode: m_tabEncode = tab; break;
        default: break;
        }
        AddTab(tab);
    }
}

void CNoteBook::AddTab(CTabBase* tab)
{
    m_tabs.push_back(tab);
    const int id = tab->GetPageId();
    if (id < 0 || id >= static_cast<int>(m_slots.size()))
        return;
    const wxString name = tab->GetPageName();
    for (size_t i = 0; i < GetPageCount(); ++i)
        if (GetPageText(i) == name)
            m_slots[static_cast<size_t>(id)] = SPageSlot{i, GetPage(i)};
    // A page object made by class name joins its notebook page.
    wxWindow* page = m_slots[static_cast<size_t>(id)].page;
    if (page && tab->GetParent() != page) {
        tab->Reparent(page);
        if (!page->GetSizer())
            page->SetSizer(new wxBoxSizer(wxHORIZONTAL));
        tab->Show();
    }
}

void CNoteBook::Init(wxWindow* parent)
{
    if (m_initialised)
        return;
    TakePages(parent ? parent : GetParent());
    RemovePagesWithoutTab();
    if (CTabBase* first = FindTabById(CTabBase::kPageImport)) {
        const int index = FindPageByText(first->GetPageName(), false);
        if (index >= 0) {
            SetSelection(static_cast<size_t>(index));
            ActivatePage(CTabBase::kPageImport);
        }
    }
    m_initialised = true;
}

size_t CNoteBook::RemovePagesWithoutTab()
{
    size_t i = 0;
    while (i < GetPageCount()) {
        if (FindTabByName(GetPageText(i)))
            ++i;
        else
            RemovePage(i); // the page window stays, owned by the notebook's window tree
    }
    return GetPageCount();
}

int CNoteBook::FindPageByText(const wxString& text, bool last) const
{
    int found = -1;
    for (size_t i = 0; i < GetPageCount(); ++i) {
        if (GetPageText(i) == text) {
            found = static_cast<int>(i);
            if (!last)
                break;
        }
    }
    return found;
}

const CNoteBook::SPageSlot* CNoteBook::SlotOf(const CTabBase* tab) const
{
    const int id = tab->GetPageId();
    if (id < 0 || id >= static_cast<int>(m_slots.size()))
        return nullptr;
    return &m_slots[static_cast<size_t>(id)];
}

wxWindow* CNoteBook::GetPageWindow(int pageId) const
{
    if (pageId < 0 || pageId >= static_cast<int>(m_slots.size()))
        return nullptr;
    return m_slots[static_cast<size_t>(pageId)].page;
}

CTabBase* CNoteBook::FindTabByName(const wxString& name) const
{
    auto it = std::find_if(m_tabs.begin(), m_tabs.end(), [&](CTabBase* t) { return t->GetPageName() == name; });
    return it == m_tabs.end() ? nullptr : *it;
}

CTabBase* CNoteBook::FindTabById(int pageId) const
{
    auto it = std::find_if(m_tabs.begin(), m_tabs.end(), [&](CTabBase* t) { return t->GetPageId() == pageId; });
    return it == m_tabs.end() ? nullptr : *it;
}

void CNoteBook::ActivatePage(int pageId)
{
    m_currentPageId = pageId;
    for (CTabBase* tab : m_tabs) {
        const SPageSlot* slot = SlotOf(tab);
        // A page that another window holds now (the simple page, which the
        // view shows itself in simple mode) stays where it is.
        const bool inSlot = slot && slot->page && tab->GetParent() == slot->page;
        wxSizer* sizer = inSlot ? slot->page->GetSizer() : nullptr;
        const bool active = tab->GetPageId() == pageId;
        tab->SetActive(active);
        if (!active) {
            if (sizer)
                sizer->Detach(tab);
        } else if (sizer && !sizer->GetItem(tab, false)) {
            sizer->Add(tab, 1, wxEXPAND | wxALL, 0);
            tab->RelayoutPage();
        }
        Layout();
    }
    if (!m_initialised)
        return;
    CProjectManager* manager = CProjectManager::Get();
    Project::CProject* project = manager ? manager->GetProject() : nullptr;
    if (!project)
        return;
    Project::CSyncScope scope(project);
    project->SetSystemParam(Project::SystemParam::kTabFocus, Project::ParamValue::Int32(pageId));
}

void CNoteBook::SelectPageById(int pageId)
{
    CTabBase* tab = FindTabById(pageId);
    if (!tab)
        return;
    const int index = FindPageByText(tab->GetPageName(), false);
    if (index < 0)
        return;
    // Selecting another page raises the page-changed notification, which
    // activates it. A page that is selected already may not be the active
    // one (inserting pages moves the selection without telling the pages):
    // it is activated here.
    if (index != GetSelection())
        SetSelection(static_cast<size_t>(index));
    if (!m_initialised || m_currentPageId != pageId)
        ActivatePage(pageId);
}

void CNoteBook::ShowTab(CTabBase* tab, bool show)
{
    if (!tab)
        return;
    const int index = FindPageByText(tab->GetPageName(), true);
    if ((index >= 0) == show)
        return;
    const SPageSlot* slot = SlotOf(tab);
    if (!slot || !slot->page)
        return;
    if (!show) {
        slot->page->Hide();
        RemovePage(static_cast<size_t>(index));
        return;
    }
    // Each page keeps its layout index, so pages shown in ascending order
    // come back in the layout's order.
    const size_t at = std::min(slot->index, GetPageCount());
    slot->page->Show();
    InsertPage(at, slot->page, tab->GetPageName(), false, wxBookCtrlBase::NO_IMAGE);
}

void CNoteBook::ShowTabById(int pageId, bool show)
{
    ShowTab(FindTabById(pageId), show);
}

void CNoteBook::SetTabAttached(CTabBase* tab, bool attached)
{
    if (!tab)
        return;
    tab->SetActive(attached);
    const SPageSlot* slot = SlotOf(tab);
    const bool inSlot = slot && slot->page && tab->GetParent() == slot->page;
    wxSizer* sizer = inSlot ? slot->page->GetSizer() : nullptr;
    if (sizer) {
        if (!attached) {
            sizer->Detach(tab);
        } else if (!sizer->GetItem(tab, false)) {
            sizer->Add(tab, 1, wxEXPAND | wxALL, 0);
            tab->RelayoutPage();
        }
    }
    Layout();
}

void CNoteBook::OnPageChanging(wxBookCtrlEvent& event)
{
    // Changing pages is never vetoed; the event goes no further.
    if (event.GetEventObject() != this)
        event.Skip();
}

void CNoteBook::OnPageChanged(wxBookCtrlEvent& event)
{
    event.Skip();
    if (event.GetEventObject() != this || !m_initialised)
        return;
    const int selection = event.GetSelection();
    if (selection < 0 || static_cast<size_t>(selection) >= GetPageCount())
        return;
    if (CTabBase* tab = FindTabByName(GetPageText(static_cast<size_t>(selection))))
        ActivatePage(tab->GetPageId());
}
