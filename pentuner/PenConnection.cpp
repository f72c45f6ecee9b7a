// This tool's side of the conversation: size reports and the service's end.
#include "MyApp.h"
#include "MyClient.h"
#include "SizeRules.h"

#include <cstdio>

bool MyConnection::OnAdvise(const wxString&, const wxString&, const void* data, size_t size, wxIPCFormat)
{
    const int value = ParseSizePayload(data, size);
    std::printf("data:%d\n", value);
    wxGetApp().ChangeCursor(value);
    return true;
}

bool MyConnection::OnDisconnect()
{
    std::printf("oNDisconnect()\n");
    wxGetApp().CloseDialog();
    return true;
}
