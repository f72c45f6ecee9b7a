#pragma once

class CKVBoardWorkBase;

// The infrared frame's start-up exchange, over the board's own reads and
// writes: start it, answer its query, send the parameters of its model,
// until it says it is done.
namespace NuHeadCheck
{
// The whole exchange, pauses included, ends within this (clock seam).
constexpr int LIMIT_MS = 5000;

// One command (NuDecoder's opcodes), at most attempts writes; true when one
// wrote all 16 bytes.
bool WriteCommand(CKVBoardWorkBase& board, unsigned char opcode, int attempts = 3);

// The exchange; false when the frame cannot be set up (HID init refused,
// device gone, stop requested, or no end within the limit). The frames it
// reads are its own, but the last touch or release frame among them is
// queued on the board (QueueReport), so a lift in the exchange is not lost.
bool Run(CKVBoardWorkBase& board, bool gestureOn);
}
