/*
 * Carries an instrument's preset, program and meta data between memory and tagged sections of a
 * stream. Three section classes each pair a Write with a Read, and the format's kind and revision
 * decide whether a section is written and what its body holds. Write puts the body between the
 * construction of a header writer and its Finish; Read has a section reader check the section,
 * then tests the size and fills a block created in the instrument. Both halves must keep the same
 * field order and widths, as the bodies carry no field markers.
 */
#include "kestor/codec/bin_stream.h"
#include "kestor/codec/coder_profile.h"
#include "kestor/codec/preset_codes.h"
#include "kestor/codec/section.h"
#include "kestor/codec/section_io.h"
#include "kestor/codec/vs1_sections.h"

#include <algorithm>

namespace Kestor::Codec::VS1 {

namespace {
enum class EPresetBody { Codes, Values, Extended, Empty };

// Write and Read both choose the preset layout here, so a section is read back by the rule that
// wrote it. Both refuse kinds outside 1 to 4 first, so the last return is reached only by kind 4.
// Kind 3 changes after revision 11: 11 gives Codes, 12 gives Values.
EPresetBody BodyOf(const SFormat& f)
{
    if (f.kind == 1 || f.kind == 2 || (f.kind == 3 && f.revision <= 11))
        return EPresetBody::Codes;
    if (f.kind == 3)
        return EPresetBody::Values;
    return f.revision >= 4 ? EPresetBody::Extended : EPresetBody::Empty;
}

// Limit in bytes for writing and reading. It is 2 to the 20th, so an accepted length fits the
// 24-bit field that stores it.
constexpr std::uint32_t MAX_PROGRAM_DATA = 1048576;
} // namespace

void CSectionPreset::Write(const SFormat& format, const SCoderProfile& profile, CBinStream& stream)
{
    if (format.kind < 1 || format.kind > 4)
        return;
    CSectionHeaderWriter header(profile, format, PresetId(format), stream);
    const SPresetBlock* block = m_instrument.GetPreset();
    // Without a preset the header is still written and finished, around an empty body.
    if (block) {
        switch (BodyOf(format)) {
        case EPresetBody::Codes:
            for (std::uint32_t c : block->m_codes.m_codes)
                stream.WriteU8(c);
            break;
        case EPresetBody::Values:
            for (std::uint32_t v : block->m_values.m_values)
                stream.WriteU8(v);
            break;
        case EPresetBody::Extended: {
            const SPresetExtended& e = block->m_extended;
            stream.WriteU8(e.m_x[21]);
            stream.WriteU8(e.m_x[23]);
            stream.WriteU8(e.m_e1);
            stream.WriteU8(e.m_e2);
            stream.WriteU8(e.m_mode);
            stream.WriteU8(e.m_e4);
            for (std::uint32_t b : e.m_b)
                stream.WriteU8(b);
            for (int i = 0; i < 3; ++i) {
                stream.WriteU32(e.m_t1[i]);
                stream.WriteU32(e.m_t2[i]);
                stream.WriteU32(e.m_t3[i]);
            }
            for (const auto* u : {&e.m_u1, &e.m_u2, &e.m_u3})
                for (std::uint32_t x : *u)
                    stream.WriteU8(x);
            stream.WriteU8(e.m_f1 ? 1 : 0);
            stream.WriteU8(e.m_e5);
            stream.WriteU8(e.m_f2 ? 1 : 0);
            // Announces the tail that follows: Read takes m_f3 and the nine m_w bytes only when
            // this word is nonzero.
            stream.WriteU32(1);
            stream.WriteU8(e.m_f3 ? 1 : 0);
            for (int i = 0; i < 3; ++i) {
                stream.WriteU8(e.m_w1[i]);
                stream.WriteU8(e.m_w2[i]);
                stream.WriteU8(e.m_w3[i]);
            }
            break;
        }
        case EPresetBody::Empty:
            break;
        }
    }
    header.Finish();
}

int CSectionPreset::Read(const SFormat& format, const SCoderProfile& profile, CBinStream& stream)
{
    if (format.kind < 1 || format.kind > 4)
        return SECTION_BAD_KIND;
    CSectionReader reader(format.kind, stream);
    const int found = reader.CheckSection(Tags::STY, PresetId(format).version, -1);
    if (found != SECTION_OK)
        return found;
    // The kind is recorded and the block created before the body size is tested, so a
    // SECTION_BAD_SIZE return leaves both in place.
    m_foundKind = format.kind;
    SPresetBlock* block = m_instrument.CreatePreset();
    switch (BodyOf(format)) {
    case EPresetBody::Codes: {
        if (reader.GetRemaining() < 9)
            return SECTION_BAD_SIZE;
        SPresetCodes codes;
        for (std::uint32_t& c : codes.m_codes)
            c = stream.ReadU8();
        ToPresetValues(codes, block->m_values);
        ToPresetValuesB(codes, block->m_extended);
        break;
    }
    case EPresetBody::Values:
        if (reader.GetRemaining() < 24)
            return SECTION_BAD_SIZE;
        for (std::uint32_t& v : block->m_values.m_values)
            v = stream.ReadU8();
        ToExtended(block->m_values, block->m_extended);
        ToCodes(block->m_values, block->m_codes);
        break;
    case EPresetBody::Extended: {
        // Six single bytes, 36 bytes of interleaved 32-bit values and three closing bytes make 45
        // of the 91; m_b and the three m_u arrays fill the other 46.
        if (reader.GetRemaining() < 91) // everything up to F2
            return SECTION_BAD_SIZE;
        SPresetExtended& e = block->m_extended;
        e.m_x[21] = stream.ReadU8();
        e.m_x[23] = stream.ReadU8();
        e.m_e1 = stream.ReadU8();
        e.m_e2 = stream.ReadU8();
        e.m_mode = stream.ReadU8();
        e.m_e4 = stream.ReadU8();
        for (std::uint32_t& b : e.m_b)
            b = stream.ReadU8();
        for (int i = 0; i < 3; ++i) {
            e.m_t1[i] = stream.ReadU32();
            e.m_t2[i] = stream.ReadU32();
            e.m_t3[i] = stream.ReadU32();
        }
        for (auto* u : {&e.m_u1, &e.m_u2, &e.m_u3})
            for (std::uint32_t& x : *u)
                x = stream.ReadU8();
        e.m_f1 = stream.ReadU8() != 0;
        e.m_e5 = stream.ReadU8();
        e.m_f2 = stream.ReadU8() != 0;
        // The tail is optional, and the tests must run left to right. The first prevents reading
        // the word when four bytes or fewer remain; the last counts what is left after it, one
        // byte for m_f3 and nine for the m_w arrays. A body of exactly 91 bytes ends at m_f2 and
        // leaves the tail fields untouched.
        if (reader.GetRemaining() > 4 && stream.ReadU32() != 0 && reader.GetRemaining() >= 10) {
            e.m_f3 = stream.ReadU8() == 1;
            for (int i = 0; i < 3; ++i) {
                e.m_w1[i] = stream.ReadU8();
                e.m_w2[i] = stream.ReadU8();
                e.m_w3[i] = stream.ReadU8();
            }
        }
        // ToCodes takes its input from m_values, which this branch does not read from the stream,
        // so CopyBlocks has to run first.
        CopyBlocks(*block);
        ToCodes(block->m_values, block->m_codes);
        break;
    }
    case EPresetBody::Empty:
        break;
    }
    reader.SkipToWordBoundary(profile.bytesPerWord);
    return SECTION_OK;
}

// ---------------------------------------------------------------------------

void CSectionProgram::Write(const SFormat& format, const SCoderProfile& profile, CBinStream& stream)
{
    if (format.kind != 1 && format.kind != 2)
        return;
    const SProgramBlock* program = m_instrument.GetProgram();
    CSectionHeaderWriter header(profile, format, ProgramId(), stream);
    if (program) {
        for (int i = 0; i < 33; ++i)
            stream.WriteU8(static_cast<std::uint8_t>(program->m_name[i]));
        // The cast keeps the bits of a negative value: -1 is stored as 0xFFFFFF, which ReadS24
        // turns back into -1.
        for (std::int32_t p : program->m_values)
            stream.WriteU24(static_cast<std::uint32_t>(p));
        // The stored length comes from GetDataLength while the loop writes the whole of m_data, so
        // the two must agree for Read to find the end.
        CheckRange(program->GetDataLength(), 0, MAX_PROGRAM_DATA);
        stream.WriteU24(static_cast<std::uint32_t>(program->GetDataLength()));
        for (std::uint8_t b : program->m_data)
            stream.WriteU8(b);
    }
    header.Finish();
}

int CSectionProgram::Read(const SFormat& format, const SCoderProfile& profile, CBinStream& stream)
{
    // Write makes no program section for these kinds, so the stream is not touched.
    if (format.kind == 3 || format.kind == 4)
        return SECTION_OK;
    if (format.kind != 1 && format.kind != 2)
        return SECTION_BAD_KIND;
    CSectionReader reader(format.kind, stream);
    const int found = reader.CheckSection(Tags::PAR, ProgramId().version, -1);
    if (found != SECTION_OK)
        return found;
    if (reader.GetRemaining() < 33 + 7 * 3)
        return SECTION_BAD_SIZE;
    SProgramBlock* program = m_instrument.CreateProgram();
    program->m_name.fill(0);
    for (int i = 0; i < 33; ++i)
        program->m_name[i] = static_cast<char>(stream.ReadU8());
    // Read back with their sign, so the defaults of -1 survive a round trip.
    for (std::int32_t& p : program->m_values)
        p = stream.ReadS24();
    const std::uint32_t n = stream.ReadU24();
    // Tested before the vector is sized, because a 24-bit length could ask for up to 16777215
    // bytes. The name and values read above stay in the program when this fails.
    if (n > MAX_PROGRAM_DATA || n > reader.GetRemaining()) {
        reader.SkipToWordBoundary(profile.bytesPerWord);
        return SECTION_BAD_SIZE;
    }
    std::vector<std::uint8_t> data(n);
    for (std::uint8_t& b : data)
        b = stream.ReadU8();
    program->SetData(data.data(), static_cast<std::int32_t>(n));
    reader.SkipToWordBoundary(profile.bytesPerWord);
    return SECTION_OK;
}

// ---------------------------------------------------------------------------

void CSectionMeta::Write(const SFormat& format, const SCoderProfile& profile, CBinStream& stream)
{
    if (format.kind != 3 && format.kind != 4)
        return;
    const std::uint32_t position = stream.GetPosition();
    CSectionHeaderWriter header(profile, format, MetaId(), stream);
    const SMetaInfo* meta = m_instrument.GetMeta();
    if (meta) {
        stream.WriteU16(meta->m_profileId);
        stream.WriteU32(static_cast<std::uint32_t>(meta->m_offset));
        stream.WriteU32(static_cast<std::uint32_t>(meta->m_fillerCount));
        // The filler of the source file, never more than its own count.
        const std::int64_t fill = std::int64_t(meta->m_offset) + meta->m_fillerCount - position;
        // A section that starts later than in the source gives up filler for the distance moved.
        // With m_offset 100 and m_fillerCount 50, a start at 120 gets 100 + 50 - 120 = 30 zeros, a
        // start at 90 gets 50 rather than 60, and a start at 160 gets none.
        const std::int64_t bounded = std::min<std::int64_t>(fill, std::max(meta->m_fillerCount, 0));
        if (bounded > 0)
            WriteZeros(stream, static_cast<std::uint32_t>(bounded));
    } else {
        stream.WriteU16(static_cast<std::uint32_t>(profile.id));
        stream.WriteU32(position);
        stream.WriteU32(0);
    }
    header.Finish();
}

int CSectionMeta::Read(const SFormat& format, const SCoderProfile& profile, CBinStream& stream)
{
    if (format.kind < 1 || format.kind > 4)
        return SECTION_BAD_KIND;
    CSectionReader reader(format.kind, stream);
    const int found = reader.CheckSection(Tags::META, 1, -1);
    if (found != SECTION_OK)
        return found;
    if (reader.GetRemaining() < 10)
        return SECTION_BAD_SIZE;
    SMetaInfo* meta = m_instrument.CreateMeta();
    meta->m_profileId = stream.ReadU16();
    meta->m_offset = static_cast<std::int32_t>(stream.ReadU32());
    const std::uint32_t filler = stream.ReadU32();
    // Only filler that is really in the file counts.
    meta->m_fillerCount = static_cast<std::int32_t>(std::min<std::uint32_t>(filler, reader.GetRemaining()));
    // The stream is left at the first filler byte; the filler itself is not skipped.
    return SECTION_OK;
}

} // namespace Kestor::Codec::VS1
