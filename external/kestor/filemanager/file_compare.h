// Comparing local files with a partition's files before a download: a file
// already on the instrument unchanged is not sent again, one that differs is
// replaced or left out by the replace policy, a new one is downloaded.
#pragma once

#include "kestor/filemanager/local_file.h"

namespace Kestor::FileManager {

class CPartition;

// How a local file corresponds to an instrument file.
struct SFileMatch {
    enum : std::uint32_t { FOUND = 1, DIFFERS = 2, OLDER = 4, NEWER = 8 };
    std::uint32_t flags = 0;
    SFileLocation location;
    wxString text; // why no comparison was possible
};

// False when no comparison was possible (the match text says why).
bool GetFile(const CPartition& partition, const CLocalFilePtr& file, SFileMatch& match);

namespace Util {

struct SCmpRes {
    wxString text; // the summary
    bool asked = false;
};

// Sorts the files into those to download and those that differ from the
// instrument's; 0, 2 when nothing is left to download, or 7 for an
// unreadable file. With REPLACE_ASK a file that differs stays on the
// instrument unless a question hook agrees; with any other policy it is replaced.
std::uint32_t CmpFiles(const CPartition& partition, const CLocalFileCollection& files, CLocalFileCollection& download,
                       CLocalFileCollection& differing, std::uint32_t replace, SCmpRes& result);

// The noun a partition's files go by ("sample", "program", "file").
wxString PartitionNoun(const CPartition& partition);

} // namespace Util
} // namespace Kestor::FileManager
