/*
 * Holds one function whose static table refers to the class information of five graph classes; it
 * does no work when called, the references themselves are what counts.
 */
#include "panel/graph/graph_classes.h"

#include "panel/graph/pnl_graph_axis.h"
#include "panel/graph/pnl_wave_graph.h"
#include "panel/graph/pnl_wave_plot.h"

void RegisterGraphClasses()
{
    // Naming the class information pulls each class's code into the program.
    static const wxClassInfo* const classes[] = {wxCLASSINFO(CPnlWavePlot), wxCLASSINFO(CPnlWaveGraph),
                                                 wxCLASSINFO(CPnlGraphXAxisManager),
                                                 wxCLASSINFO(CPnlGraphYAxisManager),
                                                 wxCLASSINFO(CAxisToggleButton)};
    (void)classes;
}
