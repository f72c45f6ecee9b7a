// The wire reader on its own: framing, limits, and bytes arriving in pieces.
#include "IPCWire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace IPCWire;

namespace
{
// Turns each int into one char, so headers can be written by hand; as the advise test shows, a
// length is four bytes low first, so {1, 2, 0, 0, 0} is format 1 followed by length 2.
std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int v : b)
        s.push_back(static_cast<char>(v));
    return s;
}

// A complete CONNECT with topic "Orient", used as the prefix of most streams because the reader
// refuses any other code before it.
const std::string kConnect = EncodeText(CONNECT, "Orient");

// Everything the reader makes of the stream, fed in pieces of `step` bytes.
std::vector<Message> ReadAll(const std::string& stream, size_t step, CReader::Result& last, CReader& r)
{
    std::vector<Message> out;
    // Starts as NEED_MORE, so an empty stream reports that rather than an unset value.
    last = CReader::NEED_MORE;
    for (size_t i = 0; i < stream.size(); i += step)
    {
        // The last piece may be shorter than step; min keeps the read inside the stream.
        r.Feed(stream.data() + i, std::min(step, stream.size() - i));
        Message m;
        // Drains every complete message from what has been fed before the next piece arrives.
        while ((last = r.Next(m)) == CReader::MESSAGE)
            out.push_back(m);
        // Feeding stops after a fault; the faults test shows the reader stays faulted anyway.
        if (last == CReader::FAULT)
            break;
    }
    return out;
}
}

TEST(IPCWire, StockClientMessagesInAnySplit)
{
    // What wxTCPClient sends: connect, StartAdvise, StopAdvise, poke, request, disconnect.
    const std::string stream = kConnect + EncodeText(ADVISE_START, "data") + EncodeText(ADVISE_STOP, "") +
                               EncodeText(POKE, "it") + Bytes({1, 2, 0, 0, 0, 'h', 'i'}) +
                               EncodeText(REQUEST, "r") + Bytes({1}) + Bytes({EXECUTE, 1, 0, 0, 0, 0}) +
                               Bytes({DISCONNECT});
    // Whole stream at once, then pieces of 1, 3 and 7 bytes, which cut codes, lengths and strings
    // at every position.
    for (size_t step : {stream.size(), size_t(1), size_t(3), size_t(7)})
    {
        SCOPED_TRACE(step);
        CReader r;
        CReader::Result last;
        const auto msgs = ReadAll(stream, step, last, r);
        // Ending in NEED_MORE with nothing partial shows no byte was held back or lost.
        EXPECT_EQ(last, CReader::NEED_MORE);
        EXPECT_FALSE(r.HasPartial());
        // Seven messages: the byte after REQUEST "r" is its format, and EXECUTE carries format 1
        // with data of length 0.
        ASSERT_EQ(msgs.size(), 7u);
        EXPECT_EQ(msgs[0].code, CONNECT);
        EXPECT_EQ(msgs[0].text, "Orient");
        EXPECT_EQ(msgs[1].code, ADVISE_START);
        EXPECT_EQ(msgs[1].text, "data");
        EXPECT_EQ(msgs[2].code, ADVISE_STOP);
        EXPECT_EQ(msgs[2].text, "");
        EXPECT_EQ(msgs[3].code, POKE);
        EXPECT_EQ(msgs[3].format, 1);
        EXPECT_EQ(msgs[3].data, "hi");
        EXPECT_EQ(msgs[4].code, REQUEST);
        EXPECT_EQ(msgs[5].code, EXECUTE);
        EXPECT_EQ(msgs[6].code, DISCONNECT);
    }
}

TEST(IPCWire, FaultsDropTheClient)
{
    struct Case
    {
        const char* name;
        std::string stream;
        Fault fault;
    };
    // Before CONNECT, on a second CONNECT, and for ADVISE, FAIL or unknown codes the fault is
    // BAD_CODE; 256 bytes pass, so 257 or a length of 0xFFFFFFFF is STRING_TOO_LONG, and poke
    // length bytes 1, 1, 0, 0 make 257, which is DATA_TOO_LONG.
    const Case cases[] = {
        {"garbage first", "hello", Fault::BAD_CODE},
        {"request before connect", EncodeText(ADVISE_START, "4"), Fault::BAD_CODE},
        {"second connect", kConnect + kConnect, Fault::BAD_CODE},
        {"advise from a client", kConnect + Bytes({ADVISE}), Fault::BAD_CODE},
        {"unknown code", kConnect + Bytes({0x7F}), Fault::BAD_CODE},
        {"fail code", kConnect + Bytes({FAIL}), Fault::BAD_CODE},
        {"length 0xFFFFFFFF", Bytes({CONNECT, 0xFF, 0xFF, 0xFF, 0xFF}), Fault::STRING_TOO_LONG},
        {"topic of 257", EncodeText(CONNECT, std::string(257, 'a')), Fault::STRING_TOO_LONG},
        {"item of 257", kConnect + EncodeText(ADVISE_START, std::string(257, 'a')), Fault::STRING_TOO_LONG},
        {"poke data of 257", kConnect + EncodeText(POKE, "x") + Bytes({1, 1, 1, 0, 0}), Fault::DATA_TOO_LONG},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Fed whole and byte by byte, the same fault must come out whatever the split.
        for (size_t step : {c.stream.size(), size_t(1)})
        {
            CReader r;
            CReader::Result last;
            ReadAll(c.stream, step, last, r);
            EXPECT_EQ(last, CReader::FAULT);
            EXPECT_EQ(r.GetFault(), c.fault);
            Message m;
            // A well-formed connect after the fault still gives FAULT: the fault is kept, not
            // cleared by new input.
            r.Feed(kConnect.data(), kConnect.size());
            EXPECT_EQ(r.Next(m), CReader::FAULT);
        }
    }
}

TEST(IPCWire, StringsUpTo256BytesPass)
{
    CReader r;
    // Both strings are exactly at the 256-byte limit, fed in pieces of 5.
    const std::string stream = EncodeText(CONNECT, std::string(256, 't')) + EncodeText(ADVISE_START, std::string(256, 'i'));
    CReader::Result last;
    const auto msgs = ReadAll(stream, 5, last, r);
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[1].text.size(), 256u);
}

TEST(IPCWire, UnfinishedMessageIsHeld)
{
    CReader r;
    // Seven bytes are the code, the four length bytes and two of the six topic bytes.
    const std::string part = kConnect.substr(0, 7);
    r.Feed(part.data(), part.size());
    Message m;
    EXPECT_EQ(r.Next(m), CReader::NEED_MORE);
    EXPECT_TRUE(r.HasPartial());
    // ConnectSeen turns true only once the whole connect message has been read.
    EXPECT_FALSE(r.ConnectSeen());
    r.Feed(kConnect.data() + 7, kConnect.size() - 7);
    EXPECT_EQ(r.Next(m), CReader::MESSAGE);
    EXPECT_TRUE(r.ConnectSeen());
    EXPECT_FALSE(r.HasPartial());
}

TEST(IPCWire, AdviseAsTheStockClientReadsIt)
{
    unsigned char payload[4];
    AdvisePayload("fin", payload);
    // ADVISE, item length 1, "9", the format byte (kFormatPrivate, written as 20), data length 4,
    // then the three letters and a NUL.
    EXPECT_EQ(EncodeAdvise("9", kFormatPrivate, payload, 4),
              Bytes({ADVISE, 1, 0, 0, 0, '9', 20, 4, 0, 0, 0, 'f', 'i', 'n', 0}));
}

TEST(IPCWire, AdvisePayloadIsThreeBytesAndANul)
{
    struct Case
    {
        const char* text;
        std::vector<int> bytes;
    };
    // At most three bytes of the text are copied and the fourth is always NUL; shorter text leaves
    // zeros, so "1234" loses its 4, and both "" and null give four zeros.
    const Case cases[] = {
        {"fin", {0x66, 0x69, 0x6E, 0}}, {"7", {0x37, 0, 0, 0}}, {"1234", {0x31, 0x32, 0x33, 0}}, {"", {0, 0, 0, 0}},
        {nullptr, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        // Filled with 9 first so that the check shows every one of the four bytes is written.
        unsigned char out[4] = {9, 9, 9, 9};
        AdvisePayload(c.text, out);
        EXPECT_EQ(std::vector<int>(out, out + 4), c.bytes) << (c.text ? c.text : "null");
    }
}

TEST(IPCWire, ItemNumberReadsLikeTheCLibrary)
{
    struct Case
    {
        const char* text;
        int value;
    };
    // Leading blanks and tabs are skipped, one sign is read, digits stop at the first other
    // character, no digits gives 0, out-of-range values clamp to the int limits, and null gives 0.
    const Case cases[] = {
        {"4", 4},        {" 12", 12},   {"+4", 4}, {"4x", 4},   {"", 0},           {"x4", 0},
        {"-1", -1},      {"\t 9", 9},   {"0", 0},  {"- 4", 0},  {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1}, {nullptr, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ItemNumber(c.text), c.value) << (c.text ? c.text : "null");
}
