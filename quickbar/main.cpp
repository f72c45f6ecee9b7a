/*
 * wxIMPLEMENT_APP makes SideKeyApp the application and supplies the entry point.
 */
#include "SideKeyApp.h"

wxIMPLEMENT_APP(SideKeyApp);
