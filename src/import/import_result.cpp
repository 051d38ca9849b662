/*
 * Maps a result code to a short English text through one switch and keeps no state.
 */
#include "import/import_result.h"

wxString GetImportResultText(int32_t code)
{
    switch (code) {
    case kImportOk:
        return L"Success";
    case kImportFileNotFound:
        return L"File not found";
    case kImportDirAccess:
        return L"Unable to access dir";
    case kImportFileAccess:
        return L"Unable to access file";
    case kImportDirEmpty:
        return L"Dir is empty";
    case kImportUnknownFormat:
        return L"Format is unknown";
    case kImportParseError:
        return L"Parse error";
    case kImportDuplicateZone:
        return L"Duplicate zone";
    case kImportInvalidZone:
        return L"Invalid zone";
    case kImportCancelled:
        return L"Cancelled";
    case kImportSampleTooLarge:
        return L"Sample too large";
    // kImportUnknownError has no case of its own and lands here, as do numbers outside the enum,
    // which the int32_t parameter allows.
    default:
        return L"Unknown error";
    }
}
