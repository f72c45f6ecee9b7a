// The message catalog holds an English and a Chinese text for every text the
// programs translate, and the compiled catalogs are what wx loads.
#include <gtest/gtest.h>

#include <wx/init.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/translation.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

std::string Read(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string Source() { return std::getenv("TH_SOURCE_DIR") ? std::getenv("TH_SOURCE_DIR") : "."; }

bool HasChinese(const std::string& s)
{
    // UTF-8 lead bytes of the CJK and full-width blocks.
    for (unsigned char c : s)
        if (c >= 0xE3 && c <= 0xEF)
            return true;
    return false;
}

// msgid -> msgstr as written in a .po file of the catalog (escapes kept).
std::map<std::string, std::string> Entries(const std::string& language)
{
    std::map<std::string, std::string> out;
    std::istringstream po(Read(fs::path(Source()) / "tools/lang" / (language + ".po")));
    std::string line, id, str, * cur = nullptr;
    auto flush = [&] {
        if (!id.empty())
            out[id] = str;
        id.clear();
        str.clear();
    };
    while (std::getline(po, line))
    {
        if (line.rfind("msgid ", 0) == 0)
        {
            flush();
            cur = &id;
            line = line.substr(6);
        }
        else if (line.rfind("msgstr ", 0) == 0)
        {
            cur = &str;
            line = line.substr(7);
        }
        if (cur && line.size() >= 2 && line.front() == '"' && line.back() == '"')
            *cur += line.substr(1, line.size() - 2);
    }
    flush();
    return out;
}

// One string of a source file as the compiler sees it: adjacent literals
// joined (escapes kept), and the code just before the first one.
struct Literal
{
    std::string text;
    std::string before;
};

// The string literals of C++ source, outside comments and character literals.
std::vector<Literal> Literals(const std::string& src)
{
    std::vector<Literal> out;
    size_t lastEnd = std::string::npos;
    for (size_t i = 0; i < src.size();)
    {
        if (src.compare(i, 2, "//") == 0)
        {
            i = src.find('\n', i);
            continue;
        }
        if (src.compare(i, 2, "/*") == 0)
        {
            const size_t end = src.find("*/", i + 2);
            i = end == std::string::npos ? src.size() : end + 2;
            continue;
        }
        if (src[i] != '"' && src[i] != '\'')
        {
            ++i;
            continue;
        }
        const char quote = src[i];
        size_t j = i + 1;
        std::string text;
        while (j < src.size() && src[j] != quote)
        {
            if (src[j] == '\\' && j + 1 < src.size())
                text += src[j++];
            text += src[j++];
        }
        if (quote == '"')
        {
            const bool adjacent = lastEnd != std::string::npos &&
                                  src.find_first_not_of(" \t\r\n", lastEnd) == i;
            if (adjacent)
                out.back().text += text;
            else
            {
                const size_t from = i >= 40 ? i - 40 : 0;
                out.push_back({text, src.substr(from, i - from)});
            }
            lastEnd = j + 1;
        }
        i = j + 1;
    }
    return out;
}

// The code before a literal hands it to the catalog: Tr(, _( or
// wxGetTranslation(, directly or through wxString::FromUTF8(.
bool Translated(std::string before)
{
    auto strip = [&](const std::string& tail) {
        const size_t end = before.find_last_not_of(" \t\r\n");
        before.resize(end == std::string::npos ? 0 : end + 1);
        if (before.size() < tail.size() || before.compare(before.size() - tail.size(), tail.size(), tail) != 0)
            return false;
        before.resize(before.size() - tail.size());
        return true;
    };
    strip("wxString::FromUTF8(");
    for (const char* call : {"Tr(", "_(", "wxGetTranslation("})
    {
        std::string saved = before;
        if (strip(call))
        {
            // A whole name only: "Tr(" but not "SetStr(".
            const char c = before.empty() ? ' ' : before.back();
            if (std::string(call) != "Tr(" || !(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
                return true;
        }
        before = saved;
    }
    return false;
}

// Every text the programs show through the catalog: in the tools each
// Chinese string and each string handed to the catalog, in the service the
// strings it hands to the catalog.
std::set<std::string> ShownTexts()
{
    std::set<std::string> texts;
    for (const char* dir : {"aligner", "quickbar", "pentuner", "tools/common", "touchhub"})
    {
        const fs::path root = fs::path(Source()) / dir;
        EXPECT_TRUE(fs::exists(root)) << root;
        if (!fs::exists(root))
            continue;
        const bool service = std::string(dir) == "touchhub";
        for (const auto& e : fs::recursive_directory_iterator(root))
        {
            if (e.path().extension() != ".cpp" && e.path().extension() != ".h")
                continue;
            for (const Literal& l : Literals(Read(e.path())))
                if (Translated(l.before) || (!service && HasChinese(l.text)))
                    texts.insert(l.text);
        }
    }
    return texts;
}

TEST(Catalog, SourceStringsAreReadAsTheCompilerJoinsThem)
{
    const auto lits = Literals("x = Tr(\"a\\n\"\n    \"b\\\"c\"); // \"comment\"\nchar q = '\"'; /* \"no\" */ f(\"d\", \"e\");");
    ASSERT_EQ(lits.size(), 3u);
    EXPECT_EQ(lits[0].text, "a\\nb\\\"c");
    EXPECT_TRUE(Translated(lits[0].before));
    EXPECT_EQ(lits[1].text, "d");
    EXPECT_FALSE(Translated(lits[1].before));
    EXPECT_EQ(lits[2].text, "e");
    EXPECT_TRUE(Translated("_(wxString::FromUTF8("));
    EXPECT_TRUE(Translated("ToolSupport::Tr(  "));
    EXPECT_FALSE(Translated("SetStr("));
}

TEST(Catalog, EveryShownTextHasAnEnglishEntryAndEveryEntryIsShown)
{
    const auto entries = Entries("en");
    ASSERT_GT(entries.size(), 30u);
    for (const auto& [id, str] : entries)
        EXPECT_FALSE(str.empty()) << id;

    const std::set<std::string> texts = ShownTexts();
    ASSERT_FALSE(texts.empty());
    for (const std::string& t : texts)
        EXPECT_TRUE(entries.count(t)) << "no English text for \"" << t << "\"";
    // A source text changed without its entry leaves the entry unused.
    for (const auto& [id, str] : entries)
        EXPECT_TRUE(texts.count(id)) << "no program shows \"" << id << "\"";
}

// The Chinese catalog holds the source texts as they stand, for the same texts.
TEST(Catalog, TheChineseCatalogHoldsEveryTextAsItStands)
{
    const auto english = Entries("en");
    const auto chinese = Entries("zh_CN");
    ASSERT_EQ(chinese.size(), english.size());
    for (const auto& [id, str] : english)
    {
        const auto it = chinese.find(id);
        ASSERT_NE(it, chinese.end()) << id;
        EXPECT_EQ(it->second, id);
    }
}

TEST(Catalog, TheCompiledCatalogLoadsOnAnEnglishLocale)
{
    wxInitializer init;
    ASSERT_TRUE(init.IsOk());
    const fs::path folder = fs::path(std::getenv("TH_BINARY_DIR") ? std::getenv("TH_BINARY_DIR") : ".") / "tools";
    ASSERT_TRUE(fs::exists(folder / "LANG/en/LC_MESSAGES/Morvane.mo"));
    wxLocale* locale;
    {
        wxLogNull quiet;
        locale = new wxLocale(wxLANGUAGE_ENGLISH_US, wxLOCALE_LOAD_DEFAULT);
    }
    wxLocale::AddCatalogLookupPathPrefix(wxString((folder / "LANG").string()));
    EXPECT_TRUE(locale->AddCatalog("Morvane"));
    EXPECT_TRUE(locale->IsLoaded("Morvane"));
    EXPECT_EQ(wxGetTranslation(wxString::FromUTF8("确定")), "OK");
    EXPECT_EQ(wxGetTranslation(wxString::FromUTF8("警告")), "Warning");
    delete locale;
}

TEST(Catalog, TheCompiledChineseCatalogLoadsForChinese)
{
    wxInitializer init;
    ASSERT_TRUE(init.IsOk());
    const fs::path folder = fs::path(std::getenv("TH_BINARY_DIR") ? std::getenv("TH_BINARY_DIR") : ".") / "tools";
    ASSERT_TRUE(fs::exists(folder / "LANG/zh_CN/LC_MESSAGES/Morvane.mo"));
    // The translations alone: no C library locale is needed to load a catalog.
    wxTranslations translations;
    translations.SetLanguage("zh_CN");
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(wxString((folder / "LANG").string()));
    {
        wxLogNull quiet;
        EXPECT_TRUE(translations.AddCatalog("Morvane"));
    }
    EXPECT_TRUE(translations.IsLoaded("Morvane"));
    const wxString* warning = translations.GetTranslatedString(wxString::FromUTF8("警告"), "Morvane");
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(*warning, wxString::FromUTF8("警告"));
}
}
