#pragma once

#include "MouseCtrlBase.h"

#include <mutex>

typedef struct _XDisplay Display;

// Makes Xlib safe for more than one thread. Runs once per process; call it
// before anything opens a display.
void InitXThreads();

// Pointer primitives through XTest on the default display.
class CMouseCtrlLinux : public CMouseCtrlBase
{
public:
    explicit CMouseCtrlLinux(const wxString& workType);
    ~CMouseCtrlLinux() override;

    void LeftDown() override;
    void RightDown() override;
    void LeftUp() override;
    void RightUp() override;
    void LeftDownAlt() override;
    void MoveTo(int x, int y) override;

    void OpenDisplay();
    void CloseDisplay();
    bool HasDisplay() const { return m_pDisplay != nullptr; }

    Display* m_pDisplay = nullptr;

private:
    void Button(unsigned int button, bool pressed);
    // Calls from more than one thread share the connection, one at a time.
    std::mutex m_mutex;
};
