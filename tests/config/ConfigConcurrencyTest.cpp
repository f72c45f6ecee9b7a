#include "ConfigXML.h"
#include "OpenCounter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
constexpr const char* kPath = "Config/config.xml";

// The service's hot-plug, work and main threads all load while one of them
// may be saving: the process lock keeps every load off a half-written file,
// so each load parses at its first attempt.
TEST(ConfigConcurrency, LoadsNeverFailWhileAnotherThreadSaves)
{
    th::ConfigFolder folder;
    CConfigXML::SetLoadPause(0);
    th::CountOpensOf(kPath);
    constexpr int kSaves = 150;
    std::atomic<bool> done{false};
    std::atomic<int> loads{0}, failures{0}, badValues{0};

    std::thread writer([&] {
        for (int i = 0; i < kSaves; ++i)
        {
            CConfigXML cfg;
            if (!cfg.Load(kPath))
                ++failures;
            cfg.SetInt("KVBoardWorkNUK", "DriverSet", "VALUE1_T", i);
            const PointD p{1000.0 + i, 500};
            cfg.SetDoublePairs("KVBoardWorkNUK", "coordinate", "dot", 1, &p);
            if (!cfg.Save())
                ++failures;
            cfg.Close();
            ++loads;
        }
        done = true;
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            do
            {
                CConfigXML cfg;
                if (!cfg.Load(kPath))
                    ++failures;
                int v = -1;
                cfg.GetInt("KVBoardWorkNUK", "DriverSet", "VALUE1_T", v, -1);
                if (v < 0 || v >= kSaves)
                    ++badValues;
                ++loads;
            } while (!done);
        });
    writer.join();
    for (auto& t : readers)
        t.join();
    CConfigXML::SetLoadPause(20);

    EXPECT_EQ(failures, 0);
    EXPECT_EQ(badValues, 0);
    EXPECT_EQ(th::OpenCountOf(), loads.load());
    EXPECT_GT(loads, kSaves);
}
}
