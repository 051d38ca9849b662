// Reading and changing single links of instrument files: the name a
// dependency record carries, whether it points at a given sound, and whether
// its target is there. Used by substitute and relink and by the export.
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
// Whether the record's target is on the instrument (a record without a
// target counts as found).
bool IsDependencySatisfied(ICommandEx& command, const SDepSpec& record);

} // namespace Kestor::FileManager::Feature
