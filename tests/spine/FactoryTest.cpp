#include "BoardFactory.h"
#include "KVBoardWorkBase.h"
#include "KVLog.h"
#include "NoLoadPause.h"
#include "WorkTypeTraits.h"

#include <gtest/gtest.h>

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
struct Row
{
    int boardType;
    const char* className;
    const char* workType;
    bool ownReadLoop;
};

// Every BoardType that has a decoder; the rest have none.
const Row kRows[] = {
    {0, "CKVBoardWorkOM", "KVBoardWorkOMML", false},     {1, "CKVBoardWorkOMML", "KVBoardWorkOMML", false},
    {2, "CKVBoardWorkFA", "KVBoardWorkFA", false},       {4, "CKVBoardWorkFAL", "KVBoardWorkFAL", true},
    {7, "CKVBoardWorkNU", "KVBoardWorkNU", false},       {10, "CKVBoardWorkNUK", "KVBoardWorkNUK", true},
    {11, "CKVBoardWorkNUK", "KVBoardWorkNUK", true},     {12, "CKVBoardWorkNUC", "KVBoardWorkNUC", true},
    {13, "CKVBoardWorkNUCF", "KVBoardWorkNUC", true},    {14, "CKVBoardWorkNUCB", "KVBoardWorkNUC", true},
    {15, "CKVBoardWorkNUC16", "KVBoardWorkNUC", true},   {16, "CKVBoardWorkWY", "KVBoardWorkWY", false},
    {17, "CKVBoardWorkKE", "KVBoardWorkKE", true},       {18, "CKVBoardWorkKE", "KVBoardWorkKE", true},
    {20, "CKVBoardWorkGAN", "KVBoardWorkGAN", true},     {21, "CKVBoardWorkGANB", "KVBoardWorkGAN", true},
    {22, "CKVBoardWorkGANC", "KVBoardWorkGANC", true},   {23, "CKVBoardWorkGANCWZ", "KVBoardWorkGANC", true},
    {25, "CKVBoardWorkOMML", "KVBoardWorkOMML", false},  {26, "CKVBoardWorkOMML", "KVBoardWorkOMML", false},
    {27, "CKVBoardWorkNUMOW", "KVBoardWorkNUMOW", true},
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

TEST_F(BoardFactory, TableHoldsEveryDecodedBoardType)
{
    int count = 0;
    const BoardClassRow* table = BoardClassTable(count);
    ASSERT_EQ(count, static_cast<int>(std::size(kRows)));
    for (int i = 0; i < count; ++i)
    {
        SCOPED_TRACE("BoardType " + std::to_string(kRows[i].boardType));
        EXPECT_EQ(table[i].boardType, kRows[i].boardType);
        EXPECT_STREQ(table[i].className, kRows[i].className);
        EXPECT_STREQ(table[i].workType, kRows[i].workType);
        EXPECT_EQ(table[i].ownReadLoop, kRows[i].ownReadLoop);
    }
}

// Lists which rows have their class built; a built one must run under its work type.
TEST_F(BoardFactory, CreatesTheClassOfEachRowOnceItExists)
{
    for (const Row& row : kRows)
    {
        const BoardClassRow* found = FindBoardClass(row.boardType);
        ASSERT_NE(found, nullptr);
        testing::internal::CaptureStdout();
        std::unique_ptr<CKVBoardWorkBase> work(CKVBoardWorkBase::CreateWorkThread(row.boardType));
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.rfind("CreateWorkThread\n", 0), 0u);
        std::printf("  BoardType %2d  %-20s %-18s %s\n", row.boardType, row.className, row.workType,
                    work ? "built" : "not built yet (none)");
        EXPECT_EQ(work != nullptr, found->create != nullptr);
        if (work)
        {
            EXPECT_EQ(work->m_strWorkType, row.workType) << row.className;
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
    int count = 0;
    const BoardClassRow* table = BoardClassTable(count);
    for (int i = 0; i < count; ++i)
        EXPECT_STREQ(TraitsOfWorkType(table[i].workType).workType, table[i].workType) << table[i].className;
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
