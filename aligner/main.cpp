/*
 * Makes OrientApp the application and supplies the program's entry point.
 */
#include "OrientApp.h"

wxIMPLEMENT_APP(OrientApp);
