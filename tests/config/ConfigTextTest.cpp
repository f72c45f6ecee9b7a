/*
 * Checks that loading a settings text from memory with LoadText gives the same parsed document,
 * printed by TinyXML's printer, as loading the same bytes from the settings file. The cases cover
 * line-ending variants, NUL bytes, a byte-order mark, truncated, empty and blank texts, and the
 * shipped file. The open counter shows that the in-memory load never opens the file, even when it
 * exists. A separate test shows a text-loaded accessor can get and set values but has no file to
 * save to, and that a later failed or null load leaves nothing loaded.
 */
#include "ConfigXML.h"
#include "OpenCounter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace
{
constexpr const char* kPath = "Config/config.xml";

// The whole document as TinyXML prints it, or "" when nothing loaded.
std::string Printed(CConfigXML& cfg)
{
    // Reads the accessor's members directly; if either is unset, the two loads are compared as "".
    if (!cfg.m_bLoaded || !cfg.m_pDoc)
        return "";
    TiXmlPrinter printer;
    cfg.m_pDoc->Accept(&printer);
    return printer.CStr();
}

struct TextCase
{
    const char* name;
    std::string text;
    bool loads;
    // When set, the test reads the shipped file and uses its bytes in place of text.
    bool shipped = false;   // the shipped file in place of text
};

// The "s" suffix makes a std::string that keeps the bytes after a NUL; a plain literal would stop
// at it. A NUL after the root's end must still load, while a NUL inside the root leaves it
// unterminated.
const TextCase kTexts[] = {
    {"Plain", "<r><S><k a=\"7\" /></S></r>", true},
    {"CrLfAndLoneCr", "<r>\r\n<S>\r<k a=\"x\r\ny\" b=\"1\r2\" />\r\n</S>\r\n</r>\r\n", true},
    {"NulEndsTheText", "<r><S><k a=\"1\" /></S></r>\0<broken"s, true},
    {"NulInsideTheRoot", "<r><S>\0</S></r>"s, false},
    {"ByteOrderMark", "\xEF\xBB\xBF<r><S><k a=\"\xC3\xA9\" /></S></r>", true},
    {"Unterminated", "<r>\n<S>\n<k a=\"7\" />\n", false},
    {"Empty", "", false},
    {"OnlySpace", " \r\n\t", false},
    {"Shipped", "", true, true},
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class ConfigText : public ::testing::TestWithParam<TextCase>
{
protected:
    void SetUp() override { CConfigXML::SetLoadPause(0); }
    // Puts back a pause of 20 for the tests that follow.
    void TearDown() override { CConfigXML::SetLoadPause(20); }
};

// A text in memory reads exactly as the same bytes in the file.
TEST_P(ConfigText, ReadsAsTheSameFile)
{
    const TextCase& c = GetParam();
    const std::string text = c.shipped ? th::ReadFile(th::ShippedConfigPath()) : c.text;
    th::ConfigFolder folder(text);
    CConfigXML fromFile;
    EXPECT_EQ(fromFile.Load(kPath), c.loads);
    const std::string printed = Printed(fromFile);
    // Closed before counting starts, so opens made by the file-based accessor are not counted.
    fromFile.Close();
    th::CountOpensOf(kPath);
    CConfigXML fromText;
    EXPECT_EQ(fromText.LoadText(text.data(), text.size()), c.loads);
    EXPECT_EQ(fromText.m_bLoaded, c.loads);
    // No opens at all: LoadText must not touch the file, even though the folder holds it.
    EXPECT_EQ(th::OpenCountOf(), 0);
    EXPECT_EQ(Printed(fromText), printed);
    if (c.loads)
        EXPECT_FALSE(Printed(fromText).empty());
    else
        EXPECT_EQ(fromText.FindElement("S", "k"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Accessor, ConfigText, ::testing::ValuesIn(kTexts),
                         [](const ::testing::TestParamInfo<TextCase>& i) { return std::string(i.param.name); });

TEST(ConfigTextAccess, ReadsAndWritesButHasNoFileToSave)
{
    // An empty working directory; the two is_empty checks prove that neither Save nor Close
    // creates anything in it.
    th::TempDir dir;
    th::ScopedCwd cwd(dir.path());
    const std::string text = "<r><S><k a=\"7\" /></S></r>";
    CConfigXML cfg;
    ASSERT_TRUE(cfg.LoadText(text.data(), text.size()));
    int a = 0;
    EXPECT_TRUE(cfg.GetInt("S", "k", "a", a, -1));
    EXPECT_EQ(a, 7);
    EXPECT_TRUE(cfg.SetInt("S", "k", "a", 8));
    EXPECT_TRUE(cfg.GetInt("S", "k", "a", a, -1));
    EXPECT_EQ(a, 8);
    EXPECT_FALSE(cfg.MaySave());
    EXPECT_FALSE(cfg.Save());
    EXPECT_TRUE(fs::is_empty(dir.path()));
    // A second text replaces the first; a bad one leaves nothing loaded.
    const std::string other = "<r><S><k a=\"9\" /></S></r>";
    ASSERT_TRUE(cfg.LoadText(other.data(), other.size()));
    EXPECT_TRUE(cfg.GetInt("S", "k", "a", a, -1));
    EXPECT_EQ(a, 9);
    // "<r>" is unterminated; the next line shows the earlier document is dropped rather than kept.
    EXPECT_FALSE(cfg.LoadText("<r>", 3));
    EXPECT_EQ(cfg.FindElement("S", "k"), nullptr);
    // A null pointer is refused even with a nonzero size.
    EXPECT_FALSE(cfg.LoadText(nullptr, 5));
    cfg.Close();
    EXPECT_TRUE(fs::is_empty(dir.path()));
}
}
