#pragma once

// Sorting a new touch into pen, mouse or eraser by its contact size, and
// telling the whiteboard application (or, in the size test, the settings tool).
enum SizeClass
{
    SIZE_NONE = -1,   // nothing decided (recognition off)
    SIZE_PEN = 0,
    SIZE_MOUSE = 1,
    SIZE_ERASER = 2,
};

// Who hears about a class.
enum SizeGate
{
    // Every class word goes out; "earh" is preceded by a request to start
    // the whiteboard application.
    SIZE_GATE_ALWAYS = 0,
    // Words go out only while the whiteboard application has announced
    // itself; before that an eraser only asks for the application to start.
    SIZE_GATE_SOFT_STARTED = 1,
    // The word goes out and nothing else; the board asks for the start itself.
    SIZE_GATE_WORD_ONLY = 2,
};

struct SizeRule
{
    double factor = 1.0;   // measured size x factor, cut toward zero, meets the thresholds
    SizeGate gate = SIZE_GATE_ALWAYS;
    bool reversed = false;   // the board's own size reports: small is the eraser
    bool penAtValue1 = false;   // a scaled size equal to value1 is a pen, not a mouse
};

struct BoardClassRow;

// A board's rule: the size factor of its table row, words always sent.
SizeRule RowSizeRule(const BoardClassRow& row);

// Recognition runs (and new touches are held back) when either is on.
inline bool SizeRecognitionOn(bool sizeTest, int gesture) { return sizeTest || gesture != 0; }

// Below value1 pen, above value2 eraser, from value1 to value2 inclusive mouse
// (signed comparisons).
SizeClass ClassifySize(int scaled, int value1, int value2);
// The reversed order: up to value1 eraser, above value2 pen, between them mouse.
SizeClass ClassifySizeReversed(int scaled, int value1, int value2);
// The same, where penAtValue1 moves value1 itself to the pen.
SizeClass ClassifySize(int scaled, int value1, int value2, bool penAtValue1);
int ScaleSize(int size, double factor);
const char* SizeWord(SizeClass c);   // "pend", "moue", "earh"; nullptr for SIZE_NONE

// Sends the class word through the board services under the gate.
void SendSizeClass(SizeClass c, SizeGate gate);

// One size decision: in the test mode "%i" of size goes to the IPC client and
// nothing to the whiteboard application; else, with recognition on, the class
// of size x factor is sent. Returns the class sent (SIZE_NONE otherwise).
SizeClass ReportSize(int size, bool sizeTest, int gesture, int value1, int value2, const SizeRule& rule);
