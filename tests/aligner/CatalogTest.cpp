// The message catalog holds an English text for every text the programs
// translate, and the compiled catalog is what wx loads.
#include <gtest/gtest.h>

#include <wx/init.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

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

// msgid -> msgstr as written in the .po file (escapes kept).
std::map<std::string, std::string> Entries()
{
    std::map<std::string, std::string> out;
    std::istringstream po(Read(fs::path(Source()) / "tools/lang/Morvane.po"));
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

TEST(Catalog, EveryTranslatedTextHasAnEnglishEntry)
{
    const auto entries = Entries();
    ASSERT_GT(entries.size(), 30u);
    for (const auto& [id, str] : entries)
        EXPECT_FALSE(str.empty()) << id;

    std::set<std::string> texts;
    const std::regex literal("\"((?:[^\"\\\\]|\\\\.)*)\"");
    for (const char* dir : {"aligner", "tools/common", "touchhub"})
    {
        if (!fs::exists(fs::path(Source()) / dir))
            continue;
        for (const auto& e : fs::recursive_directory_iterator(fs::path(Source()) / dir))
        {
            if (e.path().extension() != ".cpp")
                continue;
            const std::string text = Read(e.path());
            for (auto it = std::sregex_iterator(text.begin(), text.end(), literal); it != std::sregex_iterator(); ++it)
            {
                const std::string s = (*it)[1];
                // The tools translate every Chinese text they show; the service's go through FromUTF8.
                const bool service = std::string(dir) == "touchhub";
                const size_t at = static_cast<size_t>(it->position());
                if (HasChinese(s) && (!service || text.compare(at >= 19 ? at - 19 : 0, 19, "wxString::FromUTF8(") == 0))
                    texts.insert(s);
            }
        }
    }
    ASSERT_FALSE(texts.empty());
    for (const std::string& t : texts)
        EXPECT_TRUE(entries.count(t)) << "no English text for \"" << t << "\"";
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
}
