#pragma once

// The settings file that the service and the tools share, relative to the
// program's folder (its working directory).
inline constexpr const char kConfigPath[] = "Config/config.xml";
