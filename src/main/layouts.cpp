#include "layouts.h"

namespace Layouts {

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

const SCompiledSet* FindCompiledSet(const wxString& name)
{
    for (int i = 0; i < kCompiledSetCount; ++i)
        if (name == kCompiledSets[i].name)
            return &kCompiledSets[i];
    return nullptr;
}

wxString MemoryName(const wxString& set, const wxString& key)
{
    return "XRC_resource/" + set + ".cpp$" + key;
}

std::vector<wxString> LoadStartupSets()
{
    std::vector<wxString> loaded;
    for (const char* name : kStartupOrder)
        if (const SCompiledSet* set = FindCompiledSet(name)) {
            set->load();
            loaded.emplace_back(name);
        }
    return loaded;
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
