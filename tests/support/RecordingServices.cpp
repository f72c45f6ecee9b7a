/*
 * Stands in for the board's services. The constructor installs the object and the destructor
 * removes it. Each service call except GetScreenSize appends a Call with its name, any text or
 * bytes, and its numbers, all under a mutex. The queries work on a copied snapshot, so the board's
 * thread can keep calling while a test reads.
 */
#include "RecordingServices.h"

namespace th
{
RecordingServices::RecordingServices() { SetBoardServices(this); }

RecordingServices::~RecordingServices() { SetBoardServices(nullptr); }

void RecordingServices::add(Call c)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(std::move(c));
}

void RecordingServices::PostCommand(int kind) { add({"PostCommand", "", {kind}}); }
void RecordingServices::SendToClient(const wxString& text) { add({"SendToClient", std::string(text.utf8_str()), {}}); }
// A null pointer or a length of zero or less records empty text, but the length is still kept in
// args.
void RecordingServices::OnSend(const char* bytes, int length)
{
    add({"OnSend", std::string(bytes, bytes && length > 0 ? static_cast<size_t>(length) : 0), {length}});
}
void RecordingServices::SendConnectToSoft(bool on) { add({"SendConnectToSoft", "", {on ? 1 : 0}}); }
// The port is recorded first, then the result is taken from dualConnectResult, so a test can make
// the dual link fail.
bool RecordingServices::CreateDualSock(int port)
{
    add({"CreateDualSock", "", {port}});
    return dualConnectResult;
}
void RecordingServices::SendDualPointer(int cmd, int x, int y) { add({"SendDualPointer", "", {cmd, x, y}}); }
void RecordingServices::SendDualValues(int a, int b, int c, int d) { add({"SendDualValues", "", {a, b, c, d}}); }
void RecordingServices::DestroyDualSock() { add({"DestroyDualSock", "", {}}); }
void RecordingServices::ReloadConversion() { add({"ReloadConversion", "", {}}); }
void RecordingServices::StopTimer(int which) { add({"StopTimer", "", {which}}); }
// This call is not recorded; it answers from the public fields, which default to 1920 x 1080.
void RecordingServices::GetScreenSize(int& width, int& height)
{
    width = screenWidth;
    height = screenHeight;
}

std::vector<RecordingServices::Call> RecordingServices::calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

// Filters a snapshot, so calls made while it runs are not included.
std::vector<RecordingServices::Call> RecordingServices::callsOf(const std::string& what) const
{
    std::vector<Call> out;
    for (const auto& c : calls())
        if (c.what == what)
            out.push_back(c);
    return out;
}

std::vector<std::string> RecordingServices::sentWords() const
{
    std::vector<std::string> out;
    for (const auto& c : callsOf("OnSend"))
        out.push_back(c.text);
    return out;
}

void RecordingServices::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
}
}
