// The datagram parser on arbitrary bytes, and the invariants the link relies on.
#include "KVBoardMessage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // What the link hands on: at most 49 bytes, up to the first NUL.
    std::string_view all(reinterpret_cast<const char*>(data), size);
    std::string_view text = all.substr(0, all.find('\0')).substr(0, KVBoardMessage::kMaxDatagram - 1);
    KVBoardMessage::Parsed m = KVBoardMessage::Parse(text);
    if (m.index < KVBoardMessage::RECV_NONE || m.index > KVBoardMessage::RECV_NOT_IN_BOARD_FRM)
        std::abort();
    if (m.index != KVBoardMessage::RECV_NONE && (text.size() < 3 || text.substr(1, 2) != "KV"))
        std::abort();
    if (m.index == KVBoardMessage::RECV_WORK_RECT && static_cast<long>(m.mid) != static_cast<long>(m.x) + m.w / 2 &&
        m.mid != 2147483647 && m.mid != -2147483647 - 1)
        std::abort();
    // The parser also takes any bytes, NULs and all.
    KVBoardMessage::Parse(all);
    return 0;
}
