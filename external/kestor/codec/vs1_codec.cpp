/*
 * Turns an instrument and its strokes into a sample-library file and back. Encoding starts with
 * WriteHeader, which builds the sections around the strokes in memory and makes one record per
 * stroke id; EncodeStroke fills the records and Finish assembles the file. If StartOutput is
 * called before the strokes are coded, StrokeCoded writes their sections as they become due and
 * Finish adds only what is left. Decoding runs ReadHeader, then DecodeStroke for the strokes the
 * map named, then Finish, which completes the instrument and clears the run's state.
 */
#include "kestor/codec/vs1_codec.h"

#include "kestor/codec/block_coder.h"
#include "kestor/codec/coder_profile.h"
#include "kestor/codec/section.h"
#include "kestor/codec/smp_reader.h"
#include "kestor/codec/smp_stream.h"
#include "kestor/codec/vs1_sections.h"
#include "protocol/crc.h"

#include <algorithm>
#include <cstdlib>

namespace Kestor::Codec {

// The result is never null: a kind outside 1 to 4 gets an encoder whose methods do nothing, so
// callers need no special case.
std::unique_ptr<CSmpEncode> CreateEncoder(const SFormat& format, const SEncoderOptions& options,
                                          CProgress* progress)
{
    if (format.kind >= 1 && format.kind <= 4)
        return std::make_unique<VS1::CEncode>(format, options, progress);
    return std::make_unique<Void::CEncode>();
}

std::unique_ptr<CSmpDecode> CreateDecoder(const SFormat& format, const wxString& name)
{
    if (format.kind >= 1 && format.kind <= 4)
        return std::make_unique<VS1::CDecode>(name);
    return std::make_unique<Void::CDecode>();
}

} // namespace Kestor::Codec

namespace Kestor::Codec::VS1 {

// Without a caller's progress object the encoder reports to its own. A caller's object is held by
// reference and must outlive the encoder.
CEncode::CEncode(const SFormat& format, const SEncoderOptions& options, CProgress* progress)
    : m_format(format), m_profile(GetCoderProfile(format)), m_options(options),
      m_progress(progress ? *progress : m_ownProgress), m_zones(format)
{
}

// Starts a run and clears the output state of the previous one. The instrument is kept by pointer,
// so it must stay alive until Finish.
void CEncode::WriteHeader(SInstrument& instrument)
{
    m_instrument = &instrument;
    m_output = nullptr;
    m_checksummedOutput = false;
    m_writing = false;
    m_writeFailed = false;
    m_progress.Reset();
    const SKeyMap& map = instrument.GetKeyMap();
    m_records.clear();
    // Layers that share a stroke id end up with one record, so the stroke is written once. The map
    // gains no entries after this, which keeps m_due valid during the run.
    for (int i = 0; i < map.GetLayerCount(); ++i)
        m_records[map.GetLayer(i).m_strokeId] = std::make_unique<SStrokeRecord>();
    m_header = std::make_unique<CBinStreamMemory>();
    // Sections that follow the strokes are built now but kept apart until Finish appends them.
    m_closing = std::make_unique<CBinStreamMemory>();

    auto section = [&](const char* text, CSectionBase&& s, CBinStream& stream) {
        m_progress.SetText(text);
        // Several sections share a stream, so each one's size is the difference between positions.
        const std::uint32_t before = stream.GetPosition();
        s.Write(m_format, m_profile, stream);
        m_progress.AddOutputBytes(static_cast<std::int32_t>(stream.GetPosition() - before));
    };
    section("Build VSMP Section\n", CSectionVSMP(instrument), *m_header);
    section("Build Common Section\n", CSectionCommon(instrument), *m_header);
    if (m_format.kind != 1 && instrument.HasCategory())
        section("Build Category Section\n", CSectionCategory(instrument), *m_header);
    section("Build Map Section\n", CSectionMap(instrument), *m_header);
    if (instrument.HasPreset())
        section("Build Preset Section\n", CSectionPreset(instrument), *m_closing);
    if (m_format.kind == 1 && instrument.HasProgram())
        section("Build Program Section\n", CSectionProgram(instrument), *m_closing);
}

// Works on the stroke's own record and on local objects; the map is only searched, never extended,
// so an unknown id throws instead of creating a record.
void CEncode::EncodeStroke(const SStrokeInfo& info, CSmpStream& samples)
{
    const auto found = m_records.find(info.m_id);
    if (m_instrument == nullptr || found == m_records.end())
        throw CSmpEncode::UNKNOWN_STROKE;
    SStrokeRecord& record = *found->second;
    // Each stroke reads with the run's settings; a converted file keeps its resolution.
    SCoderSettings settings;
    settings.targetResolution = m_options.startResolution;
    // An instrument with a nonzero converter id is always coded with shift mode 0, whatever the
    // options say.
    settings.shiftMode = m_instrument->GetHeader().GetConverterId() != 0 ? 0 : m_options.shiftMode;
    CSmpReader reader(samples, 16384, settings);
    record.m_info = info;
    record.m_audio = samples.GetInfo();
    // This also drops the peak that StartOutput stored; the normalisation has been computed from
    // it by then.
    record.m_layout = SStrokeLayout{};
    record.m_data = std::make_unique<CBinStreamMemory>();
    // Cleared first, so a stroke coded again can't keep the checksum of its earlier data.
    record.m_dataCrcKnown = false;
    CStrokeEncoder encoder(m_profile, m_options, m_progress);
    encoder.Encode(reader, info, *record.m_data, record.m_layout);
    // A file that keeps a checksum takes this from here instead of reading
    // the blocks again on the thread that writes it.
    if (m_checksummedOutput) {
        record.m_dataCrc = Druvo::CRC::CCRC32(record.m_data->GetData(), record.m_data->GetSize()).GetValue();
        record.m_dataCrcKnown = true;
    }
}

// Needs the peaks in all records: StartOutput fills them in beforehand, while Finish relies on the
// strokes having been coded.
SNormalisation CEncode::MakeNormalisation() const
{
    SNormalisation normalisation;
    std::int32_t peak = 0;
    for (const auto& [id, record] : m_records) {
        // Compares magnitudes but keeps the sign: peaks of 1200 and -3000 give -3000. Widening to
        // 64 bits matters because the magnitude of the lowest 32-bit value doesn't fit in 32 bits.
        if (std::abs(std::int64_t(record->m_layout.peak)) > std::abs(std::int64_t(peak)))
            peak = record->m_layout.peak;
    }
    // Silent strokes, or no strokes, would leave 0, which filePeak must never be.
    normalisation.filePeak = peak == 0 ? 1 : peak;
    normalisation.on = m_instrument->GetHeader().GetConverterId() == 0;
    return normalisation;
}

// Call it after WriteHeader and before any stroke is coded. Without a header it leaves m_output
// null, and StrokeCoded then does nothing.
void CEncode::StartOutput(CBinStream& out, const std::vector<SStrokeSamples>& strokes)
{
    if (!m_instrument || !m_header)
        return;
    out.AppendStream(*m_header);
    m_output = &out;
    m_checksummedOutput = out.KeepsChecksum();
    // Every stroke's peak is known before it is coded (the reader scales the
    // stream's peak), so the sections can be written as their strokes finish.
    for (const auto& [id, samples] : strokes) {
        const auto found = m_records.find(id);
        if (found != m_records.end() && samples)
            found->second->m_layout.peak = CSmpReader::ScaledPeak(samples->GetInfo(), m_options.startResolution);
    }
    m_normalisation = MakeNormalisation();
    m_coded.clear();
    // The map sorts ids upwards, so walking it backwards writes the sections in descending id
    // order.
    m_due = m_records.rbegin();
}

// Marks a stroke as coded and writes every section that has become due. With ids 1, 2 and 3,
// finishing 1 first writes nothing, finishing 3 writes 3, and finishing 2 then writes 2 and 1.
void CEncode::StrokeCoded(std::int32_t strokeId)
{
    std::unique_lock<std::mutex> lock(m_writeLock);
    if (!m_output)
        return;
    m_coded.insert(strokeId);
    if (m_writing || m_writeFailed)
        return; // the thread writing now takes this section in its turn
    m_writing = true;
    try {
        // Tested under the lock on each pass, so strokes marked during the last write are picked
        // up here.
        while (m_due != m_records.rend() && m_coded.count(m_due->first)) {
            SStrokeRecord& record = *m_due->second;
            // The record is complete (its stroke was coded before it was
            // marked) and no other thread writes while this one does.
            lock.unlock();
            // Written without the lock, so other threads can mark their strokes meanwhile;
            // m_writing keeps them from writing.
            WriteStroke(*m_output, record);
            lock.lock();
            ++m_due;
        }
    } catch (...) {
        // WriteStroke throws with the lock released, but the flags below may only change under it.
        if (!lock.owns_lock())
            lock.lock();
        m_writeFailed = true;
        m_writing = false;
        throw;
    }
    // Still under the lock since the loop's last test, so no stroke can be marked in between and
    // left without a writer.
    m_writing = false;
}

void CEncode::WriteStroke(CBinStream& out, SStrokeRecord& record)
{
    m_progress.SetText("Build Stroke Section\n");
    const std::uint32_t before = out.GetPosition();
    CSectionStroke(record, m_normalisation).Write(m_format, m_profile, out);
    m_progress.AddOutputBytes(static_cast<std::int32_t>(out.GetPosition() - before));
    record.m_data.reset(); // written: its block goes back for the next stroke
}

// Takes no lock although it uses m_due, so no StrokeCoded call may still be running.
void CEncode::Finish(CBinStream& out)
{
    if (!m_instrument || !m_header)
        return;
    // StartOutput was not used: nothing is in the output yet, so the header and all strokes are
    // written here.
    if (!m_output) {
        // Size the output once: the sections around the strokes' data take a few KiB each.
        std::uint64_t expected =
            std::uint64_t(out.GetPosition()) + m_header->GetSize() + m_closing->GetSize() + 65536;
        for (const auto& [id, record] : m_records)
            expected += (record->m_data ? record->m_data->GetSize() : 0) + 4096;
        // The reservation only saves regrowth; a total beyond 32 bits skips it.
        if (expected <= 0xFFFFFFFFull)
            out.Reserve(static_cast<std::uint32_t>(expected));
        out.AppendStream(*m_header);
        m_normalisation = MakeNormalisation();
        m_due = m_records.rbegin();
    }
    // Continues at the first section not yet written, or at the highest id if StartOutput was not
    // used.
    for (; m_due != m_records.rend(); ++m_due)
        WriteStroke(out, *m_due->second);
    out.AppendStream(*m_closing);
    if (m_format.kind == 3 || m_format.kind == 4)
        CSectionMeta(*m_instrument).Write(m_format, m_profile, out);
    // This invalidates m_due; the null m_output below stops StrokeCoded before it could use it.
    // The null header makes a second Finish return at once.
    m_records.clear();
    m_header.reset();
    m_closing.reset();
    m_output = nullptr;
    m_coded.clear();
}

// ---------------------------------------------------------------------------

CDecode::CDecode(const wxString& name)
    : m_name(name), m_profile(&GetCoderProfile(SFormat{})), m_zones(SFormat{})
{
}

// The format comes first because the profile, the zone table and every section read depend on it.
// Common and map sections are required; category, program and preset may be missing, but a damaged
// one fails the file.
void CDecode::ReadHeader(CBinStream& stream, SInstrument& instrument)
{
    if (!ReadFormat(stream, m_format))
        throw CSmpDecode::DECODE_ERROR;
    m_profile = &GetCoderProfile(m_format);
    m_zones.Reset(m_format);
    if (CSectionCommon(instrument, m_name, &m_zones).Read(m_format, *m_profile, stream) != SECTION_OK)
        throw CSmpDecode::DECODE_ERROR;
    const int category = CSectionCategory(instrument).Read(m_format, *m_profile, stream);
    if (category != SECTION_OK && category != SECTION_MISSING)
        throw CSmpDecode::DECODE_ERROR;
    if (CSectionMap(instrument, &m_zones).Read(m_format, *m_profile, stream) != SECTION_OK)
        throw CSmpDecode::DECODE_ERROR;
    const SKeyMap& map = instrument.GetKeyMap();
    m_strokes.clear();
    for (int i = 0; i < map.GetLayerCount(); ++i)
        m_strokes.insert(map.GetLayer(i).m_strokeId);
    // What DecodeStroke reads is settled: the format, the profile, the
    // strokes and the zones (which the sections below leave alone).
    StrokesKnown();
    if (m_format.kind == 1) {
        const int program = CSectionProgram(instrument).Read(m_format, *m_profile, stream);
        if (program != SECTION_OK && program != SECTION_MISSING)
            throw CSmpDecode::DECODE_ERROR;
    }
    CSectionPreset preset(instrument);
    const int result = preset.Read(m_format, *m_profile, stream);
    // Stored before the result is checked, so it is set even when the section is missing.
    instrument.GetHeader().SetPresetSource(preset.GetFoundKind());
    if (result != SECTION_OK && result != SECTION_MISSING)
        throw CSmpDecode::DECODE_ERROR;
}

// Reads the stroke's section first, since that supplies the layout and the body end that bound the
// block decoder. An id the map did not name is refused even if its section reads well.
void CDecode::DecodeStroke(std::int32_t strokeId, CBinStream& stream, SStrokeInfo& info, CSmpStream& sink)
{
    SStrokeAudio audio;
    SStrokeLayout layout;
    CSectionStroke section(strokeId, info, audio, layout, &m_zones);
    if (section.Read(m_format, *m_profile, stream) != SECTION_OK || m_strokes.count(strokeId) == 0)
        throw CSmpDecode::DECODE_ERROR;
    CBlockDecoder decoder(*m_profile, audio.m_channels);
    const SDecodedPositions found = decoder.DecodeStroke(stream, layout, section.GetBodyEnd(), sink);
    const std::int32_t peak = found.peak;
    const std::int32_t ch = audio.m_channels;
    // Negative positions become 0.
    const auto at = [](std::int32_t position) { return std::max(position, 0); };
    audio.m_bits = 14;
    audio.m_secondStart = at(found.secondStart);
    audio.m_playEnd = at(found.end);
    audio.m_loopStart = at(found.loopStart);
    // Two peaks are kept: the one from the section's layout and the one found while decoding.
    audio.m_peak = layout.peak;
    audio.m_emphasisPeak = peak;
    if (info.m_loopEnabled) {
        // Both ends move back by 5 samples per channel, so the loop keeps its length unless
        // clamped: in stereo, 1000 to 5000 becomes 990 to 4990.
        audio.m_loopStart = std::max(audio.m_loopStart - 5 * ch, 0);
        audio.m_playEnd = std::max(audio.m_playEnd - 5 * ch, 0);
    } else {
        // Without a loop, the start is set one least segment before the end, or to 0 when the
        // stroke is shorter.
        audio.m_loopStart = std::max(audio.m_playEnd - m_profile->LeastSegment(ch), 0);
    }
    sink.SetInfo(audio);
}

// Runs after the strokes because the legacy zones of kinds 1 and 2 are built from the table the
// section reads were given. For kinds 3 and 4 the meta section's result is ignored, so a missing
// one does not fail the file.
void CDecode::Finish(CBinStream& stream, SInstrument& instrument)
{
    if (m_format.kind == 1 || m_format.kind == 2)
        m_zones.BuildZones(instrument);
    else if (m_format.kind == 3 || m_format.kind == 4)
        CSectionMeta(instrument).Read(m_format, *m_profile, stream);
    // With the ids gone, DecodeStroke throws until ReadHeader has run again.
    m_strokes.clear();
    m_zones.Reset(m_format);
}

} // namespace Kestor::Codec::VS1
