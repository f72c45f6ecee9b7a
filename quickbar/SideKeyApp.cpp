/*
 * Starts the side-key tool. It sets the work folder and the language, refuses a second instance,
 * and reads the board type and its soft-key flag; only then does it connect to the local service.
 * Any failure shows a message and ends the program by returning false from OnInit. On success it
 * creates the one settings dialog and keeps a pointer to it; GetDialog hides that pointer once the
 * dialog is being deleted, so late advises or a disconnect find nothing. Advise forwards to the
 * client, and the destructor deletes the client first, then the locale.
 */
#include "SideKeyApp.h"

#include "BoardList.h"
#include "ConfigPath.h"
#include "ConfigXML.h"
#include "IPCTopics.h"
#include "InstallFolders.h"
#include "MainDialog.h"
#include "MyClient.h"
#include "ProgramLanguage.h"
#include "ToolSupport.h"

#include <wx/image.h>
#include <wx/imagbmp.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include <cstdio>
#include <vector>

namespace
{
const char* const kWorkFolder = kNukFolder;
const char* const kLockName = "quickbar";
const char* const kLockFolder = "/tmp";
const char* const kHost = "127.0.0.1";
const char* const kAboutLine = "quickbar 软快捷设置程序 0.1";
// Global/CurrentRun/TYPE is read through a buffer of this size.
const int kWorkTypeBuffer = 30;

// Shown both when there is no board type and when the connection fails.
void ShowNoHardware()
{
    wxMessageDialog box(nullptr,
                        ToolSupport::Tr("没有发现硬件，请重新连接.\n请确定白板已连接计算机.\n"
                                        "在进行软快捷键设置，请您先启动touchhub服务!"),
                        ToolSupport::Tr("警告"), wxOK | wxICON_ERROR);
    box.ShowModal();
}

// Flag/Is_Had_Hand of the board's section: -1 when the Flag element has no
// such attribute, 0 without the element or the section.
int ReadHasHand(const wxString& workType)
{
    // A failed load is reported as 0, not as this -1 start value.
    int hand = -1;
    CConfigXML config;
    if (config.Load(kConfigPath))
        config.GetInt(workType.mb_str(), "Flag", "Is_Had_Hand", hand, 0);
    else
        hand = 0;
    // Close runs whether or not the load worked.
    config.Close();
    return hand;
}
}

SideKeyApp::SideKeyApp() : m_checker(kLockName, kLockFolder) {}

SideKeyApp::~SideKeyApp()
{
    // The client ends its conversation on the way out.
    delete m_pClient;
    m_pClient = nullptr;
    delete m_pLocale;
    m_pLocale = nullptr;
}

bool SideKeyApp::OnInit()
{
    // Line buffering makes each printf line appear at once.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    ToolSupport::EnterWorkFolder(kWorkFolder);
    std::printf("%s\n", kWorkFolder);
    // If the system language's catalogs cannot be added, English (US) is tried instead, and that
    // result is not checked.
    if (!SetLanguage(wxLocale::GetSystemLanguage()))
        SetLanguage(wxLANGUAGE_ENGLISH_US);
    // This is needed before MainDialog loads its icon with wxBITMAP_TYPE_ICO.
    wxImage::AddHandler(new wxICOHandler);

    // Returning false from OnInit ends the program before any window is made.
    if (ToolSupport::AnotherInstanceRuns(m_checker))
        return false;

    // A tool that ends anyway (no board, a board without soft keys) decides
    // it before connecting: connecting would end another tool's conversation.
    const wxString workType = ToolSupport::ReadWorkType(kWorkTypeBuffer);
    // An empty work type skips the file read.
    const int hasHand = workType.empty() ? 0 : ReadHasHand(workType);
    if (workType.empty())
    {
        std::printf("workType:\n");
        ShowNoHardware();
        return false;
    }
    // Only exactly 1 ends the program here; 0, -1 and any other value go on.
    if (hasHand == 1)
    {
        std::printf("workType:%s\n", static_cast<const char*>(workType.mb_str()));
        wxMessageDialog box(nullptr, ToolSupport::Tr("您当前所使用的白板不带软快捷键.\n无需进行设置."),
                            ToolSupport::Tr("警告"), wxOK | wxICON_EXCLAMATION);
        box.ShowModal();
        return false;
    }

    // On failure the client object is kept, and the destructor deletes it.
    if (!ConnectToServer())
    {
        ShowNoHardware();
        return false;
    }
    m_strWorkType = workType;
    std::printf("workType:%s\n", static_cast<const char*>(m_strWorkType.mb_str()));
    // This must follow the assignment of m_strWorkType, since it looks the board up by that name.
    SetKeyCount();

    // The dialog has no parent and stays the main window until Set hands the top-window role to
    // the key window.
    m_pDialog = new MainDialog(nullptr, wxID_ANY, ToolSupport::Tr("软快捷设置程序"));
    m_pDialog->Centre(wxBOTH);
    m_pDialog->Show();
    return true;
}

bool SideKeyApp::SetLanguage(int language)
{
    // The old locale is deleted before its successor is made, so at most one exists at a time.
    delete m_pLocale;
    m_pLocale = ProgramLanguage::NewLocale(language);
    if (ProgramLanguage::AddCatalog(m_pLocale, ProgramLanguage::kCatalog))
        return true;
    // Returns true if either catalog was added.
    return ProgramLanguage::AddCatalog(m_pLocale, ProgramLanguage::kFallbackCatalog);
}

bool SideKeyApp::ConnectToServer()
{
    const int port = ToolSupport::ReadPort();
    // The port is passed as its decimal text, as the service name.
    const wxString service = wxString::Format("%d", port);
    std::printf("aa\n");
    m_pClient = new MyClient;
    m_pClient->Connect(kHost, service, IPCTopic::kSideKey);
    if (!m_pClient->m_pConnection)
    {
        std::printf("Failed to make connection to server\n");
        return false;
    }
    return true;
}

void SideKeyApp::Advise(int n, bool start)
{
    // Nothing is sent when there is no client; note that the arguments are passed on in swapped
    // order.
    if (m_pClient)
        m_pClient->Advise(start, n);
}

void SideKeyApp::SetKeyCount() { m_iKeyCount = FindWorkType(m_strWorkType.utf8_str()).sideKeyAdvises; }

MainDialog* SideKeyApp::GetDialog() const
{
    // The scheduled-for-destruction test catches a dialog after Destroy but before the idle-time
    // deletion.
    if (!m_pDialog || m_pDialog->IsBeingDeleted() || IsScheduledForDestruction(m_pDialog))
        return nullptr;
    return m_pDialog;
}

void SideKeyApp::CloseDialog()
{
    if (MainDialog* dialog = GetDialog())
        dialog->CloseDialog();
    // The pointer is cleared even when GetDialog already returned null.
    m_pDialog = nullptr;
}

void SideKeyApp::DialogGone(const MainDialog* dialog)
{
    // Only the dialog the app tracks clears the pointer.
    if (m_pDialog == dialog)
        m_pDialog = nullptr;
}

int SideKeyApp::FilterEvent(wxEvent& event)
{
    // Every event passes through this filter; the handling itself lives in ToolSupport.
    return ToolSupport::FilterAboutKey(event, ToolSupport::Tr(kAboutLine));
}
