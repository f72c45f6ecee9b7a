#pragma once

#include "SizeThresholds.h"

#include <wx/panel.h>

class CDriverSetSave;
class DoubleSlider;
class PaintArea;
class wxButton;
class wxCheckBox;
class wxStaticBox;
class wxStaticText;

// The recognition panel: switch, zone labels, slider and the drawing test
// area, drawing the size settings' state and passing on what the person does.
class TabPanel : public wxPanel
{
public:
    TabPanel(wxWindow* parent, wxWindowID id);
    ~TabPanel() override;

    void UpdateLabels(int low, int high);
    void Apply();
    // The slider's values and the switch into OK's save.
    void Save(CDriverSetSave& save) const;
    void RestoreDefaults();
    void ChangeCursor(int value);
    void ShowTool(int tool);

private:
    void OnCheck(wxCommandEvent& event);
    void OnClear(wxCommandEvent& event);

    CSizeThresholds m_thresholds;
    DoubleSlider* m_pSlider = nullptr;
    wxButton* m_pClearButton = nullptr;
    wxCheckBox* m_pCheckBox = nullptr;
    wxStaticText* m_pPenLabel = nullptr;
    wxStaticText* m_pMouseLabel = nullptr;
    wxStaticText* m_pEraserLabel = nullptr;
    wxStaticText* m_pAreaCaption = nullptr;
    PaintArea* m_pPaintArea = nullptr;
    wxStaticText* m_pResultLabel = nullptr;
    wxStaticBox* m_pGroupBox = nullptr;

    wxDECLARE_EVENT_TABLE();
};
