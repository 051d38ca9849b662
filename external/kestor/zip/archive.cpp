#include "kestor/zip/archive.h"

#include "kestor/base/file_system.h"
#include "kestor/base/safe_file_writer.h"
#include "kestor/base/text_helpers.h"
#include "kestor/zip/case_fold.h"
#include "protocol/crc.h"

#include <wx/datetime.h>
#include <wx/ffile.h>
#include <wx/log.h>
#include <wx/filename.h>
#include <wx/stream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace Kestor::Zip {

namespace {

// The zip writer's output: the temporary file of a safe writer, seekable so
// that the writer fills in each entry's sizes and checksum in its header.
class CSafeOutput : public wxOutputStream {
public:
    explicit CSafeOutput(Kestor::FileSystem::CSafeFileWriter& writer) : m_writer(writer) {}
    bool IsSeekable() const override { return true; }
    wxFileOffset GetLength() const override { return m_writer.GetLength(); }

protected:
    size_t OnSysWrite(const void* buffer, size_t size) override
    {
        if (!m_writer.Write(buffer, size)) {
            m_lasterror = wxSTREAM_WRITE_ERROR;
            return 0;
        }
        return size;
    }
    wxFileOffset OnSysSeek(wxFileOffset pos, wxSeekMode mode) override
    {
        wxFileOffset target = pos;
        if (mode == wxFromCurrent)
            target += m_writer.Tell();
        else if (mode == wxFromEnd)
            target += m_writer.GetLength();
        if (target < 0 || !m_writer.Seek(static_cast<std::uint64_t>(target)))
            return wxInvalidOffset;
        return target;
    }
    wxFileOffset OnSysTell() const override { return m_writer.Tell(); }

private:
    Kestor::FileSystem::CSafeFileWriter& m_writer;
};

// The folder with symbolic links resolved; empty when it does not exist.
wxString RealFolder(const wxString& path)
{
    char resolved[PATH_MAX];
    if (!::realpath(path.fn_str(), resolved))
        return wxString();
    return wxString(resolved, wxConvFile);
}

std::uint32_t Le16(const unsigned char* p)
{
    return p[0] | (p[1] << 8);
}

std::uint32_t Le32(const unsigned char* p)
{
    return Le16(p) | (Le16(p + 2) << 16);
}

std::uint64_t Le64(const unsigned char* p)
{
    return Le32(p) | (static_cast<std::uint64_t>(Le32(p + 4)) << 32);
}

// An entry name for messages and comparisons: UTF-8 when the bytes are valid
// UTF-8, else one character per byte.
wxString DecodeName(const unsigned char* bytes, size_t length)
{
    const char* text = reinterpret_cast<const char*>(bytes);
    if (IsUtf8(std::string_view(text, length)))
        return wxString::FromUTF8(text, length);
    return wxString::From8BitData(text, length);
}

// Bytes of a name that is not UTF-8, for messages: printable ASCII as it
// is, every other byte as "\xNN".
wxString ShowBytes(const unsigned char* bytes, size_t length)
{
    wxString out;
    for (size_t i = 0; i < length; ++i)
        out += bytes[i] >= 0x20 && bytes[i] < 0x7F ? wxString(static_cast<char>(bytes[i]))
                                                   : wxString::Format("\\x%02X", bytes[i]);
    return out;
}

// The nearest folder that exists, the folder itself when it does: the
// folders made below it are of its file system.
wxString NearestFolder(const wxString& folder)
{
    wxFileName at = wxFileName::DirName(folder);
    while (at.GetDirCount() > 0 && !wxFileName::DirExists(at.GetPath()))
        at.RemoveLastDir();
    return at.GetPath(wxPATH_GET_SEPARATOR);
}

// Bytes of a name or path as the file system is given it.
size_t NativeLength(const wxString& text)
{
    const wxCharBuffer native = text.fn_str();
    return native.length() > 0 || text.empty() ? native.length() : text.utf8_str().length();
}

// Where the entries go, how its file system counts the length of a name
// and the most it takes, and the longest path (in bytes) the system takes
// there, as it says itself (its general limit where it does not).
struct STarget {
    explicit STarget(const wxString& path) : folder(path), names(CArchive::NameLimit(path))
    {
        const long total = ::pathconf(NearestFolder(path).fn_str(), _PC_PATH_MAX);
        pathMax = total > 0 ? static_cast<size_t>(total) : PATH_MAX;
        tellsCaseApart = CArchive::TellsCaseApart(path);
    }
    wxString folder;
    CArchive::SNameLimit names;
    size_t pathMax; // with the closing null, as the system counts it
    bool tellsCaseApart;
};

// A long name for messages: its beginning and its end.
wxString Shortened(const wxString& name)
{
    constexpr size_t kHead = 48;
    constexpr size_t kTail = 24;
    if (name.length() <= kHead + kTail + 3)
        return name;
    return name.Left(kHead) + "..." + name.Right(kTail);
}

// Why the entry's file cannot be made in the target: a file or folder name
// or the whole path longer than its file system takes; empty when it fits.
wxString LengthProblem(const wxString& name, const STarget& target)
{
    const wxString shown = "The name of the archive entry \"" + Shortened(CArchive::ShowName(name)) +
                           "\" is too long for the folder " + target.folder + ": ";
    const wxArrayString parts = CArchive::NameParts(name);
    wxString path = target.folder;
    for (size_t i = 0; i < parts.size(); ++i) {
        const size_t length = target.names.Length(parts[i]);
        const wxString unit = target.names.utf16 ? "UTF-16 units" : "bytes";
        if (length > target.names.most)
            return shown +
                   (i + 1 == parts.size() && !name.EndsWith("/") ? "its file name"
                                                                 : "one of its folder names") +
                   wxString::Format(" has %zu %s, the folder takes names of at most %zu %s", length, unit,
                                    target.names.most, unit);
        path += "/" + parts[i];
    }
    const size_t bytes = NativeLength(path);
    if (bytes >= target.pathMax)
        return shown + wxString::Format("its path has %zu bytes, the system takes paths of fewer than %zu",
                                        bytes, target.pathMax);
    return wxString();
}

// The names of the archive's entries, as they would be unpacked: two entries
// of one name, or a name that is a file in one entry and a folder in
// another, cannot be unpacked. Where the target does not tell letter case
// apart, names that differ only in case are one name there too (folded by
// one fixed rule, never by the locale); elsewhere they are different files
// and folders, as the instrument's "Piano" and "piano" are.
class CNameTable {
public:
    explicit CNameTable(bool tellsCaseApart) : m_tellsCaseApart(tellsCaseApart) {}

    // Empty when the name fits beside the names added before, else why not.
    wxString Add(const wxString& name, bool folder)
    {
        const wxArrayString parts = CArchive::NameParts(name);
        wxString path;
        for (size_t i = 0; i < parts.size(); ++i) {
            path += (i ? "/" : "") + parts[i];
            if (i + 1 == parts.size() && !folder)
                break;
            if (const auto file = m_files.find(Key(path)); file != m_files.end())
                return FileAndFolder(file->second, path);
            const auto [at, added] = m_folders.emplace(Key(path), path);
            if (!added && at->second != path)
                return DifferInCase(at->second, path);
        }
        if (folder)
            return wxString();
        if (const auto at = m_folders.find(Key(path)); at != m_folders.end())
            return FileAndFolder(path, at->second);
        const auto [at, added] = m_files.emplace(Key(path), path);
        if (added)
            return wxString();
        if (at->second != path)
            return DifferInCase(at->second, path);
        return "The archive holds two entries named \"" + CArchive::ShowName(path) + "\"";
    }

private:
    wxString Key(const wxString& path) const { return m_tellsCaseApart ? path : CaseKey(path); }
    static wxString DifferInCase(const wxString& one, const wxString& other)
    {
        return "The archive entries \"" + CArchive::ShowName(one) + "\" and \"" + CArchive::ShowName(other) +
               "\" differ only in letter case, and the folder they are unpacked into does not tell case "
               "apart";
    }
    static wxString FileAndFolder(const wxString& file, const wxString& folder)
    {
        if (file != folder)
            return DifferInCase(file, folder);
        return "The archive holds a file and a folder named \"" + CArchive::ShowName(file) + "\"";
    }

    bool m_tellsCaseApart;
    std::map<wxString, wxString> m_folders; // key -> as first written
    std::map<wxString, wxString> m_files;   // key -> as first written
};

// Where the entry's local header lies: the directory's offset, or the zip64
// extra field's when the directory gives none.
bool LocalHeaderOffset(const unsigned char* rec, size_t extraAt, size_t extraLength, std::uint64_t& offset)
{
    offset = Le32(rec + 42);
    if (offset != 0xFFFFFFFF)
        return true;
    for (size_t at = extraAt; at + 4 <= extraAt + extraLength;) {
        const std::uint32_t id = Le16(rec + at);
        const size_t size = Le16(rec + at + 2);
        if (at + 4 + size > extraAt + extraLength)
            return false;
        if (id == 0x0001) {
            size_t field = at + 4;
            if (Le32(rec + 24) == 0xFFFFFFFF)
                field += 8; // the size
            if (Le32(rec + 20) == 0xFFFFFFFF)
                field += 8; // the packed size
            if (field + 8 > at + 4 + size)
                return false;
            offset = Le64(rec + field);
            return true;
        }
        at += 4 + size;
    }
    return false;
}

// The central directory of the archive open in the file: its count of
// entries and its bytes; false when it cannot be found or read whole.
bool ReadCentralDirectory(wxFFile& file, std::uint64_t& count, std::vector<unsigned char>& dir)
{
    const wxFileOffset length = file.Length();
    if (length < 22)
        return false;
    // The end record lies in the last 22 + 65535 bytes.
    const wxFileOffset tailLength = std::min<wxFileOffset>(length, 22 + 65535);
    std::vector<unsigned char> tail(static_cast<size_t>(tailLength));
    if (!file.Seek(length - tailLength) || file.Read(tail.data(), tail.size()) != tail.size())
        return false;
    std::int64_t end = -1;
    for (std::int64_t i = static_cast<std::int64_t>(tail.size()) - 22; i >= 0; --i)
        if (Le32(&tail[static_cast<size_t>(i)]) == 0x06054b50) {
            end = i;
            break;
        }
    if (end < 0)
        return false;
    const unsigned char* eocd = &tail[static_cast<size_t>(end)];
    count = Le16(eocd + 10);
    std::uint64_t size = Le32(eocd + 12);
    std::uint64_t offset = Le32(eocd + 16);
    if (count == 0xFFFF || size == 0xFFFFFFFF || offset == 0xFFFFFFFF) {
        // Zip64: the locator just before the end record names the zip64 end record.
        const wxFileOffset locatorAt = length - tailLength + end - 20;
        unsigned char locator[20];
        unsigned char record[56];
        if (locatorAt < 0 || !file.Seek(locatorAt) || file.Read(locator, 20) != 20 || Le32(locator) != 0x07064b50)
            return false;
        if (!file.Seek(static_cast<wxFileOffset>(Le64(locator + 8))) || file.Read(record, 56) != 56 ||
            Le32(record) != 0x06064b50)
            return false;
        count = Le64(record + 32);
        size = Le64(record + 40);
        offset = Le64(record + 48);
    }
    if (offset + size > static_cast<std::uint64_t>(length) || size > 64u * 1024 * 1024)
        return false;
    dir.resize(static_cast<size_t>(size));
    return file.Seek(static_cast<wxFileOffset>(offset)) && file.Read(dir.data(), dir.size()) == dir.size();
}

// Reads the archive's central directory itself: the toolkit's reader turns
// links, devices and pipes into plain files and reads an archive without a
// directory entry by entry. False when there is no readable directory or an
// entry is anything but a plain, unencrypted file or folder whose name means
// one place on every system (the reason in problem).
bool ScanCentralDirectory(const wxString& path, const STarget& target, wxString& problem)
{
    wxFFile file(path, "rb");
    if (!file.IsOpened())
        return false;
    const wxFileOffset length = file.Length();
    const wxString damaged = "The archive " + path + " is damaged";
    problem = damaged;
    std::uint64_t count = 0;
    std::vector<unsigned char> dir;
    if (!ReadCentralDirectory(file, count, dir))
        return false;
    CNameTable names(target.tellsCaseApart);
    size_t at = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (at + 46 > dir.size() || Le32(&dir[at]) != 0x02014b50)
            return false;
        const unsigned char* rec = &dir[at];
        const std::uint32_t madeBy = Le16(rec + 4) >> 8;
        const std::uint32_t flags = Le16(rec + 8);
        const std::uint32_t attributes = Le32(rec + 38);
        const size_t nameLength = Le16(rec + 28);
        const size_t extraLength = Le16(rec + 30);
        const size_t next = at + 46 + nameLength + extraLength + Le16(rec + 32);
        if (next > dir.size())
            return false;
        const std::uint32_t type = (attributes >> 16) & S_IFMT;
        // The name as stored: the toolkit drops a leading separator.
        const wxString raw = wxString::From8BitData(reinterpret_cast<const char*>(rec + 46), nameLength);
        if (!IsUtf8(std::string_view(reinterpret_cast<const char*>(rec + 46), nameLength))) {
            problem =
                "The name of the archive entry \"" + ShowBytes(rec + 46, nameLength) + "\" is not UTF-8";
            return false;
        }
        const wxString name = DecodeName(rec + 46, nameLength);
        const wxString shown = "The archive entry \"" + CArchive::ShowName(name) + "\"";
        if (const wxString why = CArchive::EntryNameProblem(raw); !why.empty()) {
            problem = shown + " " + why;
            return false;
        }
        if (flags & 1) {
            problem = shown + " is encrypted: encrypted archives are not supported";
            return false;
        }
        if (madeBy == 3 && type != 0 && type != S_IFREG && type != S_IFDIR) {
            problem = shown + " is not a plain file";
            return false;
        }
        // The local header, which a reader going through the file finds
        // first, names the same entry.
        std::uint64_t local = 0;
        unsigned char header[30];
        problem = damaged;
        if (!LocalHeaderOffset(rec, 46 + nameLength, extraLength, local) ||
            local + 30 > static_cast<std::uint64_t>(length) || !file.Seek(static_cast<wxFileOffset>(local)) ||
            file.Read(header, 30) != 30 || Le32(header) != 0x04034b50)
            return false;
        std::vector<unsigned char> localName(Le16(header + 26));
        if (file.Read(localName.data(), localName.size()) != localName.size())
            return false;
        if (localName.size() != nameLength || !std::equal(localName.begin(), localName.end(), rec + 46)) {
            problem = shown + " is named \"" + CArchive::ShowName(DecodeName(localName.data(), localName.size())) +
                      "\" in its local header";
            return false;
        }
        if (const wxString clash = names.Add(name, name.EndsWith("/")); !clash.empty()) {
            problem = clash;
            return false;
        }
        if (const wxString tooLong = LengthProblem(name, target); !tooLong.empty()) {
            problem = tooLong;
            return false;
        }
        at = next;
    }
    problem.clear();
    return true;
}

// An entry as Create wrote it: its name as stored, its size and checksum.
struct SPacked {
    std::string name;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};

// Whether the archive file, read from the disk, holds the packed entries
// and nothing else, in their order: each stored, with its name, size and
// checksum in the directory and in its local header as they were written,
// and with bytes of that size and checksum. A disk that did not keep bytes
// the writer wrote a second time (the local header's sizes and checksum) or
// at all fails it. Each chunk read is reported to goOn, which answers false
// to stop (and fail).
bool HoldsPacked(wxFFile& file, const std::vector<SPacked>& packed, const std::function<bool()>& goOn)
{
    std::uint64_t count = 0;
    std::vector<unsigned char> dir;
    if (!ReadCentralDirectory(file, count, dir) || count != packed.size())
        return false;
    const std::uint64_t length = static_cast<std::uint64_t>(file.Length());
    std::vector<unsigned char> buffer(CArchive::CREATE_CHUNK);
    size_t at = 0;
    for (const SPacked& entry : packed) {
        if (at + 46 > dir.size() || Le32(&dir[at]) != 0x02014b50)
            return false;
        const unsigned char* rec = &dir[at];
        const size_t nameLength = Le16(rec + 28);
        const size_t extraLength = Le16(rec + 30);
        const size_t next = at + 46 + nameLength + extraLength + Le16(rec + 32);
        std::uint64_t local = 0;
        if (next > dir.size() || Le16(rec + 10) != 0 || Le32(rec + 16) != entry.crc ||
            Le32(rec + 20) != entry.size || Le32(rec + 24) != entry.size ||
            std::string(reinterpret_cast<const char*>(rec + 46), nameLength) != entry.name ||
            !LocalHeaderOffset(rec, 46 + nameLength, extraLength, local))
            return false;
        unsigned char header[30];
        if (local + 30 > length || !file.Seek(static_cast<wxFileOffset>(local)) ||
            file.Read(header, 30) != 30 || Le32(header) != 0x04034b50 || Le16(header + 8) != 0 ||
            Le32(header + 14) != entry.crc || Le32(header + 18) != entry.size ||
            Le32(header + 22) != entry.size || Le16(header + 26) != nameLength)
            return false;
        std::string localName(nameLength, '\0');
        if (file.Read(localName.data(), nameLength) != nameLength || localName != entry.name)
            return false;
        const std::uint64_t data = local + 30 + nameLength + Le16(header + 28);
        if (data + entry.size > length || !file.Seek(static_cast<wxFileOffset>(data)))
            return false;
        Druvo::CRC::CCRC32 crc;
        for (std::uint64_t left = entry.size; left > 0;) {
            const size_t want = static_cast<size_t>(std::min<std::uint64_t>(left, buffer.size()));
            if (file.Read(buffer.data(), want) != want || !goOn())
                return false;
            crc.Update(buffer.data(), want);
            left -= want;
        }
        if (crc.GetValue() != entry.crc)
            return false;
        at = next;
    }
    return true;
}

// Reads the archive at the path back from the disk (HoldsPacked), as a safe
// writer's read-back answers.
int ReadsBackWhole(const wxString& path, const std::vector<SPacked>& packed,
                   const std::function<bool()>& goOn)
{
    wxLogNull quiet;
    std::FILE* opened = Kestor::FileSystem::OpenReadBack(path);
    if (!opened)
        return errno;
    wxFFile file(opened);
    if (HoldsPacked(file, packed, goOn))
        return 0;
    // A read that failed, not bytes that differ: the system's reason.
    if (file.Error())
        return errno != 0 ? errno : EIO;
    return Kestor::FileSystem::CSafeFileWriter::NOT_KEPT;
}

// The files one unpacking wrote, by the key of their names and by their
// device and inode numbers: which of them a name that is taken meets.
class CWrittenFiles {
public:
    void Add(const wxString& name, int fd)
    {
        struct stat status {};
        const bool known = ::fstat(fd, &status) == 0;
        m_files.push_back({name, known ? status.st_dev : 0, known ? status.st_ino : 0, known});
    }
    // Why the entry cannot be written at the path, where a file is already.
    wxString Meeting(const wxString& name, const wxString& path) const
    {
        const wxString key = CaseKey(name);
        struct stat status {};
        const bool known = ::lstat(path.fn_str(), &status) == 0;
        for (const SFile& file : m_files)
            if (CaseKey(file.name) == key ||
                (known && file.known && file.device == status.st_dev && file.inode == status.st_ino))
                return "The archive entries \"" + CArchive::ShowName(file.name) + "\" and \"" +
                       CArchive::ShowName(name) + "\" are one file in the folder they are unpacked into";
        return "The archive entry \"" + CArchive::ShowName(name) + "\" would replace " + path +
               ", which is there already";
    }

private:
    struct SFile {
        wxString name;
        dev_t device;
        ino_t inode;
        bool known;
    };
    std::vector<SFile> m_files;
};

bool IsSameOrInside(const wxString& path, const wxString& folder)
{
    if (path.empty() || folder.empty())
        return false;
    return path == folder || folder == "/" || path.StartsWith(folder + "/");
}

} // namespace

namespace {
CArchive::ProbeLookup s_probeLookup = nullptr;
} // namespace

void CArchive::SetProbeLookup(ProbeLookup lookup)
{
    s_probeLookup = lookup;
}

namespace {

// A probe file made anew in the folder (base ends in a separator), named
// by the stem, a number of its own and the tail; its name, or empty when
// none can be made there (errno tells why).
wxString MakeProbe(const wxString& base, const wxString& stem, const wxString& tail)
{
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const wxString name =
            stem + wxString::Format("-%ld-%u", static_cast<long>(::getpid()), counter++) + tail;
        const int fd =
            ::open((base + name).fn_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST)
            return wxString();
    }
    return wxString();
}

} // namespace

bool CArchive::TellsCaseApart(const wxString& folder)
{
    const wxString base = NearestFolder(folder);
    const wxString name = MakeProbe(base, ".case-probe", wxString());
    // Not known where no probe can be made: taken as one name.
    if (name.empty())
        return false;
    // The other case, letter by letter (ASCII only).
    wxString other = name;
    for (auto it = other.begin(); it != other.end(); ++it)
        if (*it >= 'a' && *it <= 'z')
            *it = static_cast<wxUniChar>(static_cast<char>(*it - 'a' + 'A'));
    // Whatever the other spelling is found as, it is found: a file
    // system through FUSE gives it an inode number of its own.
    struct stat looked {};
    const bool found = (s_probeLookup ? s_probeLookup : &::stat)((base + other).fn_str(), &looked) == 0;
    ::unlink((base + name).fn_str());
    return !found;
}

size_t CArchive::SNameLimit::Length(const wxString& name) const
{
    if (!utf16)
        return NativeLength(name);
    size_t units = 0;
    for (wxUniChar c : name)
        units += c.GetValue() > 0xFFFF ? 2 : 1;
    return units;
}

CArchive::SNameLimit CArchive::NameLimit(const wxString& folder)
{
    const wxString base = NearestFolder(folder);
    // A name of more bytes than a file system that counts bytes takes, yet
    // of few UTF-16 units: a folder that takes it counts UTF-16 units, as
    // FAT, exFAT and NTFS do, whatever it says in bytes (255 through FUSE,
    // 1530 from the kernel's FAT).
    const wxString tail = "-" + wxString(wxUniChar(0xE9), 120); // 240 bytes, 120 units
    if (const wxString probe = MakeProbe(base, ".name-probe", tail); !probe.empty()) {
        ::unlink((base + probe).fn_str());
        return SNameLimit{true, kUtf16NameMax};
    }
    const long most = ::pathconf(base.fn_str(), _PC_NAME_MAX);
    return SNameLimit{false, most > 0 ? static_cast<size_t>(most) : NAME_MAX};
}

wxString CArchive::FindNameClash(const wxArrayString& names, bool tellsCaseApart)
{
    CNameTable table(tellsCaseApart);
    for (const wxString& name : names)
        if (const wxString clash = table.Add(name, name.EndsWith("/")); !clash.empty())
            return clash;
    return wxString();
}

wxString CArchive::EntryNameProblem(const wxString& name)
{
    const wxString outside = "would be unpacked outside the target folder";
    if (name.empty())
        return "has no name";
    if (name.StartsWith("/") || name.StartsWith("\\"))
        return outside;
    // Backslashes are taken as separators first: whatever they mean, the
    // entry must stay inside the folder.
    wxString normalized = name;
    normalized.Replace("\\", "/");
    wxArrayString parts;
    for (const wxString& part : wxSplit(normalized, '/', '\0')) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return outside;
        parts.push_back(part);
    }
    if (parts.empty())
        return "names the target folder itself";
    for (const wxString& part : parts)
        for (wxUniChar c : part) {
            if (c < 0x20 || c == 0x7F)
                return "holds control characters";
            // What a lenient decoder made of a surrogate or of a code point
            // past Unicode's last: no file name can be written of it.
            if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
                return "is not UTF-8";
        }
    if (name.Find('\\') != wxNOT_FOUND)
        return "holds a backslash, which separates folders on some systems and not on others";
    if (name.Find(':') != wxNOT_FOUND)
        return "holds a colon, which names a drive or a stream of a file on some systems";
    // Folders keep theirs: this program names folders after the instrument's
    // banks, whatever their last character.
    if (!name.EndsWith("/") && parts.back().EndsWith("."))
        return "ends in a dot, which some systems drop";
    return wxString();
}

bool CArchive::IsSafeEntryName(const wxString& name)
{
    return EntryNameProblem(name).empty();
}

wxArrayString CArchive::NameParts(const wxString& name)
{
    wxArrayString parts;
    for (const wxString& part : wxSplit(name, '/', '\0'))
        if (!part.empty() && part != ".")
            parts.push_back(part);
    return parts;
}

wxString CArchive::ShowName(const wxString& name)
{
    wxString out;
    for (wxUniChar c : name) {
        const wxUint32 v = c.GetValue();
        if (v < 0x20 || v == 0x7F || (v >= 0x80 && v < 0xA0) || (v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF)
            out += wxString::Format("\\x%02X", v);
        else
            out += c;
    }
    return out;
}

bool CArchive::IsPlainEntry(const wxZipEntry& entry)
{
    if (entry.GetFlags() & wxZIP_ENCRYPTED)
        return false;
    if (!entry.IsMadeByUnix())
        return true;
    const wxUint32 type = (entry.GetExternalAttributes() >> 16) & S_IFMT;
    return type == 0 || type == S_IFREG || type == S_IFDIR;
}

char CArchive::TimeExtra(const wxDateTime& time)
{
    if (!time.IsValid())
        return '0';
    return (time.GetSecond() % 2 != 0 || time.GetMillisecond() != 0) ? '1' : '0';
}

int CArchive::Report(std::uint64_t done, double total)
{
    if (!m_progress || total <= 0)
        return 0;
    return m_progress->OnProgress(static_cast<double>(done) / total * 100.0);
}

int CArchive::Fail(const wxString& text)
{
    m_error = text;
    return RESULT_ERROR;
}

int CArchive::FailWriting(const wxString& path, int error)
{
    m_systemError = error;
    return Fail("Unable to write " + path +
                (error != 0 ? ": " + Kestor::FileSystem::WriteErrorText(error) : wxString()));
}

int CArchive::Create(const wxArrayString& files, const wxString& baseFolder,
                     const std::map<wxString, wxDateTime>& dates)
{
    m_error.clear();
    m_systemError = 0;
    double total = 0;
    for (const wxString& path : files) {
        const wxULongLong size = wxFileName::GetSize(path);
        if (size != wxInvalidSize)
            total += size.ToDouble();
    }

    wxLogNull quiet; // the toolkit's stream errors are answered here, not shown
    // The system's reason of a failed step is the writer's.
    Kestor::FileSystem::CSafeFileWriter writer;
    if (writer.Open(m_path) != Kestor::FileSystem::CSafeFileWriter::EOpen::Ok) {
        m_systemError = writer.GetError();
        return Fail(
            "Unable to create " + m_path +
            (m_systemError != 0 ? ": " + Kestor::FileSystem::WriteErrorText(m_systemError) : wxString()));
    }
    int result = RESULT_SUCCESS;
    std::vector<SPacked> packed;
    {
        CSafeOutput output(writer);
        wxZipOutputStream zip(output, 0, wxConvUTF8);
        std::vector<char> buffer(CREATE_CHUNK);
        std::uint64_t done = 0;
        for (const wxString& path : files) {
            wxFileName relative(path);
            if (!relative.MakeRelativeTo(baseFolder) || relative.GetFullPath().StartsWith("..") ||
                relative.IsAbsolute()) {
                result = Fail("The file " + path + " is not inside " + baseFolder);
                break;
            }
            wxFFileInputStream input(path);
            if (!input.IsOk()) {
                result = Fail("Unable to open " + path);
                break;
            }
            const auto dated = dates.find(path);
            wxDateTime modified =
                dated != dates.end() ? dated->second : Kestor::FileSystem::GetModificationTime(path);
            if (!modified.IsValid())
                modified = wxDateTime::Now();
            auto* entry = new wxZipEntry(relative.GetFullPath(wxPATH_NATIVE), modified);
            entry->SetMethod(wxZIP_METHOD_STORE);
            const char extra = TimeExtra(modified);
            entry->SetExtra(&extra, 1);
            entry->SetLocalExtra(&extra, 1);
            packed.push_back({std::string(entry->GetInternalName().utf8_str()), 0, 0});
            if (!zip.PutNextEntry(entry)) {
                result = FailWriting(m_path, writer.GetError());
                break;
            }
            Druvo::CRC::CCRC32 crc;
            for (;;) {
                input.Read(buffer.data(), buffer.size());
                const size_t got = input.LastRead();
                if (got == 0) {
                    if (input.GetLastError() != wxSTREAM_EOF && input.GetLastError() != wxSTREAM_NO_ERROR)
                        result = Fail("Unable to read " + path);
                    break;
                }
                zip.Write(buffer.data(), got);
                if (zip.LastWrite() != got) {
                    result = FailWriting(m_path, writer.GetError());
                    break;
                }
                crc.Update(buffer.data(), got);
                packed.back().size += got;
                done += got;
                if (Report(done, total) != 0) {
                    result = RESULT_CANCELLED;
                    break;
                }
            }
            if (result != RESULT_SUCCESS)
                break;
            packed.back().crc = crc.GetValue();
            if (!zip.CloseEntry()) {
                result = FailWriting(m_path, writer.GetError());
                break;
            }
        }
        if (!zip.Close() && result == RESULT_SUCCESS)
            result = FailWriting(m_path, writer.GetError());
    }
    if (result != RESULT_SUCCESS) {
        writer.Discard();
        return result;
    }
    // The archive takes an older one's place only once it reads back whole;
    // meanwhile the receiver hears that the packing is at its end.
    if (m_progress)
        m_progress->OnChecking();
    bool cancelled = false;
    const auto goOn = [&] {
        cancelled = Report(1, 1.0) != 0;
        return !cancelled;
    };
    if (!writer.Commit([&](const wxString& written) { return ReadsBackWhole(written, packed, goOn); }))
        return cancelled ? static_cast<int>(RESULT_CANCELLED) : FailWriting(m_path, writer.GetError());
    return RESULT_SUCCESS;
}

int CArchive::Extract(const wxString& targetFolder)
{
    m_error.clear();
    m_systemError = 0;
    m_extracted.clear();
    m_extractedDates.clear();
    // First pass: every entry is checked before anything is written.
    wxLogNull quiet; // the toolkit's stream errors are answered here, not shown
    std::int64_t total = 0;
    {
        wxString problem;
        if (!ScanCentralDirectory(m_path, STarget(targetFolder), problem))
            return Fail(problem.empty() ? "Unable to open " + m_path : problem);
        wxFFileInputStream input(m_path);
        if (!input.IsOk())
            return Fail("Unable to open " + m_path);
        wxZipInputStream zip(input, wxConvLocal);
        if (!zip.IsOk())
            return Fail("Unable to read " + m_path);
        for (std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry()); entry; entry.reset(zip.GetNextEntry())) {
            const wxString name = entry->GetInternalName();
            const wxString shown = "The archive entry \"" + ShowName(name) + "\"";
            if (const wxString why = EntryNameProblem(name); !why.empty())
                return Fail(shown + " " + why);
            if (entry->GetFlags() & wxZIP_ENCRYPTED)
                return Fail(shown + " is encrypted: encrypted archives are not supported");
            if (!IsPlainEntry(*entry))
                return Fail(shown + " is not a plain file");
            if (!entry->IsDir() && entry->GetSize() != wxInvalidOffset)
                total += entry->GetSize();
        }
        if (zip.GetLastError() != wxSTREAM_EOF)
            return Fail("The archive " + m_path + " is damaged");
    }

    wxFFileInputStream input(m_path);
    if (!input.IsOk())
        return Fail("Unable to open " + m_path);
    wxZipInputStream zip(input, wxConvLocal);
    if (!zip.IsOk() || !Kestor::FileSystem::CreateFolder(targetFolder))
        return Fail("Unable to create " + targetFolder);
    const wxString realTarget = RealFolder(targetFolder);
    if (realTarget.empty())
        return Fail("Unable to create " + targetFolder);
    std::vector<char> buffer(EXTRACT_CHUNK);
    std::uint64_t done = 0;
    const wxString separator(wxFileName::GetPathSeparator());
    CWrittenFiles written;
    for (std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry()); entry; entry.reset(zip.GetNextEntry())) {
        if (entry->IsDir())
            continue;
        // Checked again: the second reader may see another entry list.
        const wxString internal = entry->GetInternalName();
        const wxString shown = "The archive entry \"" + ShowName(internal) + "\"";
        if (const wxString why = EntryNameProblem(internal); !why.empty())
            return Fail(shown + " " + why);
        if (!IsPlainEntry(*entry))
            return Fail(shown + " is not a plain file");
        wxString name = entry->GetName(wxPATH_NATIVE);
        name.Replace("\\", separator);
        const wxString path = targetFolder + separator + name;
        const wxString folder = wxFileName(path).GetPath();
        if (!Kestor::FileSystem::CreateFolder(folder) || !IsSameOrInside(RealFolder(folder), realTarget))
            return Fail("Unable to create " + folder);
        wxDateTime time = entry->GetDateTime();
        if (entry->GetExtraLen() == 1 ? entry->GetExtra()[0] == '1'
                                      : entry->GetLocalExtraLen() == 1 && entry->GetLocalExtra()[0] == '1')
            time += wxTimeSpan::Second();
        // Each file is made anew, never through a link planted at the
        // entry's place and never over a file, least of all one unpacked
        // before: where the folder does not tell two names apart (whatever
        // the probe found), the second entry meets the first here.
        const int fd = ::open(path.fn_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            return Fail(written.Meeting(internal, path));
        if (fd < 0)
            return FailWriting(path, errno);
        written.Add(internal, fd);
        std::uint64_t copied = 0;
        const std::int64_t expected = entry->GetSize();
        int result = RESULT_SUCCESS;
        for (;;) {
            zip.Read(buffer.data(), buffer.size());
            const size_t got = zip.LastRead();
            const wxStreamError error = zip.GetLastError();
            if (got > 0) {
                copied += got;
                if (expected != wxInvalidOffset && copied > static_cast<std::uint64_t>(expected)) {
                    result = Fail("The archive " + m_path + " is damaged");
                    break;
                }
                const char* p = buffer.data();
                size_t left = got;
                while (left > 0) {
                    const ssize_t written = ::write(fd, p, left);
                    if (written <= 0) {
                        // A write that takes nothing and gives no reason: the
                        // disk takes no more.
                        result = FailWriting(path, written < 0 ? errno : ENOSPC);
                        break;
                    }
                    p += written;
                    left -= static_cast<size_t>(written);
                }
                if (result != RESULT_SUCCESS)
                    break;
                if (Report(done + copied, static_cast<double>(total)) != 0) {
                    result = RESULT_CANCELLED;
                    break;
                }
            }
            if (error == wxSTREAM_EOF)
                break;
            if (error != wxSTREAM_NO_ERROR) {
                result = Fail("The archive " + m_path + " is damaged");
                break;
            }
            if (got == 0) {
                result = Fail("The archive " + m_path + " is damaged");
                break;
            }
        }
        if (result == RESULT_SUCCESS && expected != wxInvalidOffset && copied != static_cast<std::uint64_t>(expected))
            result = Fail("The archive " + m_path + " is damaged");
        if (::close(fd) != 0 && result == RESULT_SUCCESS)
            result = FailWriting(path, errno);
        if (result == RESULT_ERROR)
            Kestor::FileSystem::RemoveFile(path); // damaged bytes are no file of the user's
        if (result != RESULT_SUCCESS)
            return result;
        done += copied;
        if (!Kestor::FileSystem::SetFileTimes(path, &time, &time, &time))
            return Fail("Unable to set the time of " + path);
        m_extracted.push_back(internal);
        m_extractedDates[internal] = time;
    }
    if (zip.GetLastError() != wxSTREAM_EOF)
        return Fail("The archive " + m_path + " is damaged");
    return RESULT_SUCCESS;
}

} // namespace Kestor::Zip
