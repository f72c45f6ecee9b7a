#pragma once

// How the main thread's request handlers (IPC connection, UDP link) reach the
// running work thread. CKVBoardApp implements it and keeps the work object
// alive for the length of a call; tests install a recorder.
class CWorkCommandSink
{
public:
    virtual ~CWorkCommandSink() = default;
    virtual bool IsWorkRunning() = 0;
    // Hands the command to the running work thread; false when none runs or
    // its board does not take the command.
    virtual bool SendWorkCommand(int code, int value) = 0;
    // BoardType of the running board's device, -1 when none runs.
    virtual int RunningBoardType() = 0;
};

CWorkCommandSink& WorkCommandSink();
void SetWorkCommandSink(CWorkCommandSink* sink);
