/*
 * Hooks two handlers into the layout loader, remembering which resource systems already have them.
 */
#include "widgets/xml_handlers.h"

#include "widgets/pnl_custom_base.h"
#include "widgets/widget_base.h"

#include <wx/xrc/xmlres.h>

#include <set>

void RegisterWidgetXmlHandlers(wxXmlResource* resource)
{
    if (!resource)
        resource = wxXmlResource::Get();
    static std::set<wxXmlResource*> registered;
    if (!registered.insert(resource).second)
        return;
    // The resource system takes ownership of its handlers and deletes them.
    resource->AddHandler(new CPnlCustomBaseXmlHandler);
    resource->AddHandler(new CWidgetBaseXmlHandler);
}
