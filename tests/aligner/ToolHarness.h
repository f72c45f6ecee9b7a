#pragma once

// What the tool tests share: a recording IPC server standing in for the
// service, and the tool's windows found, typed into and read back through X.
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct _XDisplay Display;
typedef unsigned long XID;

namespace tools
{
// A server speaking the service's side of the IPC wire on a free loopback
// port, one conversation at a time (a new client drops the older one, as
// the service does). It records what the clients send, one line each:
// "connect <topic>", "start <item>", "stop <item>", "disconnect", "gone".
class FakeServer
{
public:
    struct Options
    {
        bool acceptTopics = true;    // false: every topic is refused
        bool answerStart = true;     // the answer to a StartAdvise: ok or fail
        bool adviseBeforeAnswer = false;   // an advise "fin" goes out just before each answer
        bool silent = false;         // no answer to advise requests at all
        // Called with each advise request's line before it is answered
        // (on the server's thread), e.g. to see what the client wrote so far.
        std::function<void(const std::string&)> onRequest;
    };
    explicit FakeServer(Options options);
    FakeServer() : FakeServer(Options{}) {}
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    int port() const { return m_port; }
    std::vector<std::string> Lines();
    // The advise requests of those lines ("start ...", "stop ..."), in order.
    std::vector<std::string> Requests();
    bool WaitFor(const std::string& line, int times = 1, int ms = 60000);
    int Count(const std::string& line);
    // An advise of text (4-byte payload) on the item of the last StartAdvise.
    bool Advise(const std::string& text);
    // An advise whose payload is exactly these bytes.
    bool AdviseBytes(const std::string& payload);
    // Ends the current conversation as the service does when another tool comes.
    void DropClient();

private:
    void Loop();
    void Handle(int fd, const std::string& bytes);
    void Record(const std::string& line);
    void SendLocked(const std::string& bytes);

    Options m_options;
    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_client = -1;
    std::string m_item;
    std::vector<std::string> m_lines;
};

// The X display of the tests, with the tool's windows.
class Screen
{
public:
    Screen();
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    bool ok() const { return m_display != nullptr; }
    int Width() const { return m_w; }
    int Height() const { return m_h; }

    // A mapped top-level window of process pid whose title is title (any
    // title when empty), at least minWidth wide and not one of skip; 0 when none.
    XID Find(int pid, const std::string& title, int minWidth = 0, const std::vector<XID>& skip = {});
    XID WaitFor(int pid, const std::string& title, int minWidth = 0, int ms = 60000, const std::vector<XID>& skip = {});
    bool WaitGone(XID window, int ms = 60000);
    // Gives window the input focus (the job of a window manager) and waits until it has it.
    bool Focus(XID window, int ms = 60000);
    // Presses and releases a key (an X keysym name: "Tab", "Return", "Escape", "i"...)
    // with the modifiers held ("Control_L", "Alt_L", "Shift_L").
    void Key(const std::string& key, const std::vector<std::string>& modifiers = {});
    // The pointer and its left button, as a person moves and presses them.
    void MoveTo(int x, int y);
    void Button(bool down);
    // A window's place on the screen and its size.
    bool Geometry(XID window, int& x, int& y, int& w, int& h);

    // The screen's pixels of a rectangle, as 0xRRGGBB.
    struct Image
    {
        int x = 0, y = 0, w = 0, h = 0;
        std::vector<std::uint32_t> px;
        std::uint32_t At(int sx, int sy) const { return px[static_cast<size_t>((sy - y) * w + (sx - x))]; }
    };
    Image Grab(int x, int y, int w, int h);
    void Sync();

private:
    Display* m_display = nullptr;
    int m_w = 0;
    int m_h = 0;
};

// A working folder laid out like an installed one: Config/config.xml with
// the given text, LANG and Res of this build tree. The current folder while it lives.
class ToolFolder
{
public:
    explicit ToolFolder(const std::string& xml);
    ~ToolFolder();
    ToolFolder(const ToolFolder&) = delete;
    ToolFolder& operator=(const ToolFolder&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    std::string m_oldCwd;
};

std::string BinaryDir();
// The environment line that loads the assertion trap into a tool.
std::string AssertTrapPreload();
}
