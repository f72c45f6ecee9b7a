#pragma once

#include "DeviceInfo.h"

class CDeviceBase;

// What the hot-plug thread asks of the application object when a supported
// device comes or goes. CKVBoardApp implements it; tests install a recorder.
class CBoardLifecycle
{
public:
    virtual ~CBoardLifecycle() = default;
    // Takes ownership of device in every case. True when a work thread runs.
    virtual bool CreateWorkThread(int boardType, CDeviceBase* device) = 0;
    virtual bool DestoryWorkThread(const DeviceInfo& info) = 0;
    virtual void SetContactCount(int n) = 0;
};
