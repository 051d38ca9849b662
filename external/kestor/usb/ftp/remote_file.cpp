/*
 * Keeps the records of remote files and turns their fields into text for display. A file's place
 * is split: the partition sits in the record, the bank and location in its metadata.
 * GetFileLocation joins the three, and the map files each record under that result as it stood
 * when added, so moving a file later does not move its entry.
 */
#include "kestor/usb/ftp/remote_file.h"

namespace Kestor::Protocol::FileTransfer {

CFile::CFile(const SFileLocation& l)
{
    meta.Reset();
    SetFileLocation(l);
}

CFile::CFile(const SFileLocation& l, const wxString& name, std::uint32_t crc, std::uint32_t size,
             std::uint32_t typeTag, std::int64_t date, std::int32_t version, std::int32_t category,
             std::int32_t span, std::int32_t status)
    : meta(l.bank, l.location, name, crc, size, Kestor::FileStream::CTag::FromInt(typeTag), date, version,
           category),
      m_partition(l.partition), m_span(span), m_status(status)
{
}

CFile::CFile(const CMetaData& m) : meta(m)
{
    meta.SetBank(-1);
    meta.SetLocation(-1);
}

CFile::CFile(const CFile& o)
    : meta(o.meta), m_partition(o.m_partition), m_span(o.m_span), m_status(o.m_status),
      m_statusWord(o.m_statusWord), m_transferState(o.m_transferState), m_progress(o.m_progress),
      m_depStatus(o.m_depStatus), m_deps(o.m_deps)
{
}

// Rebuilds m_cached on each call, so a reference kept from an earlier call changes with it. Copy
// the value to hold on to an old location, as the map does for its key.
const SFileLocation& CFile::GetFileLocation()
{
    m_cached = SFileLocation(m_partition, meta.GetBank(), meta.GetLocation());
    return m_cached;
}

void CFile::SetFileLocation(const SFileLocation& l)
{
    m_partition = l.partition;
    meta.SetBank(l.bank);
    meta.SetLocation(l.location);
}

// The dependency list, m_statusWord and the rest of the metadata stay; dependency status 1 marks
// the list as not queried.
void CFile::ResetState()
{
    m_depStatus = 1;
    m_span = m_status = m_transferState = m_progress = 0;
    SetFileLocation(SFileLocation());
}

wxString CFile::TransferStateText(std::int32_t state) const
{
    switch (state) {
    case 0:
        return "No flag";
    case 1:
        return "Queued";
    case 2:
        return wxString::Format("Downloading... (%d%%)", m_progress);
    case 3:
        return "Completed";
    default:
        return wxString::Format("Unknown flag: %d", state);
    }
}

wxString CFile::StatusText(std::int32_t status)
{
    switch (status) {
    case 0:
        return wxString();
    case 1:
        return "Unknown file status";
    case 2:
        return "Broken - Invalid checksum";
    case 3:
        return "Unsupported version";
    case 4:
        return "Unsupported type";
    case 5:
        return "Unsupported format";
    case 6:
        return "Name error";
    case 7:
        return "Memory pool is exhausted";
    default:
        return "Unknown state";
    }
}

wxString CFile::FormatFileSize() const
{
    return FileTransfer::FormatFileSize(meta.GetSize());
}

wxString FormatFileSize(std::uint32_t s)
{
    // The limit is decimal but the divisors are binary: 1,000,000 bytes read "977 KB", 1,000,001
    // read "1.0 MB".
    if (s > 1000000u)
        return wxString::Format("%.1f MB", s / 1048576.0);
    if (s <= 1024u)
        return wxString::Format("%u B", s);
    return wxString::Format("%.0f KB", s / 1024.0);
}

// If the location is taken, the old entry stays, the bool is false and the caller still owns the
// new file.
std::pair<CFileMap::Map::iterator, bool> CFileMap::Add(CFile* file)
{
    return m_map.emplace(file->GetFileLocation(), file);
}

CFile* CFileMap::Find(const SFileLocation& l) const
{
    auto it = m_map.find(l);
    return it == m_map.end() ? nullptr : it->second;
}

void CFileMap::DeleteAll()
{
    for (auto& [key, file] : m_map)
        delete file;
    m_map.clear();
}

void CFileMap::CopyFrom(const CFileMap& other)
{
    for (const auto& [key, file] : other.m_map) {
        auto* copy = new CFile(*file);
        // The source file may have been moved since it was added, so the copy takes its place from
        // the key.
        copy->SetFileLocation(key);
        if (!Add(copy).second)
            delete copy;
    }
}

void ReplaceSlashWithUnderscore(wxString& text)
{
    text.Replace("/", "_");
}

wxString MakeFolderSafeName(const wxString& name)
{
    wxString out;
    for (wxUniChar c : name) {
        const wxUint32 v = c.GetValue();
        out += (v < 0x20 || v == 0x7F || c == '/' || c == '\\' || c == ':') ? wxUniChar('_') : c;
    }
    // Separators are already gone here: "a/../b" is now "a_.._b" and becomes "a____b".
    while (out.Replace("..", "__"))
        ;
    if (out.empty() || out == ".")
        out = "_";
    return out;
}

} // namespace Kestor::Protocol::FileTransfer
