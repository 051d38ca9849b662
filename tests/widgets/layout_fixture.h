// Loads layouts from memory into the global resource system, with the
// widget handlers registered.
#pragma once

#include "widgets/xml_handlers.h"

#include <gtest/gtest.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

// A failed ASSERT leaves only this function; the calling test runs on.
inline void LoadLayout(const wxString& name, const wxString& objects)
{
    // The static's initialiser runs once per process, so later calls don't register the handlers
    // again.
    static bool handlers = [] {
        wxXmlResource::Get()->InitAllHandlers();
        RegisterWidgetXmlHandlers();
        return true;
    }();
    (void)handlers;
    wxStringInputStream stream("<?xml version=\"1.0\"?><resource version=\"2.5.3.0\" "
                               "xmlns=\"http://www.wxwidgets.org/wxxrc\">" +
                               objects + "</resource>");
    // On the heap because LoadDocument takes ownership of it.
    auto* doc = new wxXmlDocument;
    ASSERT_TRUE(doc->Load(stream));
    // Drops an earlier document of this name, so its objects can't be found instead.
    wxXmlResource::Get()->Unload(name);
    ASSERT_TRUE(wxXmlResource::Get()->LoadDocument(doc, name));
}
