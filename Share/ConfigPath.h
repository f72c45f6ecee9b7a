#pragma once

// The settings file, relative to each program's working folder.
constexpr const char* kConfigPath = "Config/config.xml";
