/*
 * Keeps the dialog's slider and test state as plain numbers. ReadPanel fills the test thresholds
 * and the switch. ReadSlider fills the slider values, the old values and the geometry, and
 * SetWordWidths must follow it to centre the mouse word. Press, the two Move methods and Release
 * drive the grab state. Drag turns a pointer position into a thumb x and a value through
 * SliderRules. Apply and the two Save methods pass the slider values on.
 */
#include "SizeThresholds.h"

#include "ConfigXML.h"
#include "DriverSetSave.h"
#include "SizeRules.h"

using namespace SliderRules;

namespace
{
const char* const kKey = "DriverSet";
}

void CSizeThresholds::ReadPanel(const char* path, const char* section)
{
    // An attribute that the element lacks leaves its value as it was: 0.
    m_iTestLow = m_iTestHigh = 0;
    int gesture = 0;
    CConfigXML config;
    if (config.Load(path))
    {
        config.GetInt(section, kKey, "VALUE1_T", m_iTestLow, 0);
        config.GetInt(section, kKey, "VALUE2_T", m_iTestHigh, 0);
        config.GetInt(section, kKey, "GESTURE_T", gesture, 0);
    }
    // Close runs whether or not the load succeeded.
    config.Close();
    m_bRecognition = gesture != 0;
}

void CSizeThresholds::ReadSlider(const char* path, const char* section, int width, int height)
{
    // Zeroing first makes a missing attribute, or a file that does not load, read 0.
    m_iLow = m_iHigh = m_iOldLow = m_iOldHigh = 0;
    CConfigXML config;
    if (config.Load(path))
    {
        config.GetInt(section, kKey, "VALUE1_T", m_iLow, 0);
        config.GetInt(section, kKey, "VALUE2_T", m_iHigh, 0);
        config.GetInt(section, kKey, "OLD_VALUE1_T", m_iOldLow, 0);
        config.GetInt(section, kKey, "OLD_VALUE2_T", m_iOldHigh, 0);
    }
    config.Close();
    // The geometry must be set before PlaceThumbs, which maps values to x through its track
    // length.
    m_geometry = MakeGeometry(width, height);
    PlaceThumbs();
}

void CSizeThresholds::SetWordWidths(int penW, int middleW, int eraserW)
{
    m_iPenW = penW;
    m_iMiddleW = middleW;
    m_iEraserW = eraserW;
    // Centres the word between the thumbs that ReadSlider placed, without the bounds check that
    // PlaceMiddleLabel applies after a move.
    m_iMiddleX = MiddleLabelCentre(m_iLeftX, m_iRightX, m_iMiddleW);
}

void CSizeThresholds::Apply()
{
    m_iTestLow = m_iLow;
    m_iTestHigh = m_iHigh;
}

int CSizeThresholds::ToolOf(int value) const { return ToolOfSize(value, m_iTestLow, m_iTestHigh); }

void CSizeThresholds::Press(Thumb t, int grabX)
{
    // The check keeps kNoThumb (-1) from indexing m_grab out of range.
    if (t != kLeftThumb && t != kRightThumb)
        return;
    m_grab[t].m_bDragging = true;
    m_grab[t].m_iGrabX = grabX;
}

bool CSizeThresholds::Dragging(Thumb t) const
{
    return (t == kLeftThumb || t == kRightThumb) && m_grab[t].m_bDragging;
}

CSizeThresholds::Thumb CSizeThresholds::MoveOnSlider(int x)
{
    // The left thumb is looked at first, so if both were pressed, the left one moves.
    if (m_grab[kLeftThumb].m_bDragging)
        return Drag(x - m_grab[kLeftThumb].m_iGrabX);
    if (m_grab[kRightThumb].m_bDragging)
        return Drag(x - m_grab[kRightThumb].m_iGrabX);
    return kNoThumb;
}

CSizeThresholds::Thumb CSizeThresholds::MoveOnThumb(int x)
{
    // The thumb's x plus the pointer's x inside it gives slider coordinates. Subtracting the grab
    // keeps the grabbed point under the pointer. Example: left thumb at 40, grabbed at 6, pointer
    // at 9 in the thumb, so the candidate is 43.
    if (m_grab[kLeftThumb].m_bDragging)
        return Drag(x + m_iLeftX - m_grab[kLeftThumb].m_iGrabX);
    if (m_grab[kRightThumb].m_bDragging)
        return Drag(x + m_iRightX - m_grab[kRightThumb].m_iGrabX);
    return kNoThumb;
}

CSizeThresholds::Thumb CSizeThresholds::Drag(int candidate)
{
    Thumb moved = kNoThumb;
    if (m_grab[kLeftThumb].m_bDragging)
    {
        // The left thumb stops against the right one and at the origin, and its value follows from
        // its clamped x.
        const Moved m = DragLeft(candidate, m_iRightX, m_geometry.trackLen);
        m_iLeftX = m.x;
        m_iLow = m.value;
        moved = kLeftThumb;
    }
    else if (m_grab[kRightThumb].m_bDragging)
    {
        // The low value is passed so that a right thumb pushed against the left one never gets a
        // value below it.
        const Moved m = DragRight(candidate, m_iLeftX, m_iLow, m_geometry);
        m_iRightX = m.x;
        m_iHigh = m.value;
        moved = kRightThumb;
    }
    else
        return kNoThumb;
    // The mouse word moves only to a place that PlaceMiddleLabel accepts; otherwise it stays.
    PlaceMiddleLabel();
    return moved;
}

void CSizeThresholds::Release()
{
    m_grab[kLeftThumb].m_bDragging = false;
    m_grab[kRightThumb].m_bDragging = false;
}

void CSizeThresholds::RestoreDefaults()
{
    // The thumbs jump to the old values while any drag stays as it was; the next motion moves a
    // still-dragged thumb from here.
    m_iLow = m_iOldLow;
    m_iHigh = m_iOldHigh;
    PlaceThumbs();
    PlaceMiddleLabel();
}

void CSizeThresholds::PlaceThumbs()
{
    m_iLeftX = LeftXOf(m_iLow, m_geometry.trackLen);
    m_iRightX = RightXOf(m_iHigh, m_geometry.trackLen);
}

void CSizeThresholds::PlaceMiddleLabel()
{
    const int x = MiddleLabelX(m_iLeftX, m_iRightX, m_iMiddleW, m_iPenW, m_iEraserW, m_geometry);
    // -1 is MiddleLabelX's answer for a place outside the zone words' bounds, so the word keeps
    // its last x.
    if (x >= 0)
        m_iMiddleX = x;
}

void CSizeThresholds::SaveThresholds(CDriverSetSave& save) const
{
    // SavedHigh lifts a high below low to low: low 90 and high 70 are saved as 90 and 90, while
    // m_iHigh itself stays 70.
    save.SetThresholds(m_iLow, SavedHigh(m_iLow, m_iHigh));
}

void CSizeThresholds::SaveRecognition(CDriverSetSave& save) const { save.SetRecognition(m_bRecognition); }
