#include "E2EHarness.h"
#include "ToolHarness.h"
#include <gtest/gtest.h>
TEST(AlignerPlaceholder, Nothing) {}
