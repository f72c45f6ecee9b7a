// Texts that no settings file can be (nested far deeper than its three
// levels, or larger than 1 MB) are refused before they are parsed, and read
// as a failed load: defaults, nothing saved over the file.
#include "ConfigXML.h"
#include "OpenCounter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The settings path each case is written to and loaded from; the open counter watches this same
// string.
constexpr const char* kPath = "Config/config.xml";

// Every case shares this Global section, so a loaded text reads port 5000 while a refused one
// leaves GetInt with the default it is given.
std::string Settings(const std::string& inside)
{
    return "<?xml version=\"1.0\" ?>\n<Config>\n    <Global>\n        <port num=\"5000\" />\n    </Global>\n" + inside +
           "</Config>\n";
}

// levels elements below the root's section, each inside the one before.
std::string Nested(int levels, bool closed)
{
    // For example, Nested(2, true) gives "<S><d><d></d></d></S>" inside the wrapper. With closed
    // false the closing tags are dropped, so the text is both deep and unterminated.
    std::string open, close;
    for (int i = 0; i < levels; ++i)
    {
        open += "<d>";
        close += "</d>";
    }
    return Settings("    <S>" + open + (closed ? close : std::string()) + "</S>\n");
}

struct ShapeCase
{
    // Shown by PrintTo in place of the text, which can be over a megabyte.
    const char* name;
    std::string text;
    // The expected result of every load call in the test; it also decides whether the port, SetInt
    // and Save checks expect success.
    bool loads;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

std::vector<ShapeCase> Cases()
{
    // 100 "<c>" tags inside a comment. If the depth check counted them as elements, this text
    // would look far too deep, yet it must load.
    const std::string comment = "<!--" + std::string(200, 'x') + [] {
        std::string s;
        for (int i = 0; i < 100; ++i)
            s += "<c>";
        return s;
    }() + "-->";
    // The same 100 tags, this time inside an attribute value.
    std::string quoted = "    <S><k v=\"";
    for (int i = 0; i < 100; ++i)
        quoted += "<q>";
    quoted += "\" /></S>\n";
    // 200 self-closed siblings keep the depth at one below the section, so width alone must not be
    // refused.
    std::string selfClosing = "    <S>";
    for (int i = 0; i < 200; ++i)
        selfClosing += "<k a=\"1\" />";
    selfClosing += "</S>\n";
    // The comment alone is 1 MiB, so the whole text is over the limit by the length of its
    // wrapper.
    std::string big = Settings("    <!--" + std::string(1024 * 1024, 'x') + "-->\n");
    // Settings already appends "</Config>\n", so that first closing tag ends up inside the comment
    // and the document still has one root end.
    std::string justSmallEnough = Settings("    <!--");
    // The filler is 1048576 minus the bytes before it minus the 14-byte tail, so the final text is
    // exactly 1024 * 1024 bytes.
    justSmallEnough += std::string(1024 * 1024 - justSmallEnough.size() - std::string("-->\n</Config>\n").size(), 'x');
    justSmallEnough += "-->\n</Config>\n";
    return {
        // Root, section and 30 more: 32 levels.
        {"ThirtyTwoLevels", Nested(30, true), true},
        {"ThirtyThreeLevels", Nested(31, true), false},
        {"DeepAndNeverClosed", Nested(5000, false), false},
        {"HundredThousandLevels", Nested(100000, true), false},
        {"TagsInACommentAreNoElements", Settings(comment + "\n"), true},
        {"TagsInAQuotedValueAreNoElements", Settings(quoted), true},
        {"ManyElementsSideBySide", Settings(selfClosing), true},
        {"OneMegabyte", justSmallEnough, true},
        {"LargerThanOneMegabyte", big, false},
    };
}

class ConfigShape : public ::testing::TestWithParam<ShapeCase>
{
};

TEST_P(ConfigShape, DeepOrHugeTextsAreAFailedLoad)
{
    const ShapeCase& c = GetParam();
    CConfigXML::SetLoadPause(0);
    th::ConfigFolder folder(c.text);
    // Counting starts only after the folder holds the text, so just the accessor's own opens are
    // counted.
    th::CountOpensOf(kPath);
    // A refused file is reported on stdout, and a successful load must print nothing (checked
    // below).
    testing::internal::CaptureStdout();
    CConfigXML cfg;
    EXPECT_EQ(cfg.Load(kPath), c.loads);
    // Starts at 1 so that neither expected value can come from the variable's initial value.
    int port = 1;
    cfg.GetInt("Global", "port", "num", port, 4869);
    EXPECT_EQ(port, c.loads ? 5000 : 4869);
    // On refusal both SetInt and Save fail, which is how the file stays as it was.
    EXPECT_EQ(cfg.SetInt("Global", "port", "num", 6000), c.loads);
    EXPECT_EQ(cfg.Save(), c.loads);
    cfg.Close();
    const std::string out = testing::internal::GetCapturedStdout();
    if (!c.loads)
    {
        // Refused at once: the same bytes would be refused again.
        EXPECT_EQ(th::OpenCountOf(), 1);
        EXPECT_NE(out.find("config " + std::string(kPath) + " is "), std::string::npos) << out;
        EXPECT_NE(out.find(": not read, its settings are not used\n"), std::string::npos) << out;
        EXPECT_TRUE(folder.read() == c.text) << "the file is left as it was";
    }
    else
    {
        EXPECT_EQ(out, "");
    }

    // The same from memory.
    CConfigXML mem;
    EXPECT_EQ(mem.LoadText(c.text.data(), c.text.size()), c.loads);
    // And the load for reading.
    if (c.loads)
        folder.write(c.text);
    CConfigXML reader;
    testing::internal::CaptureStdout();
    EXPECT_EQ(reader.LoadForReading(kPath), c.loads);
    // The output is discarded; only the return value is checked here.
    testing::internal::GetCapturedStdout();
}

INSTANTIATE_TEST_SUITE_P(Texts, ConfigShape, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ShapeCase>& i) { return i.param.name; });
}
