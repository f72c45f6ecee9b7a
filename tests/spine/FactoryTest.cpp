#include "BoardFactory.h"
#include "BoardList.h"
#include "KVBoardWorkBase.h"
#include "KVLog.h"
#include "NoLoadPause.h"
#include "WorkTypeTraits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace
{
// The configuration sections and the board classes that use each.
struct Section
{
    const char* workType;
    std::vector<std::string> classes;
};
const Section kSections[] = {
    {"KVBoardWorkGAN", {"CKVBoardWorkGAN", "CKVBoardWorkGANB"}},
    {"KVBoardWorkGANC", {"CKVBoardWorkGANC", "CKVBoardWorkGANCWZ"}},
    {"KVBoardWorkOMML", {"CKVBoardWorkOM", "CKVBoardWorkOMML"}},
    {"KVBoardWorkNU", {"CKVBoardWorkNU"}},
    {"KVBoardWorkNUMOW", {"CKVBoardWorkNUMOW"}},
    {"KVBoardWorkNUC", {"CKVBoardWorkNUC", "CKVBoardWorkNUC16", "CKVBoardWorkNUCB", "CKVBoardWorkNUCF"}},
    {"KVBoardWorkNUK", {"CKVBoardWorkNUK"}},
    {"KVBoardWorkKE", {"CKVBoardWorkKE"}},
    {"KVBoardWorkFA", {"CKVBoardWorkFA"}},
    {"KVBoardWorkFAL", {"CKVBoardWorkFAL"}},
    {"KVBoardWorkWY", {"CKVBoardWorkWY"}},
};

// The boards made here have no settings file.
class BoardFactory : public ::testing::Test
{
protected:
    th::NoLoadPause m_noPause;
};

// The class of a board as its row names it.
std::string ClassOf(const CKVBoardWorkBase& work)
{
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(work).name(), nullptr, nullptr, &status);
    const std::string out = status == 0 && name ? name : typeid(work).name();
    std::free(name);
    return out;
}

std::vector<const BoardClassRow*> Rows()
{
    int count = 0;
    const BoardClassRow* table = BoardClassTable(count);
    std::vector<const BoardClassRow*> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back(&table[i]);
    return rows;
}

// One row per BoardType, in order; each runs under the section of its class,
// and each class of a section has its row.
TEST_F(BoardFactory, TableHoldsEveryDecodedBoardType)
{
    int last = -1;
    std::vector<std::string> classes;
    for (const BoardClassRow* row : Rows())
    {
        SCOPED_TRACE("BoardType " + std::to_string(row->boardType));
        EXPECT_GT(row->boardType, last) << "in BoardType order, each once";
        last = row->boardType;
        const Section* section = nullptr;
        for (const Section& s : kSections)
            if (std::strcmp(s.workType, row->workType) == 0)
                section = &s;
        ASSERT_NE(section, nullptr) << row->workType;
        EXPECT_NE(std::find(section->classes.begin(), section->classes.end(), row->className), section->classes.end())
            << row->className << " under " << row->workType;
        classes.push_back(row->className);
    }
    for (const Section& s : kSections)
        for (const std::string& c : s.classes)
            EXPECT_NE(std::find(classes.begin(), classes.end(), c), classes.end()) << c << " has no row";
    // 3, 5, 6, 8, 9, 19, 24 and 28 on have no class; every other type has one.
    for (int type = -1; type <= 40; ++type)
    {
        const bool none = type < 0 || type == 3 || type == 5 || type == 6 || type == 8 || type == 9 || type == 19 ||
                          type == 24 || type >= 28;
        EXPECT_EQ(FindBoardClass(type) == nullptr, none) << type;
    }
}

// What the other layers know of a board's type is in the board list: each
// class's type has its style there.
TEST_F(BoardFactory, EveryRowsTypeIsInTheBoardList)
{
    for (const BoardClassRow* row : Rows())
    {
        const BoardTypeFacts* facts = FindBoardType(row->boardType);
        ASSERT_NE(facts, nullptr) << row->boardType;
        EXPECT_NE(facts->style, nullptr) << row->boardType;
    }
}

// The base's usual routing (by report kind) serves OM, OMML, FA, NU and WY;
// every other class routes by state (its own read loop).
TEST_F(BoardFactory, TheBaseLoopsRowsRouteByKindTheOthersByState)
{
    const std::vector<std::string> usual = {"CKVBoardWorkOM", "CKVBoardWorkOMML", "CKVBoardWorkFA", "CKVBoardWorkNU",
                                            "CKVBoardWorkWY"};
    for (const BoardClassRow* row : Rows())
    {
        const bool byKind = std::find(usual.begin(), usual.end(), row->className) != usual.end();
        EXPECT_EQ(row->ownReadLoop, !byKind) << row->className;
    }
}

// Every row's class is built, and it runs under its work type.
TEST_F(BoardFactory, CreatesTheClassOfEachRowOnceItExists)
{
    for (const BoardClassRow* row : Rows())
    {
        const BoardClassRow* found = FindBoardClass(row->boardType);
        ASSERT_EQ(found, row);
        testing::internal::CaptureStdout();
        std::unique_ptr<CKVBoardWorkBase> work(CKVBoardWorkBase::CreateWorkThread(row->boardType));
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.rfind("CreateWorkThread\n", 0), 0u);
        std::printf("  BoardType %2d  %-20s %-18s %s\n", row->boardType, row->className, row->workType,
                    work ? "built" : "not built yet (none)");
        EXPECT_EQ(work != nullptr, found->create != nullptr);
        if (work)
        {
            EXPECT_EQ(work->m_strWorkType, row->workType) << row->className;
        }
    }
}

TEST_F(BoardFactory, OtherTypesHaveNoDecoder)
{
    for (int type : {-1, 3, 5, 6, 8, 9, 19, 24, 28, 29, 32, 33, 1000})
    {
        EXPECT_EQ(FindBoardClass(type), nullptr) << type;
        testing::internal::CaptureStdout();
        CKVBoardWorkBase* work = CKVBoardWorkBase::CreateWorkThread(type);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(work, nullptr) << type;
        EXPECT_EQ(out, "CreateWorkThread\n");
    }
}

// A new board whose work type has no row of its own would silently get the
// usual loop and helpers.
TEST_F(BoardFactory, EveryWorkTypeOfTheTableHasItsTraits)
{
    for (const BoardClassRow* row : Rows())
    {
        EXPECT_STREQ(TraitsOfWorkType(row->workType).workType, row->workType) << row->className;
        EXPECT_EQ(&FindWorkType(row->workType), &TraitsOfWorkType(row->workType)) << row->className;
    }
    EXPECT_STREQ(TraitsOfWorkType("KVBoardWorkNUL").workType, "KVBoardWorkNUL");
    EXPECT_STREQ(TraitsOfWorkType("KVBoardWorkNUKX").workType, "") << "unknown: the usual row";
    EXPECT_EQ(TraitsOfWorkType("KVBoardWorkNUKX").calibrationSkip, 8);
}

// A work type finds its row as the C string of its UTF-8 form would: up to
// a NUL, whole names only, nothing outside ASCII.
TEST_F(BoardFactory, TraitsAreFoundByTheWholeName)
{
    int count = 0;
    const WorkTypeTraits* rows = WorkTypeTable(count);
    std::vector<wxString> names = {"", "K", "KVBoardWork", L"KVBoardWorkF\u00C4", L"KVBoardWork\u0146U",
                                   L"KVBoardWorkN\u0155", wxString(L"KVBoardWorkFA\0L", 16), wxString(L"\0KVBoardWorkFA", 14)};
    for (int i = 0; i < count; ++i)
    {
        const wxString name = rows[i].workType;
        names.push_back(name);
        names.push_back(name.Left(name.length() - 1));
        names.push_back(name + "X");
        names.push_back(name + wxString(L"\0X", 2));
        names.push_back(name.Lower());
    }
    for (const wxString& name : names)
    {
        const char* expected = "";
        for (int i = 0; i < count; ++i)
            if (std::strcmp(rows[i].workType, name.utf8_str().data()) == 0)
                expected = rows[i].workType;
        EXPECT_STREQ(TraitsOfWorkType(name).workType, expected) << name.utf8_str().data() << " " << name.length();
        EXPECT_STREQ(FindWorkType(name.utf8_str().data()).workType, expected) << name.utf8_str().data();
    }
    EXPECT_EQ(&FindWorkType(nullptr), &UsualWorkType());
}

// What the tools show for a board, by its work type (exact names only).
TEST(BoardList, ToolsOfferWhatEachWorkTypeTakes)
{
    struct Expected
    {
        const char* workType;
        std::vector<int> points;
        int first;
        int advises;
        bool penTray;
        bool sizes;
    };
    const Expected rows[] = {
        {"KVBoardWorkKE", {9, 20}, 9, 4, false, false},   {"KVBoardWorkFAL", {4, 12}, 4, 4, false, false},
        {"KVBoardWorkWY", {4, 9}, 9, 14, false, false},   {"KVBoardWorkNUK", {4, 9, 20}, 9, 4, true, true},
        {"KVBoardWorkNUC", {4, 9, 20}, 9, 4, false, false}, {"KVBoardWorkGAN", {4, 9, 20}, 9, 4, false, false},
        {"KVBoardWorkKEX", {4, 9, 20}, 9, 4, false, false}, {"kvboardworkwy", {4, 9, 20}, 9, 4, false, false},
        {"", {4, 9, 20}, 9, 4, false, false},
    };
    for (const Expected& e : rows)
    {
        const WorkTypeTraits& t = FindWorkType(e.workType);
        std::vector<int> points;
        for (int p : t.calibrationPoints)
            if (p)
                points.push_back(p);
        EXPECT_EQ(points, e.points) << e.workType;
        EXPECT_EQ(t.firstCalibration, e.first) << e.workType;
        EXPECT_EQ(t.sideKeyAdvises, e.advises) << e.workType;
        EXPECT_EQ(t.penTrayChoice, e.penTray) << e.workType;
        EXPECT_EQ(t.sizeSettings, e.sizes) << e.workType;
    }
}

// A class that serves several BoardTypes (NUK 10 and 11, KE 17 and 18, OMML
// 1, 25 and 26) answers with the row of the type it was made for, and each
// board is of its row's class.
TEST_F(BoardFactory, TheFactoryHandsEachBoardTheRowOfItsType)
{
    int count = 0;
    const BoardClassRow* table = BoardClassTable(count);
    for (int i = 0; i < count; ++i)
    {
        if (!table[i].create)
            continue;
        std::unique_ptr<CKVBoardWorkBase> work(CKVBoardWorkBase::CreateWorkThread(table[i].boardType));
        ASSERT_NE(work, nullptr) << table[i].boardType;
        EXPECT_EQ(work->Row(), &table[i]) << table[i].boardType;
        EXPECT_EQ(work->Row()->boardType, table[i].boardType);
        EXPECT_EQ(ClassOf(*work), table[i].className) << table[i].boardType;
    }
}

// A built class takes its work type and report length from its row.
TEST_F(BoardFactory, BuiltClassesFollowTheirRow)
{
    int count = 0;
    const BoardClassRow* table = BoardClassTable(count);
    for (int i = 0; i < count; ++i)
    {
        if (!table[i].create)
            continue;
        std::unique_ptr<CKVBoardWorkBase> work(table[i].create(table[i]));
        ASSERT_EQ(work->Row(), &table[i]) << table[i].boardType;
        EXPECT_STREQ(work->Row()->className, table[i].className) << table[i].boardType;
        EXPECT_EQ(work->m_iLen, table[i].reportLen) << table[i].className;
        EXPECT_GT(table[i].reportLen, 0) << table[i].className;
        EXPECT_GT(table[i].contactSlots, 0) << table[i].className;
    }
}

TEST(KVLogLines, TagsTextsAndBytesAsPrinted)
{
    testing::internal::CaptureStdout();
    KVLog::Tagged("VALUE1>>%d VALUE2>>%d", 40, 100);
    KVLog::Tarvoquen("m_strWorkType>>%s", "KVBoardWorkNUK");
    KVLog::Line("OnReleaseT");
    const unsigned char bytes[3] = {0x05, 0xAB, 0x00};
    KVLog::Bytes(bytes, 3);
    KVLog::Line("%s", std::string(600, 'x').c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "**KVLog**VALUE1>>40 VALUE2>>100\n**Tarvoquen**m_strWorkType>>KVBoardWorkNUK\nOnReleaseT\n"
                   "05 AB 00 \n" + std::string(600, 'x') + "\n");
}

// Lines around the length the writer keeps on its stack, and byte runs
// longer than a report, come out whole.
TEST(KVLogLines, LongLinesAndByteRunsComeOutWhole)
{
    for (const std::size_t n : {0, 500, 501, 502, 503, 510, 511, 512, 513, 4000})
    {
        SCOPED_TRACE(n);
        const std::string text(n, 'y');
        testing::internal::CaptureStdout();
        KVLog::Tagged("%s", text.c_str());
        KVLog::Line("%s", text.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "**KVLog**" + text + "\n" + text + "\n");
    }
    for (const int n : {0, 1, 63, 64, 65, 127, 128, 129, 200, 300})
    {
        SCOPED_TRACE(n);
        std::string bytes, expected;
        for (int i = 0; i < n; ++i)
        {
            bytes += static_cast<char>(i * 37 + 250);
            char hex[4];
            std::snprintf(hex, sizeof(hex), "%02X ", static_cast<unsigned char>(i * 37 + 250));
            expected += hex;
        }
        testing::internal::CaptureStdout();
        KVLog::Bytes(reinterpret_cast<const unsigned char*>(bytes.data()), n);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), expected + "\n");
    }
    testing::internal::CaptureStdout();
    KVLog::Bytes(nullptr, 5);
    KVLog::Bytes(reinterpret_cast<const unsigned char*>("ab"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\n");
}
}
