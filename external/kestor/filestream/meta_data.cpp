/*
 * Fills and clears the records that describe instrument files, and works out a CRC through the
 * record's hook only while none is stored.
 */
#include "kestor/filestream/meta_data.h"

namespace Kestor::FileStream {

CDummyHook& CDummyHook::Get()
{
    static CDummyHook hook;
    return hook;
}

CMetaData::CMetaData() : m_hook(&CDummyHook::Get()) {}

CMetaData::CMetaData(int32_t bank, int32_t location, const wxString& name, uint32_t crc, uint32_t size,
                     const CTag& tag, int64_t date, int32_t version, int32_t category)
    : m_bank(bank), m_location(location), m_name(name), m_crc(crc), m_size(size), m_tag(tag), m_date(date),
      m_version(version), m_category(category), m_hook(&CDummyHook::Get())
{
}

uint32_t CMetaData::GetCRC()
{
    if (m_crc != NO_CRC)
        return m_crc;
    if (!m_hook)
        return NO_CRC;
    // The hook's return code is ignored and whatever it delivers is kept; the dummy delivers
    // NO_CRC, so the next call asks again.
    m_hook->ComputeCRC(m_crc);
    return m_crc;
}

CMetaData::ILazyCRC* CMetaData::GetCRCHook() const
{
    return m_hook ? m_hook : &CDummyHook::Get();
}

void CMetaData::Reset()
{
    m_name.clear();
    m_crc = NO_CRC;
    m_size = 0xFFFFFFFFu;
    m_version = -1;
    m_category = -1;
    m_tag = CTag::Empty();
    // Unlike the NO_DATE of a new record, 0 counts as a set date, but HasFileDate still rejects
    // it.
    m_date = 0;
    m_hook = &CDummyHook::Get();
}

} // namespace Kestor::FileStream
