#include "kestor/filemanager/file_compare.h"

#include "kestor/base/file_system.h"
#include "kestor/filemanager/partition.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"

namespace Kestor::FileManager {

namespace {

std::int64_t Seconds(std::int64_t ms)
{
    const std::int64_t s = ms < 0 ? -1 : ms / 1000;
    return s >= 0x7FFFFFFF ? -1 : s;
}

bool LocalCRC(const CLocalFilePtr& file, std::uint32_t& crc, SFileMatch& match)
{
    std::int32_t result = 0;
    Kestor::FileStream::CMetaData* meta = file->GetMetaData(&result);
    if (result != 0) {
        match.text = file->GetOpenErrorText();
        return false;
    }
    crc = meta->GetCRC();
    if (file->GetResult() != 0) {
        match.text = file->GetOpenErrorText();
        return false;
    }
    return true;
}

} // namespace

bool GetFile(const CPartition& partition, const CLocalFilePtr& file, SFileMatch& match)
{
    if (!file->Exists()) {
        match.text = "Local file does not exist";
        return false;
    }
    const bool early = partition.GetFlag(CPartition::FLAG_CACHED) && !partition.GetFlag(CPartition::FLAG_DATED) &&
                       partition.GetFlag(CPartition::FLAG_COMPARE_CRC);
    std::uint32_t crc = 0;
    if (early && !LocalCRC(file, crc, match))
        return false;
    const wxString name = file->GetName();
    if (!partition.HasNameIndex()) {
        if (!early)
            return true;
        for (const auto& [location, f] : partition.GetFileMap()) {
            if (f->meta.GetName() == name && f->meta.GetCRC() == crc) {
                match.flags |= SFileMatch::FOUND;
                match.location = location;
                break;
            }
        }
        return true;
    }
    CFile* found = nullptr;
    if (partition.FindFileByName(name, found, false) != 0 || !found)
        return true;
    match.flags |= SFileMatch::FOUND;
    match.location = found->GetFileLocation();
    if (partition.GetFlag(CPartition::FLAG_DATED)) {
        const wxDateTime local = Kestor::FileSystem::GetModificationTime(file->GetFullPath());
        const std::int64_t a = local.IsValid() ? Seconds(local.GetValue().GetValue()) : -1;
        const std::int64_t b = Seconds(found->meta.GetDateTime());
        if (a != b) {
            const std::uint32_t flag = a > b ? SFileMatch::NEWER : SFileMatch::OLDER;
            match.flags |= flag;
            if (partition.GetFlag(CPartition::FLAG_CACHED)) {
                std::uint32_t localCrc = 0;
                if (!LocalCRC(file, localCrc, match))
                    return false;
                if (localCrc == found->meta.GetCRC())
                    match.flags &= ~flag;
                else
                    match.flags |= SFileMatch::DIFFERS;
            }
        }
    }
    if (early && crc != found->meta.GetCRC())
        match.flags |= SFileMatch::DIFFERS;
    return true;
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

std::uint32_t CmpFiles(const CPartition& partition, const CLocalFileCollection& files, CLocalFileCollection& download,
                       CLocalFileCollection& differing, std::uint32_t replace, SCmpRes& result)
{
    result = SCmpRes();
    CLocalFileCollection skipped;
    for (std::uint32_t i = 0; i < files.GetCount(); ++i) {
        CLocalFilePtr file = files.GetAt(i);
        SFileMatch match;
        if (!GetFile(partition, file, match))
            return ICommand::LOCAL_FILE_ERROR;
        const bool differs = match.flags & (SFileMatch::DIFFERS | SFileMatch::OLDER | SFileMatch::NEWER);
        bool take = !(match.flags & SFileMatch::FOUND);
        // A differing file is replaced only where the policy does not ask:
        // nothing on the instrument is overwritten without the user's word.
        if (!take && differs)
            take = replace != ICommand::REPLACE_ASK;
        if (take)
            download.Add(file);
        else
            skipped.Add(file);
        if (differs)
            differing.Add(file);
    }
    const std::uint32_t left = files.GetCount() - download.GetCount();
    const wxString noun = PartitionNoun(partition);
    if (left == 1)
        result.text = wxString::Format("The %s \"%s\" already exists in instrument and will not be downloaded.", noun,
                                       skipped.GetAt(0)->GetName());
    else if (left > 1)
        result.text = wxString::Format("%u %s%s already exist%s in instrument and will not be downloaded.", left,
                                       noun, "s", "");
    return download.GetCount() == 0 ? ICommand::UP_TO_DATE : ICommand::SUCCESS;
}

} // namespace Util
} // namespace Kestor::FileManager
