// The frame decoder and the parameter table, as pure functions.
#include "NuDecoder.h"
#include "NuFixture.h"
#include "NuParameters.h"

#include <gtest/gtest.h>

using namespace nu;

namespace
{
// One frame's two x edges and two y edges, each with its weight byte, together with the raw point
// and diameter that decoding must give.
struct EdgeCase
{
    const char* name;
    int x1, wx1, x2, wx2, y1, wy1, y2, wy2;
    int rawX, rawY, diameter;
};

class NuEdges : public ::testing::TestWithParam<EdgeCase>
{
};

TEST_P(NuEdges, RawPointAndSize)
{
    const EdgeCase& c = GetParam();
    BoardFrame frame;
    // Frame writes each edge as a big-endian 16-bit position followed by its weight, then seals
    // byte 15 as the XOR of bytes 0 to 14.
    const Bytes f = Frame(0xB1, c.x1, c.wx1, c.x2, c.wx2, c.y1, c.wy1, c.y2, c.wy2);
    ASSERT_TRUE(DecodeNuReport(f.data(), 16, frame));
    ASSERT_EQ(frame.count, 1);
    EXPECT_EQ(frame.contacts[0].status, 0xB1);
    EXPECT_EQ(frame.contacts[0].x, c.rawX);
    EXPECT_EQ(frame.contacts[0].y, c.rawY);
    // The expected diameters follow the box diagonal: edges_reversed is 3 by 4 and gives 5,
    // both_weights_zero is 3 by 3 and gives 4, no_width is 0 by 0 and gives 0.
    EXPECT_EQ(NuDiameter(frame.contacts[0]), c.diameter);
}

// Each case's name becomes the test name, so a failure points straight at its row.
INSTANTIATE_TEST_SUITE_P(Frames, NuEdges,
    ::testing::Values(
        EdgeCase{"odd_width", 100, 128, 103, 128, 50, 0, 50, 0, 101 * 256 + 127, 50 * 256, 3},
        EdgeCase{"even_width_low_fraction", 100, 128, 104, 128, 50, 0, 50, 0, (100 + 2 - 1) * 256 + 253, 50 * 256, 4},
        EdgeCase{"even_width_high_fraction", 100, 200, 104, 50, 50, 0, 50, 0, 102 * 256 + (204 - 126), 50 * 256, 4},
        EdgeCase{"no_width", 100, 200, 100, 50, 50, 0, 50, 0, 100 * 256, 50 * 256, 0},
        EdgeCase{"both_weights_zero", 100, 0, 103, 0, 50, 0, 53, 0, 101 * 256, 51 * 256, 4},
        EdgeCase{"even_y_no_correction", 10, 0, 10, 0, 100, 128, 104, 128, 10 * 256, 102 * 256 + 127, 4},
        EdgeCase{"edges_reversed", 103, 128, 100, 128, 104, 128, 100, 128, 104 * 256 + 127, 106 * 256 + 127, 5},
        EdgeCase{"right_edge", 255, 255, 256, 0, 0, 0, 1, 0, 255 * 256 + 255, 0, 1},
        EdgeCase{"widest_box", 0, 0, 65535, 0, 0, 0, 65535, 0, 255 * 256, 255 * 256, 92680}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NuFrame, CheckByteGuardsEveryByte)
{
    const Bytes good = Frame(0xB1, 100, 128, 103, 128, 100, 128, 104, 128);
    BoardFrame frame;
    ASSERT_TRUE(DecodeNuReport(good.data(), 16, frame));
    for (size_t i = 0; i < 16; ++i)
    {
        Bytes bad = good;
        // A one-bit flip in any byte, byte 15 included, breaks the XOR seal, so all 16 positions
        // must be rejected.
        bad[i] ^= 0x10;
        BoardFrame untouched;
        // Setting count to 9 beforehand shows that a rejected decode leaves the output frame
        // untouched.
        untouched.count = 9;
        EXPECT_FALSE(DecodeNuReport(bad.data(), 16, untouched)) << "byte " << i;
        EXPECT_EQ(untouched.count, 9) << "a rejected frame leaves the frame alone";
    }
    EXPECT_FALSE(DecodeNuReport(good.data(), 15, frame)) << "short";
    EXPECT_FALSE(DecodeNuReport(nullptr, 16, frame));
}

// A case gives the model, the frame's two requested values t4 and t5, whether a row was sent
// before, whether ChooseNuParameters should report a send, and the bytes expected in that case.
struct ParamCase
{
    const char* name;
    int model, t4, t5;
    bool sentBefore;
    bool sends;
    int b3, b4;
};

class NuParams : public ::testing::TestWithParam<ParamCase>
{
};

TEST_P(NuParams, ChosenByModelAndState)
{
    const ParamCase& c = GetParam();
    NuParameters p;
    if (c.sentBefore)
    {
        // Presetting 0x21 and 0x22 lets a case tell a kept earlier row from a newly chosen one;
        // m15_no_row_after_one_keeps expects exactly these bytes back.
        p.b3 = 0x21;
        p.b4 = 0x22;
        p.sent = true;
    }
    EXPECT_EQ(ChooseNuParameters(c.model, c.t4, c.t5, p), c.sends);
    // The bytes are checked only when a send is expected, because a refused choice may leave them
    // as they were.
    if (c.sends)
    {
        EXPECT_EQ(p.b3, c.b3);
        EXPECT_EQ(p.b4, c.b4);
        EXPECT_TRUE(p.sent);
    }
}

// The table covers models 20 and 19, a model with no row (15), and one where nothing fits (13).
// When nothing is chosen, the result is false until a row has been sent once, and after that the
// last row is repeated.
INSTANTIATE_TEST_SUITE_P(Table, NuParams,
    ::testing::Values(
        ParamCase{"m20_fresh_first_row", 20, 0, 0, false, true, 13, 7},
        ParamCase{"m20_t4_12_second_row", 20, 12, 0, false, true, 140, 8},
        ParamCase{"m20_t4_13_t5_model", 20, 13, 20, false, true, 141, 135},
        ParamCase{"m20_t4_model", 20, 20, 3, false, true, 7 + 128, 7},
        ParamCase{"m19_fixed", 19, 0, 0, false, true, 12, 7},
        ParamCase{"m19_any_state", 19, 99, 5, false, true, 12, 7},
        ParamCase{"m15_no_row_before_any", 15, 0, 0, false, false, 0, 0},
        ParamCase{"m15_no_row_after_one_keeps", 15, 0, 0, true, true, 0x21, 0x22},
        ParamCase{"m11_fresh", 11, 0, 0, false, true, 6, 5},
        ParamCase{"m24_fresh", 24, 0, 0, false, true, 15, 9},
        ParamCase{"m13_nothing_fits_before_any", 13, 3, 3, false, false, 0, 0},
        ParamCase{"m13_nothing_fits_repeats_last_row", 13, 3, 3, true, true, 8, 5},
        ParamCase{"m20_t4_13_other_t5_repeats", 20, 13, 3, true, true, 12, 8},
        ParamCase{"m20_t4_12_other_t5_repeats_with_bit", 20, 12, 3, true, true, 140, 8}),
    [](const auto& info) { return std::string(info.param.name); });
}
