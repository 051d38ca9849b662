// The description of one instrument file, on the computer or on the
// instrument: bank, location, name, CRC, size, type tag, date, version and
// category, and a hook that computes the CRC when it is first asked for.
#pragma once

#include "kestor/filestream/type_tag.h"

#include <wx/string.h>

#include <cstdint>
#include <limits>

namespace Kestor::FileStream {

class CMetaData {
public:
    // Computes a file's CRC on demand. Never owned by the records that point to it.
    class ILazyCRC {
    public:
        // Delivers the CRC into crc (the caller takes it whatever the answer); 0 success.
        virtual int32_t ComputeCRC(uint32_t& crc) = 0;
        virtual ~ILazyCRC() = default;
    };

    static constexpr int64_t NO_DATE = std::numeric_limits<int64_t>::min();
    static constexpr uint32_t NO_CRC = 0xFFFFFFFFu;

    CMetaData();
    CMetaData(int32_t bank, int32_t location, const wxString& name, uint32_t crc, uint32_t size,
              const CTag& tag, int64_t date, int32_t version, int32_t category);
    CMetaData(const CMetaData&) = default;
    CMetaData& operator=(const CMetaData&) = default;

    int32_t GetBank() const { return m_bank; }
    int32_t GetLocation() const { return m_location; }
    wxString GetName() const { return m_name; }
    // The stored CRC; while it is NO_CRC the hook is asked, and what it
    // delivers is kept. NO_CRC without a hook.
    uint32_t GetCRC();
    uint32_t GetSize() const { return m_size; }
    const CTag& GetTypeTag() const { return m_tag; }
    // Milliseconds since 1970-01-01; NO_DATE when the file has none.
    int64_t GetDateTime() const { return m_date; }
    // Whether the date is one a file on the computer is given: set, at least
    // a second after 1970-01-01 and within 32-bit seconds.
    bool HasFileDate() const { return m_date != NO_DATE && m_date >= 1000 && m_date / 1000 < 2147483647; }
    int32_t GetVersion() const { return m_version; }
    int32_t GetCategory() const { return m_category; }
    // The hook, or the shared dummy when none is set.
    ILazyCRC* GetCRCHook() const;

    void SetBank(int32_t bank) { m_bank = bank; }
    void SetLocation(int32_t location) { m_location = location; }
    void SetName(const wxString& name) { m_name = name; }
    void SetCRC(uint32_t crc) { m_crc = crc; }
    void SetSize(uint32_t size) { m_size = size; }
    void SetTypeTag(const CTag& tag) { m_tag = tag; }
    void SetDateTime(int64_t date) { m_date = date; }
    void SetVersion(int32_t version) { m_version = version; }
    void SetCategory(int32_t category) { m_category = category; }
    // Null: GetCRC answers NO_CRC without asking anybody.
    void SetCRCHook(ILazyCRC* hook) { m_hook = hook; }

    // Clears everything but bank and location; the date becomes 0 (the epoch).
    void Reset();

private:
    int32_t m_bank = -1;
    int32_t m_location = -1;
    wxString m_name;
    uint32_t m_crc = NO_CRC;
    uint32_t m_size = 0xFFFFFFFFu;
    CTag m_tag = CTag::Empty();
    int64_t m_date = NO_DATE;
    int32_t m_version = -1;
    int32_t m_category = -1;
    ILazyCRC* m_hook;
};

// The default hook of every record: delivers NO_CRC, so the record asks again.
class CDummyHook final : public CMetaData::ILazyCRC {
public:
    int32_t ComputeCRC(uint32_t& crc) override
    {
        crc = CMetaData::NO_CRC;
        return 0;
    }
    static CDummyHook& Get();
};

} // namespace Kestor::FileStream
