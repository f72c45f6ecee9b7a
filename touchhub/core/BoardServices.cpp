/*
 * Keeps the installed services pointer and the 0x0 do-nothing fallback used without one.
 */
#include "BoardServices.h"

namespace
{
CFixedScreenServices s_none(0, 0);
}

std::atomic<CBoardServices*> BoardServicesInForce::g_pInstalled{nullptr};

CBoardServices& BoardServicesInForce::None() { return s_none; }

void SetBoardServices(CBoardServices* services) { BoardServicesInForce::g_pInstalled = services; }
