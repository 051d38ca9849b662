// Exit hooks: an object of a class derived from CAppExit registers itself when
// constructed, and its OnExit runs when the application exits, in the order of
// registration. Singletons that hold resources until the end (kept temporary
// folders, icon caches) construct their hook on first use.
#pragma once

namespace Kestor {

class CAppExit {
public:
    CAppExit();
    // A hook destroyed before the exit step takes itself off the list.
    virtual ~CAppExit();
    CAppExit(const CAppExit&) = delete;
    CAppExit& operator=(const CAppExit&) = delete;

    virtual void OnExit() = 0;

    // Puts the hook back on the list after an exit step ran it; nothing when
    // it is registered already.
    void Register();

    // Runs every registered hook once, first registered first, and empties the
    // list. Hooks registered while the hooks run wait for the next call.
    static void RunExitHooks();
    static int GetHookCount();
};

} // namespace Kestor
