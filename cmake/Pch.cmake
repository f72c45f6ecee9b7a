# Precompiled headers (TH_PCH): the wx and gtest headers take much of each compile.
# One header is built per kind of target and reused by the others, which
# share its compile flags.
set(TH_PCH_STD <algorithm> <atomic> <chrono> <cstdio> <cstring> <functional> <memory> <mutex> <string>
    <thread> <vector>)
set(TH_PCH_WX <wx/app.h> <wx/event.h> <wx/log.h> <wx/socket.h> <wx/string.h> <wx/thread.h> <wx/timer.h>)

# The service's layers (all but the first reuse the first one's header).
function(th_pch_layers first)
  target_precompile_headers(${first} PRIVATE ${TH_PCH_STD} ${TH_PCH_WX})
  foreach(t ${ARGN})
    target_precompile_headers(${t} REUSE_FROM ${first})
  endforeach()
endfunction()
