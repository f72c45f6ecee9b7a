// The side-key tool's two callbacks of the shared conversation class.
#include "MainDialog.h"
#include "MyClient.h"
#include "SideKeyApp.h"
#include "SideKeyWin.h"

#include <cstdio>

bool MyConnection::OnAdvise(const wxString&, const wxString&, const void*, size_t, wxIPCFormat)
{
    // Advises before Set or after the end find no window.
    if (MainDialog* dialog = wxGetApp().GetDialog())
        if (dialog->m_pKeyWin)
            dialog->m_pKeyWin->NextKey();
    std::printf("Onadvise\n");
    return true;
}

bool MyConnection::OnDisconnect()
{
    std::printf("oNDisconnect()\n");
    wxGetApp().CloseDialog();
    return true;
}
