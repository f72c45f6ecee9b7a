#pragma once

// Items of this tool's requests on "DriversSet".
constexpr const char* kItemData = "data";   // the service's size test mode
constexpr const char* kItemSave = "save";   // the service reloads the thresholds
