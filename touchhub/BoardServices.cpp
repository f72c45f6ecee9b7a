/*
 * Keeps the process-wide services object behind an atomic pointer and hands it out through
 * BoardServices(). While none is installed, a do-nothing CNoServices answers instead, so callers
 * always get a usable reference. Passing null to SetBoardServices returns to that fallback.
 */
#include "BoardServices.h"

#include <atomic>

namespace
{
// In force when nothing is installed (before start-up, after shut-down).
class CNoServices : public CBoardServices
{
public:
    void PostCommand(int) override {}
    void SendToClient(const wxString&) override {}
    void OnSend(const char*, int) override {}
    void SendConnectToSoft(bool) override {}
    // There is no socket to create, so this reports failure.
    bool CreateDualSock(int) override { return false; }
    void SendDualPointer(int, int, int) override {}
    void SendDualValues(int, int, int, int) override {}
    void DestroyDualSock() override {}
    void ReloadConversion() override {}
    void StopTimer(int) override {}
    void GetScreenSize(int& width, int& height) override
    {
        width = 0;
        height = 0;
    }
};

CNoServices s_none;
std::atomic<CBoardServices*> s_services{nullptr};
}

CBoardServices& BoardServices()
{
    CBoardServices* s = s_services.load();
    return s ? *s : s_none;
}

void SetBoardServices(CBoardServices* services) { s_services = services; }
