// A private, uniquely named folder inside the user's temporary folder. The
// folder is created atomically (mkdtemp), so it never takes over a folder
// that exists already, and only folders this class created are ever removed.
#pragma once

#include "kestor/base/app_exit.h"

#include <wx/string.h>

namespace Kestor::FileSystem {

class CTempFolder {
public:
    enum { REMOVE_WITH_OWNER = 0, KEEP_UNTIL_EXIT = 1 };

    // keep 0: the folder goes with the object; keep 1: it stays until the
    // application's exit step.
    explicit CTempFolder(int keep = REMOVE_WITH_OWNER);
    virtual ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    // Without a trailing separator; empty when no folder could be made.
    const wxString& GetPath() const { return m_path; }
    // Empties the folder: removes it and makes it again, under the same path
    // when possible, else under a new name. 0 success, 1 failure.
    int Recreate();
    // Makes sure the folder exists (again); a new name when the old one is
    // taken. 0 success, 1 failure.
    int Create();
    // Removes the folder. 1 when it exists and cannot be removed, else 0.
    int Delete();
    // Creates a new, uniquely named folder and makes it this object's path.
    // False when no folder could be made.
    bool MakeName();
    // Why the folder could not be made the last time (the system's error
    // number: full, read-only, gone); 0 when it was.
    int GetError() const { return m_error; }

private:
    void RegisterKept();

    int m_keep;
    wxString m_path;
    bool m_owned = false; // this object created the folder at m_path
    int m_error = 0;
};

// Removes the kept temporary folders when the application exits.
class CExitHook : public Kestor::CAppExit {
public:
    void OnExit() override;
};

} // namespace Kestor::FileSystem
