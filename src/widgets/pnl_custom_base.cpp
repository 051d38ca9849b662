#include "widgets/pnl_custom_base.h"

#include <wx/sizer.h>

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
    const wxSize smallest = sizer->GetMinSize();
    if (requested.x <= 0 || requested.y <= 0)
        SetSize(requested.x > 0 ? requested.x : smallest.x, requested.y > 0 ? requested.y : smallest.y);
    Layout();
}

wxIMPLEMENT_DYNAMIC_CLASS(CPnlCustomBaseXmlHandler, wxXmlResourceHandler);
