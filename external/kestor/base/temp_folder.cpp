/*
 * Makes a uniquely named temporary folder for each object and removes it with the object or at
 * application exit. MakeName sets m_path and m_owned, and Create, Recreate and Delete go by these
 * two; the path outlives a deletion, so Create can take it again. Folders kept until exit are
 * listed in s_keptFolders, shared by all objects under a mutex, until CExitHook::OnExit empties
 * it.
 */
#include "kestor/base/temp_folder.h"

#include "kestor/base/file_system.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace Kestor::FileSystem {

namespace {

std::mutex s_keptMutex;
std::vector<wxString> s_keptFolders;

} // namespace

CTempFolder::CTempFolder(int keep) : m_keep(keep)
{
    MakeName();
}

CTempFolder::~CTempFolder()
{
    if (m_keep == REMOVE_WITH_OWNER)
        Delete();
}

bool CTempFolder::MakeName()
{
    m_owned = false;
    wxString base = GetTempFolder();
    while (base.length() > 1 && base.EndsWith("/"))
        base.RemoveLast();
    // mkdtemp overwrites the six X in place, so it needs a writable buffer, which then holds the
    // real name.
    std::string pattern = std::string(base.fn_str()) + "/vesk-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        m_error = errno;
        m_path.clear();
        return false;
    }
    m_error = 0;
    m_path = wxString(pattern.c_str(), *wxConvFileName);
    m_owned = true;
    RegisterKept();
    return true;
}

void CTempFolder::RegisterKept()
{
    if (m_keep != KEEP_UNTIL_EXIT)
        return;
    static CExitHook hook;
    hook.Register();
    std::lock_guard<std::mutex> lock(s_keptMutex);
    s_keptFolders.push_back(m_path);
}

int CTempFolder::Create()
{
    if (m_owned && FolderExists(m_path))
        return 0;
    // Same name again only when nobody else has taken it meanwhile.
    if (!m_path.empty() && ::mkdir(m_path.fn_str(), 0700) == 0) {
        m_owned = true;
        return 0;
    }
    return MakeName() ? 0 : 1;
}

int CTempFolder::Recreate()
{
    if (Delete() != 0)
        return MakeName() ? 0 : 1;
    return Create();
}

int CTempFolder::Delete()
{
    if (!m_owned || m_path.empty())
        return 0;
    if (!FolderExists(m_path)) {
        m_owned = false;
        return 0;
    }
    // A failed removal leaves m_owned set, so a later Delete tries again.
    if (!RemoveFolder(m_path))
        return 1;
    m_owned = false;
    return 0;
}

void CExitHook::OnExit()
{
    std::vector<wxString> kept;
    {
        std::lock_guard<std::mutex> lock(s_keptMutex);
        // Swapped out under the lock, so the removal runs without holding it and a second call
        // finds an empty list.
        kept.swap(s_keptFolders);
    }
    for (const wxString& path : kept) {
        if (FolderExists(path))
            RemoveFolder(path);
    }
}

} // namespace Kestor::FileSystem
