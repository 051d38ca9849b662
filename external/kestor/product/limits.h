// Editor-wide editing limits: key range, gain, detune, samples per zone, zone
// span, plus the application name and version label written into projects.
#pragma once

#include <wx/string.h>

namespace Kestor::Product {

// What the limits report as the application's identity. The application
// object is a GUI class in an upper layer, so it hands these values down at
// start-up (SetApplicationInfo) instead of being asked for them.
struct SApplicationInfo {
    wxString name;
    unsigned version = 0; // times 100: 430 is 4.30
    unsigned build = 0;
};

class CLimits {
public:
    CLimits();

    // The one global limits object: made by the main frame at start, deleted at its end.
    static void Create();
    static CLimits* Get();
    static CLimits* Instance();
    static void Destroy();

    // Application identity used by GetApplicationName and the version label.
    static void SetApplicationInfo(const SApplicationInfo& info);
    static SApplicationInfo GetApplicationInfo();

    int GetLowestKey() const { return m_lowestKey; }
    int GetHighestKey() const { return m_highestKey; }

    double GetGainStepDb() const { return 0.5; }
    double GetMaxGainDb() const { return 9.0; }
    double GetMinGainDb() const { return -9.0; }
    double GetMaxGainLinear() const;
    double GetMinGainLinear() const;
    int GetMaxDetuneCents() const { return 50; }
    int GetMinDetuneCents() const { return -50; }
    int GetMaxStrokesPerZone() const { return 16; }
    int GetDefaultZoneSpan() const { return 24; }

    // The application's name as the application object holds it.
    wxString& GetApplicationName(wxString& out) const;
    wxString GetApplicationName() const;
    // "v%.2f_b%d" of version / 100 and build: 430 and 7 give "v4.30_b7".
    wxString& GetVersionLabel(wxString& out) const;
    wxString GetVersionText() const;

    // The label for a given version (times 100) and build.
    static wxString FormatVersionLabel(unsigned version, unsigned build);

private:
    int m_lowestKey;
    int m_highestKey;
};

// Sort predicates of key lists: ascending and descending.
bool KeyLess(int a, int b);
bool KeyGreater(int a, int b);

// The file's folder name, a separator and the file name: "/a/b/media/t.wav"
// gives "media/t.wav"; a file without folder comes back unchanged.
wxString MakeRelativePath(const wxString& fullPath);

} // namespace Kestor::Product
