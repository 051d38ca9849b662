/*
 * Looks up a fixed order of names in the generated table of compiled sets; loading and the report
 * of absent names share that lookup, so each name lands in exactly one of the two lists.
 */
#include "layouts.h"

namespace Layouts {

// With fewer than 22 names the array would end in null pointers, which the loops below would take
// for names.
const char* const kStartupOrder[22] = {
    "resVSPnlGraphXAxisManager",
    "resVSPnlGraphYAxisManager",
    "resVSEncodeView",
    "resVSEqView",
    "resVSGlobalProgress",
    "resVSImportView",
    "resVSMapView",
    "resVSPnlWaveGraph",
    "resVSView",
    "resVSWaveViewStart",
    "resVSWaveViewStart2nd",
    "resVSWaveViewLoop",
    "resVSPnlAudioDialog",
    "resVSPnlConfigDialog",
    "resVSPnlMultiSample",
    "resVSPnlSmartImport",
    "respnlSynth",
    "resVSSimple",
    "resVSTopPanel",
    "resVSPnlSampLibStyle",
    "resVSPnlUSBDeviceList",
    "resMainFrame",
};

const char* const kNeverLoaded[2] = {"resVSInstrumentView", "resVSWaveViewStroke"};

// Null when no set has exactly this name, case included.
const SCompiledSet* FindCompiledSet(const wxString& name)
{
    for (int i = 0; i < kCompiledSetCount; ++i)
        if (name == kCompiledSets[i].name)
            return &kCompiledSets[i];
    return nullptr;
}

// For example, "resVSView" and "a.xrc" give "XRC_resource/resVSView.cpp$a.xrc".
wxString MemoryName(const wxString& set, const wxString& key)
{
    return "XRC_resource/" + set + ".cpp$" + key;
}

std::vector<wxString> StartupSets()
{
    std::vector<wxString> sets;
    for (const char* name : kStartupOrder)
        if (FindCompiledSet(name))
            sets.emplace_back(name);
    return sets;
}

void LoadStartupSets()
{
    // The lookup needs no null check here, since StartupSets keeps only names it found.
    for (const wxString& name : StartupSets())
        FindCompiledSet(name)->load();
}

std::vector<wxString> MissingStartupSets()
{
    std::vector<wxString> missing;
    for (const char* name : kStartupOrder)
        if (!FindCompiledSet(name))
            missing.emplace_back(name);
    return missing;
}

} // namespace Layouts
