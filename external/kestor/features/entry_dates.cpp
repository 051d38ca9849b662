/*
 * Words the reason why an unpacked file cannot be sent, and keeps the archive's dates of unpacked
 * files. Take stores and Of looks up through the same KeyOf, so different spellings of one path
 * meet.
 */
#include "kestor/features/entry_dates.h"

#include "kestor/zip/archive.h"

#include <wx/log.h>

namespace Kestor::FileManager::Feature {

wxString UnpackedFileProblem(const CLocalFilePtr& file, const wxString& entry, int* diskError)
{
    if (diskError)
        *diskError = 0;
    const CLocalFile::EWhole whole = file->CheckWhole();
    if (whole == CLocalFile::WHOLE)
        return wxString();
    // Asked before the entry is blamed, since a failing disk could otherwise pass for a damaged
    // archive.
    if (const int error = file->DiskFailure(); error != 0) {
        if (diskError)
            *diskError = error;
        return "Unable to read " + file->GetFullPath() + ": " + wxSysErrorMsgStr(error) + "\n";
    }
    const wxString shown = "\"" + Kestor::Zip::CArchive::ShowName(entry) + "\"";
    switch (whole) {
    case CLocalFile::WHOLE_NO_CONTAINER:
        return "The archive entry " + shown + " is not an instrument file.\n";
    case CLocalFile::WHOLE_DAMAGED:
        return "The archive entry " + shown +
               " is damaged: its content does not match the checksum of its header.\n";
    default:
        return file->GetOpenErrorText();
    }
}

void CEntryDates::Take(const wxArrayString& entries, const std::map<wxString, wxDateTime>& dates, Key key)
{
    m_dates.clear();
    // Must be set before the loop, because KeyOf uses it.
    m_key = std::move(key);
    // Entries without a date are left out; if two share a key, the later one wins.
    for (const wxString& entry : entries)
        if (const auto dated = dates.find(entry); dated != dates.end())
            m_dates[KeyOf(entry)] = dated->second;
}

void CEntryDates::Clear()
{
    m_dates.clear();
}

wxDateTime CEntryDates::Of(const wxString& entry) const
{
    const auto dated = m_dates.find(KeyOf(entry));
    return dated == m_dates.end() ? wxDateTime() : dated->second;
}

wxString CEntryDates::KeyOf(const wxString& entry) const
{
    // The '\0' switches off wxJoin's escaping; "./a//b" becomes "a/b".
    const wxString name = wxJoin(Kestor::Zip::CArchive::NameParts(entry), '/', '\0');
    return m_key ? m_key(name) : name;
}

} // namespace Kestor::FileManager::Feature
