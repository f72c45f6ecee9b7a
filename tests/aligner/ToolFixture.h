#pragma once

// What every test of a tool program does alike: the tool started as a
// second process under the assertion trap, and at the end each tool still
// running ended and its output free of assertions and sanitizer reports.
#include "E2EHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace tools
{
class ToolTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
    }
    void TearDown() override { EndTools(); }

    // A tool, with the trap loaded ahead of a sanitized tool's runtime; the
    // test's own environment stays as it was (the service keeps its preload).
    e2e::Process& StartTool(const std::vector<std::string>& argv)
    {
        const std::string preload = Env("LD_PRELOAD"), asan = Env("ASAN_OPTIONS");
        ::setenv("LD_PRELOAD", ASSERT_TRAP, 1);
        ::setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0").c_str(), 1);
        m_tools.push_back(std::make_unique<e2e::Process>(argv));
        Restore("LD_PRELOAD", preload);
        Restore("ASAN_OPTIONS", asan);
        return *m_tools.back();
    }
    e2e::Process& StartTool(const char* program) { return StartTool(std::vector<std::string>{program}); }

    void EndTools()
    {
        for (auto& p : m_tools)
            if (p->Running())
                p->Terminate();
        for (auto& p : m_tools)
        {
            const std::string out = p->Output();
            EXPECT_EQ(out.find("wx assertion failed"), std::string::npos) << out;
            EXPECT_EQ(out.find("ERROR: AddressSanitizer"), std::string::npos) << out;
            EXPECT_EQ(out.find("runtime error:"), std::string::npos) << out;
        }
        m_tools.clear();
    }

    std::vector<std::unique_ptr<e2e::Process>> m_tools;

private:
    static std::string Env(const char* name)
    {
        const char* v = std::getenv(name);
        return v ? v : "";
    }
    static void Restore(const char* name, const std::string& value)
    {
        if (value.empty())
            ::unsetenv(name);
        else
            ::setenv(name, value.c_str(), 1);
    }
};
}
