/*
 * Creates the composite panels, either directly or from a layout through the XML handler. The
 * handler takes the instance made for the subclass attribute, or makes a plain panel, then creates
 * the window before its children, which need it as their parent.
 */
#include "widgets/pnl_custom_base.h"

#include <wx/sizer.h>
#include <wx/xml/xml.h>

wxIMPLEMENT_DYNAMIC_CLASS(CPnlCustomBase, wxWindow);

bool CPnlCustomBase::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                            long style)
{
    wxWindow::Create(parent, id, pos, size, style, "panel");
    return true;
}

void CPnlCustomBase::InstallSizer(wxSizer* sizer, const wxSize& requested)
{
    SetSizer(sizer);
    // Counts what the sizer holds now, so derived panels add their children first. A request of
    // (200, -1) with a smallest size of (150, 24) gives 200 by 24.
    const wxSize smallest = sizer->GetMinSize();
    if (requested.x <= 0 || requested.y <= 0)
        SetSize(requested.x > 0 ? requested.x : smallest.x, requested.y > 0 ? requested.y : smallest.y);
    Layout();
}

wxIMPLEMENT_DYNAMIC_CLASS(CPnlCustomBaseXmlHandler, wxXmlResourceHandler);

CPnlCustomBaseXmlHandler::CPnlCustomBaseXmlHandler()
{
    AddWindowStyles();
}

bool CPnlCustomBaseXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, "CPnlCustomBase");
}

wxObject* CPnlCustomBaseXmlHandler::DoCreateResource()
{
    // The subclass may name any registered class: check it without a static cast.
    auto* panel = dynamic_cast<CPnlCustomBase*>(m_instance);
    if (m_instance && !panel) {
        ReportError(
            wxString::Format("\"%s\" is not a custom panel", m_instance->GetClassInfo()->GetClassName()));
        // The loader made it from the subclass attribute: nobody else owns it.
        if (m_node->GetAttribute("subclass") == m_instance->GetClassInfo()->GetClassName())
            delete m_instance;
        return nullptr;
    }
    if (!panel)
        panel = new CPnlCustomBase;
    // Hiding comes before Create so that the window is created hidden and does not flash up.
    if (GetBool("hidden", 0))
        panel->Hide();
    panel->Create(m_parentAsWindow, GetID(), GetPosition(), GetSize(), GetStyle("style", 0));
    SetupWindow(panel);
    CreateChildren(panel);
    panel->SetId(GetID());
    return panel;
}
