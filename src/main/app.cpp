// Entry point of the program.
#include "app.h"

wxDECLARE_APP(CApp);
wxIMPLEMENT_APP(CApp);
