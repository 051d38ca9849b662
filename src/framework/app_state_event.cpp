/*
 * Defines the two event types and the marker text that means "no text", and maps state codes to
 * names for diagnostics.
 */
#include "app_state_event.h"

wxDEFINE_EVENT(EVT_APP_STATE, CEventAppState);
wxDEFINE_EVENT(EVT_JOB_CANCEL, wxCommandEvent);

const wxString CEventAppState::kNoText = "____undefined____";

namespace Progress {

wxString StateName(int state)
{
    static const char* const kNames[] = {"Idle",           "Project opened",
                                         "Generating",     "Generate complete",
                                         "Downloading",    "Download complete",
                                         "Project closed", "Error",
                                         "Cancel",         "Cnt"};
    // kStateCount itself, 9, passes the check: the table has ten entries, the last being "Cnt".
    if (state < 0 || state > kStateCount)
        return "Unknown";
    return kNames[state];
}

} // namespace Progress
