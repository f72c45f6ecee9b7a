#include "ToolSupport.h"

#include "ConfigPath.h"
#include "ConfigXML.h"
#include "ProgramLanguage.h"

#include <wx/artprov.h>
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/snglinst.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/window.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace ToolSupport
{
wxString Tr(const char* utf8) { return wxGetTranslation(wxString::FromUTF8(utf8)); }

// wxLogNull hides the error box when the folder is missing; the result is ignored.
void EnterWorkFolder(const char* folder)
{
    wxLogNull quiet;
    wxSetWorkingDirectory(folder);
}

// The old locale is deleted before the new one is made. When the main catalog cannot be added, the
// fallback catalog is tried, and its result is returned.
bool SetLanguage(wxLocale*& locale, int language)
{
    delete locale;
    locale = nullptr;
    std::printf("ll %d\n", language);
    locale = ProgramLanguage::NewLocale(language);
    if (ProgramLanguage::AddCatalog(locale, ProgramLanguage::kCatalog))
        return true;
    std::printf("false \n");
    return ProgramLanguage::AddCatalog(locale, ProgramLanguage::kFallbackCatalog);
}

bool AnotherInstanceRuns(wxSingleInstanceChecker& checker)
{
    if (!checker.IsAnotherRunning())
        return false;
    ShowMessage(Tr("已有一个相同的实例在运行中"), wxOK | wxCENTRE);
    return true;
}

void ShowNoHardware()
{
    wxMessageDialog box(nullptr, Tr("没有发现硬件，请重新连接.\n请确定白板已连接计算机.\n请先开启touchhub服务!"),
                        Tr("警告"), wxOK | wxICON_ERROR);
    box.ShowModal();
}

// The icon comes from the wxICON_* bits of style. There is only ever an OK button, whatever else
// style asks for. The dialog is centred only with wxCENTRE, and the ShowModal result is returned.
int ShowMessage(const wxString& text, long style, wxWindow* parent)
{
    // A dialog of its own: wx's generic box, widened after its layout,
    // opens at the corner of the screen instead of its middle.
    wxDialog box(parent, wxID_ANY, Tr("提示"));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    if (const long iconFlag = style & wxICON_MASK)
    {
        const wxBitmap icon = wxArtProvider::GetMessageBoxIcon(static_cast<int>(iconFlag));
        if (icon.IsOk())
            row->Add(new wxStaticBitmap(&box, wxID_ANY, icon), 0, wxRIGHT, 15);
    }
    row->Add(new wxStaticText(&box, wxID_ANY, text), 1, wxALIGN_CENTER_VERTICAL);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(row, 1, wxEXPAND | wxALL, 15);
    top->Add(box.CreateSeparatedButtonSizer(wxOK), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    // The stock OK button gets the translated label.
    if (wxWindow* ok = box.FindWindow(wxID_OK))
        ok->SetLabel(Tr("确定"));
    box.SetSizerAndFit(top);
    if (style & wxCENTRE)
        box.Centre(wxBOTH);
    return box.ShowModal();
}

void ShowSaveFailed(wxWindow* parent)
{
    ShowMessage(Tr("设置保存失败，请检查配置文件."), wxOK | wxICON_ERROR | wxCENTRE, parent);
}

// Looks at direct children only; each modal one returns wxID_CANCEL.
void EndModalChildren(wxWindow& window)
{
    for (wxWindow* child : window.GetChildren())
        if (auto* box = dynamic_cast<wxDialog*>(child); box && box->IsModal())
            box->EndModal(wxID_CANCEL);
}

void SetDialogKeys(wxDialog& dialog, wxButton& ok, int cancelId)
{
    ok.SetDefault();
    dialog.SetEscapeId(cancelId);
}

int ReadPort()
{
    int port = 0;
    CConfigXML config;
    if (config.Load(kConfigPath))
        config.GetInt("Global", "port", "num", port, 4869);
    else
        port = 4869;
    config.Close();
    return port;
}

// A size of 0 or less still gets a one-byte buffer, which gives an empty string. The last byte is
// forced to NUL so the text ends even when the buffer was filled. The bytes are converted with the
// C library's charset.
wxString ReadWorkType(int size)
{
    std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 1), '\0');
    CConfigXML config;
    if (config.Load(kConfigPath))
        config.GetAttribute("Global", "CurrentRun", "TYPE", buffer.data(), static_cast<int>(buffer.size()));
    config.Close();
    buffer.back() = '\0';
    return wxString(buffer.data(), wxConvLibc);
}

int FilterAboutKey(wxEvent& event, const wxString& aboutLine)
{
    if (event.GetEventType() != wxEVT_KEY_DOWN)
        return -1;
    const auto& key = static_cast<wxKeyEvent&>(event);
    if (key.GetModifiers() != (wxMOD_CONTROL | wxMOD_ALT) || key.GetKeyCode() != 'I')
        return -1;
    // The box sees the keys too: the chord pressed in it opens no second one.
    static bool shown = false;
    if (!shown)
    {
        shown = true;
        ShowMessage(aboutLine, wxOK | wxCENTRE);
        shown = false;
    }
    return 1;
}

// Each dimension takes the larger of need and have, so the window never shrinks. Layout runs even
// when no size changed.
void GrowToContents(wxWindow& window)
{
    wxSizer* sizer = window.GetSizer();
    if (!sizer)
        return;
    const wxSize need = sizer->GetMinSize();
    const wxSize have = window.GetClientSize();
    if (need.x > have.x || need.y > have.y)
        window.SetClientSize(wxSize(std::max(need.x, have.x), std::max(need.y, have.y)));
    window.Layout();
}

// The existence check comes first. wxLogNull covers only the load, which yields an invalid bitmap
// on failure. The mask makes pure white pixels transparent.
wxBitmap LoadBitmapQuietly(const char* path, int type, bool whiteTransparent)
{
    wxBitmap bitmap;
    if (!wxFileExists(path))
        return bitmap;
    {
        wxLogNull quiet;
        if (!bitmap.LoadFile(path, static_cast<wxBitmapType>(type)) || !bitmap.IsOk())
            return wxBitmap();
    }
    if (whiteTransparent)
        bitmap.SetMask(new wxMask(bitmap, *wxWHITE));
    return bitmap;
}
}
