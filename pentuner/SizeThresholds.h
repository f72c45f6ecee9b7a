#pragma once

#include "SliderRules.h"

class CDriverSetSave;

// The size settings dialog's state, without any window: the slider's two
// thresholds on the 0..160 scale and where its thumbs and its mouse word
// stand, the old values that Restore defaults puts back, the recognition
// switch, the test thresholds that class the size reports, and what OK
// saves. The panel and the slider draw it and pass on what the person does.
class CSizeThresholds
{
public:
    enum Thumb
    {
        kNoThumb = -1,
        kLeftThumb = 0,
        kRightThumb = 1,
    };

    // The panel's creation: VALUE1_T and VALUE2_T become the test
    // thresholds, a GESTURE_T other than 0 switches recognition on. What the
    // file does not hold (or a file that does not load) reads 0.
    void ReadPanel(const char* path, const char* section);
    // The slider's creation: its values and the old ones, and its geometry
    // from the size its window has then. The thumbs stand where the values
    // put them, outside 0..160 too.
    void ReadSlider(const char* path, const char* section, int width, int height);
    // The zone words' widths as the slider measured them; the mouse word
    // starts centred between the thumbs, wherever that is.
    void SetWordWidths(int penW, int middleW, int eraserW);

    // The switch enables the slider, and changes nothing else.
    bool Recognition() const { return m_bRecognition; }
    void SetRecognition(bool on) { m_bRecognition = on; }

    // The slider's values, which its zone labels show.
    int Low() const { return m_iLow; }
    int High() const { return m_iHigh; }
    // The slider's values become the test thresholds; nothing is saved.
    void Apply();
    int TestLow() const { return m_iTestLow; }
    int TestHigh() const { return m_iTestHigh; }
    // The class a reported size shows under the test thresholds (SizeTool).
    int ToolOf(int value) const;

    const SliderRules::Geometry& Geometry() const { return m_geometry; }
    int ThumbX(Thumb t) const { return t == kLeftThumb ? m_iLeftX : m_iRightX; }
    int MiddleX() const { return m_iMiddleX; }

    // The left button went down on a thumb, grabX inside it.
    void Press(Thumb t, int grabX);
    bool Dragging(Thumb t) const;
    // A motion over the slider's own window (x in its coordinates) or over
    // the dragged thumb (x in the thumb's): the dragged thumb follows the
    // pointer minus its grab, the left one looked at first. The thumb that
    // moved, or kNoThumb when none is dragging.
    Thumb MoveOnSlider(int x);
    Thumb MoveOnThumb(int x);
    // The button came up over the slider or a thumb, or the pointer left
    // the slider: both drags end.
    void Release();
    // The old values back on the slider; the drags and the test thresholds
    // stay as they are.
    void RestoreDefaults();

    // OK's two passes: the slider's values (VALUE1_T, and VALUE2_T never
    // below it), then the switch as GESTURE_T 0 or 1.
    void SaveThresholds(CDriverSetSave& save) const;
    void SaveRecognition(CDriverSetSave& save) const;

private:
    struct Grab
    {
        bool m_bDragging = false;
        int m_iGrabX = 0;
    };

    Thumb Drag(int candidate);
    void PlaceThumbs();
    void PlaceMiddleLabel();

    bool m_bRecognition = false;
    int m_iTestLow = 0;
    int m_iTestHigh = 0;

    int m_iLeftX = 0;
    int m_iRightX = 0;
    int m_iLow = 0;
    int m_iHigh = 0;
    int m_iOldLow = 0;
    int m_iOldHigh = 0;
    SliderRules::Geometry m_geometry;
    Grab m_grab[2];
    int m_iMiddleX = 0;
    int m_iMiddleW = 0;
    int m_iEraserW = 0;
    int m_iPenW = 0;
};
