// SendToClient comes from the work thread while the main thread serves the
// connection and tools come and go.
#include "IPCFixture.h"

#include <atomic>
#include <thread>

using IPCThreads = IPCServerFixture;

TEST_F(IPCThreads, AdvisesFromAnotherThreadWhileToolsComeAndGo)
{
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    // The sender alternates "7" and "fin" by the parity of its count and calls SendToClient as
    // fast as it can until stop is set, so advises race every connect and disconnect below.
    std::thread sender([&] {
        while (!stop)
        {
            server->SendToClient(sent % 2 ? "fin" : "7");
            ++sent;
            std::this_thread::yield();
        }
    });

    {
        ipct::CClientProcess cycler;
        // A second client process connects and drops 200 times on the "data" item while the sender
        // runs; the long timeout covers all 200 cycles.
        EXPECT_EQ(cycler.Call("cycle 200 127.0.0.1 " + std::to_string(port) + " DriversSet data", "cycled", 300000),
                  "cycled 200");
    }
    ipct::CClientProcess tool;
    ASSERT_EQ(Connect(tool, "DriversSet"), "connect 1");
    ASSERT_EQ(tool.Call("start data", "start"), "start 1");
    EXPECT_TRUE(tool.TakeEvent("advise data 20 "));
    ASSERT_EQ(tool.Call("disconnect", "closed"), "closed");
    ipct::Pump(50);

    // Set only after the tool has closed and the loop has been pumped, so sends keep racing the
    // disconnect until then.
    stop = true;
    sender.join();
    EXPECT_GT(sent.load(), 0);
}
