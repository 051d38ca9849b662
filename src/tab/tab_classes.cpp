#include "tab/tab_classes.h"

#include "tab/tab_simple.h"

void RegisterTabClasses()
{
    // Naming the class information pulls each class's code into the program.
    static const wxClassInfo* const classes[] = {wxCLASSINFO(CTabSimple)};
    (void)classes;
}
