// Program entry: hands the command line to the toolkit.
#include "OrventoApp.h"

wxIMPLEMENT_APP(OrventoApp);
