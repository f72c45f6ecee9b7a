#include "KVBoardApp.h"
#include "MouseCtrlLinux.h"

#include <cstdio>

wxIMPLEMENT_APP_NO_MAIN(CKVBoardApp);

int main(int argc, char** argv)
{
    // Lines reach a pipe or journal as they are printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The work thread and the main thread both use Xlib.
    InitXThreads();
    return wxEntry(argc, argv);
}
