#include "tab/tab_classes.h"

#include "tab/tab_base.h"
#include "tab/tab_simple.h"

void RegisterTabClasses()
{
    // Naming the class information pulls each class's code into the program.
    static const wxClassInfo* const classes[] = {
        wxCLASSINFO(CTabBase),
        wxCLASSINFO(CTabSimple),
    };
    (void)classes;
}
