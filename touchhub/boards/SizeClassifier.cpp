/*
 * Sorts a contact size into pen, mouse or eraser and tells the board services. ReportSize scales
 * by the rule's factor, picks the normal or reversed threshold order, and passes the class to
 * SendSizeClass, whose gate decides whether the word goes out and whether a whiteboard start is
 * posted.
 */
#include "SizeClassifier.h"

#include "BoardFactory.h"
#include "BoardFrame.h"
#include "NukDecoder.h"

#include "BoardServices.h"
#include "Contact.h"
#include "KVGlobals.h"

#include <cmath>
#include <cstdio>

SizeRule RowSizeRule(const BoardClassRow& row)
{
    SizeRule r;
    r.factor = row.sizeFactor;
    r.gate = SIZE_GATE_ALWAYS;
    return r;
}

SizeClass ClassifySize(int scaled, int value1, int value2) { return ClassifySize(scaled, value1, value2, false); }

SizeClass ClassifySize(int scaled, int value1, int value2, bool penAtValue1)
{
    // With value1 20 and value2 40: 19 is a pen, 20 a mouse (a pen under penAtValue1), 40 a mouse,
    // 41 an eraser.
    if (scaled < value1 || (penAtValue1 && scaled == value1))
        return SIZE_PEN;
    if (scaled > value2)
        return SIZE_ERASER;
    return SIZE_MOUSE;
}

SizeClass ClassifySizeReversed(int scaled, int value1, int value2)
{
    // Reversed, value1 itself is the eraser: 20 eraser, 21 mouse, 41 pen for the same values.
    if (scaled <= value1)
        return SIZE_ERASER;
    if (scaled > value2)
        return SIZE_PEN;
    return SIZE_MOUSE;
}

int ScaleSize(int size, double factor)
{
    // Cut toward zero: size 33 at factor 0.5 gives 16, and -33 gives -16.
    const double v = std::trunc(static_cast<double>(size) * factor);
    // Sizes come from 16-bit fields; keep a wild factor from overflowing.
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(v);
}

const char* SizeWord(SizeClass c)
{
    switch (c)
    {
    case SIZE_PEN: return "pend";
    case SIZE_MOUSE: return "moue";
    case SIZE_ERASER: return "earh";
    default: return nullptr;
    }
}

void SendSizeClass(SizeClass c, SizeGate gate)
{
    const char* word = SizeWord(c);
    if (!word)
        return;
    CBoardServices& services = BoardServices();
    // Before the soft start no word is sent; only an eraser posts the start request.
    if (gate == SIZE_GATE_SOFT_STARTED && !g_bSoftStarted.load())
    {
        if (c == SIZE_ERASER)
            services.PostCommand(CBoardServices::CMD_START_WHITEBOARD);
        return;
    }
    // SIZE_GATE_WORD_ONLY never posts it.
    if (c == SIZE_ERASER && gate == SIZE_GATE_ALWAYS)
        services.PostCommand(CBoardServices::CMD_START_WHITEBOARD);
    services.OnSend(word, 4);
}

SizeClass ReportSize(int size, bool sizeTest, int gesture, int value1, int value2, const SizeRule& rule)
{
    if (sizeTest)
    {
        char text[16];
        std::snprintf(text, sizeof(text), "%i", size);
        BoardServices().SendToClient(text);
        return SIZE_NONE;
    }
    if (gesture == 0)
        return SIZE_NONE;
    const int scaled = ScaleSize(size, rule.factor);
    const SizeClass c = rule.reversed ? ClassifySizeReversed(scaled, value1, value2)
                                      : ClassifySize(scaled, value1, value2, rule.penAtValue1);
    SendSizeClass(c, rule.gate);
    return c;
}
