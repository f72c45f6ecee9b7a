// The install's inverse: the documented uninstall command removes what the
// install added, keeps the settings unless told to drop them, and leaves
// folders it did not make.
#include "ConfigXML.h"
#include "StagedInstall.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>

namespace fs = std::filesystem;
using namespace install_test;

namespace
{
// Everything in the stage that is not a folder, and the folders under the
// install root, by installed path.
std::set<std::string> Left(const StagedInstall& install)
{
    std::set<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(install.Stage()))
    {
        const std::string path = e.path().string().substr(install.Stage().size());
        if (!e.is_directory() || e.is_symlink() || path.rfind(kRoot, 0) == 0)
            left.insert(path);
    }
    return left;
}

struct RemovalCase
{
    const char* options;
    std::set<std::string> left;
};

void PrintTo(const RemovalCase& c, std::ostream* os) { *os << (*c.options ? c.options : "no option"); }

class Removal : public testing::TestWithParam<RemovalCase>
{
};

TEST_P(Removal, LeavesNothingButWhatIsKeptOnPurpose)
{
    StagedInstall install;
    ASSERT_EQ(install.Install(), 0) << install.Output();
    ASSERT_TRUE(fs::exists(install.Path(kRoot + "/NUK/touchhub")));
    // A use of the settings by a program leaves its lock file beside them.
    {
        CConfigXML cfg;
        ASSERT_TRUE(cfg.Load(install.Path(kConfigFile).c_str()));
    }
    const std::string settings = th::ReadFile(install.Path(kConfigFile));

    EXPECT_EQ(install.Remove(GetParam().options), 0) << install.Output();
    EXPECT_EQ(Left(install), GetParam().left) << install.Output();
    if (fs::exists(install.Path(kConfigFile)))
    {
        EXPECT_EQ(th::ReadFile(install.Path(kConfigFile)), settings);
    }
    EXPECT_NE(install.Output().find("the group morvane is left"), std::string::npos) << install.Output();
}

INSTANTIATE_TEST_SUITE_P(Options, Removal,
    testing::Values(RemovalCase{"", {kRoot, kRoot + "/NUK", kRoot + "/NUK/Config", kConfigFile, kConfigFile + ".lock"}},
                    RemovalCase{"--purge", {}}),
    [](const testing::TestParamInfo<RemovalCase>& info) { return *info.param.options ? "Purge" : "Plain"; });

TEST(RemovalCommand, RefusesAnUnknownOption)
{
    StagedInstall install;
    ASSERT_EQ(install.Install(), 0) << install.Output();
    EXPECT_EQ(install.Remove("--all"), 2);
    EXPECT_NE(install.Output().find("usage"), std::string::npos) << install.Output();
    EXPECT_TRUE(fs::exists(install.Path(kRoot + "/NUK/touchhub")));
}
}
