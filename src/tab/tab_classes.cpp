#include "tab/tab_classes.h"

#include "tab/tab_base.h"
#include "tab/tab_encode.h"
#include "tab/tab_equalizer.h"
#include "tab/tab_equalizer_graph.h"
#include "tab/tab_import.h"
#include "tab/tab_instrument.h"
#include "tab/tab_loop.h"
#include "tab/tab_samp_preset.h"
#include "tab/tab_simple.h"
#include "tab/tab_start.h"
#include "tab/tab_start2nd.h"
#include "tab/tab_synth.h"

void RegisterTabClasses()
{
    // Naming the class information pulls each class's code into the program;
    // the addresses are stored where the optimiser can't drop them, else a
    // page that nothing else names would be left out of the program's link.
    static const wxClassInfo* const classes[] = {
        wxCLASSINFO(CTabBase),
        wxCLASSINFO(CTabEncode),
        wxCLASSINFO(CEntryList),
        wxCLASSINFO(CTabEqualizer),
        wxCLASSINFO(CEqResponseGraph),
        wxCLASSINFO(CTabImport),
        wxCLASSINFO(CTabInstrument),
        wxCLASSINFO(CTabLoop),
        wxCLASSINFO(CTabStart),
        wxCLASSINFO(CTabStart2nd),
        wxCLASSINFO(CTabSampPreset),
        wxCLASSINFO(CTabSynth),
        wxCLASSINFO(CTabSimple),
    };
    [[maybe_unused]] static const wxClassInfo* volatile kept = nullptr;
    for (const wxClassInfo* info : classes)
        kept = info;
}
