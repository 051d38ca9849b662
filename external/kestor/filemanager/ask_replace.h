// Whether a local file should replace the instrument's file of the same name:
// a file the instrument does not hold is downloaded, an identical one is not,
// and for one whose content or date differs the user is asked.
#pragma once

#include "kestor/filemanager/command.h"
#include "kestor/filemanager/local_file.h"

#include <functional>

namespace Kestor::FileManager {

class CPartition;

namespace Util {

struct SReplaceAnswer {
    enum : std::uint32_t { DELETE_FIRST = 1, DOWNLOAD = 2 };
    std::uint32_t flags = 0;
    SFileLocation location; // of the matching instrument file
    wxString text;
};

// Asks a Yes/No/Cancel question; answers wxID_YES, wxID_NO or wxID_CANCEL.
using ReplaceQuestion = std::function<int(const wxString& message, const wxString& caption)>;

// 0 (with the answer's flags), 2 the user keeps the instrument's file, 3
// cancelled, 7 the comparison failed (the answer's text says why). Only mode
// 3 asks; other modes replace without asking.
std::uint32_t AskReplace(const CPartition& partition, const CLocalFilePtr& file, const wxString& caption, int mode,
                         SReplaceAnswer& answer, const ReplaceQuestion& ask);

} // namespace Util
} // namespace Kestor::FileManager
