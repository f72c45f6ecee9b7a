#include <gtest/gtest.h>
#include <wx/init.h>

// wxThread and wxString need the base library initialised.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    wxInitializer wx;
    if (!wx.IsOk())
        return 2;
    return RUN_ALL_TESTS();
}
