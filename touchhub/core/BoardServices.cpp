#include "BoardServices.h"

#include <atomic>

namespace
{
// In force when nothing is installed (before start-up, after shut-down).
CFixedScreenServices s_none(0, 0);
std::atomic<CBoardServices*> s_services{nullptr};
}

CBoardServices& BoardServices()
{
    CBoardServices* s = s_services.load();
    return s ? *s : s_none;
}

void SetBoardServices(CBoardServices* services) { s_services = services; }
