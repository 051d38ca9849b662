#include "kestor/features/entry_dates.h"

#include "kestor/zip/archive.h"

namespace Kestor::FileManager::Feature {

void CEntryDates::Take(const wxArrayString& entries, const std::map<wxString, wxDateTime>& dates, Key key)
{
    m_dates.clear();
    m_key = std::move(key);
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
    const wxString name = wxJoin(Kestor::Zip::CArchive::NameParts(entry), '/', '\0');
    return m_key ? m_key(name) : name;
}

} // namespace Kestor::FileManager::Feature
