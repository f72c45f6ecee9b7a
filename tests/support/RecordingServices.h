#pragma once

#include "BoardServices.h"

#include <mutex>
#include <string>
#include <vector>

namespace th
{
// Stands in for the application object: records every call, in order.
class RecordingServices : public CBoardServices
{
public:
    struct Call
    {
        std::string what;   // "PostCommand", "SendToClient", "OnSend", ...
        std::string text;   // text or bytes sent, when there are any
        std::vector<int> args;
    };

    RecordingServices();            // installs itself
    ~RecordingServices() override;  // restores no services

    void PostCommand(int kind) override;
    void SendToClient(const wxString& text) override;
    void OnSend(const char* bytes, int length) override;
    void SendConnectToSoft(bool on) override;
    bool CreateDualSock(int port) override;
    void SendDualPointer(int cmd, int x, int y) override;
    void SendDualValues(int a, int b, int c, int d) override;
    void DestroyDualSock() override;
    void ReloadConversion() override;
    void StopTimer(int which) override;
    void GetScreenSize(int& width, int& height) override;

    std::vector<Call> calls() const;
    std::vector<Call> callsOf(const std::string& what) const;
    std::vector<std::string> sentWords() const;   // OnSend texts, in order
    void clear();

    int screenWidth = 1920;
    int screenHeight = 1080;
    bool dualConnectResult = true;

private:
    void add(Call c);
    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
};
}
