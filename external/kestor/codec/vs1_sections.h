// The sections of a sample-library file: container, common, category, map,
// stroke, preset, program and meta. A section object is made for one Read or
// one Write. Read answers the codes of ESectionResult; Write throws
// CSmpEncode::VALUE_RANGE for a value that does not fit its field.
#pragma once

#include "kestor/codec/format.h"
#include "kestor/codec/instrument.h"

#include <wx/string.h>

#include <cstdint>

namespace Kestor::Codec {
class CBinStream;
struct SCoderProfile;
} // namespace Kestor::Codec

namespace Kestor::Codec::VS1 {

class CSectionBase {
public:
    virtual ~CSectionBase() = default;
    virtual int Read(const SFormat& format, const SCoderProfile& profile, CBinStream& stream) = 0;
    virtual void Write(const SFormat& format, const SCoderProfile& profile, CBinStream& stream) = 0;
};

class CSectionGBase : public CSectionBase {
public:
    explicit CSectionGBase(SInstrument& instrument) : m_instrument(instrument) {}

protected:
    SInstrument& m_instrument;
};

class CSectionVSMP : public CSectionGBase {
public:
    using CSectionGBase::CSectionGBase;
    int Read(const SFormat& format, const SCoderProfile& profile, CBinStream& stream) override;
    void Write(const SFormat& format, const SCoderProfile& profile, CBinStream& stream) override;
};

class CSectionCommon : public CSectionGBase {
public:
    // fileName: the name of the file read (kinds 1 and 2 take the instrument name from it);
    // zones: the run's legacy zone table, emptied when a kind-1 or kind-2 section is read.
    CSectionCommon(SInstrument& instrument, const wxString& fileName = wxString(),
                   CLegacyZoneTable* zones = nullptr)
        : CSectionGBase(instrument), m_fileName(fileName), m_zones(zones)
    {
    }
    int Read(const SFormat& format, const SCoderProfile& profile, CBinStream& stream) override;
    void Write(const SFormat& format, const SCoderProfile& profile, CBinStream& stream) override;

private:
    wxString m_fileName;
    CLegacyZoneTable* m_zones;
};

class CSectionCategory : public CSectionGBase {
public:
    using CSectionGBase::CSectionGBase;
    int Read(const SFormat& format, const SCoderProfile& profile, CBinStream& stream) override;
    void Write(const SFormat& format, const SCoderProfile& profile, CBinStream& stream) override;
};

class CSectionMap : public CSectionGBase {
public:
    CSectionMap(SInstrument& instrument, CLegacyZoneTable* zones = nullptr)
        : CSectionGBase(instrument), m_zones(zones)
    {
    }
    int Read(const SFormat& format, const SCoderProfile& profile, CBinStream& stream) override;
    void Write(const SFormat& format, const SCoderProfile& profile, CBinStream& stream) override;

private:
    CLegacyZoneTable* m_zones;
};

class CSectionProgram : public CSectionGBase {
public:
    using CSectionGBase::CSectionGBase;
    int Read(const SFormat& format, const SCoderProfile& profile, CBinStream& stream) override;
    void Write(const SFormat& format, const SCoderProfile& profile, CBinStream& stream) override;
};

class CSectionPreset : public CSectionGBase {
public:
    using CSectionGBase::CSectionGBase;
    int Read(const SFormat& format, const SCoderProfile& profile, CBinStream& stream) override;
    void Write(const SFormat& format, const SCoderProfile& profile, CBinStream& stream) override;
    int GetFoundKind() const { return m_foundKind; }

private:
    int m_foundKind = 0;
};

class CSectionMeta : public CSectionGBase {
public:
    using CSectionGBase::CSectionGBase;
    int Read(const SFormat& format, const SCoderProfile& profile, CBinStream& stream) override;
    void Write(const SFormat& format, const SCoderProfile& profile, CBinStream& stream) override;
};

// Level normalisation of the stroke sections of one file.
struct SNormalisation {
    bool on = true;
    std::int32_t filePeak = 1; // largest absolute peak among the file's strokes; never 0
};

class CSectionStroke : public CSectionBase {
public:
    // For writing a stroke record.
    CSectionStroke(SStrokeRecord& record, const SNormalisation& normalisation);
    // For reading the stroke with the given id.
    CSectionStroke(std::int32_t strokeId, SStrokeInfo& info, SStrokeAudio& audio, SStrokeLayout& layout,
                   CLegacyZoneTable* zones = nullptr);

    int Read(const SFormat& format, const SCoderProfile& profile, CBinStream& stream) override;
    void Write(const SFormat& format, const SCoderProfile& profile, CBinStream& stream) override;
    // After a successful Read: the end of the section's body, which bounds the stroke's data.
    std::uint32_t GetBodyEnd() const { return m_bodyEnd; }

private:
    std::int32_t m_strokeId;
    SStrokeInfo& m_info;
    SStrokeAudio& m_audio;
    SStrokeLayout& m_layout;
    CBinStreamMemory* m_data = nullptr;
    const std::uint32_t* m_dataCrc = nullptr; // the data's CRC-32 when the record knows it
    SNormalisation m_normalisation;
    CLegacyZoneTable* m_zones = nullptr;
    std::uint32_t m_bodyEnd = 0;
};

// Category mapping of the kind-2 category section (version 5).
std::uint32_t MapCategoryForOldFormat(std::uint32_t category);
std::uint32_t MapSubcategoryForOldFormat(std::uint32_t category, std::uint32_t subCategory);

} // namespace Kestor::Codec::VS1
