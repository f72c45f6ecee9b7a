/*
 * Holds the installed sink in an atomic pointer; when none is set, a do-nothing sink answers with
 * no work, refused commands and board type -1.
 */
#include "WorkCommandSink.h"

#include <atomic>

namespace
{
class CNoWork : public CWorkCommandSink
{
public:
    bool IsWorkRunning() override { return false; }
    bool SendWorkCommand(int, int) override { return false; }
    int RunningBoardType() override { return -1; }
};

CNoWork s_none;
std::atomic<CWorkCommandSink*> s_sink{nullptr};
}

CWorkCommandSink& WorkCommandSink()
{
    CWorkCommandSink* s = s_sink.load();
    return s ? *s : s_none;
}

void SetWorkCommandSink(CWorkCommandSink* sink) { s_sink = sink; }
