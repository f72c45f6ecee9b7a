// Model detection over a scripted transport, the device factory and the
// transfers that a device refuses before it is set up.
#include "DeviceBase.h"
#include "DeviceCom.h"
#include "DeviceHid.h"
#include "FakeDevice.h"
#include "HidFraming.h"

#include <gtest/gtest.h>

#include <ostream>

#include <memory>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

// Keeps the fake's default info and changes only the type.
DeviceInfo InfoOfType(int type)
{
    DeviceInfo info = th::FakeDevice::DefaultInfo();
    info.type = type;
    return info;
}

// An eight-byte reply whose first two bytes are given and whose other six are zero.
Bytes Answer(unsigned char b0, unsigned char b1) { return {b0, b1, 0, 0, 0, 0, 0, 0}; }

const Bytes kQuery = {0xCE, 0, 0, 0, 0, 0, 0, 0};

// One scripted read: the bytes the fake hands back and the count its read returns. Going by the
// table, 8 is a full answer, 5 a short read, 0 a time-out and a negative count a failure.
struct Reply
{
    Bytes bytes;
    int result;
};

// typeAfter is m_info.type after detection, hardKeys the m_bHardKeys expected on success, and
// queries the number of writes DetectModel makes.
struct ModelCase
{
    const char* name;
    int type;
    std::vector<Reply> replies;
    bool ok;
    int typeAfter;
    int hardKeys;
    int queries;   // queries sent
};

void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }

class DetectModelTable : public ::testing::TestWithParam<ModelCase>
{
};

TEST_P(DetectModelTable, ResolvesTypeAndKeys)
{
    const ModelCase& c = GetParam();
    th::FakeDevice dev(InfoOfType(c.type));
    // No row expects 7, so a success that fails to set the keys cannot pass.
    dev.m_bHardKeys = 7;   // must be overwritten on success
    for (const Reply& r : c.replies)
        dev.script(r.bytes, r.result);
    EXPECT_EQ(dev.DetectModel(), c.ok);
    EXPECT_EQ(dev.m_info.type, c.typeAfter);
    // Keys are compared only on rows that succeed.
    if (c.ok)
    {
        EXPECT_EQ(dev.m_bHardKeys, c.hardKeys);
    }
    const auto writes = dev.writes();
    // One write per read consumed. In ShortAndTimeoutRepeat, the time-out and the short read each
    // bring another query, so three are sent before the full answer.
    ASSERT_EQ(static_cast<int>(writes.size()), c.queries);
    for (const Bytes& w : writes)
        EXPECT_EQ(w, kQuery);
}

// Types 11, 29 and 33 succeed without any query and keep their type. In
// Type32UnknownModelThenEA5F, the first answer matches nothing, so a second query is sent and its
// answer sets type 25 with keys 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetectModelTable,
    ::testing::Values(
        ModelCase{"Type31KeysE5ED", 31, {{Answer(0xE5, 0xED), 8}}, true, 1, 1, 1},
        ModelCase{"Type31FalC8DA", 31, {{Answer(0xC8, 0xDA), 8}}, true, 4, 0, 1},
        ModelCase{"Type30OmE9EF", 30, {{Answer(0xE9, 0xEF), 8}}, true, 0, 0, 1},
        ModelCase{"Type30FaC8CC", 30, {{Answer(0xC8, 0xCC), 8}}, true, 2, 1, 1},
        ModelCase{"Type32UnknownModelThenEA5F", 32, {{Answer(0x00, 0x55), 8}, {Answer(0xEA, 0x5F), 8}}, true, 25, 0, 2},
        ModelCase{"Type32E555", 32, {{Answer(0xE5, 0x55), 8}}, true, 25, 1, 1},
        ModelCase{"Type32ECA5", 32, {{Answer(0xEC, 0xA5), 8}}, true, 26, 1, 1},
        ModelCase{"Type32E6AF", 32, {{Answer(0xE6, 0xAF), 8}}, true, 26, 0, 1},
        ModelCase{"Type32KeepsOnOtherKeyByte", 32, {{Answer(0xE8, 0xCE), 8}}, true, 32, 1, 1},
        ModelCase{"Type32ClassTwoStays", 32, {{Answer(0xC8, 0xDD), 8}}, true, 32, 0, 1},
        // The type change of a first answer stays when its key byte is unknown.
        ModelCase{"TypeChangeStaysOverRetry", 31, {{Answer(0xC8, 0x01), 8}, {Answer(0xE5, 0xED), 8}}, true, 4, 1, 2},
        ModelCase{"ShortAndTimeoutRepeat", 31, {{{0}, 0}, {Answer(0xE5, 0xED), 5}, {Answer(0xE5, 0xED), 8}}, true, 1, 1, 3},
        ModelCase{"ReadFailureMinusOne", 31, {{{0}, -1}}, false, 31, 0, 1},
        ModelCase{"ReadFailureMinusTwo", 31, {{{0}, 0}, {{0}, -2}}, false, 31, 0, 2},
        ModelCase{"Type11NoQuery", 11, {}, true, 11, 0, 0},
        ModelCase{"Type29NoQuery", 29, {}, true, 29, 0, 0},
        ModelCase{"Type33NoQuery", 33, {}, true, 33, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DetectModel, GivesUpOnAControllerThatNeverAnswersKnownBytes)
{
    // Every query is answered with these bytes, which match no model. DetectModel stops after
    // DETECT_MAX_QUERIES writes, returns false and leaves the type unchanged.
    th::FakeDevice dev(InfoOfType(31));
    dev.setIdle(Answer(0x12, 0x34));
    EXPECT_FALSE(dev.DetectModel());
    EXPECT_EQ(static_cast<int>(dev.writes().size()), CDeviceBase::DETECT_MAX_QUERIES);
    EXPECT_EQ(dev.m_info.type, 31);
}

TEST(DetectModel, PrintsQuitOnReadFailure)
{
    th::FakeDevice dev(InfoOfType(32));
    // A read returning -1 ends detection at once and prints quit.
    dev.script({0}, -1);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(dev.DetectModel());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "quit\n");
}

TEST(CreateDevice, BuildsByKindWithAPrivateCopy)
{
    // CreateDevice picks the subclass by kind. The device keeps its own copy of the info, so
    // changing pDevPath in the caller's struct afterwards leaves the device's path unchanged.
    DeviceInfo info = th::FakeDevice::DefaultInfo();
    info.kind = KIND_HID;
    std::unique_ptr<CDeviceBase> hid(CreateDevice(info));
    ASSERT_NE(dynamic_cast<CDeviceHid*>(hid.get()), nullptr);
    info.kind = KIND_COM;
    info.baud = 115200;
    std::unique_ptr<CDeviceBase> com(CreateDevice(info));
    ASSERT_NE(dynamic_cast<CDeviceCom*>(com.get()), nullptr);
    const std::string path = info.pDevPath;
    info.pDevPath = "changed";
    EXPECT_EQ(com->m_info.pDevPath, path);
    EXPECT_EQ(com->m_info.baud, 115200);
    // A new device is not opened, has no handle and has a read time-out of 500.
    EXPECT_EQ(com->m_bOpened, 0);
    EXPECT_EQ(com->m_iReadTimeout, 500);
    EXPECT_EQ(static_cast<CDeviceHid*>(hid.get())->m_hHid, nullptr);
    EXPECT_EQ(static_cast<CDeviceCom*>(com.get())->m_hCom, nullptr);
}

TEST(CreateDevice, OtherKindsGiveNothing)
{
    // Any kind other than HID or COM, such as 0, 4 or -1, yields a null pointer.
    for (int kind : {0, 4, -1})
    {
        DeviceInfo info = th::FakeDevice::DefaultInfo();
        info.kind = kind;
        EXPECT_EQ(CreateDevice(info), nullptr) << kind;
    }
}

TEST(IsSamePath, ComparesTextsAndNeverMatchesEmpty)
{
    th::FakeDevice dev;
    DeviceInfo other = th::FakeDevice::DefaultInfo();
    // Identical path texts match, and adding one character breaks the match. An empty path on
    // either side never matches, not even against another empty path.
    EXPECT_TRUE(dev.IsSamePath(other));
    other.pDevPath += "x";
    EXPECT_FALSE(dev.IsSamePath(other));
    other.pDevPath.clear();
    EXPECT_FALSE(dev.IsSamePath(other));
    DeviceInfo empty = th::FakeDevice::DefaultInfo();
    empty.pDevPath.clear();
    th::FakeDevice noPath(empty);
    EXPECT_FALSE(noPath.IsSamePath(empty));
}

TEST(ComDevice, RefusesTransfersBeforeOpenAndInit)
{
    DeviceInfo info = th::FakeDevice::DefaultInfo();
    info.kind = KIND_COM;
    CDeviceCom dev(info);
    unsigned char buf[8] = {};
    testing::internal::CaptureStdout();
    // Without Open and Init, a read gives -2 and a write -1, and each prints its own line.
    EXPECT_EQ(dev.Read(buf, 8), -2);
    EXPECT_EQ(dev.Write(buf, 8), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[Server]can not read:com not open or init\n[Server]can not write:com not open or init\n");
    testing::internal::CaptureStdout();
    dev.Close();   // nothing open: nothing to say
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(HidDevice, RefusesTransfersWithoutAHandle)
{
    CDeviceHid dev(th::FakeDevice::DefaultInfo());
    // Init without Open leaves no handle, so every transfer below returns -1.
    dev.Init();   // set up but never opened
    unsigned char buf[64] = {};
    EXPECT_EQ(dev.Read(buf, 8), -1);
    EXPECT_EQ(dev.Write(buf, 8), -1);
    EXPECT_EQ(dev.ReadRaw(buf, 64), -1);
    EXPECT_EQ(dev.WriteRaw(buf, 64), -1);
    EXPECT_EQ(dev.SendFeatureReport(buf, 8), -1);
}

TEST(BaseDevice, OptionalTransfersFail)
{
    th::FakeDevice fake;
    CDeviceBase& base = fake;
    unsigned char buf[8] = {};
    testing::internal::CaptureStdout();
    // A qualified call skips the fake's overrides and reaches the base versions. Each returns -1,
    // and WriteRaw also prints its line.
    EXPECT_EQ(base.CDeviceBase::WriteRaw(buf, 8), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "base.........\n");
    EXPECT_EQ(base.CDeviceBase::ReadRaw(buf, 8), -1);
    EXPECT_EQ(base.CDeviceBase::SendFeatureReport(buf, 8), -1);
}

// The framing itself, on every length the framed transfers accept.
TEST(HidFraming, UnframeAndFrameAtEveryLength)
{
    const unsigned char header[2] = {0x02, 0x08};
    // Every byte of the frame equals its index. Unframe with a count of length+2 must therefore
    // copy from offset 2: for length 3, out holds 2, 3, 4.
    for (int length = 0; length <= HidFraming::MAX_DATA; ++length)
    {
        unsigned char frame[HidFraming::BUFFER_SIZE];
        for (int i = 0; i < HidFraming::BUFFER_SIZE; ++i)
            frame[i] = static_cast<unsigned char>(i);
        unsigned char out[HidFraming::MAX_DATA];
        std::fill(out, out + sizeof(out), 0xAA);
        EXPECT_EQ(HidFraming::Unframe(frame, length + 2, out, length), length);
        for (int i = 0; i < length; ++i)
            ASSERT_EQ(out[i], i + 2);
        // Any other count is returned as it came, and out keeps its 0xAA fill.
        for (int got : {length + 1, 0, -1})
        {
            std::fill(out, out + sizeof(out), 0xAA);
            EXPECT_EQ(HidFraming::Unframe(frame, got, out, length), got);
            EXPECT_EQ(out[0], 0xAA);
        }
        unsigned char data[HidFraming::MAX_DATA] = {};
        unsigned char built[HidFraming::BUFFER_SIZE] = {};
        // Frame returns the data length plus the two header bytes and puts the header first.
        EXPECT_EQ(HidFraming::Frame(header, data, length, built), length + 2);
        EXPECT_EQ(built[0], 0x02);
        EXPECT_EQ(built[1], 0x08);
    }
    unsigned char big[64] = {};
    unsigned char built[HidFraming::BUFFER_SIZE];
    // One byte over MAX_DATA is refused with -1.
    EXPECT_EQ(HidFraming::Frame(header, big, HidFraming::MAX_DATA + 1, built), -1);
}

TEST(HidFraming, HeaderByBoardType)
{
    struct Row
    {
        int type;
        unsigned char b0, b1;
    };
    // Types 0, 1, 30, 31 and 32 get 02 08, types 6 and 7 get 02 10, and the others listed get
    // zeros.
    const Row rows[] = {{0, 2, 8}, {1, 2, 8}, {30, 2, 8}, {31, 2, 8}, {32, 2, 8}, {6, 2, 0x10}, {7, 2, 0x10},
                        {2, 0, 0}, {5, 0, 0}, {8, 0, 0}, {11, 0, 0}, {25, 0, 0}, {29, 0, 0}, {33, 0, 0}};
    for (const Row& r : rows)
    {
        // The 0xFF fill proves that HeaderFor writes both bytes, zeros included.
        unsigned char h[2] = {0xFF, 0xFF};
        HidFraming::HeaderFor(r.type, h);
        EXPECT_EQ(h[0], r.b0) << r.type;
        EXPECT_EQ(h[1], r.b1) << r.type;
    }
}
}
