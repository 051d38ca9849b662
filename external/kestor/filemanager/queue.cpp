#include "kestor/filemanager/queue.h"

#include "kestor/base/file_system.h"

namespace Kestor::FileManager::Queue {

const char* KindName(std::uint32_t kind)
{
    static const char* const names[] = {
        "Begin",  "End",           "PartStateOnly", "PartStateAndFileList", "Download",
        "Upload", "Upload",        "Delete",        "Convert",              "Erase",
        "Format", "Swap",          "Move",          "Rename",               "GetDependency",
        "SetDependency", "InvalidateEnable", "SetFocus", "GetFocus",        "SetCategory",
        "GetFileInfo", "Copy",
    };
    return kind < sizeof names / sizeof names[0] ? names[kind] : "Unknown";
}

std::uint32_t CommandKindOf(std::uint32_t kind)
{
    switch (kind) {
    case BEGIN:
        return CMD_BEGIN;
    case END:
        return CMD_END;
    case DOWNLOAD:
        return CMD_DOWNLOAD;
    case UPLOAD_TEMP_FILE:
    case UPLOAD_STREAM:
        return CMD_UPLOAD;
    case DELETE:
        return CMD_DELETE;
    case CONVERT:
        return CMD_CONVERT;
    case ERASE:
        return CMD_CLEAN;
    case FORMAT:
        return CMD_FORMAT;
    case SWAP:
        return CMD_SWAP;
    case MOVE:
        return CMD_MOVE;
    case RENAME:
        return CMD_RENAME;
    case GET_DEPENDENCY:
        return CMD_GET_DEPENDENCY;
    case SET_DEPENDENCY:
        return CMD_SET_DEPENDENCY;
    case SET_FOCUS:
        return CMD_SELECT;
    case GET_FOCUS:
        return CMD_GET_SELECTED;
    case SET_CATEGORY:
        return CMD_SET_CATEGORY;
    case COPY:
        return CMD_COPY;
    default:
        return CMD_QUEUE_STEP;
    }
}

CEntry::~CEntry()
{
    ownStream.reset();
    if (!tempPath.empty() && Kestor::FileSystem::FileExists(tempPath))
        Kestor::FileSystem::RemoveFile(tempPath);
    if (m_kind == DOWNLOAD)
        localFile->Suspend();
}

std::unique_ptr<CEntry> MakeEntry(std::uint32_t kind, const SFileLocation& location)
{
    return std::make_unique<CEntry>(kind, location);
}

bool CQueue::InsertBefore(std::uint32_t kind, std::unique_ptr<CEntry>& entry)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if ((*it)->GetKind() == kind && (*it)->GetLocation().partition == entry->GetLocation().partition) {
            m_entries.insert(it, std::move(entry));
            return true;
        }
    }
    return false;
}

std::unique_ptr<CEntry> CQueue::PopFront()
{
    std::unique_ptr<CEntry> entry = std::move(m_entries.front());
    m_entries.pop_front();
    m_currentKind = entry->GetKind();
    m_currentPartition = entry->GetLocation().partition;
    m_taken = true;
    ++m_popped;
    return entry;
}

bool CQueue::Remove(const CEntry* entry)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->get() == entry) {
            m_entries.erase(it);
            return true;
        }
    }
    return false;
}

CEntry* CQueue::FindByLocation(const SFileLocation& location) const
{
    for (const auto& e : m_entries)
        if (e->GetLocation() == location)
            return e.get();
    return nullptr;
}

} // namespace Kestor::FileManager::Queue
