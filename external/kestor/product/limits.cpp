/*
 * Keeps the one limits object behind a file-local pointer and the application's identity in a
 * separate static. The identity therefore outlives Create and Destroy. The name and the version
 * label read it afresh at each call, so they stay empty or zero until SetApplicationInfo has run.
 * The key predicates and the path helper use neither.
 */
#include "kestor/product/limits.h"

#include "kestor/product/note_names.h"

#include <wx/filename.h>

#include <cmath>

namespace Kestor::Product {

namespace {

CLimits* g_limits = nullptr;

SApplicationInfo& AppInfo()
{
    static SApplicationInfo info;
    return info;
}

} // namespace

CLimits::CLimits() : m_lowestKey(ParseNoteName(L"F0")), m_highestKey(ParseNoteName(L"C8")) {}

void CLimits::Create()
{
    // Pointers handed out earlier by Get or Instance end here; on the first call the delete meets
    // null and does nothing.
    delete g_limits;
    g_limits = new CLimits();
}

CLimits* CLimits::Get()
{
    return g_limits;
}

CLimits* CLimits::Instance()
{
    return g_limits;
}

void CLimits::Destroy()
{
    delete g_limits;
    g_limits = nullptr;
}

void CLimits::SetApplicationInfo(const SApplicationInfo& info)
{
    AppInfo() = info;
}

SApplicationInfo CLimits::GetApplicationInfo()
{
    return AppInfo();
}

double CLimits::GetMaxGainLinear() const
{
    // Amplitude, hence the 20: 9 dB gives 10^0.45, about 2.82.
    return std::pow(10.0, GetMaxGainDb() / 20.0);
}

double CLimits::GetMinGainLinear() const
{
    return std::pow(10.0, GetMinGainDb() / 20.0);
}

wxString& CLimits::GetApplicationName(wxString& out) const
{
    out = AppInfo().name;
    return out;
}

wxString CLimits::GetApplicationName() const
{
    return AppInfo().name;
}

wxString CLimits::FormatVersionLabel(unsigned version, unsigned build)
{
    return wxString::Format(L"v%.2f_b%u", version / 100.0, build);
}

wxString& CLimits::GetVersionLabel(wxString& out) const
{
    out = FormatVersionLabel(AppInfo().version, AppInfo().build);
    return out;
}

wxString CLimits::GetVersionText() const
{
    return FormatVersionLabel(AppInfo().version, AppInfo().build);
}

bool KeyLess(int a, int b)
{
    return a < b;
}

bool KeyGreater(int a, int b)
{
    return a > b;
}

wxString MakeRelativePath(const wxString& fullPath)
{
    wxFileName file(fullPath);
    wxString result = fullPath;
    if (file.GetDirCount() > 0) {
        wxFileName base(file);
        base.RemoveLastDir();
        wxFileName relative(file);
        // base still ends in the file name, which MakeRelativeTo takes for one more folder:
        // "/a/b/media/t.wav" against "/a/b/t.wav" gives "../media/t.wav", and the leading ".." is
        // cut below.
        relative.MakeRelativeTo(base.GetFullPath());
        result = relative.GetFullPath();
    }
    const wxString prefix = wxString(L"..") + wxFileName::GetPathSeparator();
    if (result.StartsWith(prefix))
        result = result.Mid(prefix.length());
    return result;
}

} // namespace Kestor::Product
