/*
 * Turns a stream result code into a fixed English text through one switch, with a catch-all for
 * codes that have no case.
 */
#include "kestor/filestream/stream_errors.h"

namespace Kestor::FileStream {

// The parameter is a plain integer, not the enum, so any value may arrive. A code added to
// EStreamError needs its own case here, or it gets the default text.
wxString StreamErrorText(uint32_t code)
{
    switch (code) {
    case STREAM_SUCCESS:
        return L"Success";
    case STREAM_ERROR:
        return L"Error";
    case STREAM_HEADER_ERROR:
        return L"Header error";
    case STREAM_CHECKSUM_ERROR:
        return L"Checksum error (File seems broken)";
    case STREAM_ARGUMENT_ERROR:
        return L"Argument error";
    case STREAM_FILE_ERROR:
        return L"File error";
    case STREAM_INTERNAL_ERROR:
        return L"Internal error";
    case STREAM_TAG_ERROR:
        return L"Tag error";
    case STREAM_VERSION_ERROR:
        return L"Unsupported version";
    case STREAM_MEMORY_ERROR:
        return L"Memory error";
    case STREAM_OPEN_ERROR:
        return L"Stream open error";
    case STREAM_READ_ERROR:
        return L"Stream read error";
    case STREAM_SEEK_ERROR:
        return L"Stream seek error";
    case STREAM_EOF_ERROR:
        return L"Stream EOF error";
    case STREAM_NOT_USABLE:
        return L"Stream error";
    case STREAM_CLOSE_ERROR:
        return L"Stream close error";
    case STREAM_TOO_SMALL:
        return L"File is too small";
    case STREAM_TYPE_ERROR:
        return L"Stream type error";
    // STREAM_SHORT_WRITE (12) has no case and ends here, as does any value above 18.
    default:
        return L"Undefined error";
    }
}

} // namespace Kestor::FileStream
