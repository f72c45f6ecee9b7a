#pragma once

#include "ConfigXML.h"

namespace th
{
// While it lives, a read of the settings file that fails tries again without
// the pause between attempts (boards made in a test read the file many
// times, or find none).
class NoLoadPause
{
public:
    NoLoadPause() : m_iPause(CConfigXML::LoadPause()) { CConfigXML::SetLoadPause(0); }
    ~NoLoadPause() { CConfigXML::SetLoadPause(m_iPause); }
    NoLoadPause(const NoLoadPause&) = delete;
    NoLoadPause& operator=(const NoLoadPause&) = delete;

private:
    int m_iPause;
};
}
