/*
 * Refers to four window classes through wxCLASSINFO, which makes the linker keep their code, and
 * counts those that the wxWidgets class table finds again under their own name.
 */
#include "keyboard/layout_classes.h"

#include "keyboard/map_view.h"
#include "keyboard/note_attr_graph.h"
#include "keyboard/pnl_keyboard.h"
#include "keyboard/top_panel.h"

namespace Kbd {

int RegisterLayoutClasses()
{
    const wxClassInfo* classes[] = {wxCLASSINFO(CPnlKeyboard), wxCLASSINFO(CTopPanel), wxCLASSINFO(CPnlMapView),
                                    wxCLASSINFO(CPnlNoteAttrGraph)};
    int registered = 0;
    for (const wxClassInfo* info : classes)
        registered += wxClassInfo::FindClass(info->GetClassName()) == info;
    return registered;
}

} // namespace Kbd
