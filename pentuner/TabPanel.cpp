/*
 * Builds the recognition tab: reads the size thresholds for the current work type, hands them to
 * the two-thumb slider, and lays out the switch, three zone labels and a drawing test area. The
 * panel and the slider share m_thresholds, so the switch enables or disables the slider through
 * the same Recognition flag that Save later writes. ChangeCursor maps a size value to a tool
 * through the thresholds. Only when the pointer is over the test area does it show that tool there
 * and name it in the result label.
 */
#include "TabPanel.h"

#include "ConfigPath.h"
#include "DoubleSlider.h"
#include "MyApp.h"
#include "PaintArea.h"
#include "SizeRules.h"
#include "SliderRules.h"
#include "ToolSupport.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

namespace
{
// The event table binds the clear button and the check box through these ids; the slider only
// receives its id when it is created.
enum
{
    ID_CLEAR = 6005,
    ID_CHECK = 6006,
    ID_SLIDER = 8003,
};

// These are the same words UpdateLabels uses, so the result label names a tool as its zone label
// does; any tool other than pen or mouse gets the third word.
const char* ToolWord(int tool)
{
    switch (tool)
    {
    case kToolPen: return "画笔";
    case kToolMouse: return "鼠标";
    default: return "笔擦";
    }
}
}

wxBEGIN_EVENT_TABLE(TabPanel, wxPanel)
    EVT_BUTTON(ID_CLEAR, TabPanel::OnClear)
    EVT_CHECKBOX(ID_CHECK, TabPanel::OnCheck)
wxEND_EVENT_TABLE()

TabPanel::TabPanel(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, 0, "panel")
{
    // This must come before the slider is created, because the slider is built from m_thresholds
    // and the switch and slider state are read from it right after.
    m_thresholds.ReadPanel(kConfigPath, wxGetApp().WorkType());

    m_pGroupBox = new wxStaticBox(this, wxID_ANY, ToolSupport::Tr("手势识别设置"), wxDefaultPosition, wxDefaultSize,
                                  0, "groupBox");
    m_pCheckBox = new wxCheckBox(this, ID_CHECK, ToolSupport::Tr("启用压感电子白板触摸识别功能"), wxDefaultPosition,
                                 wxDefaultSize, 0, wxDefaultValidator, "check");
    m_pPenLabel = new wxStaticText(this, wxID_ANY, "label_1", wxDefaultPosition, wxDefaultSize, 0, "staticText");
    m_pMouseLabel = new wxStaticText(this, wxID_ANY, "label_2", wxDefaultPosition, wxDefaultSize, 0, "staticText");
    m_pEraserLabel = new wxStaticText(this, wxID_ANY, "label_3", wxDefaultPosition, wxDefaultSize, 0, "staticText");
    m_pAreaCaption = new wxStaticText(this, wxID_ANY, ToolSupport::Tr("触摸调试区:"), wxDefaultPosition,
                                      wxDefaultSize, 0, "staticText");
    m_pResultLabel = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                      "staticText");
    m_pPaintArea = new PaintArea(this, wxID_ANY, wxDefaultPosition, wxSize(200, 250));
    m_pClearButton = new wxButton(this, ID_CLEAR, ToolSupport::Tr("清空"), wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, "button");

    // The slider works on m_thresholds itself, which is why the destructor removes the children
    // first.
    m_pSlider = new DoubleSlider(this, ID_SLIDER, m_thresholds, wxSize(400, 80));
    // With recognition off the slider is greyed out; OnCheck keeps it in step afterwards.
    m_pSlider->Enable(m_thresholds.Recognition());
    m_pCheckBox->SetValue(m_thresholds.Recognition());
    m_pPaintArea->SetFocus();
    // The sizer may shrink the test area down to 150 x 170 from the 200 x 250 it was created with.
    m_pPaintArea->SetMinSize(wxSize(150, 170));

    auto* panelBox = new wxBoxSizer(wxVERTICAL);
    panelBox->Add(m_pCheckBox, 0, wxALL, 5);
    auto* group = new wxStaticBoxSizer(m_pGroupBox, wxVERTICAL);
    // Proportion 1 lets the group box take the panel's spare height, not the check box above it.
    panelBox->Add(group, 1, wxEXPAND | wxALL, 5);

    auto* upper = new wxBoxSizer(wxHORIZONTAL);
    group->Add(upper, 1, wxEXPAND | wxBOTTOM, 15);
    auto* zones = new wxBoxSizer(wxVERTICAL);
    upper->Add(zones, 1, wxEXPAND | wxLEFT, 10);
    // Top, middle and bottom margins space the pen, mouse and eraser labels down the left half,
    // beside the test area.
    zones->Add(m_pPenLabel, 0, wxTOP, 40);
    zones->Add(m_pMouseLabel, 0, wxTOP | wxBOTTOM, 30);
    zones->Add(m_pEraserLabel, 0, wxBOTTOM, 40);
    auto* test = new wxBoxSizer(wxVERTICAL);
    upper->Add(test, 1, wxEXPAND | wxRIGHT, 10);
    auto* caption = new wxBoxSizer(wxHORIZONTAL);
    caption->Add(m_pAreaCaption, 0, 0, 0);
    caption->Add(m_pResultLabel, 0, wxLEFT, 25);
    test->Add(caption, 0, 0, 0);
    test->Add(m_pPaintArea, 0, wxEXPAND | wxTOP | wxBOTTOM, 5);
    test->Add(m_pClearButton, 0, wxALIGN_RIGHT, 0);

    auto* sliderRow = new wxBoxSizer(wxHORIZONTAL);
    // Proportion 0 in the vertical group: the slider row keeps its own height while the upper row
    // takes the rest.
    group->Add(sliderRow, 0, wxEXPAND, 0);
    // wx 3.2 rejects an expanding item that is also centred: expanding fills both ways.
    sliderRow->Add(m_pSlider, 1, wxEXPAND, 0);

    SetSizer(panelBox);
    // Sizes the panel to the sizer's minimum, so the parent sees its full size.
    panelBox->Fit(this);
}

// The slider holds on to the state until it is gone: the children go
// before the state does, not in the base class after it.
TabPanel::~TabPanel() { DestroyChildren(); }

// Each label reads "word: from--to". With low 50 and high 100 they show 0--50, 50--100 and
// 100--160, the top bound being kScaleMax.
void TabPanel::UpdateLabels(int low, int high)
{
    m_pPenLabel->SetLabel(ToolSupport::Tr("画笔") + wxString::Format(": %d--%d", 0, low));
    m_pMouseLabel->SetLabel(ToolSupport::Tr("鼠标") + wxString::Format(": %d--%d", low, high));
    m_pEraserLabel->SetLabel(ToolSupport::Tr("笔擦") + wxString::Format(": %d--%d", high, SliderRules::kScaleMax));
}

// Hands the current thresholds on through CSizeThresholds; nothing in the panel itself changes.
void TabPanel::Apply() { m_thresholds.Apply(); }

// The slider values go first, then the recognition switch, into the same save object.
void TabPanel::Save(CDriverSetSave& save) const
{
    m_pSlider->Save(save);
    m_thresholds.SaveRecognition(save);
}

void TabPanel::RestoreDefaults() { m_pSlider->RestoreDefaults(); }

// A value that falls in no tool's range leaves the cursor and the result label as they were.
void TabPanel::ChangeCursor(int value)
{
    const int tool = m_thresholds.ToolOf(value);
    if (tool != kToolNone)
        ShowTool(tool);
}

void TabPanel::ShowTool(int tool)
{
    const wxPoint mouse = wxGetMousePosition();
    const wxPoint area = m_pPaintArea->GetScreenPosition();
    const wxSize size = m_pPaintArea->GetSize();
    // Both sides are in screen coordinates. With the area at x 100 and 150 wide, pointer x 101 to
    // 249 passes and x 100 does not.
    if (!StrictlyInside(mouse.x, mouse.y, area.x, area.y, size.x, size.y))
        return;
    // The tool is set before UpdateCursor, so the cursor follows the tool just chosen.
    m_pPaintArea->SetTool(tool);
    m_pPaintArea->UpdateCursor();
    m_pResultLabel->SetLabel(ToolSupport::Tr(ToolWord(tool)));
}

void TabPanel::OnCheck(wxCommandEvent&)
{
    // The flag lives in m_thresholds, so the slider's enabled state is read back from it rather
    // than from the check box.
    m_thresholds.SetRecognition(m_pCheckBox->GetValue());
    m_pSlider->Enable(m_thresholds.Recognition());
}

// Only the drawing is cleared; the tool and the result label stay as they were.
void TabPanel::OnClear(wxCommandEvent&) { m_pPaintArea->Clear(); }
