/*
 * A slider panel with two bitmap thumbs over a drawn track, whose thumb positions and low and high
 * values live in the CSizeThresholds it is given by reference. Each thumb forwards its mouse down,
 * motion and up events to the parent DoubleSlider, which names the thumb to the thresholds, moves
 * whichever thumb they say moved along with the middle label, and reports Low and High to a
 * TabPanel parent. The constructor reads the slider settings for the panel's size before anything
 * reads Geometry. A drag ends on a button release over a thumb or the panel, or when the pointer
 * leaves the panel's screen rectangle.
 */
#include "DoubleSlider.h"

#include "ConfigPath.h"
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

// The x is relative to the thumb's own window, since wx gives mouse positions in the coordinates
// of the window that received the event.
void MyStaticBitmap::OnLeftDown(wxMouseEvent& event)
{
    // dynamic_cast gives null when the parent is not a DoubleSlider, so the event is then ignored.
    if (auto* slider = dynamic_cast<DoubleSlider*>(GetParent()))
        slider->PressOn(this, event.GetX());
}

void MyStaticBitmap::OnMotion(wxMouseEvent& event)
{
    // The other thumb, not dragging, ignores the pointer passing over it.
    if (auto* slider = dynamic_cast<DoubleSlider*>(GetParent()))
        if (slider->Dragging(this))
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

DoubleSlider::DoubleSlider(wxWindow* parent, wxWindowID id, CSizeThresholds& thresholds, const wxSize& size,
                           const wxPoint& pos)
    : wxPanel(parent, id, pos, size, wxWANTS_CHARS, "panel"), m_thresholds(thresholds)
{
    int width = 0, height = 0;
    GetSize(&width, &height);
    // Given the panel's size; Geometry below, and every thumb and label position after it, depend
    // on this read.
    m_thresholds.ReadSlider(kConfigPath, wxGetApp().WorkType(), width, height);
    const Geometry& g = m_thresholds.Geometry();

    // The scale numbers sit 20 pixels below the middle line, where OnPaint draws the track.
    const int scaleY = height / 2 + 20;
    new wxStaticText(this, wxID_ANY, "0", wxPoint(kTrackStart - 5, scaleY), wxSize(30, 20), 0, "staticText");
    new wxStaticText(this, wxID_ANY, wxString::Format("%d", kScaleMax / 2), wxPoint(width / 2 - 8, scaleY),
                     wxSize(30, 20), 0, "staticText");
    new wxStaticText(this, wxID_ANY, wxString::Format("%d", kScaleMax), wxPoint(g.trackEnd, scaleY),
                     wxSize(30, 20), 0, "staticText");

    const int wordY = WordY();
    // Words are made at x 0 only to measure them; they are moved once their widths are known.
    auto* eraser = new wxStaticText(this, wxID_ANY, ToolSupport::Tr("笔擦"), wxPoint(0, wordY), wxDefaultSize, 0,
                                    "staticText");
    const int eraserW = eraser->GetSize().x;
    auto* pen = new wxStaticText(this, wxID_ANY, ToolSupport::Tr("画笔"), wxPoint(0, wordY), wxDefaultSize, 0,
                                 "staticText");
    const int penW = pen->GetSize().x;
    // Each word is centred on its end of the track, using half its measured width.
    pen->Move(kTrackStart - penW / 2, wordY);
    eraser->Move(g.trackEnd - eraserW / 2, wordY);

    Report();

    m_pMiddleLabel = new wxStaticText(this, wxID_ANY, ToolSupport::Tr("鼠标"), wxPoint(0, wordY), wxDefaultSize, 0,
                                      "staticText");
    // The three word widths are handed over before MiddleX is first asked for the label's x.
    m_thresholds.SetWordWidths(penW, m_pMiddleLabel->GetSize().x, eraserW);
    m_pMiddleLabel->Move(m_thresholds.MiddleX(), wordY);

    const wxBitmap left = ToolSupport::LoadBitmapQuietly(kLeftImage, wxBITMAP_TYPE_BMP, true);
    std::printf(left.IsOk() ? "ok\n" : "It seems not ok.\n");
    m_pLeftThumb = new MyStaticBitmap(this, ID_LEFT_THUMB, left,
                                      wxPoint(m_thresholds.ThumbX(CSizeThresholds::kLeftThumb), g.thumbY),
                                      wxSize(kThumbW, kThumbH), 0, "sb1");
    const wxBitmap right = ToolSupport::LoadBitmapQuietly(kRightImage, wxBITMAP_TYPE_BMP, true);
    m_pRightThumb = new MyStaticBitmap(this, ID_RIGHT_THUMB, right,
                                       wxPoint(m_thresholds.ThumbX(CSizeThresholds::kRightThumb), g.thumbY),
                                       wxSize(kThumbW, kThumbH), 0, "sb2");
}

int DoubleSlider::WordY() const { return m_thresholds.Geometry().height / 2 - 40; }

void DoubleSlider::Report()
{
    if (auto* panel = dynamic_cast<TabPanel*>(GetParent()))
        panel->UpdateLabels(m_thresholds.Low(), m_thresholds.High());
}

void DoubleSlider::Save(CDriverSetSave& save) const { m_thresholds.SaveThresholds(save); }

void DoubleSlider::RestoreDefaults()
{
    m_thresholds.RestoreDefaults();
    const int y = m_thresholds.Geometry().thumbY;
    m_pLeftThumb->Move(m_thresholds.ThumbX(CSizeThresholds::kLeftThumb), y);
    m_pRightThumb->Move(m_thresholds.ThumbX(CSizeThresholds::kRightThumb), y);
    m_pMiddleLabel->Move(m_thresholds.MiddleX(), WordY());
    Report();
}

// Matches by window pointer; any other window, or null, gives kNoThumb.
CSizeThresholds::Thumb DoubleSlider::ThumbOf(const MyStaticBitmap* thumb) const
{
    if (thumb == m_pLeftThumb)
        return CSizeThresholds::kLeftThumb;
    if (thumb == m_pRightThumb)
        return CSizeThresholds::kRightThumb;
    return CSizeThresholds::kNoThumb;
}

void DoubleSlider::PressOn(const MyStaticBitmap* thumb, int x) { m_thresholds.Press(ThumbOf(thumb), x); }

bool DoubleSlider::Dragging(const MyStaticBitmap* thumb) const { return m_thresholds.Dragging(ThumbOf(thumb)); }

// Only the horizontal offset is used; the thumb's x is relative to the thumb window, unlike
// OnMotion's.
void DoubleSlider::DragBy(int x, int) { ShowMove(m_thresholds.MoveOnThumb(x)); }

// Motion over the panel itself, x in panel coordinates; this keeps a drag going when the pointer
// slips off the thumb.
void DoubleSlider::OnMotion(wxMouseEvent& event) { ShowMove(m_thresholds.MoveOnSlider(event.GetX())); }

void DoubleSlider::ShowMove(CSizeThresholds::Thumb moved)
{
    MyStaticBitmap* thumb = moved == CSizeThresholds::kLeftThumb    ? m_pLeftThumb
                            : moved == CSizeThresholds::kRightThumb ? m_pRightThumb
                                                                    : nullptr;
    // kNoThumb: nothing moved, so nothing is redrawn or reported.
    if (!thumb)
        return;
    thumb->Move(m_thresholds.ThumbX(moved), m_thresholds.Geometry().thumbY);
    m_pMiddleLabel->Move(m_thresholds.MiddleX(), WordY());
    Report();
}

void DoubleSlider::StopDragging() { m_thresholds.Release(); }

void DoubleSlider::OnLeftUp(wxMouseEvent&) { StopDragging(); }

// Screen coordinates are compared, because the leave event also fires when the pointer moves onto
// a thumb, which is a child window.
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
    const Geometry& g = m_thresholds.Geometry();
    const int mid = g.height / 2;
    // The track line runs 10 pixels past each end of the thumb range.
    dc.DrawLine(kTrackStart - 10, mid, g.trackEnd + 10, mid);
    for (int k = 0; k < kTicks; ++k)
    {
        const int x = TickX(k, g.trackLen);
        // Ticks are drawn from 8 to 15 pixels above the track line.
        dc.DrawLine(x, mid - 8, x, mid - 15);
    }
}
