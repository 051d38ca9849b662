// Zip archives of instrument files: a list of files packed into one standard
// zip file (entries stored uncompressed, named by their paths relative to a
// base folder, with a one-byte extra field that keeps odd seconds of the
// modification time), and any zip file unpacked into a folder. Both report
// progress after every chunk they copy and stop when the receiver asks.
//
// Safety: a new archive is written beside its target and renamed over it only
// once it is complete and reads back whole from the disk (every entry's name,
// size and checksum in the directory and in its local header, and its bytes:
// some disks keep no bytes written a second time and say nothing), so a
// failed or cancelled packing leaves an older archive of the same name as it
// was and never a partial one. Unpacking
// refuses, before it writes anything, every archive whose entries would land
// outside the target folder (absolute names, ".." parts) or have names the
// target cannot hold (no name, names that are not UTF-8 by the standard's
// rules, control characters, a file or folder name or a whole path longer
// than the target's file system takes), are links or other special files, are encrypted, or whose
// names mean different files on different systems (backslashes, colons,
// file names that end in a dot, a local header that names another entry than
// the directory), or cannot all be unpacked into the target (two entries of
// one name, a name that is a file in one entry and a folder in another, and,
// where the target's file system does not tell letter case apart, names that
// differ only in case); a damaged or truncated archive (bad checksum, missing
// bytes) fails. Names such as "Aux" or "con", which one other system keeps
// for its devices, are plain names here. Every file is created anew: an
// entry that meets a file already there (one unpacked before it, where the
// file system took two names for one) fails the unpacking instead of
// replacing it. Messages show control characters of names escaped.
#pragma once

#include <wx/arrstr.h>
#include <wx/datetime.h>
#include <wx/string.h>

#include <cstdint>
#include <map>

class wxZipEntry;
struct stat;

namespace Kestor::Zip {

// The progress receiver: percent from 0 to 100; any answer but 0 asks the
// running operation to stop.
class IZip {
public:
    virtual int OnProgress(double percent) = 0;
    // A new archive is written whole and is read back now (progress stays
    // at 100 meanwhile).
    virtual void OnChecking() {}
    virtual ~IZip() = default;
};

class CArchive {
public:
    enum EResult : int { RESULT_SUCCESS = 0, RESULT_ERROR = 1, RESULT_CANCELLED = 2 };
    static constexpr std::size_t CREATE_CHUNK = 65536;
    static constexpr std::size_t EXTRACT_CHUNK = 65535;

    // progress may be null (no reports, never cancelled).
    CArchive(const wxString& archivePath, IZip* progress) : m_path(archivePath), m_progress(progress) {}

    // Writes a new archive at the archive path from the listed files, each
    // named by its path relative to the base folder (a file outside it is an
    // error) and dated by its time in dates (by its path as listed), else by
    // its modification time (which a disk may keep only to two seconds).
    // The archive replaces an older one only when it is complete and reads
    // back whole (the receiver hears OnChecking before it is read back); one
    // that does not fails with the system error CSafeFileWriter::NOT_KEPT,
    // one that cannot be read back (its folder gone) with the system's reason.
    int Create(const wxArrayString& files, const wxString& baseFolder,
               const std::map<wxString, wxDateTime>& dates = {});
    // Unpacks every file entry under the target folder (created when
    // missing); an entry whose file is there already (from before, or
    // unpacked by this run under a name the folder takes for the same)
    // fails. Files unpacked before a failure or a cancel stay.
    int Extract(const wxString& targetFolder);

    // What went wrong in the last operation, for messages; empty after success.
    const wxString& GetErrorText() const { return m_error; }
    // The system's error number when the last operation failed because it
    // could not make or write a file of its target (the archive Create
    // writes, a file Extract unpacks): the disk's fault, not the archive's
    // (full, gone, read-only; CSafeFileWriter::NOT_KEPT when the archive did
    // not read back as written). 0 otherwise.
    int GetSystemError() const { return m_systemError; }
    // The names (internal form) of the files the last Extract wrote, in the
    // order it wrote them: the names the archive gives them, whatever a
    // listing of the folder shows.
    const wxArrayString& GetExtracted() const { return m_extracted; }
    // The date the archive gives each file the last Extract wrote, by its
    // name (internal form): its entry's to the second (the zip time and the
    // extra field's odd second), whatever the folder's disk kept of it
    // (FAT keeps two seconds).
    const std::map<wxString, wxDateTime>& GetExtractedDates() const { return m_extractedDates; }
    const wxString& GetPath() const { return m_path; }

    // Whether an entry name (internal form, "/" separators) may be unpacked:
    // relative, without ".." parts (backslashes counted as separators),
    // control characters, characters UTF-8 has no form for (surrogates,
    // values past U+10FFFF), backslashes or colons, and not a file name that
    // ends in a dot. The backup plans the names of its archive's entries
    // with the same check.
    static bool IsSafeEntryName(const wxString& name);
    // Why the entry name may not be unpacked ("would be unpacked outside the
    // target folder", "holds control characters", ...), empty when it may.
    static wxString EntryNameProblem(const wxString& name);
    // The parts of an entry name (internal form) that make its file's path
    // under the target folder: "." parts and empty parts left out.
    static wxArrayString NameParts(const wxString& name);
    // The name for messages: control characters shown as "\xNN".
    static wxString ShowName(const wxString& name);
    // Whether the entry is a plain file or folder (not a link, device or pipe).
    static bool IsPlainEntry(const wxZipEntry& entry);
    // Whether the file system of the folder (or of its nearest existing
    // parent) keeps two names that differ only in letter case apart, found
    // by writing a probe file and looking for it under the other case: where
    // the other spelling is found at all, whatever its inode number, case is
    // not told apart.
    static bool TellsCaseApart(const wxString& folder);
    // How the probe looks the other spelling up (stat when null): tests give
    // it the answers of other file systems.
    using ProbeLookup = int (*)(const char* path, struct stat* status);
    static void SetProbeLookup(ProbeLookup lookup);
    // How the file system of a folder (or of its nearest existing parent)
    // counts the length of a name, and the most it takes: UTF-16 units (a
    // character beyond the Basic Multilingual Plane counts two), at most
    // 255, where it takes a probe file of a name longer than 255 bytes (FAT,
    // exFAT, NTFS, which say their limit in bytes if at all), else bytes,
    // as many as it says.
    static constexpr std::size_t kUtf16NameMax = 255;
    struct SNameLimit {
        bool utf16 = false;
        std::size_t most = 255;
        // The length of a name (one part of a path) as the folder counts it.
        std::size_t Length(const wxString& name) const;
    };
    static SNameLimit NameLimit(const wxString& folder);
    // Why entries of these names (internal form, folders ending in "/")
    // cannot all be unpacked into a folder that does or does not tell letter
    // case apart; empty when they can.
    static wxString FindNameClash(const wxArrayString& names, bool tellsCaseApart);
    // The one-byte extra field of an entry written at that time: '1' when the
    // zip time (two-second steps) loses part of it, else '0'.
    static char TimeExtra(const wxDateTime& time);

private:
    int Report(std::uint64_t done, double total);
    int Fail(const wxString& text);
    // A file of the target could not be made or written: the system's reason.
    int FailWriting(const wxString& path, int error);

    wxString m_path;
    IZip* m_progress;
    wxString m_error;
    int m_systemError = 0;
    wxArrayString m_extracted;
    std::map<wxString, wxDateTime> m_extractedDates;
};

} // namespace Kestor::Zip
