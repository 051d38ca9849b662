/*
 * Brings the toolkit services up and down around the program's run and translates between the
 * toolkit's points and sizes and the plain types of the geometry rules. The constructors all end
 * in the four-argument one, which records the object for Get. OnInit then sets the settings store
 * that the load, save and stored-geometry calls hand to the geometry member, so those calls belong
 * between OnInit and OnExit. The geometry member decides positions and sizes itself and asks
 * CDisplays where the displays are.
 */
#include "kestor/ui/application.h"

#include "kestor/base/app_exit.h"
#include "kestor/base/file_system.h"

#include <wx/config.h>
#include <wx/display.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/snglinst.h>
#include <wx/stdpaths.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <climits>

namespace Kestor {

namespace {

// Not owned: the constructor and SetInstance set it, and the destructor clears it if it still
// points to the object being destroyed.
CApplication* s_application = nullptr;

const wxString VENDOR_NAME = "Morvane";

// The toolkit's displays, as the geometry rules see them.
class CDisplays : public IDisplayLookup {
public:
    // Returns the index of the display that holds the point, or -1 when none does; rect is then
    // left unwritten, so callers must test the result first. The rectangle is the whole display,
    // task bars included.
    int FindDisplay(const SGeomPoint& point, SGeomRect* rect) const override
    {
        const int index = wxDisplay::GetFromPoint(wxPoint(point.x, point.y));
        if (index == wxNOT_FOUND)
            return -1;
        const wxRect r = wxDisplay(static_cast<unsigned>(index)).GetGeometry();
        *rect = SGeomRect{r.x, r.y, r.width, r.height};
        return index;
    }
};

SGeomPoint ToGeom(const wxPoint& p)
{
    return SGeomPoint{p.x, p.y};
}

SGeomSize ToGeom(const wxSize& s)
{
    return SGeomSize{s.x, s.y};
}

// The decimal number the text begins with; 0 when it begins with no digit.
int LeadingNumber(const wxString& text)
{
    long value = 0;
    size_t i = 0;
    bool negative = false;
    if (i < text.length() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    for (; i < text.length() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i].GetValue() - '0');
        // Tested after each digit, so a long run of digits ends here with 0 and never overflows a
        // 64-bit long. Otherwise the first non-digit ends the number: "12a" gives 12 and "-7"
        // gives -7.
        if (value > INT_MAX)
            return 0;
    }
    return static_cast<int>(negative ? -value : value);
}

void AddImageHandler(wxImageHandler* handler)
{
    // Takes ownership of the handler. The toolkit keeps its handlers in one global list, so a type
    // that is already there must not be added again; the spare object is deleted instead.
    if (wxImage::FindHandler(handler->GetType()))
        delete handler;
    else
        wxImage::AddHandler(handler);
}

} // namespace

wxIMPLEMENT_CLASS(CApplication, wxApp);
wxBEGIN_EVENT_TABLE(CApplication, wxApp) wxEND_EVENT_TABLE()

    CApplication::CApplication()
    : CApplication("Application")
{
}

CApplication::CApplication(const wxString& name) : CApplication(name, 0, 0, 0) {}

CApplication::CApplication(const wxString& name, int version, int build, int branchBuild)
    : m_name(name), m_version(version), m_build(build), m_branchBuild(branchBuild)
{
    s_application = this;
}

CApplication::CApplication(const wxString& name, int version, const wxString& buildText)
    : CApplication(name, version, 0, 0)
{
    // Searches from the end, so the last comma divides the text: "beta,7" gives branch "beta" with
    // branch build 7 and leaves the plain build at 0, while "1580" has no comma and sets the plain
    // build. An empty text leaves both at 0.
    const int comma = buildText.Find(',', true);
    if (comma != wxNOT_FOUND) {
        m_branch = buildText.Left(static_cast<size_t>(comma));
        m_branchBuild = LeadingNumber(buildText.Mid(static_cast<size_t>(comma) + 1));
    } else if (!buildText.empty()) {
        m_build = LeadingNumber(buildText);
    }
}

CApplication::~CApplication()
{
    delete m_checker;
    // A later object may have taken the place, and its pointer must survive this one's end.
    if (s_application == this)
        s_application = nullptr;
}

CApplication* CApplication::Get()
{
    return s_application;
}

void CApplication::SetInstance(CApplication* app)
{
    // Changes what Get returns, not the toolkit's own application pointer.
    s_application = app;
}

wxString CApplication::GetVersionText() const
{
    // The branch also selects the number printed after it: the branch build with a branch, the
    // plain build without one.
    const wxString prefix = m_branch.empty() ? wxString() : m_branch + "_";
    return wxString::Format("%s v%.02f build %s%d", m_name, m_version / 100.0, prefix,
                            m_branch.empty() ? m_build : m_branchBuild);
}

bool CApplication::OnInit()
{
    // Discards limits and defaults set before this call, so a derived class must call its
    // SetMinSize and the like after this OnInit.
    m_geometry = CWindowGeometry();
    SetVendorName(VENDOR_NAME);
    SetAppName(m_name);
    // Settings live in a file in the user's configuration folder; a settings
    // store set up beforehand (the tests' scratch file) is kept.
    m_config = wxConfigBase::Get(false);
    if (!m_config) {
        const wxString folder = FileSystem::GetStandardPaths().GetUserConfigDir();
        FileSystem::CreateFolder(folder);
        m_config = new wxFileConfig(m_name, VENDOR_NAME, wxFileName(folder, m_name + ".conf").GetFullPath(),
                                    wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
        wxConfigBase::Set(m_config);
    }
    AddImageHandler(new wxXPMHandler);
    AddImageHandler(new wxPNGHandler);
    AddImageHandler(new wxJPEGHandler);
    AddImageHandler(new wxGIFHandler);
    wxXmlResource::Get()->InitAllHandlers();
    return true;
}

int CApplication::OnExit()
{
    // The hooks run first, while the settings store still exists.
    RunExitHooks();
    // Set returns the store installed until now, so this also deletes one that was set up before
    // OnInit.
    delete wxConfigBase::Set(nullptr);
    m_config = nullptr;
    delete m_checker;
    m_checker = nullptr;
    return wxApp::OnExit();
}

bool CApplication::IsAnotherInstanceRunning()
{
    // The checker is kept after the first call, since deleting it would release the lock; later
    // calls ask the same object again.
    if (!m_checker) {
        m_checker = new wxSingleInstanceChecker;
        const wxString lockName = m_name + "-" + wxGetUserId();
        // A failed creation is tried once more before the lock is given up. The checker is then
        // dropped, so the next call starts afresh.
        if (!m_checker->Create(lockName, m_lockFolder) && !m_checker->Create(lockName, m_lockFolder)) {
            delete m_checker;
            m_checker = nullptr;
            return false; // a broken lock never stops the program
        }
    }
    return m_checker->IsAnotherRunning();
}

void CApplication::RunExitHooks()
{
    CAppExit::RunExitHooks();
}

void CApplication::RaiseWindow(wxTopLevelWindow* frame)
{
    if (frame)
        frame->Raise();
}

void CApplication::SetDefaultPosition(const wxPoint& pos)
{
    m_geometry.SetDefaultPosition(ToGeom(pos));
}

void CApplication::SetDefaultSize(const wxSize& size)
{
    m_geometry.SetDefaultSize(ToGeom(size));
}

void CApplication::SetMinSize(const wxSize& size)
{
    m_geometry.SetMinSize(ToGeom(size));
}

void CApplication::SetMaxSize(const wxSize& size)
{
    m_geometry.SetMaxSize(ToGeom(size));
}

wxSize CApplication::GetMinSize() const
{
    return wxSize(m_geometry.GetMinSize().width, m_geometry.GetMinSize().height);
}

wxSize CApplication::GetMaxSize() const
{
    return wxSize(m_geometry.GetMaxSize().width, m_geometry.GetMaxSize().height);
}

wxSize CApplication::GetDefaultSize() const
{
    return wxSize(m_geometry.GetDefaultSize().width, m_geometry.GetDefaultSize().height);
}

wxPoint CApplication::GetDefaultPosition() const
{
    return wxPoint(m_geometry.GetDefaultPosition().x, m_geometry.GetDefaultPosition().y);
}

void CApplication::LoadWindowGeometry(wxPoint& pos, wxSize& size, bool* maximized) const
{
    SGeomPoint p = ToGeom(pos);
    SGeomSize s = ToGeom(size);
    // Position and size go in as the caller's values and come back as the geometry rules leave
    // them; maximized may be null, as the default argument shows.
    m_geometry.Load(m_config, CDisplays(), p, s, maximized);
    pos = wxPoint(p.x, p.y);
    size = wxSize(s.width, s.height);
}

void CApplication::SaveWindowGeometry(const wxPoint& pos, const wxSize& size, bool maximized) const
{
    m_geometry.Save(m_config, CDisplays(), ToGeom(pos), ToGeom(size), maximized);
}

bool CApplication::HasWindowGeometry() const
{
    return m_geometry.HasStored(m_config);
}

int CApplication::CenterOnDisplay(wxPoint& pos, const wxSize& size) const
{
    SGeomPoint p = ToGeom(pos);
    const int index = m_geometry.CenterOnDisplay(CDisplays(), p, ToGeom(size));
    pos = wxPoint(p.x, p.y);
    return index;
}

int CApplication::CheckPosition(wxPoint& pos) const
{
    SGeomPoint p = ToGeom(pos);
    const int index = m_geometry.CheckPosition(CDisplays(), p);
    pos = wxPoint(p.x, p.y);
    return index;
}

void CApplication::ClampSize(const wxPoint& pos, wxSize& size) const
{
    SGeomSize s = ToGeom(size);
    m_geometry.ClampSize(CDisplays(), ToGeom(pos), s);
    size = wxSize(s.width, s.height);
}

} // namespace Kestor
