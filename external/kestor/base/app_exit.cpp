/*
 * Keeps one process-wide list of hook pointers it does not own and runs them from a swapped-out
 * copy.
 */
#include "kestor/base/app_exit.h"

#include <algorithm>
#include <vector>

namespace Kestor {

namespace {

std::vector<CAppExit*>& ExitHooks()
{
    // Built on first use, inside the first hook's constructor, so it is ready for static hooks and
    // outlives them.
    static std::vector<CAppExit*> hooks;
    return hooks;
}

} // namespace

CAppExit::CAppExit()
{
    ExitHooks().push_back(this);
}

CAppExit::~CAppExit()
{
    auto& hooks = ExitHooks();
    hooks.erase(std::remove(hooks.begin(), hooks.end(), this), hooks.end());
}

void CAppExit::Register()
{
    auto& hooks = ExitHooks();
    if (std::find(hooks.begin(), hooks.end(), this) == hooks.end())
        hooks.push_back(this);
}

void CAppExit::RunExitHooks()
{
    std::vector<CAppExit*> hooks;
    hooks.swap(ExitHooks());
    for (CAppExit* hook : hooks)
        hook->OnExit();
}

int CAppExit::GetHookCount()
{
    return static_cast<int>(ExitHooks().size());
}

} // namespace Kestor
