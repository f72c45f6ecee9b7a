#include "AboutDialog.h"

#include "ToolSupport.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

using ToolSupport::Tr;

namespace
{
const int ID_ABOUT_OK = 8001;
const int kWidth = 468;
const int kHeight = 233;
const int kLogoHeight = 66;
// Left and right of the text lines.
const int kMargin = 12;

const char* const kLines[4] = {
    "版权所有 (C) Morvane 保留所有权利",
    "屏幕校准工具: 请依次点击屏幕上的红色目标",
    "技术支持: 请联系您的经销商\t服务时间: 工作日",
    "说明书: 见产品包装\t版本: 0.1",
};
}

wxBEGIN_EVENT_TABLE(AboutDialog, wxDialog)
    EVT_CLOSE(AboutDialog::OnClose)
    EVT_BUTTON(ID_ABOUT_OK, AboutDialog::OnOK)
    EVT_PAINT(AboutDialog::OnPaint)
wxEND_EVENT_TABLE()

AboutDialog::AboutDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                         const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog")
{
    SetTitle(Tr("关于我们"));
    wxStaticText** lines[4] = {&m_pLine1, &m_pLine2, &m_pLine3, &m_pLine4};
    for (int i = 0; i < 4; ++i)
    {
        *lines[i] = new wxStaticText(this, wxID_ANY, Tr(kLines[i]));
        (*lines[i])->SetForegroundColour(*wxBLACK);
    }
    m_pOKButton = new wxButton(this, ID_ABOUT_OK, Tr("确定"));
    InitState();
    DoLayout();
    // The logo is drawn as it is, from the top-left corner; a missing one leaves the area empty.
    m_pLogo = std::make_unique<wxBitmap>(ToolSupport::LoadBitmapQuietly("Res/Logo.bmp", wxBITMAP_TYPE_BMP));
}

AboutDialog::~AboutDialog() = default;

void AboutDialog::InitState()
{
    SetSize(kWidth, kHeight);
    m_pOKButton->SetFocus();
}

void AboutDialog::DoLayout()
{
    // A line longer than the box wraps inside its margins instead of
    // running out of it.
    auto* inner = new wxBoxSizer(wxVERTICAL);
    inner->Add(kWidth, kLogoHeight);
    for (wxStaticText* line : {m_pLine1, m_pLine2, m_pLine3, m_pLine4})
    {
        line->Wrap(kWidth - 2 * kMargin);
        inner->Add(line, 0, wxEXPAND | wxLEFT | wxRIGHT, kMargin);
        inner->AddSpacer(2);
    }

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(inner, 1, wxEXPAND | wxBOTTOM, 1);
    top->Add(m_pOKButton, 0, wxALIGN_RIGHT | wxALL, 5);
    SetSizer(top, true);
    ToolSupport::GrowToContents(*this);
}

void AboutDialog::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (m_pLogo && m_pLogo->IsOk())
        dc.DrawBitmap(*m_pLogo, 0, 0, false);
}

// Destroying the box also ends its modal loop.
void AboutDialog::End()
{
    if (IsModal())
        EndModal(wxID_OK);
    Destroy();
}

void AboutDialog::OnOK(wxCommandEvent&) { End(); }

void AboutDialog::OnClose(wxCloseEvent&) { End(); }
