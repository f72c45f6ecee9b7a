#pragma once

// A camera as the image thread drives it: one frame at a time, RGB out,
// a few numbered controls.
class CCameraBase
{
public:
    virtual ~CCameraBase() = default;

    virtual void GetRGB(unsigned char* destination) { (void)destination; }
    virtual void GetGray(unsigned char* destination) { (void)destination; }
    virtual bool Open(const char* path, int width, int height, int fps)
    {
        (void)path, (void)width, (void)height, (void)fps;
        return true;
    }
    virtual bool SetControl(int index, int value)
    {
        (void)index, (void)value;
        return true;
    }
    virtual bool WaitFrame(int waitUs, int budgetMs)
    {
        (void)waitUs, (void)budgetMs;
        return true;
    }
    virtual int GetControlMin(int index) { (void)index; return 0; }
    virtual int GetControlMax(int index) { (void)index; return 0; }
    virtual int GetControlDefault(int index) { (void)index; return 0; }
};

// Control indexes the image thread sets.
enum CameraControl
{
    CAM_CTRL_BRIGHTNESS = 0,
    CAM_CTRL_CONTRAST = 1,
    CAM_CTRL_SATURATION = 2,
    CAM_CTRL_HUE = 3,
    CAM_CTRL_SHARPNESS = 4,
    CAM_CTRL_GAIN = 5,
    CAM_CTRL_EXPOSURE = 6,
    CAM_CTRL_COUNT = 7,
};
