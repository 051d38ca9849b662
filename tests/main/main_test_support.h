// Helpers of the shell's tests: a scratch home with an in-memory or file
// configuration, so that nothing of the user's is read or written.
#pragma once

#include <filesystem>

#include <wx/config.h>
#include <wx/memconf.h>

#include "test_support.h"

namespace MainTest {

// The home folder and the XDG configuration folder (its ".config") point
// into the scratch folder while the object lives.
class CScratchHome {
public:
    // config null: an in-memory configuration.
    explicit CScratchHome(const std::filesystem::path& home, wxConfigBase* config = nullptr)
        : m_home("HOME", home.c_str()), m_configHome("XDG_CONFIG_HOME", (home / ".config").c_str())
    {
        m_config = wxConfigBase::Set(config ? config : new wxMemoryConfig);
    }
    ~CScratchHome() { delete wxConfigBase::Set(m_config); }
    CScratchHome(const CScratchHome&) = delete;
    CScratchHome& operator=(const CScratchHome&) = delete;

private:
    VeskTest::CScopedEnv m_home;
    VeskTest::CScopedEnv m_configHome;
    wxConfigBase* m_config = nullptr;
};

} // namespace MainTest
