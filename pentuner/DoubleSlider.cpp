#include "DoubleSlider.h"

#include "ConfigPath.h"
#include "ConfigXML.h"
#include "DriverSetSave.h"
#include "MyApp.h"
#include "SliderRules.h"
#include "TabPanel.h"
#include "ToolSupport.h"

#include <wx/dcclient.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <cstdio>

using namespace SliderRules;

namespace
{
enum
{
    ID_LEFT_THUMB = 9001,
    ID_RIGHT_THUMB = 9002,
};
const char* const kKey = "DriverSet";
const char* const kLeftImage = "Res/driverset_res/Sb1.bmp";
const char* const kRightImage = "Res/driverset_res/Sb2.bmp";
}

wxBEGIN_EVENT_TABLE(MyStaticBitmap, wxStaticBitmap)
    EVT_LEFT_DOWN(MyStaticBitmap::OnLeftDown)
    EVT_MOTION(MyStaticBitmap::OnMotion)
    EVT_LEFT_UP(MyStaticBitmap::OnLeftUp)
wxEND_EVENT_TABLE()

MyStaticBitmap::MyStaticBitmap(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos,
                               const wxSize& size, long style, const wxString& name)
    : wxStaticBitmap(parent, id, bitmap, pos, size, style, name)
{
}

void MyStaticBitmap::OnLeftDown(wxMouseEvent& event)
{
    m_bDragging = true;
    m_iGrabX = event.GetX();
}

void MyStaticBitmap::OnMotion(wxMouseEvent& event)
{
    if (m_bDragging)
        if (auto* slider = dynamic_cast<DoubleSlider*>(GetParent()))
            slider->DragBy(event.GetX(), event.GetY());
}

void MyStaticBitmap::OnLeftUp(wxMouseEvent&)
{
    if (auto* slider = dynamic_cast<DoubleSlider*>(GetParent()))
        slider->StopDragging();
}

wxBEGIN_EVENT_TABLE(DoubleSlider, wxPanel)
    EVT_MOTION(DoubleSlider::OnMotion)
    EVT_LEFT_UP(DoubleSlider::OnLeftUp)
    EVT_PAINT(DoubleSlider::OnPaint)
    EVT_LEAVE_WINDOW(DoubleSlider::OnLeave)
wxEND_EVENT_TABLE()

DoubleSlider::DoubleSlider(wxWindow* parent, wxWindowID id, const wxSize& size, const wxPoint& pos)
    : wxPanel(parent, id, pos, size, wxWANTS_CHARS, "panel")
{
    GetSize(&m_iWidth, &m_iHeight);
    {
        CConfigXML config;
        if (config.Load(kConfigPath))
        {
            const char* section = wxGetApp().WorkType();
            config.GetInt(section, kKey, "VALUE1_T", m_iLow, 0);
            config.GetInt(section, kKey, "VALUE2_T", m_iHigh, 0);
            config.GetInt(section, kKey, "OLD_VALUE1_T", m_iOldLow, 0);
            config.GetInt(section, kKey, "OLD_VALUE2_T", m_iOldHigh, 0);
        }
        config.Close();
    }
    const Geometry g = MakeGeometry(m_iWidth, m_iHeight);
    m_iTrackStart = kTrackStart;
    m_iTrackEnd = g.trackEnd;
    m_iTrackLen = g.trackLen;
    m_iThumbY = g.thumbY;

    const int scaleY = m_iHeight / 2 + 20;
    new wxStaticText(this, wxID_ANY, "0", wxPoint(m_iTrackStart - 5, scaleY), wxSize(30, 20), 0, "staticText");
    new wxStaticText(this, wxID_ANY, wxString::Format("%d", kScaleMax / 2), wxPoint(m_iWidth / 2 - 8, scaleY),
                     wxSize(30, 20), 0, "staticText");
    new wxStaticText(this, wxID_ANY, wxString::Format("%d", kScaleMax), wxPoint(m_iTrackEnd, scaleY),
                     wxSize(30, 20), 0, "staticText");

    const int wordY = m_iHeight / 2 - 40;
    auto* eraser = new wxStaticText(this, wxID_ANY, ToolSupport::Tr("笔擦"), wxPoint(0, wordY), wxDefaultSize, 0,
                                    "staticText");
    m_iEraserW = eraser->GetSize().x;
    auto* pen = new wxStaticText(this, wxID_ANY, ToolSupport::Tr("画笔"), wxPoint(0, wordY), wxDefaultSize, 0,
                                 "staticText");
    m_iPenW = pen->GetSize().x;
    pen->Move(m_iTrackStart - m_iPenW / 2, wordY);
    eraser->Move(m_iTrackEnd - m_iEraserW / 2, wordY);

    m_iLeftX = LeftXOf(m_iLow, m_iTrackLen);
    m_iRightX = RightXOf(m_iHigh, m_iTrackLen);
    Report();

    m_pMiddleLabel = new wxStaticText(this, wxID_ANY, ToolSupport::Tr("鼠标"), wxPoint(0, wordY), wxDefaultSize, 0,
                                      "staticText");
    m_iMiddleW = m_pMiddleLabel->GetSize().x;
    m_pMiddleLabel->Move(MiddleLabelCentre(m_iLeftX, m_iRightX, m_iMiddleW), wordY);

    const wxBitmap left = ToolSupport::LoadBitmapQuietly(kLeftImage, wxBITMAP_TYPE_BMP, true);
    std::printf(left.IsOk() ? "ok\n" : "It seems not ok.\n");
    m_pLeftThumb = new MyStaticBitmap(this, ID_LEFT_THUMB, left, wxPoint(m_iLeftX, m_iThumbY),
                                      wxSize(kThumbW, kThumbH), 0, "sb1");
    const wxBitmap right = ToolSupport::LoadBitmapQuietly(kRightImage, wxBITMAP_TYPE_BMP, true);
    m_pRightThumb = new MyStaticBitmap(this, ID_RIGHT_THUMB, right, wxPoint(m_iRightX, m_iThumbY),
                                       wxSize(kThumbW, kThumbH), 0, "sb2");
}

void DoubleSlider::Report()
{
    if (auto* panel = dynamic_cast<TabPanel*>(GetParent()))
        panel->UpdateLabels(m_iLow, m_iHigh);
}

void DoubleSlider::Save(CDriverSetSave& save) const { save.SetThresholds(m_iLow, SavedHigh(m_iLow, m_iHigh)); }

void DoubleSlider::RestoreDefaults()
{
    m_iLow = m_iOldLow;
    m_iHigh = m_iOldHigh;
    m_iLeftX = LeftXOf(m_iLow, m_iTrackLen);
    m_iRightX = RightXOf(m_iHigh, m_iTrackLen);
    m_pLeftThumb->Move(m_iLeftX, m_iThumbY);
    m_pRightThumb->Move(m_iRightX, m_iThumbY);
    PlaceMiddleLabel();
    Report();
}

void DoubleSlider::DragBy(int x, int)
{
    if (m_pLeftThumb->m_bDragging)
        Drag(x + m_iLeftX - m_pLeftThumb->m_iGrabX);
    else if (m_pRightThumb->m_bDragging)
        Drag(x + m_iRightX - m_pRightThumb->m_iGrabX);
}

void DoubleSlider::OnMotion(wxMouseEvent& event)
{
    if (m_pLeftThumb->m_bDragging)
        Drag(event.GetX() - m_pLeftThumb->m_iGrabX);
    else if (m_pRightThumb->m_bDragging)
        Drag(event.GetX() - m_pRightThumb->m_iGrabX);
}

void DoubleSlider::Drag(int candidate)
{
    const Geometry g = MakeGeometry(m_iWidth, m_iHeight);
    MyStaticBitmap* thumb = nullptr;
    int x = 0;
    if (m_pLeftThumb->m_bDragging)
    {
        const Moved m = DragLeft(candidate, m_iRightX, m_iTrackLen);
        m_iLeftX = x = m.x;
        m_iLow = m.value;
        thumb = m_pLeftThumb;
    }
    else if (m_pRightThumb->m_bDragging)
    {
        const Moved m = DragRight(candidate, m_iLeftX, m_iLow, g);
        m_iRightX = x = m.x;
        m_iHigh = m.value;
        thumb = m_pRightThumb;
    }
    else
        return;
    thumb->Move(x, m_iThumbY);
    PlaceMiddleLabel();
    Report();
}

void DoubleSlider::PlaceMiddleLabel()
{
    const int x = MiddleLabelX(m_iLeftX, m_iRightX, m_iMiddleW, m_iPenW, m_iEraserW,
                               MakeGeometry(m_iWidth, m_iHeight));
    if (x >= 0)
        m_pMiddleLabel->Move(x, m_iHeight / 2 - 40);
}

void DoubleSlider::StopDragging()
{
    m_pLeftThumb->m_bDragging = false;
    m_pRightThumb->m_bDragging = false;
}

void DoubleSlider::OnLeftUp(wxMouseEvent&) { StopDragging(); }

void DoubleSlider::OnLeave(wxMouseEvent&)
{
    const wxPoint mouse = wxGetMousePosition();
    const wxPoint at = GetScreenPosition();
    const wxSize size = GetSize();
    // Moving onto a thumb leaves the panel's own window but not the slider.
    if (!StrictlyInside(mouse.x, mouse.y, at.x, at.y, size.x, size.y))
        StopDragging();
}

void DoubleSlider::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SOLID));
    const int mid = m_iHeight / 2;
    dc.DrawLine(m_iTrackStart - 10, mid, m_iTrackEnd + 10, mid);
    for (int k = 0; k < kTicks; ++k)
    {
        const int x = TickX(k, m_iTrackLen);
        dc.DrawLine(x, mid - 8, x, mid - 15);
    }
}
