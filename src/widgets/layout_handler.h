// The common creation step of the layout handlers of the drawn widgets and
// the custom panels: objects of one generic class whose subclass attribute
// names the registered class to create.
#pragma once

#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

template <class T> class TLayoutHandler : public wxXmlResourceHandler {
public:
    explicit TLayoutHandler(const wxString& className) : m_className(className) { AddWindowStyles(); }

    bool CanHandle(wxXmlNode* node) override { return IsOfClass(node, m_className); }

    wxObject* DoCreateResource() override
    {
        // The subclass may name any registered class: check it without a static cast.
        auto* window = dynamic_cast<T*>(m_instance);
        if (m_instance && !window) {
            const wxString made = m_instance->GetClassInfo()->GetClassName();
            ReportError(wxString::Format("\"%s\" is not a %s", made, m_className));
            // The loader made it from the subclass attribute: nobody else owns it.
            if (m_node->GetAttribute("subclass") == made)
                delete m_instance;
            return nullptr;
        }
        if (!window)
            window = new T;
        if (GetBool("hidden", 0))
            window->Hide();
        window->Create(m_parentAsWindow, GetID(), GetPosition(), GetSize(), GetStyle("style", 0));
        SetupWindow(window);
        CreateChildren(window);
        window->SetId(GetID());
        return window;
    }

private:
    wxString m_className;
};
