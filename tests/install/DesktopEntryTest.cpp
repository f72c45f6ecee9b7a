// The freedesktop pieces of the install: the service's autostart entry and a
// menu entry for each tool, each valid, each running the installed program,
// each tool with its own icon in the hicolor theme.
#include "StagedInstall.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace install_test;

namespace
{
// The value of key in the [Desktop Entry] group.
std::string Value(const std::string& text, const std::string& key)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return "";
}

// desktop-file-validate's exit code; its complaints (hints included) in out.
int Validate(const std::string& file, std::string* out)
{
    FILE* p = ::popen(("desktop-file-validate " + file + " 2>&1").c_str(), "r");
    if (!p)
        return -1;
    char buf[512];
    while (std::fgets(buf, sizeof(buf), p))
        *out += buf;
    const int status = ::pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Entry
{
    const char* file;     // installed path
    const char* program;  // what it runs, under the install root
    const char* icon;     // its icon's name, or "" for none
};

void PrintTo(const Entry& e, std::ostream* os) { *os << e.file; }

class DesktopEntry : public testing::TestWithParam<Entry>
{
protected:
    static void SetUpTestSuite()
    {
        s_install = std::make_unique<StagedInstall>();
        ASSERT_EQ(s_install->Install(), 0) << s_install->Output();
    }
    static void TearDownTestSuite() { s_install.reset(); }
    static inline std::unique_ptr<StagedInstall> s_install;
};

TEST_P(DesktopEntry, IsValidAndRunsTheInstalledProgram)
{
    const Entry& e = GetParam();
    const std::string file = s_install->Path(e.file);
    ASSERT_TRUE(fs::exists(file)) << file;
    std::string complaints;
    EXPECT_EQ(Validate(file, &complaints), 0) << complaints;
    EXPECT_EQ(complaints, "");

    const std::string text = th::ReadFile(file);
    const std::string program = kRoot + e.program;
    EXPECT_EQ(Value(text, "Exec"), program);
    EXPECT_EQ(access(s_install->Path(program).c_str(), X_OK), 0) << program;
    EXPECT_EQ(Value(text, "Icon"), e.icon);
    if (*e.icon)
    {
        EXPECT_TRUE(fs::exists(s_install->Path(std::string(TH_ICONS_DIR "/scalable/apps/") + e.icon + ".svg")));
    }
}

INSTANTIATE_TEST_SUITE_P(Installed, DesktopEntry,
    testing::Values(Entry{TH_AUTOSTART_DIR "/morvane-touchhub.desktop", "/NUK/touchhub", ""},
                    Entry{TH_APPLICATIONS_DIR "/morvane-aligner.desktop", "/NUC/aligner", "morvane-aligner"},
                    Entry{TH_APPLICATIONS_DIR "/morvane-quickbar.desktop", "/NUK/quickbar", "morvane-quickbar"},
                    Entry{TH_APPLICATIONS_DIR "/morvane-pentuner.desktop", "/NUK/pentuner", "morvane-pentuner"}),
    [](const testing::TestParamInfo<Entry>& info) { return fs::path(info.param.program).filename().string(); });
}
