// Random frames as the answers of the infrared frame's start-up exchange.
// Checks that it ends, that every command written is well formed, that the
// launcher runs once at the start and once more only on success, and that
// the exchange keeps to its time limit. Input: chunks of a control byte and
// 16 frame bytes (see NuFuzzSupport.h); the first byte picks the bridge and
// the switch.
#include "NuFuzzSupport.h"

#include "KVBoardWorkNU.h"
#include "NuDecoder.h"
#include "WorkCommand.h"

namespace
{
DeviceInfo Info(bool hid)
{
    DeviceInfo info;
    info.vid = 0x3F2A;
    info.pid = 0x1107;
    info.kind = hid ? KIND_HID : KIND_COM;
    info.type = 7;
    return info;
}

// Checks every command as it is written.
class CheckedDevice : public nufuzz::FuzzDevice
{
public:
    using FuzzDevice::FuzzDevice;
    int Write(const unsigned char* data, int length) override
    {
        if (length != 16 || data[0] != 0xEE || data[1] != 0xCC || data[15] != NuXor(data, 15))
            std::abort();
        switch (data[2])
        {
        case CKVBoardWorkNU::OP_INIT:
        case CKVBoardWorkNU::OP_GESTURE_ON:
        case CKVBoardWorkNU::OP_GESTURE_OFF:
        case CKVBoardWorkNU::OP_ANSWER:
        case CKVBoardWorkNU::OP_START:
            if (data[3] != 0 || data[4] != 0)
                std::abort();
            break;
        case CKVBoardWorkNU::OP_PARAMETERS:
            break;
        default:
            std::abort();
        }
        for (int i = 5; i < 15; ++i)
            if (data[i] != 0)
                std::abort();
        // The base's result, without the copy of the command it keeps:
        // nothing here reads it, and a copy per write costs a heap block.
        const int pick = (LastControl() >> 3) & 7;
        return pick == 7 ? -1 : pick == 6 ? length - 1 : length;
    }
};

// A board already set up, whose exchange each input runs again.
CKVBoardWorkNU* Board(bool hid)
{
    static const unsigned char startUp[] = {
        0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0x01, 0, 0, 0xCF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    };
    auto make = [](bool viaHid) {
        auto* board = new CKVBoardWorkNU;
        auto* dev = new CheckedDevice(Info(viaHid));
        dev->Feed(startUp, sizeof(startUp), true);
        if (!board->Init(dev))
            std::abort();
        return board;
    };
    static CKVBoardWorkNU* s_hid = make(true);
    static CKVBoardWorkNU* s_com = make(false);
    return hid ? s_hid : s_com;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    nufuzz::SetUpOnce(1);
    if (size < 1)
        return 0;
    CKVBoardWorkNU& board = *Board(data[0] & 1);
    board.m_bGesture = (data[0] >> 1) & 1;
    auto* dev = static_cast<CheckedDevice*>(board.m_pDev);
    dev->Feed(data + 1, size - 1, true);
    auto& services = fuzzboard::Services();
    services.Clear();
    const std::uint64_t t0 = nufuzz::Clock().NowMs();
    const bool ok = board.OnCommand(HEAD_CHECK, 0);
    const std::uint64_t spent = nufuzz::Clock().NowMs() - t0;
    // The launcher: every post runs it.
    int posts = 0;
    for (int n : services.posts)
        posts += n;
    if (posts != (ok ? 2 : 1) || services.posts[CBoardServices::CMD_RUN_NOTTOUCH] != posts)
        std::abort();
    // The limit, plus one read past it and the closing pause.
    if (spent > static_cast<std::uint64_t>(CKVBoardWorkNU::HEAD_CHECK_LIMIT_MS) + 500 + 2000 + 1)
        std::abort();
    return 0;
}
