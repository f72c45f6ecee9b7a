#include "ConfigXML.h"
#include "OpenCounter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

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

// Two programs (a tool and the service) each load, change one attribute of
// their own and save, over and over: every save of one keeps what the other
// saved before it, so no update is lost.
TEST(ConfigConcurrency, TwoProcessesSavingInALoopLoseNoUpdate)
{
    th::ConfigFolder folder;
    CConfigXML::SetLoadPause(0);
    constexpr int kRounds = 300;
    const char* const attrs[2] = {"VALUE1_T", "VALUE2_T"};
    {
        CConfigXML cfg;
        ASSERT_TRUE(cfg.Load(kPath));
        ASSERT_TRUE(cfg.SetInt("KVBoardWorkNUK", "DriverSet", attrs[0], 0));
        ASSERT_TRUE(cfg.SetInt("KVBoardWorkNUK", "DriverSet", attrs[1], 0));
        ASSERT_TRUE(cfg.Save());
    }
    pid_t children[2];
    for (int k = 0; k < 2; ++k)
    {
        children[k] = ::fork();
        ASSERT_GE(children[k], 0);
        if (children[k] == 0)
        {
            int bad = 0;
            for (int i = 0; i < kRounds; ++i)
            {
                CConfigXML cfg;
                int v = -1;
                if (!cfg.Load(kPath) || !cfg.GetInt("KVBoardWorkNUK", "DriverSet", attrs[k], v, -1) || v < 0)
                    ++bad;
                cfg.SetInt("KVBoardWorkNUK", "DriverSet", attrs[k], v + 1);
                if (!cfg.Save())
                    ++bad;
                cfg.Close();
            }
            ::_exit(bad == 0 ? 0 : 1);
        }
    }
    for (pid_t child : children)
    {
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    CConfigXML::SetLoadPause(20);
    CConfigXML cfg;
    ASSERT_TRUE(cfg.Load(kPath));
    for (const char* attr : attrs)
    {
        int v = -1;
        cfg.GetInt("KVBoardWorkNUK", "DriverSet", attr, v, -1);
        EXPECT_EQ(v, kRounds) << attr;
    }
}
}
