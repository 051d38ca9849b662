// The result codes of an import, shared by the import job and the importers,
// and the text the import page shows for each.
#pragma once

#include <wx/string.h>

enum EImportResult : int {
    kImportSuccess = 0,
    kImportFileNotFound = 1,   // not produced by the engine
    kImportDirAccess = 2,      // not produced by the engine
    kImportFileAccess = 3,     // a file cannot be opened, or fails the format check when added
    kImportDirEmpty = 4,       // not produced by the engine
    kImportUnknownFormat = 5,  // a file fails the format check during analysis, or no importer fits it
    kImportParseError = 6,     // no sample found, an empty region, or an unreadable chunk file
    kImportDuplicateZone = 7,  // the key's zone is full, or the key would have to change
    kImportInvalidZone = 8,    // no key with room, or a key outside the keyboard
    kImportUnknownError = 9,   // the project refused the stroke for another reason
    kImportCancelled = 10,     // the progress sink asked to stop
    kImportSampleTooLarge = 11 // too short, no loop, or too large as float data
};

// "Success", "File not found", ... ; "Unknown error" for 9 and any other code.
wxString GetImportResultText(int code);
