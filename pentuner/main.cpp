/*
 * Makes MyApp the application object that wxWidgets creates and starts from the program's entry
 * point.
 */
#include "MyApp.h"

wxIMPLEMENT_APP(MyApp);
