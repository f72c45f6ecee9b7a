#include "KVBoardWorkNUC.h"

#include <algorithm>

void CKVBoardWorkNUC::SetContactCount(int n)
{
    m_iContactCount = std::clamp(n, static_cast<int>(MIN_CONTACTS), static_cast<int>(MAX_CONTACTS));
}

namespace
{
// What NUC16, NUCB and NUCF share; each row below changes a few fields.
constexpr MultiTouchRow WideRow()
{
    return MultiTouchRow{
        .penTray = true,
        .calibrationLine = true,
        .releaseLines = false,
        .commonDown = 0,
        .touchOpenBounds = false,
        .touchSizeContact2 = true,
        .touchPreScale = 1.0,
        .testDivisor = 1,
        .printTestSize = false,
        .touchGate = SIZE_GATE_ALWAYS,
        .slotSource = MultiTouchRow::FRAME_COUNT,
        .closedBounds = true,
        .pens = PenSlotsRow{15, PointerRule::FIRST_ONLY},
        .liftSendsSsup = true,
        .multiSize = true,
        .penFactor = 8.0,
        .eraserFactor = 8.0,
        .fallback1 = 0,
        .fallback2 = 0,
        .configLine = MultiTouchRow::LINE_NONE,
    };
}

constexpr MultiTouchRow NucRow()
{
    MultiTouchRow r = WideRow();
    r.penTray = false;
    r.calibrationLine = false;
    r.commonDown = 7;
    r.touchOpenBounds = true;
    r.touchSizeContact2 = false;
    r.touchGate = SIZE_GATE_SOFT_STARTED;
    r.slotSource = MultiTouchRow::CONTACT_COUNT;
    r.closedBounds = false;
    r.pens = PenSlotsRow{5, PointerRule::FIRST_FREE};
    r.fallback1 = 31;
    r.fallback2 = 93;
    r.configLine = MultiTouchRow::LINE_ARROWS;
    return r;
}

constexpr MultiTouchRow NucfRow()
{
    MultiTouchRow r = WideRow();
    r.slotSource = MultiTouchRow::FIXED;
    r.pens = PenSlotsRow{5, PointerRule::FIRST_ONLY};
    r.configLine = MultiTouchRow::LINE_EQUALS;
    return r;
}

constexpr MultiTouchRow NucbRow()
{
    MultiTouchRow r = WideRow();
    r.touchPreScale = 0.1;
    r.testDivisor = 5;
    r.printTestSize = true;
    r.touchGate = SIZE_GATE_ALWAYS;
    r.penFactor = 0.07;
    r.eraserFactor = 0.1;
    r.configLine = MultiTouchRow::LINE_EQUALS;
    return r;
}
}

const MultiTouchRow CKVBoardWorkNUC::s_row = NucRow();
const MultiTouchRow CKVBoardWorkNUCF::s_row = NucfRow();
const MultiTouchRow CKVBoardWorkNUCB::s_row = NucbRow();
const MultiTouchRow CKVBoardWorkNUC16::s_row = WideRow();
