// The real service, serving boards the shipped device table does not list:
// each "--board VID:PID:KIND:TYPE:BAUD" (VID and PID in hex) is added before
// discovery starts, so an emulated board of any class is found and run.
#include "KVBoardApp.h"
#include "KVBoardNotifyBase.h"
#include "MouseCtrlLinux.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
struct BoardArg
{
    unsigned vid, pid;
    int kind, type, baud;
};

std::vector<BoardArg>& Boards()
{
    static std::vector<BoardArg> boards;
    return boards;
}

bool ParseBoard(const char* text, BoardArg& board)
{
    char end = 0;
    return std::sscanf(text, "%x:%x:%d:%d:%d%c", &board.vid, &board.pid, &board.kind, &board.type, &board.baud,
                       &end) == 5;
}
}

class CTestBoardApp : public CKVBoardApp
{
    void AddBoards(CKVBoardNotifyBase& notify) override
    {
        for (const BoardArg& b : Boards())
            notify.AddSupportedDevice(static_cast<int>(b.vid), static_cast<int>(b.pid), b.kind, b.type, b.baud);
    }
};

// The service's code reaches its app as a CKVBoardApp.
CKVBoardApp& wxGetApp() { return *static_cast<CKVBoardApp*>(wxApp::GetInstance()); }

namespace
{
wxAppConsole* CreateTestBoardApp()
{
    wxAppConsole::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "e2e_touchhub_board");
    return new CTestBoardApp;
}
wxAppInitializer s_initializer(CreateTestBoardApp);
}

int main(int argc, char** argv)
{
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--board") == 0 && i + 1 < argc)
        {
            BoardArg board{};
            if (!ParseBoard(argv[++i], board))
            {
                std::fprintf(stderr, "bad --board '%s': want VID:PID:KIND:TYPE:BAUD\n", argv[i]);
                return 2;
            }
            Boards().push_back(board);
        }
        else
            rest.push_back(argv[i]);
    }
    rest.push_back(nullptr);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    InitXThreads();
    int n = static_cast<int>(rest.size()) - 1;
    return wxEntry(n, rest.data());
}
