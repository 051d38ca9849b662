// The base of the program's composite panels: a plain window with keyboard
// navigation among its children (Tab and Shift+Tab move the focus, focus
// given to the panel goes on to its last focused child) and one creation
// step that derived panels override. Layouts create the subclasses by class
// name through CPnlCustomBaseXmlHandler.
#pragma once

#include <wx/containr.h>
#include <wx/window.h>
#include <wx/xrc/xmlres.h>

class CPnlCustomBase : public wxNavigationEnabled<wxWindow> {
public:
    CPnlCustomBase() = default;

    // Creates the native window, named "panel". Derived panels build their
    // children after it and report success whatever the toolkit reported,
    // so the layout handler always goes on with the window setup.
    virtual bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize, long style = 0);

protected:
    // Makes the sizer the panel's and lays it out; a side that the creation
    // left at its default takes the sizer's smallest size.
    void InstallSizer(wxSizer* sizer, const wxSize& requested);

private:
    wxDECLARE_DYNAMIC_CLASS(CPnlCustomBase);
};

// Creates layout objects of class "CPnlCustomBase"; the subclass attribute
// names the registered class to create.
class CPnlCustomBaseXmlHandler : public wxXmlResourceHandler {
public:
    CPnlCustomBaseXmlHandler();
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;

private:
    wxDECLARE_DYNAMIC_CLASS(CPnlCustomBaseXmlHandler);
};
