// Start on the main thread against samples on the work thread.
#include "OrientConfig.h"
#include "OrientProcess.h"

#include "ConfigXML.h"
#include "HookClock.h"
#include "RecordingServices.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
TEST(OrientHandover, RestartsWhileTheBoardFeedsNeverMixTables)
{
    CConfigXML::SetLoadPause(0);
    th::HookClock clock{1000};
    th::ConfigFolder folder(orienttest::ConfigXml("KVBoardWorkNUK", 5));
    th::RecordingServices rec;
    COrientProcess p("KVBoardWorkNUK");
    p.Start(4, 1);

    // The board touches one constant point over and over. A sample taken
    // half from the old counters, or averaged from a table being cleared,
    // gives a point other than (500, 600).
    std::atomic<bool> stop{false};
    std::atomic<int> completed{0};
    std::thread work([&] {
        while (!stop)
        {
            for (int i = 0; i < 14; ++i)
                completed += p.AddSample(500, 600) ? 1 : 0;
            p.ResetTouch();
        }
    });
    for (int i = 0; i < 300; ++i)
    {
        p.Start(4, 1);
        for (int k = 0; k < 4; ++k)
        {
            const PointD r = p.Result(k);
            EXPECT_TRUE((r.x == 0 && r.y == 0) || (r.x == 500 && r.y == 600)) << r.x << "," << r.y;
        }
    }
    // Let the last calibration finish.
    while (p.IsCollecting())
        std::this_thread::yield();
    stop = true;
    work.join();

    EXPECT_GE(completed.load(), 1);
    CConfigXML config;
    ASSERT_TRUE(config.Load("Config/config.xml"));
    TiXmlElement* e = config.FindElement("KVBoardWorkNUK", "coordinate");
    ASSERT_NE(e, nullptr);
    for (const char* dot : {"dot0", "dot1", "dot2", "dot3"})
        EXPECT_STREQ(e->Attribute(dot), "(500.000000,600.000000)") << dot;
    for (const auto& fin : rec.callsOf("SendToClient"))
        EXPECT_EQ(fin.text, "fin");
}
}
