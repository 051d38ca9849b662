// Reading and changing the links of instrument files: the name a dependency
// record carries, which files use a given sound, and the text a record is
// shown with. Used by substitute and relink and by the sound-list export.
#pragma once

#include "kestor/filemanager/command.h"

namespace Kestor::FileManager::Feature {

// The record's name (8-bit text of at most 127 characters).
wxString DependencyName(const SDepSpec& record);
// Stores the name as 8-bit text, cut to what the record holds; false when a
// character has no 8-bit form (the record is left as it was).
bool SetDependencyName(SDepSpec& record, const wxString& name);
// Whether the record points at the sound at that location (whose name is given).
bool RefersTo(const SDepSpec& record, const SFileLocation& sound, const wxString& soundName);
// The locations of every file whose valid dependency list points at the file
// at the location, in partition and location order: 0, or 2 when no file is there.
std::uint32_t FindUsers(ICommandEx& command, const SFileLocation& location, LocationList& users);
// The record's target: the file's name, the name it asks for, "(No <noun>)",
// "(b:s is empty)" or an error text.
wxString DescribeDependency(ICommandEx& command, const SDepSpec& record, const wxString& noun);
// Whether the record's target is on the instrument (records without a target count as found).
bool IsDependencySatisfied(ICommandEx& command, const SDepSpec& record);

} // namespace Kestor::FileManager::Feature
