/*
 * Decides for each local file whether it must be sent to the instrument, by comparing it with the
 * file of the same name there. CPartition::GetFile does the lookup and gathers what it learns from
 * checksum, date and size as flags; AskReplace turns these flags and the policy into an answer and
 * puts a question to the user where the policy wants one. CmpFilesEx does this for a whole
 * collection, sorts the files into those to download and those that differ, and words the closing
 * message. The question counter is shared by all callers and starts again at 0 with each
 * CmpFilesEx.
 */
#include "kestor/filemanager/file_compare.h"

#include "kestor/filemanager/prompt.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"

#include <wx/defs.h>

#include <cstdlib>

namespace Kestor::FileManager {

namespace {

// The program's one count of replace questions.
std::uint32_t g_questions = 0;

// Whole seconds; -1 for a time that is negative or out of the 31-bit range.
std::int64_t Seconds(std::int64_t ms)
{
    // The sign is tested before dividing because -5 / 1000 would give 0, a valid time; 1999 gives
    // 1.
    const std::int64_t s = ms < 0 ? -1 : ms / 1000;
    return s >= 0x7FFFFFFF ? -1 : s;
}

std::int64_t LocalSeconds(const CLocalFilePtr& file)
{
    const wxDateTime time = file->GetDate();
    // An invalid date gives -1, the value Seconds has for an unusable one, so two unusable dates
    // compare as equal.
    return time.IsValid() ? Seconds(time.GetValue().GetValue()) : -1;
}

// How the instrument's file found for a local file stands against the
// local file's header: one the instrument does not hold whole against the
// bytes the header declares (CFile::IsHeldWhole) is not whole; one it lists
// with fewer bytes than the header declares is not the local file. False,
// with the match's text, when the header cannot be read.
bool CompareListing(const CFile& found, const CLocalFilePtr& file, SFileMatch& match)
{
    std::int32_t result = 0;
    const Kestor::FileStream::CMetaData* meta = file->GetMetaData(&result);
    const bool readable = result == 0 && meta;
    const std::uint32_t declared = readable ? meta->GetSize() : 0xFFFFFFFFu; // all ones: none declared
    // This comes before the test for a readable header, so that a file the instrument holds only
    // in part is reported as such even when the local header cannot be read.
    if (!found.IsHeldWhole(declared)) {
        match.flags |= SFileMatch::NOT_WHOLE | SFileMatch::DIFFERS;
        return true;
    }
    if (!readable) {
        match.text = file->GetOpenErrorText();
        return false;
    }
    // A header declaring 5000 bytes against a listing of 4000 sets DIFFERS; a listing of 5120 does
    // not, since only fewer bytes count.
    if (declared != 0xFFFFFFFFu && found.meta.GetSize() < declared)
        match.flags |= SFileMatch::DIFFERS;
    return true;
}

int Ask(const Util::ReplaceQuestion& ask, const wxString& message, const wxString& caption)
{
    // Counted for a caller's own question function as well as for the program's prompt.
    ++g_questions;
    return ask ? ask(message, caption)
               : Util::GetPrompt().ShowMessage(message, caption, wxYES_NO | wxCANCEL | wxICON_QUESTION);
}

// Every match counts.
class CCmpFilesEx : public Util::ICmpFilesEx {
public:
    bool Accept(const SFileLocation&) override { return true; }
};

} // namespace

bool CPartition::GetFile(const CLocalFilePtr& file, SFileMatch& match) const
{
    return GetFile(file, file->GetName(), match);
}

// True means that the comparison could be made, not that a file was found: that is told by FOUND
// in the flags. False comes with a text in the match. The name searched for may differ from the
// local file's own name.
bool CPartition::GetFile(const CLocalFilePtr& file, const wxString& name, SFileMatch& match) const
{
    if (!file->Exists()) {
        match.text = "Local file does not exist";
        return false;
    }
    // A cached partition without dates confirms a name match by checksum.
    const bool early = GetFlag(FLAG_CACHED) && !GetFlag(FLAG_DATED) && GetFlag(FLAG_COMPARE_CRC);
    std::uint32_t crc = 0;
    // Read ahead of the lookup, because the search without a name index needs the checksum to pick
    // the file.
    if (early && !Util::GetLocalCRC(file, crc, match))
        return false;
    // Without a checksum there is nothing to tell files of one name apart, so the answer is "not
    // found" and AskReplace downloads without a question.
    if (!HasNameIndex()) {
        // Names may repeat: only the name together with the checksum finds a file.
        if (!early)
            return true;
        for (const auto& [location, f] : GetFileMap()) {
            if (f->meta.GetName() == name && f->meta.GetCRC() == crc) {
                match.flags |= SFileMatch::FOUND;
                match.location = location;
                return CompareListing(*f, file, match);
            }
        }
        return true;
    }
    CFile* found = nullptr;
    const std::uint32_t lookup = FindFileByName(name, found, false);
    // Code 1 is the ordinary "no such file"; any code other than 0 and 1 is a failure of the
    // lookup itself.
    if (lookup == 1 || (lookup == 0 && !found))
        return true;
    if (lookup != 0) {
        match.text = "CPartition::GetFile failed";
        return false;
    }
    match.flags |= SFileMatch::FOUND;
    match.location = found->GetFileLocation();
    // Dates count only when the partition carries them and the product's description asks for the
    // comparison.
    if (GetFlag(FLAG_DATED) && Util::HasDateCheck(found->GetFileLocation().partition)) {
        const std::int64_t local = LocalSeconds(file);
        const std::int64_t remote = Seconds(found->meta.GetDateTime());
        if (local != remote) {
            const std::uint32_t flag = local > remote ? SFileMatch::NEWER : SFileMatch::OLDER;
            match.flags |= flag;
            // In a cached partition the checksum has the last word over the dates. A local time of
            // 1000 s against 900 s sets NEWER; equal checksums clear it again, so the file counts
            // as the same, while unequal ones add DIFFERS and keep NEWER. Elsewhere the date flag
            // stands by itself.
            if (GetFlag(FLAG_CACHED)) {
                std::uint32_t localCrc = 0;
                if (!Util::GetLocalCRC(file, localCrc, match))
                    return false;
                if (localCrc == found->meta.GetCRC())
                    match.flags &= ~flag;
                else
                    match.flags |= SFileMatch::DIFFERS;
            }
        }
    }
    // This cannot meet the date block above, since early requires a partition without dates.
    if (early && crc != found->meta.GetCRC())
        match.flags |= SFileMatch::DIFFERS;
    return CompareListing(*found, file, match);
}

namespace Util {

wxString PartitionNoun(const CPartition& partition)
{
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    if (!product)
        return "file";
    const wxString noun = product->GetPartitionByName(partition.GetName()).GetItemNoun();
    return noun.empty() ? wxString("file") : noun;
}

bool GetLocalCRC(const CLocalFilePtr& file, std::uint32_t& crc, SFileMatch& match)
{
    std::int32_t result = 0;
    Kestor::FileStream::CMetaData* meta = file->GetMetaData(&result);
    if (result != 0) {
        match.text = file->GetOpenErrorText();
        return false;
    }
    // The value is written before the content is checked, so callers may use crc only when the
    // answer is true.
    crc = meta->GetCRC();
    // A file whose content cannot be read has no checksum to compare.
    if (file->GetResult() != 0) {
        match.text = file->GetOpenErrorText();
        return false;
    }
    return true;
}

std::uint32_t AskYesNoCancel(const wxString& message, const wxString& caption, std::uint32_t& flags,
                             const ReplaceQuestion& ask)
{
    const int reply = Ask(ask, message, caption);
    // "No" keeps the instrument's file and lets a batch go on, while any reply other than yes or
    // no cancels it.
    if (reply == wxID_YES) {
        flags |= SReplaceAnswer::DOWNLOAD | SReplaceAnswer::DELETE_FIRST;
        return ICommand::SUCCESS;
    }
    return reply == wxID_NO ? ICommand::UP_TO_DATE : ICommand::CANCELLED;
}

std::uint32_t AskReplace(const CPartition& partition, const CLocalFilePtr& file, const wxString& caption,
                         std::uint32_t policy, SReplaceAnswer& answer, const ReplaceQuestion& ask)
{
    answer = SReplaceAnswer();
    SFileMatch match;
    const bool compared = partition.GetFile(file, match);
    // Filled in before the first return, so the caller can read the match even when the comparison
    // failed.
    answer.matchFlags = match.flags;
    answer.location = match.location;
    answer.text = match.text;
    if (!compared)
        return ICommand::LOCAL_FILE_ERROR;
    if (!(match.flags & SFileMatch::FOUND)) {
        // Nothing has to be deleted first, hence no DELETE_FIRST.
        answer.flags = SReplaceAnswer::DOWNLOAD;
        return ICommand::SUCCESS;
    }
    // SUCCESS with no answer flags means that nothing is to be sent, so callers must look at the
    // flags and not only at the code. A file that is not whole cannot end here, because
    // CompareListing sets DIFFERS with NOT_WHOLE.
    if (!(match.flags & (SFileMatch::DIFFERS | SFileMatch::OLDER | SFileMatch::NEWER)))
        return ICommand::SUCCESS; // the instrument holds this very file
    // Nothing of a file the instrument does not hold whole is worth keeping:
    // it is replaced without a question.
    if (policy != ICommand::REPLACE_ASK || (match.flags & SFileMatch::NOT_WHOLE)) {
        answer.flags = SReplaceAnswer::DOWNLOAD | SReplaceAnswer::DELETE_FIRST;
        return ICommand::SUCCESS;
    }
    const wxString start = "The " + PartitionNoun(partition) + " " + file->GetName() + " does already exist in instrument";
    // Differing content takes precedence over the dates; "older" or "newer" is said only when the
    // date is the sole difference.
    const wxString message = (match.flags & SFileMatch::DIFFERS)
                                 ? start + ", but its content differs.\n\nDo you want to replace this file?"
                                 : start + ". The file you are downloading is " +
                                       ((match.flags & SFileMatch::OLDER) ? "older" : "newer") +
                                       " than the one in the instrument.\n\nDo you want to replace this file?";
    return AskYesNoCancel(message, caption, answer.flags, ask);
}

std::uint32_t CmpFilesEx(ICmpFilesEx& hook, const CPartition& partition, const CLocalFileCollection& files,
                         CLocalFileCollection& download, CLocalFileCollection& differing, std::uint32_t policy,
                         SCmpRes& result, const ReplaceQuestion& ask)
{
    result = SCmpRes();
    g_questions = 0;
    CLocalFileCollection skipped;
    for (std::uint32_t i = 0; i < files.GetCount(); ++i) {
        const CLocalFilePtr file = files.GetAt(i);
        SReplaceAnswer answer;
        const std::uint32_t code = AskReplace(partition, file, "Download", policy, answer, ask);
        // A cancelled question or an unreadable file ends the whole batch; the collections keep
        // what was added up to then.
        if (code != ICommand::SUCCESS && code != ICommand::UP_TO_DATE) {
            result.asked = g_questions > 0;
            return code;
        }
        // A location the hook turns down does not count as a match: the file is downloaded
        // whatever the answer was, and is not listed as differing.
        if (!hook.Accept(answer.location)) {
            download.Add(file);
            continue;
        }
        if (answer.flags & SReplaceAnswer::DOWNLOAD)
            download.Add(file);
        else
            skipped.Add(file);
        // Independent of the choice above: a file the user declined to replace is listed here too.
        if (answer.matchFlags & (SFileMatch::DIFFERS | SFileMatch::OLDER | SFileMatch::NEWER))
            differing.Add(file);
    }
    result.asked = g_questions > 0;
    // The whole count of download is subtracted, so that collection has to come in empty. With 5
    // files of which 3 are to be sent, left is 2 and the text begins "2 files already exist".
    const std::uint32_t left = files.GetCount() - download.GetCount();
    const wxString noun = PartitionNoun(partition);
    if (left == 1 && skipped.GetCount() > 0)
        result.text = wxString::Format("The %s \"%s\" already exists in instrument and will not be downloaded.", noun,
                                       skipped.GetAt(0)->GetName());
    else if (left > 1)
        result.text = wxString::Format("%u %s%s already exist%s in instrument and will not be downloaded.", left, noun,
                                       "s", "");
    // An empty collection of files also answers UP_TO_DATE.
    return download.GetCount() == 0 ? ICommand::UP_TO_DATE : ICommand::SUCCESS;
}

std::uint32_t CmpFiles(const CPartition& partition, const CLocalFileCollection& files,
                       CLocalFileCollection& download, CLocalFileCollection& differing, std::uint32_t policy,
                       SCmpRes& result, const ReplaceQuestion& ask)
{
    CCmpFilesEx all;
    return CmpFilesEx(all, partition, files, download, differing, policy, result, ask);
}

bool CompareDates(const CFile& remote, const CLocalFilePtr& local, int& order)
{
    const std::int64_t a = LocalSeconds(local);
    const std::int64_t b = Seconds(remote.meta.GetDateTime());
    // 0 is the same second, 1 a newer local file, 2 a newer one in the instrument; an unusable
    // date is -1 and sorts as the oldest.
    order = a == b ? 0 : a > b ? 1 : 2;
    return a == b;
}

bool IsHourShift(const CFile& remote, const CLocalFilePtr& local)
{
    const std::int64_t difference = std::llabs(LocalSeconds(local) - Seconds(remote.meta.GetDateTime()));
    // True for a gap of whole hours up to a day, such as a change of time zone leaves: 0 and 7200
    // s pass, 5400 s does not, and neither does 90000 s, which is 25 hours.
    return difference % 3600 == 0 && difference <= 86400;
}

bool HasDateCheck(std::int32_t partition)
{
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    // The sign is tested before the cast, which would turn -1 into index 4294967295.
    return product && partition >= 0 &&
           product->GetPartitionByIndex(static_cast<std::uint32_t>(partition)).m_compareDates;
}

std::uint32_t GetQuestionCount()
{
    // Counts since the last CmpFilesEx began; AskReplace and AskYesNoCancel called on their own
    // add to it without a reset.
    return g_questions;
}

} // namespace Util
} // namespace Kestor::FileManager
