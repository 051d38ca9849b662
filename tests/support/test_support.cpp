#include "test_support.h"

#include <wx/app.h>

#include <atomic>
#include <unistd.h>

namespace VeskTest {

void PumpPendingEvents()
{
    if (!wxTheApp)
        return;
    // Handlers may queue further events while running; drain until quiet.
    for (int round = 0; round < 1000 && wxTheApp->HasPendingEvents(); ++round)
        wxTheApp->ProcessPendingEvents();
}

CScratchDir::CScratchDir()
{
    static std::atomic<int> counter{0};
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        m_path = base / ("vesk-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        if (std::filesystem::create_directory(m_path))
            break;
    }
}

CScratchDir::~CScratchDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

}  // namespace VeskTest
