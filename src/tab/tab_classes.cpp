#include "tab/tab_classes.h"

#include "tab/tab_base.h"
#include "tab/tab_encode.h"
#include "tab/tab_equalizer.h"
#include "tab/tab_equalizer_graph.h"
#include "tab/tab_instrument.h"
#include "tab/tab_simple.h"

void RegisterTabClasses()
{
    // Naming the class information pulls each class's code into the program.
    static const wxClassInfo* const classes[] = {
        wxCLASSINFO(CTabBase),
        wxCLASSINFO(CTabEncode),
        wxCLASSINFO(CEntryList),
        wxCLASSINFO(CTabEqualizer),
        wxCLASSINFO(CEqResponseGraph),
        wxCLASSINFO(CTabInstrument),
        wxCLASSINFO(CTabSimple),
    };
    (void)classes;
}
