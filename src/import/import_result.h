// Result codes of the import job and the importers, and their texts.
#pragma once

#include <cstdint>

#include <wx/string.h>

enum EImportResult : int32_t {
    kImportOk = 0,             // the import or the last file succeeded
    kImportFileNotFound = 1,   // (not produced by the engine)
    kImportDirAccess = 2,      // (not produced by the engine)
    kImportFileAccess = 3,     // a file cannot be opened, or fails the format check when added
    kImportDirEmpty = 4,       // (not produced by the engine)
    kImportUnknownFormat = 5,  // a file fails the format check in analysis, or no importer fits
    kImportParseError = 6,     // no sample found, an empty region, or a damaged chunk file
    kImportDuplicateZone = 7,  // the key's zone is full, or the key would have to change
    kImportInvalidZone = 8,    // no key with room, or a key off the keyboard
    kImportUnknownError = 9,   // the project refused the stroke for another reason
    kImportCancelled = 10,     // the progress sink asked to stop
    kImportSampleTooLarge = 11 // too short, too long, or without loop length
};

// "Success", "File not found", ... ; "Unknown error" for any other code.
wxString GetImportResultText(int32_t code);
