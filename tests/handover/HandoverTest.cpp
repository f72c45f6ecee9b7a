// One conversation at a time: with the real service running the emulated
// board, starting any tool while another one runs ends the older one, which
// leaves cleanly and saves nothing of what was changed in it.
#include "ToolService.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace
{
enum Tool
{
    ALIGNER,
    QUICKBAR,
    PENTUNER,
};

const char* Name(Tool t)
{
    static const char* const names[] = {"aligner", "quickbar", "pentuner"};
    return names[t];
}

const char* Program(Tool t)
{
    static const char* const programs[] = {ALIGNER_PROGRAM, QUICKBAR_PROGRAM, PENTUNER_PROGRAM};
    return programs[t];
}

struct Order
{
    Tool first;
    Tool second;
};

void PrintTo(const Order& o, std::ostream* os) { *os << Name(o.first) << "_then_" << Name(o.second); }

class Handover : public tools::ServiceTest, public testing::WithParamInterface<Order>
{
protected:
    // The tool's window once it holds its conversation; for the two
    // settings tools, with a change made that is not saved yet.
    XID Running(Tool t, e2e::Process& p, bool change)
    {
        XID w = 0;
        switch (t)
        {
        case ALIGNER:
            if (!p.WaitFor("workType:KVBoardWorkNUK"))
                return 0;
            w = m_x->WaitFor(p.pid(), "");
            break;
        case QUICKBAR:
            w = m_x->WaitFor(p.pid(), "Soft shortcut setup");
            if (w && change && m_x->Focus(w))
                m_x->Key("space");   // the soft keys' box
            break;
        case PENTUNER:
            w = m_x->WaitFor(p.pid(), "Touch recognition settings");
            if (w && !p.WaitFor("ok\n"))
                return 0;
            if (w && change)
            {
                int x = 0, y = 0, width = 0, height = 0;
                if (!m_x->Geometry(w, x, y, width, height))
                    return 0;
                m_x->MoveTo(x + 100, y + 20);   // the recognition switch
                m_x->Button(true);
                m_x->Button(false);
            }
            break;
        }
        return w;
    }
};

TEST_P(Handover, TheNewToolEndsTheOlderOneWithoutSaving)
{
    const Order o = GetParam();
    e2e::Process& first = StartTool(Program(o.first));
    ASSERT_NE(Running(o.first, first, true), 0UL) << first.Output();
    const std::string before = ConfigText();

    e2e::Process& second = StartTool(Program(o.second));
    EXPECT_EQ(first.WaitExit(), 0) << first.Output() << m_service->Tail();
    if (o.first != ALIGNER)
    {
        EXPECT_EQ(first.Count("oNDisconnect()\n"), 1) << first.Output();
    }
    EXPECT_NE(Running(o.second, second, false), 0UL) << second.Output();
    EXPECT_TRUE(second.Running()) << second.Output();
    EXPECT_EQ(ConfigText(), before);
}

INSTANTIATE_TEST_SUITE_P(SixOrders, Handover,
                         testing::Values(Order{ALIGNER, QUICKBAR}, Order{ALIGNER, PENTUNER}, Order{QUICKBAR, ALIGNER},
                                         Order{QUICKBAR, PENTUNER}, Order{PENTUNER, ALIGNER},
                                         Order{PENTUNER, QUICKBAR}),
                         [](const testing::TestParamInfo<Order>& i) {
                             return std::string(Name(i.param.first)) + "_then_" + Name(i.param.second);
                         });
}
