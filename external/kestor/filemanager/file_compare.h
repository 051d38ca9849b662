// Comparing local files with a partition's files before a download: a file
// already on the instrument unchanged is not sent again, one that differs is
// replaced or left out by the replace policy (asking the user where the
// policy says so), a new one is downloaded. The questions go through the
// librarian's prompt (prompt.h). GUI thread only.
#pragma once

#include "kestor/filemanager/local_file.h"
#include "kestor/filemanager/partition.h"

#include <functional>

namespace Kestor::FileManager {

// How a local file corresponds to an instrument file (CPartition::GetFile).
// An instrument file listed with fewer bytes than the local file's header
// declares differs; one the instrument does not hold whole
// (CFile::IsHeldWhole: a status word other than 0, or, where the instrument
// gives none, fewer bytes than declared) is not whole (NOT_WHOLE, always
// with DIFFERS). Neither is ever the local file, whatever its name, date or
// checksum.
struct SFileMatch {
    enum : std::uint32_t { FOUND = 1, DIFFERS = 2, OLDER = 4, NEWER = 8, NOT_WHOLE = 16 };
    std::uint32_t flags = 0;
    SFileLocation location;
    wxString text; // why no comparison was possible
};

// CPartition::GetFile as a free function.
inline bool GetFile(const CPartition& partition, const CLocalFilePtr& file, SFileMatch& match)
{
    return partition.GetFile(file, match);
}

namespace Util {

// What AskReplace decided about one local file.
struct SReplaceAnswer {
    // DOWNLOAD: the file is to be downloaded; DELETE_FIRST (always with
    // DOWNLOAD): the download replaces the instrument's file.
    enum : std::uint32_t { DELETE_FIRST = 1, DOWNLOAD = 2 };
    std::uint32_t flags = 0;
    std::uint32_t matchFlags = 0; // SFileMatch::flags
    SFileLocation location;       // of the corresponding instrument file
    wxString text;                // SFileMatch::text
};

// Asks a Yes/No/Cancel question (message, caption); answers wxID_YES,
// wxID_NO or wxID_CANCEL. Empty: the librarian's prompt asks.
using ReplaceQuestion = std::function<int(const wxString& message, const wxString& caption)>;

// 0 decided (the answer says what), 2 the user chose not to replace, 3
// cancelled, 7 the local file could not be compared (the answer's text says
// why). With ICommand::REPLACE_ASK a file that differs from the instrument's
// is asked about; any other policy, and a file the instrument does not hold
// whole (NOT_WHOLE), replaces it without asking.
std::uint32_t AskReplace(const CPartition& partition, const CLocalFilePtr& file, const wxString& caption,
                         std::uint32_t policy, SReplaceAnswer& answer, const ReplaceQuestion& ask = {});

struct SCmpRes {
    wxString text;     // the summary of the files left out
    bool asked = false; // at least one replace question was asked
};

// Whether the match of a local file with the instrument file at a location
// counts (a file whose match does not count is downloaded as new).
class ICmpFilesEx {
public:
    virtual bool Accept(const SFileLocation& location) = 0;
    virtual ~ICmpFilesEx() = default;
};

// Sorts the files into those to download and those that differ from the
// instrument's (policy as AskReplace): 0, 2 when nothing is left to
// download, or the first answer of AskReplace other than 0 and 2 (3
// cancelled, 7 an unreadable file); the lists keep what was sorted before.
std::uint32_t CmpFilesEx(ICmpFilesEx& hook, const CPartition& partition, const CLocalFileCollection& files,
                         CLocalFileCollection& download, CLocalFileCollection& differing, std::uint32_t policy,
                         SCmpRes& result, const ReplaceQuestion& ask = {});
// CmpFilesEx with every match counting.
std::uint32_t CmpFiles(const CPartition& partition, const CLocalFileCollection& files,
                       CLocalFileCollection& download, CLocalFileCollection& differing, std::uint32_t policy,
                       SCmpRes& result, const ReplaceQuestion& ask = {});

// The local file's checksum; false (the match's text set to the file's open
// error) when its header or content cannot be read.
bool GetLocalCRC(const CLocalFilePtr& file, std::uint32_t& crc, SFileMatch& match);
// Counts one question and asks it (Yes/No/Cancel): Yes adds DOWNLOAD and
// DELETE_FIRST to the flags and answers 0, No 2, anything else 3.
std::uint32_t AskYesNoCancel(const wxString& message, const wxString& caption, std::uint32_t& flags,
                             const ReplaceQuestion& ask = {});
// True when the two times are equal in whole seconds; order 0 equal, 1 the
// local file newer, 2 older.
bool CompareDates(const CFile& remote, const CLocalFilePtr& local, int& order);
// True when the times differ by a whole number of hours, at most a day.
bool IsHourShift(const CFile& remote, const CLocalFilePtr& local);
// The compare-dates flag of the model's description of the partition.
bool HasDateCheck(std::int32_t partition);
// The questions asked since the last CmpFilesEx started (one count for the
// whole program).
std::uint32_t GetQuestionCount();

// The noun a partition's files go by ("sample", "program", "file").
wxString PartitionNoun(const CPartition& partition);

} // namespace Util
} // namespace Kestor::FileManager
