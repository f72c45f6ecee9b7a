// A save survives a power cut only when the new text is on disk before it
// takes the file's name, and the name's change is on disk too: the calls of
// a save, in order, are write, sync of the file, rename, sync of the folder.
#include "ConfigXML.h"
#include "SaveCallRecorder.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr const char* kDoc = "<Config>\n    <S>\n        <k a=\"7\" />\n    </S>\n</Config>\n";

std::string Real(const std::string& path)
{
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) ? buf : path;
}

// The calls with the paths named by their part, repeated writes as one.
std::vector<std::string> Named(const std::vector<std::string>& calls, const std::string& folder)
{
    const std::string file = folder + "/config.xml";
    std::vector<std::string> out;
    for (const std::string& call : calls)
    {
        std::string named;
        std::size_t from = 0;
        while (from <= call.size())
        {
            std::size_t end = call.find(' ', from);
            if (end == std::string::npos)
                end = call.size();
            std::string word = call.substr(from, end - from);
            if (word == file)
                word = "<file>";
            else if (word == folder)
                word = "<folder>";
            else if (word.rfind(file + ".", 0) == 0)
                word = "<temporary>";
            named += (named.empty() ? "" : " ") + word;
            from = end + 1;
        }
        if (out.empty() || out.back() != named || named.rfind("write", 0) != 0)
            out.push_back(named);
    }
    return out;
}

TEST(ConfigDurability, SaveWritesSyncsRenamesThenSyncsTheFolder)
{
    // As the service names the file, and through a linked folder, as the
    // calibration tool does.
    for (const bool linked : {false, true})
    {
        SCOPED_TRACE(linked ? "linked folder" : "own folder");
        th::ConfigFolder folder(kDoc);
        std::string path = "Config/config.xml";
        if (linked)
        {
            std::filesystem::create_directory_symlink(folder.path() + "/Config", folder.path() + "/Linked");
            path = "Linked/config.xml";
        }
        CConfigXML cfg;
        ASSERT_TRUE(cfg.Load(path.c_str()));
        ASSERT_TRUE(cfg.SetInt("S", "k", "a", 9));
        th::RecordSaveCallsIn(folder.path());
        const bool saved = cfg.Save();
        const std::vector<std::string> calls = th::StopRecordingSaveCalls();
        cfg.Close();
        ASSERT_TRUE(saved);
        EXPECT_EQ(Named(calls, Real(folder.path() + "/Config")),
                  (std::vector<std::string>{"write <temporary>", "fsync <temporary>", "rename <temporary> <file>",
                                            "fsync <folder>"}));
        EXPECT_NE(folder.read().find("a=\"9\""), std::string::npos);
    }
}
}
