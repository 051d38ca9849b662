/*
 * Compares a local file with the instrument through GetFile and turns the match flags into a
 * download decision. The return value tells whether the decision was reached, and the answer's
 * flags tell what to do, so a caller needs both.
 */
#include "kestor/filemanager/ask_replace.h"

#include "kestor/filemanager/file_compare.h"
#include "kestor/filemanager/partition.h"

namespace Kestor::FileManager::Util {

std::uint32_t AskReplace(const CPartition& partition, const CLocalFilePtr& file, const wxString& caption, int mode,
                         SReplaceAnswer& answer, const ReplaceQuestion& ask)
{
    answer = SReplaceAnswer();
    SFileMatch match;
    if (!GetFile(partition, file, match)) {
        answer.text = match.text;
        return ICommand::LOCAL_FILE_ERROR;
    }
    answer.location = match.location;
    if (!(match.flags & SFileMatch::FOUND)) {
        answer.flags = SReplaceAnswer::DOWNLOAD;
        return 0;
    }
    // Returns 0 with no flags set: success here does not mean that a download is due.
    if (!(match.flags & (SFileMatch::DIFFERS | SFileMatch::OLDER | SFileMatch::NEWER)))
        return 0; // the instrument holds the same file
    if (mode != 3) {
        answer.flags = SReplaceAnswer::DOWNLOAD | SReplaceAnswer::DELETE_FIRST;
        return 0;
    }
    const wxString start = "The " + PartitionNoun(partition) + " " + file->GetFullName() + " does already exist in instrument";
    // A content difference takes precedence; the older or newer wording appears when DIFFERS is
    // not set.
    const wxString message =
        (match.flags & SFileMatch::DIFFERS)
            ? start + ", but its content differs.\n\nDo you want to replace this file?"
            : start + ". The file you are downloading is " + ((match.flags & SFileMatch::OLDER) ? "older" : "newer") +
                  " than the one in the instrument.\n\nDo you want to replace this file?";
    answer.text = message;
    // Without a callback the question counts as cancelled, so nothing is replaced unasked in mode
    // 3.
    const int reply = ask ? ask(message, caption) : wxID_CANCEL;
    if (reply == wxID_YES) {
        answer.flags = SReplaceAnswer::DOWNLOAD | SReplaceAnswer::DELETE_FIRST;
        return 0;
    }
    return reply == wxID_NO ? ICommand::UP_TO_DATE : ICommand::CANCELLED;
}

} // namespace Kestor::FileManager::Util
