#pragma once

// Console lines of the board code on standard output, each written in one
// piece so that lines of two threads do not mix. The texts are the ones the
// service has always printed; readers of the console look for the tags.
namespace KVLog
{
// A line as given (printf format), then a line end.
void Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same behind "**KVLog**".
void Tagged(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same behind "**Tarvoquen**".
void Tarvoquen(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A report as "%02X " per byte, then a line end.
void Bytes(const unsigned char* data, int length);
}
