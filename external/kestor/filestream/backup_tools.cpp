/*
 * Reads bank, location and type word of container files given by path, rewrites a file with a new
 * bank and location, and renames files until their names no longer clash. The two readers open a
 * file lazily, while CreateTempCopy has its checksum verified, copies the payload in pieces into a
 * CBINFileOutputStream on the same path and leaves the replacement to that stream's Close.
 * Renaming works on a list of paths: each round sorts it, renames the first file that needs it
 * through a callback, and starts over.
 */
#include "kestor/filestream/backup_tools.h"

#include "kestor/base/file_system.h"
#include "kestor/filestream/container_streams.h"
#include "kestor/filestream/stream_errors.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace Kestor::FileManager::Util {

using namespace Kestor::FileStream;

namespace {

constexpr std::size_t COPY_PIECE = 65536;
constexpr std::size_t NAME_LENGTH = 16;

// The stream can come back although code reports an error, so callers ask the stream's own
// GetError besides testing for null. meta must outlive the stream, since a CBIN stream's
// destructor still reaches into it; callers therefore declare it first.
std::unique_ptr<Kestor::Stream::IInput> Open(const wxString& path, CMetaData& meta, int lazy, uint32_t& code,
                                              int* systemError = nullptr)
{
    Kestor::Stream::IInput* stream = nullptr;
    code = OpenFileStream(path, stream, &meta, IConvert::GetDefault(), lazy, systemError);
    return std::unique_ptr<Kestor::Stream::IInput>(stream);
}

// The names of a folder's files, without their '#' suffixes.
class CPathNames : public IGetUniqueName {
public:
    explicit CPathNames(const std::vector<wxString>& paths) : m_paths(paths) {}
    // Folder and extension are left out of the comparison, so Strings#2.vklt in one folder takes
    // the name Strings for the files of the others too.
    bool IsNameTaken(const wxString& candidate) override
    {
        return std::any_of(m_paths.begin(), m_paths.end(), [&](const wxString& path) {
            return StripNameSuffix(wxFileName(path).GetName()) == candidate;
        });
    }

private:
    const std::vector<wxString>& m_paths;
};

// By file name, then by path.
void SortByName(std::vector<wxString>& paths)
{
    std::sort(paths.begin(), paths.end(), [](const wxString& a, const wxString& b) {
        const wxString na = wxFileName(a).GetFullName(), nb = wxFileName(b).GetFullName();
        return na != nb ? na < nb : a < b;
    });
}

// A folder that does not exist gives an empty list, with which MakeNamesUnique has nothing to
// rename and succeeds.
std::vector<wxString> CollectFiles(const wxString& root)
{
    wxArrayString folders, files;
    if (Kestor::FileSystem::FolderExists(root))
        Kestor::FileSystem::TraverseFolder(root, &folders, &files);
    return std::vector<wxString>(files.begin(), files.end());
}

} // namespace

bool GetLocation(const wxString& path, int32_t& bank, int32_t& location)
{
    CMetaData meta;
    uint32_t code = 0;
    // Only the stream's own error counts below. When just ConvertFileStream fails, code is not 0
    // but the values in the metadata are still answered.
    const auto stream = Open(path, meta, 1, code);
    if (!stream || static_cast<CVeskFileInputStreamBase*>(stream.get())->GetError() != STREAM_SUCCESS)
        return false;
    bank = meta.GetBank();
    location = meta.GetLocation();
    return true;
}

bool GetStreamType(const wxString& path, uint32_t& type)
{
    CMetaData meta;
    uint32_t code = 0;
    const auto stream = Open(path, meta, 1, code);
    auto* file = static_cast<CVeskFileInputStreamBase*>(stream.get());
    if (!file || file->GetError() != STREAM_SUCCESS || file->GetStreamType() == 0)
        return false;
    int32_t word = 0;
    // The word is a single byte of the block behind the CVBP header, the same one
    // ConvertFileStream stores as the bank of a vbp or vklt file, so it lies between 0 and 255.
    if (CBINFileInputStream::ReadVBPHeader(*file, word) != STREAM_SUCCESS)
        return false;
    type = static_cast<uint32_t>(word);
    return true;
}

uint32_t CreateTempCopy(const wxString& path, int32_t bank, int32_t location, int* systemError, int* readError)
{
    if (systemError)
        *systemError = 0;
    if (readError)
        *readError = 0;
    int notOpened = 0;
    CMetaData meta;
    uint32_t code = 0;
    // The checksum is verified first: a damaged file is never given a fresh one.
    const auto input = Open(path, meta, 0, code, &notOpened);
    auto* file = static_cast<CVeskFileInputStreamBase*>(input.get());
    // A read of the file failed: the system's reason of it.
    const auto unread = [&](uint32_t error) {
        if (readError)
            *readError = file ? file->GetFile().GetSystemError() : notOpened;
        return error;
    };
    if (!file)
        return unread(code);
    if (file->GetError() != STREAM_SUCCESS)
        return unread(file->GetError());
    if (meta.GetBank() == bank && meta.GetLocation() == location)
        return STREAM_SUCCESS;
    CMetaData copy(meta);
    copy.SetBank(bank);
    copy.SetLocation(location);
    // WriteHeader records the CRC it finds in the metadata. Without a hook and with NO_CRC, it
    // takes the CRC of the payload as it was written instead of one that came with the input.
    copy.SetCRCHook(nullptr);
    copy.SetCRC(CMetaData::NO_CRC);

    CBINFileOutputStream output(path, &copy, 1);
    auto failed = [&] {
        if (systemError)
            *systemError = output.GetSystemError();
        return STREAM_FILE_ERROR;
    };
    if (output.GetError() != STREAM_SUCCESS)
        return failed();
    // The copy takes the file's place only when it reads back as written.
    output.ReadBackOnClose();
    // A CBIN stream refuses position 0 of an empty payload, so a failed seek is an error only when
    // there is something to copy.
    if (file->Seek(0) != 0 && file->GetLength() != 0)
        return unread(STREAM_SEEK_ERROR);
    std::vector<uint8_t> piece(COPY_PIECE);
    int64_t left = file->GetLength();
    while (left > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<int64_t>(left, COPY_PIECE));
        file->Read(piece.data(), want);
        if (file->LastRead() != want)
            return unread(STREAM_READ_ERROR);
        output.Write(piece.data(), want);
        if (output.LastWrite() != want)
            return failed();
        left -= static_cast<int64_t>(want);
    }
    // The input keeps reading the old file until the new one has replaced it.
    return output.Close() ? STREAM_SUCCESS : failed();
}

int ReadThroughError(const wxString& path)
{
    CBufferedFile file(path, "rb");
    std::vector<uint8_t> piece(COPY_PIECE);
    // A short read ends the loop at the end of the file as well as on a failure; the system's
    // error number tells the two apart. A file of 131072 bytes takes two full pieces and a third
    // read that brings nothing.
    while (file.IsOpen() && file.Read(piece.data(), piece.size()) == piece.size()) {
    }
    return file.GetSystemError();
}

wxString ReadFailureText(uint32_t code, int systemError)
{
    return systemError != 0 ? wxSysErrorMsgStr(systemError) : StreamErrorText(code);
}

bool IGetUniqueName::GetUniqueName(const wxString& name, wxString& out)
{
    if (!IsNameTaken(name)) {
        out = name.Left(NAME_LENGTH);
        return true;
    }
    wxString text = name.Left(NAME_LENGTH - 1);
    long start = 2;
    if (text.length() > 2) {
        // Looks for a number at the end, set off by a space. In "Strings 7" i stops at 8, the
        // character before it is the space, so start becomes 8 and text "Strings". In "Piano2" no
        // space precedes the digit, so the name stays whole and gives "Piano2 2".
        std::size_t i = text.length();
        while (i > 0 && wxIsdigit(text[i - 1]))
            --i;
        if (i > 1 && text[i - 1] == L' ') {
            long number = 0;
            text.Mid(i).ToLong(&number);
            start = number + 1;
            text = text.Left(i - 1);
        }
    }
    // A name that ends in 999 starts at 1000, so the loop does not run and the answer is false.
    for (long n = start; n <= 999; ++n) {
        const wxString suffix = wxString::Format(L" %ld", n);
        // The text gives way to the suffix: "Concert Strings" has 15 characters, of which " 2"
        // leaves 14, giving "Concert String 2", and " 10" leaves 13.
        const wxString candidate = text.Left(NAME_LENGTH - suffix.length()) + suffix;
        if (!IsNameTaken(candidate)) {
            out = candidate;
            return true;
        }
    }
    return false;
}

wxString StripNameSuffix(const wxString& text)
{
    if (text.Find(L'#') == wxNOT_FOUND)
        return text;
    wxString folder, name, ext;
    wxFileName::SplitPath(text, &folder, &name, &ext, wxPATH_UNIX);
    const int hash = name.Find(L'#', true);
    name = hash == wxNOT_FOUND ? wxString() : name.Left(static_cast<std::size_t>(hash));
    wxString result = folder;
    if (!folder.empty())
        result += L'/';
    result += name;
    if (!ext.empty())
        result += L"." + ext;
    return result;
}

bool MakeNamesUnique(std::vector<wxString>& paths,
                     const std::function<bool(const wxString&, const wxString&)>& rename)
{
    // Every rename removes a clash, so the walk starts over at most once per file.
    for (std::size_t round = 0;; ++round) {
        if (round > paths.size())
            return false;
        SortByName(paths);
        wxString previous;
        bool renamed = false;
        for (wxString& path : paths) {
            const wxFileName name(path);
            const wxString stripped = StripNameSuffix(name.GetName());
            const bool needsName = stripped == previous ? true : name.GetName().Find(L'#') != wxNOT_FOUND;
            if (!needsName) {
                previous = stripped;
                continue;
            }
            wxString unique;
            // A file with a '#' finds its own stripped name in the list, so it gets a number even
            // without a rival: a lone Strings#2.vklt becomes Strings 2.vklt.
            if (!CPathNames(paths).GetUniqueName(stripped, unique))
                return false;
            wxString target = name.GetPath();
            if (!target.empty())
                target += wxFileName::GetPathSeparator();
            target += unique;
            if (!name.GetExt().empty())
                target += L"." + name.GetExt();
            if (!rename(path, target))
                return false;
            // The list must hold the new name before the next round, which sorts it again and
            // looks up taken names in it. The walk cannot go on here, because the order it relies
            // on may have changed.
            path = target;
            renamed = true;
            break;
        }
        if (!renamed)
            return true;
    }
}

bool MakeNamesUnique(const wxString& folder, const wxString& subFolder,
                     const std::function<bool(const wxString&, const wxString&)>& rename)
{
    std::vector<wxString> paths = CollectFiles(folder + wxFileName::GetPathSeparator() + subFolder);
    if (rename)
        return MakeNamesUnique(paths, rename);
    // The lookup of taken names knows only the files listed at the start, so the disk is asked
    // once more before a file is moved onto the target.
    return MakeNamesUnique(paths, [](const wxString& path, const wxString& target) {
        return !Kestor::FileSystem::FileExists(target) && Kestor::FileSystem::RenameFile(path, target);
    });
}

} // namespace Kestor::FileManager::Util
