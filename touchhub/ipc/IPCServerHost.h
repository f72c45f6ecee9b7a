#pragma once

// What the server asks of the application object besides work commands
// (those go through WorkCommandSink()).
class CIPCServerHost
{
public:
    virtual ~CIPCServerHost() = default;
    // A camera viewer connects: end the running board when it is a camera,
    // so that it frees the camera; true when one was ended. Another board
    // keeps running.
    virtual bool ReleaseRunningCamera() = 0;
    // A tool went away while no board runs: look for cameras again.
    virtual void EnumerateCameras() = 0;
};
