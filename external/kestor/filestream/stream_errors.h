// Result codes of the instrument file streams and their texts.
#pragma once

#include <wx/string.h>

#include <cstdint>

namespace Kestor::FileStream {

enum EStreamError : uint32_t {
    STREAM_SUCCESS = 0,
    STREAM_ERROR = 1,
    STREAM_HEADER_ERROR = 2,
    STREAM_CHECKSUM_ERROR = 3,
    STREAM_ARGUMENT_ERROR = 4,
    STREAM_FILE_ERROR = 5,
    STREAM_INTERNAL_ERROR = 6, // held while a constructor runs
    STREAM_TAG_ERROR = 7,
    STREAM_VERSION_ERROR = 8,
    STREAM_MEMORY_ERROR = 9,
    STREAM_OPEN_ERROR = 10,
    STREAM_READ_ERROR = 11,
    STREAM_SHORT_WRITE = 12, // has no text of its own
    STREAM_SEEK_ERROR = 13,
    STREAM_EOF_ERROR = 14,
    STREAM_NOT_USABLE = 15,
    STREAM_CLOSE_ERROR = 16,
    STREAM_TOO_SMALL = 17,
    STREAM_TYPE_ERROR = 18,
};

wxString StreamErrorText(uint32_t code);

} // namespace Kestor::FileStream
