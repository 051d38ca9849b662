// Helpers of the shell's tests: a scratch home with an in-memory or file
// configuration, so that nothing of the user's is read or written.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <wx/config.h>
#include <wx/memconf.h>

namespace MainTest {

class CScratchHome {
public:
    // config null: an in-memory configuration.
    explicit CScratchHome(const std::filesystem::path& home, wxConfigBase* config = nullptr)
    {
        if (const char* old = std::getenv("HOME"))
            m_home = old;
        setenv("HOME", home.c_str(), 1);
        m_config = wxConfigBase::Set(config ? config : new wxMemoryConfig);
    }
    ~CScratchHome()
    {
        delete wxConfigBase::Set(m_config);
        setenv("HOME", m_home.c_str(), 1);
    }
    CScratchHome(const CScratchHome&) = delete;
    CScratchHome& operator=(const CScratchHome&) = delete;

private:
    std::string m_home;
    wxConfigBase* m_config = nullptr;
};

} // namespace MainTest
