#pragma once

#include <wx/sckipc.h>
#include <wx/string.h>

#include <memory>

// The tools' end of the conversation with the service. The client speaks
// the wx IPC wire itself (as the service's server does): the stock 3.2
// client, waiting for the answer to a StartAdvise or StopAdvise, takes an
// advise sent just before it as the answer and then blocks on the rest.
// Here such an advise is kept and delivered as an advise, and every wait
// for an answer is bounded.
class MyConnection : public wxTCPConnection
{
public:
    MyConnection();
    ~MyConnection() override;

    // Each tool supplies the bodies of these two (in its own sources).
    bool OnAdvise(const wxString& topic, const wxString& item, const void* data, size_t size,
                  wxIPCFormat format) override;
    // The service ended the conversation or went away. The object stays.
    bool OnDisconnect() override;

    bool StartAdvise(const wxString& item) override;
    bool StopAdvise(const wxString& item) override;
    // Sends the disconnect message and closes; no OnDisconnect follows.
    bool Disconnect() override;
    // The service serves no requests.
    const void* Request(const wxString& item, size_t* size, wxIPCFormat format) override;

    const wxString& GetTopic() const { return m_topic; }

    // How long a request waits for the service's answer.
    static constexpr int kAnswerWaitMs = 5000;

protected:
    bool DoExecute(const void* data, size_t size, wxIPCFormat format) override;
    bool DoPoke(const wxString& item, const void* data, size_t size, wxIPCFormat format) override;
    bool DoAdvise(const wxString& item, const void* data, size_t size, wxIPCFormat format) override;

private:
    friend class MyClient;
    class CLink;

    std::unique_ptr<CLink> m_pLink;
};

class MyClient : public wxTCPClient
{
public:
    MyClient();
    ~MyClient() override;

    // A conversation on topic with the server at host (an IPv4 address or
    // "localhost") and service (the port as decimal text).
    bool Connect(const wxString& host, const wxString& service, const wxString& topic);
    void Disconnect();
    // False without a conversation, when refused, or when no answer came.
    bool StartAdvise(const wxString& item);
    bool StopAdvise(const wxString& item);
    // StartAdvise(item) when start, else StopAdvise(item).
    bool Advise(bool start, const wxString& item);
    // The same with the item n written as "%i".
    bool Advise(bool start, int n);

    wxConnectionBase* OnMakeConnection() override;
    wxConnectionBase* MakeConnection(const wxString& host, const wxString& service, const wxString& topic) override;

    // How long connecting and the topic's answer may take.
    static constexpr int kConnectWaitMs = 5000;

    MyConnection* m_pConnection = nullptr;
};
