#pragma once

// An install staged with DESTDIR into a folder of the test's own: nothing
// of the machine's install is touched.
#include "TestSupport.h"

#include <string>

namespace install_test
{
const std::string kRoot = TH_INSTALL_ROOT;
const std::string kConfigFile = kRoot + "/NUK/Config/config.xml";

class StagedInstall
{
public:
    // cmake --install of the build tree into the stage; its exit code (124
    // when it did not end within a minute), the output kept for Output().
    int Install();
    // The installed uninstall command with DESTDIR set to the stage.
    int Remove(const std::string& options = "");
    std::string Path(const std::string& installed) const { return m_stage.path() + installed; }
    const std::string& Stage() const { return m_stage.path(); }
    const std::string& Output() const { return m_output; }

private:
    int Run(const std::string& command);
    th::TempDir m_stage;
    std::string m_output;
};
}
