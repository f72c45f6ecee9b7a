#include <gtest/gtest.h>

#include <wx/init.h>

// wx calls (process start, event handlers) want the library set up; no GUI.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    wxInitializer wx;
    if (!wx.IsOk())
        return 1;
    return RUN_ALL_TESTS();
}
