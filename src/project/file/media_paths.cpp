#include "project/file/media_paths.h"

#include <vector>

#include "kestor/base/file_system.h"

namespace Project {

namespace {

std::vector<wxString> Elements(const wxString& path)
{
    std::vector<wxString> out;
    wxString element;
    for (wxString::const_iterator it = path.begin(); it != path.end(); ++it) {
        if (*it == L'/') {
            if (!element.empty())
                out.push_back(element);
            element.clear();
        } else {
            element += *it;
        }
    }
    if (!element.empty())
        out.push_back(element);
    return out;
}

// "." dropped, ".." removes the element before it (never above the root).
std::vector<wxString> Resolved(const std::vector<wxString>& elements)
{
    std::vector<wxString> out;
    for (const wxString& e : elements) {
        if (e == L".")
            continue;
        if (e == L"..") {
            if (!out.empty())
                out.pop_back();
            continue;
        }
        out.push_back(e);
    }
    return out;
}

wxString Joined(const std::vector<wxString>& elements, bool absolute)
{
    wxString out;
    for (size_t i = 0; i < elements.size(); ++i) {
        if (i > 0 || absolute)
            out += L'/';
        out += elements[i];
    }
    return out.empty() && absolute ? wxString(L"/") : out;
}

// The path, joined to the folder when relative, with "." and ".." resolved.
wxString ResolvedPath(const wxString& path, const wxString& folder)
{
    if (path.empty())
        return path;
    if (path.StartsWith(L"/"))
        return Joined(Resolved(Elements(path)), true);
    std::vector<wxString> elements = Elements(folder);
    const std::vector<wxString> relative = Elements(path);
    elements.insert(elements.end(), relative.begin(), relative.end());
    return Joined(Resolved(elements), folder.StartsWith(L"/"));
}

} // namespace

wxString MediaPathToFile(const wxString& fullName, const wxString& folder)
{
    if (!fullName.StartsWith(L"/") || !folder.StartsWith(L"/"))
        return fullName;
    const std::vector<wxString> target = Resolved(Elements(fullName));
    const std::vector<wxString> base = Resolved(Elements(folder));
    size_t common = 0;
    while (common < target.size() && common < base.size() && target[common] == base[common])
        ++common;
    std::vector<wxString> relative;
    for (size_t i = common; i < base.size(); ++i)
        relative.push_back(L"..");
    for (size_t i = common; i < target.size(); ++i)
        relative.push_back(target[i]);
    return Joined(relative, false);
}

wxString MediaPathFromFile(const wxString& stored, const wxString& folder)
{
    // A backslash separates the elements of a path written on Windows
    // ("Media\kick.wav"), but is an ordinary character of a file name here: a
    // path that names an existing file as it stands keeps its backslashes.
    if (stored.Find(L'\\') != wxNOT_FOUND) {
        const wxString asStored = ResolvedPath(stored, folder);
        if (Kestor::FileSystem::FileExists(asStored))
            return asStored;
    }
    wxString path = stored;
    path.Replace(L"\\", L"/");
    return ResolvedPath(path, folder);
}

} // namespace Project
