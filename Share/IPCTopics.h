#pragma once

// Topics of the tool conversations with the service.
namespace IPCTopic
{
constexpr const char* kOrient = "Orient";          // aligner
constexpr const char* kSideKey = "SideKey";        // quickbar
constexpr const char* kDriversSet = "DriversSet";  // pentuner
constexpr const char* kPenSet = "PENSET";
constexpr const char* kPenTraySet = "PENTRAYSET";
constexpr const char* kSetSpeed = "SetSpeed";
constexpr const char* kCamViewer = "CAMVIEWER";
}
