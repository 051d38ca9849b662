// The layout sets compiled into the program and their loading at start-up.
// Each set's loader registers its images and its document in the memory file
// system (under "XRC_resource/<set>.cpp$<key>") and loads the document into
// the global layout resource; windows then build themselves from it by id.
#pragma once

#include <vector>

#include <wx/string.h>

namespace Layouts {

struct SCompiledSet {
    const char* name;
    const char* document; // the document's key
    void (*load)();
};

// Every set the build compiled in (generated from GUI/layouts.cmake).
extern const SCompiledSet kCompiledSets[];
extern const int kCompiledSetCount;

// The sets start-up loads, in their order, and the two that nothing loads.
extern const char* const kStartupOrder[22];
extern const char* const kNeverLoaded[2];

const SCompiledSet* FindCompiledSet(const wxString& name);
// The memory file name of a set's file: "XRC_resource/<set>.cpp$<key>".
wxString MemoryName(const wxString& set, const wxString& key);

// The compiled sets of the start-up order, in that order.
std::vector<wxString> StartupSets();
// Loads them (once per program: a set's files cannot be registered twice).
void LoadStartupSets();
// The sets of the start-up order that this build does not contain yet.
std::vector<wxString> MissingStartupSets();

} // namespace Layouts
