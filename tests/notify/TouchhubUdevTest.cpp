// The service program under Xvfb with an emulated board: it logs the
// arrival, starts the board's work thread, logs the removal, and survives
// a hundred plug cycles without growing its descriptor table.
#include "TestSupport.h"
#include "UmockBoard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// touchhub as a child process; its output collected line by line.
class Service
{
public:
    explicit Service(const char* program)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0)
        {
            dup2(out[1], STDOUT_FILENO);
            dup2(out[1], STDERR_FILENO);
            close(out[0]);
            close(out[1]);
            execl(program, program, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        m_fd = out[0];
        m_reader = std::thread([this] { ReadLoop(); });
    }
    ~Service()
    {
        Terminate();
        if (m_reader.joinable())
            m_reader.join();
        if (m_fd >= 0)
            close(m_fd);
    }

    pid_t pid() const { return m_pid; }

    // Waits until `text` has appeared `times` times in the output.
    bool WaitFor(const std::string& text, int times = 1, int ms = 20000)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return CountLocked(text) >= times; });
    }
    int Count(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return CountLocked(text);
    }
    std::string Output()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_text;
    }

    int FdCount() const { return static_cast<int>(Fds().size()); }

    // The count once it holds still: the emulator's end of a node connection
    // and a board thread's teardown close theirs a moment after the log line.
    int SettledFdCount() const
    {
        int last = FdCount();
        for (int i = 0; i < 30; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const int now = FdCount();
            if (now == last)
                return now;
            last = now;
        }
        return last;
    }

    // The count once it is at most `limit`, or the last one seen after `ms`.
    int WaitFdCountAtMost(int limit, int ms = 30000) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        int now = FdCount();
        while (now > limit && std::chrono::steady_clock::now() < end)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            now = FdCount();
        }
        return now;
    }

    // What each descriptor of the service refers to.
    std::vector<std::string> Fds() const
    {
        std::vector<std::string> fds;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(m_pid) + "/fd", ec))
            fds.push_back(e.path().filename().string() + " -> " + fs::read_symlink(e.path(), ec).string());
        return fds;
    }

    // SIGTERM, then the exit status (-1 when it had to be killed).
    int Terminate()
    {
        if (m_pid <= 0)
            return m_status;
        kill(m_pid, SIGTERM);
        for (int i = 0; i < 1000; ++i)
        {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid)
            {
                m_pid = 0;
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return m_status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = 0;
        m_status = -1;
        return m_status;
    }

private:
    int CountLocked(const std::string& text) const
    {
        int n = 0;
        for (size_t at = m_text.find(text); at != std::string::npos; at = m_text.find(text, at + text.size()))
            ++n;
        return n;
    }
    void ReadLoop()
    {
        char buf[4096];
        for (;;)
        {
            const ssize_t n = read(m_fd, buf, sizeof(buf));
            if (n <= 0)
                break;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_text.append(buf, static_cast<size_t>(n));
            m_cv.notify_all();
        }
    }

    pid_t m_pid = -1;
    int m_fd = -1;
    int m_status = -1;
    std::thread m_reader;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::string m_text;
};

std::string ConfigWithPort(int port)
{
    std::string xml = th::ReadFile(th::ShippedConfigPath());
    const std::string from = "<port num=\"4869\"";
    const size_t at = xml.find(from);
    if (at != std::string::npos)
        xml.replace(at, from.size(), "<port num=\"" + std::to_string(port) + "\"");
    return xml;
}

TEST(TouchhubUdev, ArrivalRemovalAndHundredCyclesInTheService)
{
    if (!th::UmockdevPreloaded())
        GTEST_SKIP() << "needs the umockdev preload";
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    std::signal(SIGHUP, SIG_IGN);   // inherited: the hidraw pty's hangups must not end the service
    th::ConfigFolder folder(ConfigWithPort(4000 + getpid() % 20000));
    th::UmockBoard board;
    const std::string intf = board.AddHidBoard(0x3F2A, 0x1103);
    ASSERT_FALSE(intf.empty());

    Service service(TH_TOUCHHUB_PROGRAM);
    ASSERT_GT(service.pid(), 0);
    ASSERT_TRUE(service.WaitFor("**KVLog**ZU_Driver")) << service.Output();
    ASSERT_TRUE(service.WaitFor("**KVLog**processAdd>>11")) << service.Output();
    ASSERT_TRUE(service.WaitFor("**KVLog**CreateWorkThread>>11")) << service.Output();
    ASSERT_TRUE(service.WaitFor("**Tarvoquen**Open CDeviceHid>>1")) << service.Output();

    board.Uevent(intf, "remove");
    ASSERT_TRUE(service.WaitFor("CKVBoardNotifyLinux::processRemove----")) << service.Output();
    ASSERT_TRUE(service.WaitFor("**KVLog**DestoryWorkThread")) << service.Output();
    ASSERT_TRUE(service.WaitFor("[Server]close hid successfully!")) << service.Output();

    const int before = service.SettledFdCount();
    std::string beforeList;
    for (const std::string& fd : service.Fds())
        beforeList += fd + "\n";
    for (int i = 0; i < 100; ++i)
    {
        board.Uevent(intf, "add");
        ASSERT_TRUE(service.WaitFor("**KVLog**CreateWorkThread>>11", i + 2)) << i;
        board.Uevent(intf, "remove");
        ASSERT_TRUE(service.WaitFor("[Server]close hid successfully!", i + 2)) << i << service.Output().substr(0, 4000);
    }
    // The last removal has closed the device; the thread's teardown and the
    // emulator close theirs soon after: wait for the count to come back.
    ASSERT_TRUE(service.WaitFor("**KVLog**DestoryWorkThread", 101));
    const int after = service.WaitFdCountAtMost(before);
    std::string listing;
    for (const std::string& fd : service.Fds())
        listing += fd + "\n";
    EXPECT_LE(after, before) << "before:\n" << beforeList << "after:\n" << listing;
    EXPECT_EQ(service.Count("**KVLog**CreateWorkThread>>11"), 101);
    EXPECT_EQ(service.Terminate(), 0) << service.Output().substr(service.Output().size() > 3000 ? service.Output().size() - 3000 : 0);
}
}
