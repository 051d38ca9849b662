// The sample-library encoder and decoder of format kinds 1 to 4, and the codecs
// that do nothing for any other kind. All run state (coder settings, file peak,
// legacy zones) belongs to one encoder or decoder object.
#pragma once

#include "kestor/codec/bin_stream.h"
#include "kestor/codec/format.h"
#include "kestor/codec/instrument.h"
#include "kestor/codec/progress.h"
#include "kestor/codec/smp_decode.h"
#include "kestor/codec/smp_encode.h"
#include "kestor/codec/stroke_encoder.h"
#include "kestor/codec/vs1_sections.h"

#include <wx/string.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace Kestor::Codec::VS1 {

class CEncode : public CSmpEncode {
public:
    CEncode(const SFormat& format, const SEncoderOptions& options, CProgress* progress);

    void WriteHeader(SInstrument& instrument) override;
    void EncodeStroke(const SStrokeInfo& info, CSmpStream& samples) override;
    void Finish(CBinStream& out) override;
    void StartOutput(CBinStream& out, const std::vector<SStrokeSamples>& strokes) override;
    void StrokeCoded(std::int32_t strokeId) override;

    const SFormat& GetFormat() const { return m_format; }
    const SCoderProfile& GetProfile() const { return m_profile; }

private:
    // File peak and level normalisation of the stroke sections.
    SNormalisation MakeNormalisation() const;
    // Writes the next stroke section due.
    void WriteStroke(CBinStream& out, SStrokeRecord& record);

    SFormat m_format;
    const SCoderProfile& m_profile;
    SEncoderOptions m_options;
    CProgress m_ownProgress;
    CProgress& m_progress;
    SInstrument* m_instrument = nullptr;
    std::map<std::int32_t, std::unique_ptr<SStrokeRecord>> m_records;
    std::unique_ptr<CBinStreamMemory> m_header;
    std::unique_ptr<CBinStreamMemory> m_closing;
    CLegacyZoneTable m_zones;
    // While the file is written as strokes finish: where it goes, the
    // sections' normalisation (both set before any stroke is coded), and,
    // under m_writeLock, the strokes coded, the next section due and whether
    // a thread is writing sections now or a section failed.
    CBinStream* m_output = nullptr;
    bool m_checksummedOutput = false;
    SNormalisation m_normalisation;
    std::mutex m_writeLock;
    std::set<std::int32_t> m_coded;
    std::map<std::int32_t, std::unique_ptr<SStrokeRecord>>::reverse_iterator m_due;
    bool m_writing = false;
    bool m_writeFailed = false;
};

class CDecode : public CSmpDecode {
public:
    explicit CDecode(const wxString& name);

    void ReadHeader(CBinStream& stream, SInstrument& instrument) override;
    void DecodeStroke(std::int32_t strokeId, CBinStream& stream, SStrokeInfo& info,
                      CSmpStream& sink) override;
    void Finish(CBinStream& stream, SInstrument& instrument) override;

    const SFormat& GetFormat() const { return m_format; }

private:
    wxString m_name;
    SFormat m_format;
    const SCoderProfile* m_profile;
    std::set<std::int32_t> m_strokes;
    CLegacyZoneTable m_zones;
};

} // namespace Kestor::Codec::VS1

namespace Kestor::Codec::Void {

class CEncode : public CSmpEncode {
public:
    void WriteHeader(SInstrument&) override {}
    void EncodeStroke(const SStrokeInfo&, CSmpStream&) override {}
    void Finish(CBinStream&) override {}
};

class CDecode : public CSmpDecode {
public:
    void ReadHeader(CBinStream&, SInstrument&) override {}
    void DecodeStroke(std::int32_t, CBinStream&, SStrokeInfo&, CSmpStream&) override {}
    void Finish(CBinStream&, SInstrument&) override {}
};

} // namespace Kestor::Codec::Void
