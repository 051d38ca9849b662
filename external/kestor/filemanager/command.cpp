/*
 * Translates numeric codes into user texts and into other codes. Two numberings meet here and must
 * not be mixed: result codes, which index the text table, and outcomes, which OutcomeOf derives
 * from a client result and GetCommandText turns into a sentence. For example, a client result of 2
 * becomes OUTCOME_CANCELLED, while result code 2 reads "Instrument is up to date".
 */
#include "kestor/filemanager/command.h"

namespace Kestor::FileManager {

wxString GetResultTextOf(std::uint32_t code)
{
    // The position in the table is the code, so a new text goes at the end; inserting one earlier
    // would shift the meaning of those after it.
    static const char* const texts[] = {
        "Success",
        "Instrument is not ready",
        "Instrument is up to date",
        "Cancelled by user",
        "Generic error",
        "Input argument error",
        "File already exists",
        "Unable to access local file",
        "File has invalid checksum",
        "File has unsupported version",
        "Unable to access local folder",
        "File is not of the required type",
        "File operations over several partitions not permitted",
        "File system is too small for files",
        "Bank is too small for files",
        "File system is full",
        "Partition is not registered",
        "Partition list is full",
        "Operation is not allowed",
        "Instrument is not connected",
    };
    // The bound follows the table's size: 19 gives the last text and 20 gives "Unknown error".
    return code < sizeof texts / sizeof texts[0] ? wxString(texts[code]) : wxString("Unknown error");
}

wxString GetCommandName(std::uint32_t kind)
{
    switch (kind) {
    case CMD_BEGIN:
        return "Begin";
    case CMD_END:
        return "End";
    case CMD_DOWNLOAD:
        return "Download";
    case CMD_UPLOAD:
        return "Upload";
    case CMD_UPLOAD_CACHED:
        return "Upload (cached)";
    case CMD_DELETE:
        return "Delete";
    case CMD_SWAP:
        return "Swap";
    case CMD_MOVE:
        return "Move";
    case CMD_RENAME:
        return "Rename";
    case CMD_CLEAN:
        return "Clean";
    case CMD_FORMAT:
        return "Format";
    case CMD_GET_DEPENDENCY:
        return "Get dependency";
    case CMD_SET_DEPENDENCY:
        return "Set dependency";
    case CMD_SELECT:
        return "Select";
    case CMD_GET_SELECTED:
        return "Get Selected";
    case CMD_SET_CATEGORY:
        return "Set category";
    case CMD_COPY:
        return "Copy";
    case CMD_CONVERT:
        return "Convert";
    default:
        return "Unknown command";
    }
}

wxString GetCommandText(std::uint32_t kind, std::uint32_t outcome, const wxString& detail)
{
    const wxString name = GetCommandName(kind);
    if (outcome == OUTCOME_SUCCESS)
        return name + " completed successfully.";
    if (outcome == OUTCOME_CANCELLED)
        return name + " cancelled.";
    // The detail is used for failures alone; when it is empty, the outcome picks a general reason,
    // so the sentence never ends after the colon.
    wxString text = detail;
    if (text.empty())
        text = outcome == OUTCOME_FAILED             ? "Unknown error"
               : outcome == OUTCOME_LOCAL_FILE_ERROR ? "Local file error"
                                                     : "Unknown result";
    return name + " failed: " + text;
}

std::uint32_t LocalFileResultOf(std::int32_t streamResult)
{
    // No input maps to success: anything but 3 and 8, even 0, becomes LOCAL_FILE_ERROR, so call
    // this only once a stream has failed.
    return streamResult == 3   ? ICommand::INVALID_CHECKSUM
           : streamResult == 8 ? ICommand::UNSUPPORTED_VERSION
                               : ICommand::LOCAL_FILE_ERROR;
}

std::uint32_t OutcomeOf(int clientResult)
{
    // Both 0 and 5 count as success. An unlisted value such as 3 becomes OUTCOME_UNRECOGNISED,
    // which for a delete without detail reads "Delete failed: Unknown result".
    switch (clientResult) {
    case 0:
    case 5:
        return OUTCOME_SUCCESS;
    case 1:
        return OUTCOME_FAILED;
    case 2:
        return OUTCOME_CANCELLED;
    default:
        return OUTCOME_UNRECOGNISED;
    }
}

} // namespace Kestor::FileManager
