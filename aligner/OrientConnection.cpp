// The calibration tool's side of the conversation callbacks.
#include "MyClient.h"
#include "OrientApp.h"
#include "OrientDialog.h"
#include "OrientWin.h"

bool MyConnection::OnAdvise(const wxString&, const wxString&, const void*, size_t, wxIPCFormat)
{
    // Only counted; before OK there is no target window and it is ignored.
    if (OrientDialog* dialog = wxGetApp().GetDialog())
        if (OrientWin* win = dialog->GetTargetWindow())
            win->ChangeImage();
    return true;
}

bool MyConnection::OnDisconnect()
{
    if (OrientDialog* dialog = wxGetApp().GetDialog())
    {
        dialog->CloseDialog();
        wxGetApp().m_pDialog = nullptr;
    }
    return true;
}
