// What a running board answers to each command sent from another thread:
// accepted or refused, for every row of the board table. The tools and the
// links see these answers; they are decided without running board code.
#include "BoardDoubles.h"
#include "BoardFactory.h"
#include "KVBoardWorkBase.h"
#include "NoLoadPause.h"
#include "RecordingServices.h"
#include "TestSupport.h"
#include "WorkCommand.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace
{
const std::set<int> kOrientAndKeys = {END_ORIENT, START_ORIENT, START_KEY_ORIENT, RELOAD_SIDEKEY};

std::set<int> With(std::set<int> more)
{
    more.insert(kOrientAndKeys.begin(), kOrientAndKeys.end());
    return more;
}

// The codes each board class takes (any value unless a value rule says no).
struct ClassAnswers
{
    const char* className;
    std::set<int> codes;
};

const ClassAnswers kAnswers[] = {
    {"CKVBoardWorkOM", With({RELOAD_PENSET, START_DUAL, START_DUAL_SPLIT, STOP_DUAL})},
    {"CKVBoardWorkOMML", With({RELOAD_PENSET, START_DUAL, START_DUAL_SPLIT, STOP_DUAL})},
    {"CKVBoardWorkFA", With({RELOAD_DRIVERSET, SIZE_TEST})},
    {"CKVBoardWorkFAL", With({RELOAD_DRIVERSET, SIZE_TEST, START_DUAL_SPLIT, STOP_DUAL, SET_SPLIT_MID})},
    {"CKVBoardWorkNU", With({RELOAD_DRIVERSET, SIZE_TEST, SIZE_AUTO, HEAD_CHECK})},
    {"CKVBoardWorkNUK", With({RELOAD_DRIVERSET, SIZE_TEST, START_DUAL, START_DUAL_SPLIT, STOP_DUAL, SET_SPLIT_MID})},
    {"CKVBoardWorkNUC", With({RELOAD_DRIVERSET, SIZE_TEST, START_DUAL, START_DUAL_SPLIT, STOP_DUAL, SET_SPLIT_MID})},
    {"CKVBoardWorkNUCF", With({RELOAD_DRIVERSET, SIZE_TEST, START_DUAL, START_DUAL_SPLIT, STOP_DUAL, SET_SPLIT_MID})},
    {"CKVBoardWorkNUCB", With({RELOAD_DRIVERSET, SIZE_TEST, START_DUAL, START_DUAL_SPLIT, STOP_DUAL, SET_SPLIT_MID})},
    {"CKVBoardWorkNUC16", With({RELOAD_DRIVERSET, SIZE_TEST, START_DUAL, START_DUAL_SPLIT, STOP_DUAL, SET_SPLIT_MID})},
    {"CKVBoardWorkNUMOW", With({RELOAD_DRIVERSET, SIZE_TEST, START_DUAL, START_DUAL_SPLIT, STOP_DUAL, SET_SPLIT_MID})},
    {"CKVBoardWorkWY", With({RELOAD_PENSET, SET_SPEED_FIRST})},
    {"CKVBoardWorkKE", With({RELOAD_PENSET, START_DUAL, START_DUAL_SPLIT, STOP_DUAL, SET_SPLIT_MID})},
    {"CKVBoardWorkGAN", With({RELOAD_DRIVERSET, SIZE_TEST, START_DUAL, START_DUAL_SPLIT, STOP_DUAL, SET_SPLIT_MID})},
    {"CKVBoardWorkGANB", With({RELOAD_DRIVERSET, SIZE_TEST, START_DUAL, START_DUAL_SPLIT, STOP_DUAL, SET_SPLIT_MID})},
    {"CKVBoardWorkGANC", With({RELOAD_DRIVERSET, SIZE_TEST, START_DUAL, START_DUAL_SPLIT, STOP_DUAL, SET_SPLIT_MID})},
    {"CKVBoardWorkGANCWZ", With({RELOAD_DRIVERSET, SIZE_TEST, START_DUAL, START_DUAL_SPLIT, STOP_DUAL, SET_SPLIT_MID})},
};

// Boards whose size test can only be ended while one runs.
const std::set<std::string> kSizeTestEndsOnlyWhenOn = {
    "CKVBoardWorkNUK", "CKVBoardWorkNUC",  "CKVBoardWorkNUCF", "CKVBoardWorkNUCB",  "CKVBoardWorkNUC16",
    "CKVBoardWorkNUMOW", "CKVBoardWorkGAN", "CKVBoardWorkGANB", "CKVBoardWorkGANC", "CKVBoardWorkGANCWZ",
};

const ClassAnswers* AnswersOf(const std::string& className)
{
    for (const ClassAnswers& a : kAnswers)
        if (className == a.className)
            return &a;
    return nullptr;
}

// What a fresh board of the class answers to (code, value).
bool Expected(const std::string& className, int code, int value)
{
    const ClassAnswers* a = AnswersOf(className);
    if (!a || !a->codes.count(code))
        return false;
    if (code == SIZE_TEST)
        return value == 1 || (value == 0 && !kSizeTestEndsOnlyWhenOn.count(className));
    if (code == SIZE_AUTO)
        return value >= 0 && value <= 3;
    return true;
}

class CommandAnswers : public ::testing::Test
{
protected:
    // A board of the row as the factory makes it, in a folder of its settings.
    std::unique_ptr<CKVBoardWorkBase> Make(const BoardClassRow& row)
    {
        board.reset();
        m_folder.reset();
        m_folder = std::make_unique<th::ConfigFolder>(th::BoardConfigText(row.workType, th::BoardSettings()));
        return std::unique_ptr<CKVBoardWorkBase>(CKVBoardWorkBase::CreateWorkThread(row.boardType));
    }

    // As the IPC server and the links ask: from this thread, no loop running.
    bool Ask(CKVBoardWorkBase& b, int code, int value) { return b.Command(code, value); }

    th::RecordingServices rec;
    std::unique_ptr<th::ConfigFolder> m_folder;
    std::unique_ptr<CKVBoardWorkBase> board;
    th::NoLoadPause m_noPause;
};
}

TEST_F(CommandAnswers, EveryRowAnswersEachCodeAsItsClassHandlesIt)
{
    int count = 0;
    const BoardClassRow* rows = BoardClassTable(count);
    ASSERT_GT(count, 0);
    for (int i = 0; i < count; ++i)
    {
        const BoardClassRow& row = rows[i];
        ASSERT_NE(AnswersOf(row.className), nullptr) << row.className << " has no expected answers";
        for (int code = -1; code <= HEAD_CHECK + 1; ++code)
        {
            // The frame's start-up exchange says itself whether it worked.
            const bool outcome = code == HEAD_CHECK && std::string(row.className) == "CKVBoardWorkNU";
            for (int value : {-1, 0, 1, 2, 3, 4, 7000})
            {
                SCOPED_TRACE(std::string(row.className) + " type " + std::to_string(row.boardType) + " code " +
                             std::to_string(code) + " value " + std::to_string(value));
                board = Make(row);
                ASSERT_NE(board, nullptr);
                testing::internal::CaptureStdout();
                const bool answer = Ask(*board, code, value);
                board = Make(row);
                // The board on its work thread takes what its row says it takes.
                const bool carried = outcome ? answer : board->OnCommand(code, value);
                testing::internal::GetCapturedStdout();
                EXPECT_EQ(answer, Expected(row.className, code, value));
                EXPECT_EQ(carried, answer);
            }
        }
    }
}

// The one answer that depends on what was sent before: a size test ends only
// where one runs, on the boards that say so.
TEST_F(CommandAnswers, ASizeTestEndsOnceWhereItMustHaveStarted)
{
    int count = 0;
    const BoardClassRow* rows = BoardClassTable(count);
    for (int i = 0; i < count; ++i)
    {
        const BoardClassRow& row = rows[i];
        if (!AnswersOf(row.className)->codes.count(SIZE_TEST))
            continue;
        SCOPED_TRACE(row.className);
        const bool strict = kSizeTestEndsOnlyWhenOn.count(row.className) != 0;
        board = Make(row);
        testing::internal::CaptureStdout();
        const bool first = Ask(*board, SIZE_TEST, 1);
        const bool again = Ask(*board, SIZE_TEST, 1);
        const bool off = Ask(*board, SIZE_TEST, 0);
        const bool offAgain = Ask(*board, SIZE_TEST, 0);
        const bool bad = Ask(*board, SIZE_TEST, 2);
        const bool onAfter = Ask(*board, SIZE_TEST, 1);
        const bool offAfter = Ask(*board, SIZE_TEST, 0);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(first);
        EXPECT_TRUE(again);
        EXPECT_TRUE(off);
        EXPECT_EQ(offAgain, !strict);
        EXPECT_FALSE(bad);
        EXPECT_TRUE(onAfter);
        EXPECT_TRUE(offAfter);
    }
}
