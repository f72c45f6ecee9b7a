// A reload sent while the loop is inside a read: the report of that read is
// decided wholly on the settings it started with, the next touch wholly on
// the new ones.
#include "NukFixture.h"

#include "WorkCommand.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace nuk;

namespace
{
// Stops inside the read that returns the report whose x is held, until let go.
class GatedDevice : public th::FakeDevice
{
public:
    explicit GatedDevice(int heldX) : m_iHeldX(heldX) {}
    int ReadRaw(unsigned char* buffer, int length) override
    {
        const int result = th::FakeDevice::ReadRaw(buffer, length);
        if (result >= 4 && (buffer[3] | buffer[4] << 8) == m_iHeldX)
        {
            std::unique_lock<std::mutex> lock(m_gate);
            m_bInside = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_bLetGo; });
        }
        return result;
    }
    // False when the loop never got there.
    bool WaitInside()
    {
        std::unique_lock<std::mutex> lock(m_gate);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_bInside; });
    }
    void LetGo()
    {
        std::lock_guard<std::mutex> lock(m_gate);
        m_bLetGo = true;
        m_changed.notify_all();
    }

private:
    const int m_iHeldX;
    std::mutex m_gate;
    std::condition_variable m_changed;
    bool m_bInside = false;
    bool m_bLetGo = false;
};

class NukReload : public Board
{
protected:
    void TearDown() override
    {
        if (m_pGated)
            m_pGated->LetGo();
        if (board && board->IsRunning())
        {
            board->RequestStop();
            board->Wait();
        }
    }
    GatedDevice* m_pGated = nullptr;
};

// Contact 1, 210 x 210: scaled 105, an eraser under 40 / 100, a pen under
// 110 / 200, and a mouse only under 40 / 200 (one value of each).
void ScriptTouch(th::FakeDevice& dev, int x)
{
    for (const Report& r : {Down(1000, 1000, 210, 210), Down(1000, 1000, 210, 210), Down(x, 1000, 210, 210), Up()})
        dev.script(r.bytes);
}

TEST_F(NukReload, AReloadDuringAReadTakesEffectAfterThatReport)
{
    Settings before;
    before.gesture = 1;
    before.value1 = 40;
    before.value2 = 100;
    Start(before, m_pGated = new GatedDevice(1007));
    ScriptTouch(*dev, 1001);
    ScriptTouch(*dev, 1007);   // its deciding report is read while the reload comes
    ScriptTouch(*dev, 1013);
    ASSERT_EQ(board->Create(), wxTHREAD_NO_ERROR);
    ASSERT_EQ(board->Run(), wxTHREAD_NO_ERROR);

    ASSERT_TRUE(m_pGated->WaitInside());
    Settings after = before;
    after.value1 = 110;
    after.value2 = 200;
    Rewrite(after);
    ASSERT_TRUE(board->Command(RELOAD_DRIVERSET, 0));
    m_pGated->LetGo();
    for (int i = 0; i < 5000 && (Words().size() < 3 || dev->pending() > 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    board->RequestStop();
    board->Wait();
    EXPECT_EQ(Words(), (std::vector<std::string>{"earh", "earh", "pend"}));
}
}
