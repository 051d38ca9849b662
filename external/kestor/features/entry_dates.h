// The date an archive gives each file its unpacking wrote: its entry's, to
// the second, whatever the disk of the folder it was unpacked into kept of
// it (FAT keeps two seconds). A file unpacked from an archive stands for
// that date (CLocalFile::SetDate) wherever it is compared with the
// instrument's files or sent to the instrument: the restore of a backup and
// the download of a bundle take it alike. They check every file alike, too,
// before anything on the instrument changes (UnpackedFileProblem).
#pragma once

#include "kestor/filemanager/local_file.h"

#include <wx/arrstr.h>
#include <wx/datetime.h>
#include <wx/string.h>

#include <functional>
#include <map>

namespace Kestor::FileManager::Feature {

// Why a file unpacked from an archive, from the entry of that name ("/"
// between folders), cannot be sent to the instrument: its header or content
// cannot be read, it is no instrument file, or its content does not match
// its header's checksum (CLocalFile::CheckWhole); empty when it can. Where
// the disk of the folder it was unpacked into does not give it
// (CLocalFile::DiskFailure), whatever the check found, the file and the
// system's reason ("Unable to read PATH: REASON"), and diskError (when
// given) holds the error number; else 0. Every job that sends the files of
// an archive to the instrument asks it of each before anything on the
// instrument changes.
wxString UnpackedFileProblem(const CLocalFilePtr& file, const wxString& entry, int* diskError = nullptr);

class CEntryDates {
public:
    // How an entry's name is looked up: the name itself (null), or its case
    // key where the folder does not tell letter case apart.
    using Key = std::function<wxString(const wxString&)>;

    // The dates of the entries an unpacking wrote (CArchive::GetExtracted
    // and GetExtractedDates), in place of any before.
    void Take(const wxArrayString& entries, const std::map<wxString, wxDateTime>& dates, Key key = {});
    void Clear();
    // The date the archive gives the file unpacked from the entry of that
    // name ("/" between folders; "." and empty parts do not count); invalid
    // for a file the unpacking did not write.
    wxDateTime Of(const wxString& entry) const;

private:
    wxString KeyOf(const wxString& entry) const;

    std::map<wxString, wxDateTime> m_dates;
    Key m_key;
};

} // namespace Kestor::FileManager::Feature
