// The main of the tool tests that run on a desktop of their own: an X
// server with a window manager for the whole program, then the tests.
#include "Desktop.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    ::setenv("NO_AT_BRIDGE", "1", 1);
    tools::Desktop desktop;
    if (!desktop.Start())
        return 2;
    const int rc = RUN_ALL_TESTS();
    desktop.Stop();
    return rc;
}
