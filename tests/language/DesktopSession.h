#pragma once

// The environment of a desktop session in one language, for the programs a
// test starts while it lives: LANG only (as a session sets it), and the
// locales that the build made (LOCPATH), so that no test hangs on which
// locales the machine has. The old environment comes back at its end.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace tools
{
class DesktopSession
{
public:
    explicit DesktopSession(const std::string& lang)
    {
        for (const char* name : {"LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE", "LOCPATH"})
        {
            const char* v = std::getenv(name);
            m_saved.push_back({name, v != nullptr, v ? v : ""});
            ::unsetenv(name);
        }
        ::setenv("LANG", lang.c_str(), 1);
        ::setenv("LOCPATH", TH_TEST_LOCALES, 1);
    }
    ~DesktopSession()
    {
        for (const Saved& s : m_saved)
            if (s.set)
                ::setenv(s.name.c_str(), s.value.c_str(), 1);
            else
                ::unsetenv(s.name.c_str());
    }
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

private:
    struct Saved
    {
        std::string name;
        bool set;
        std::string value;
    };
    std::vector<Saved> m_saved;
};
}
