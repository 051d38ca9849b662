/*
 * Writes and reads the file header, common header and category sections of the four container
 * kinds. Each writer opens a section header, emits the fields that format.kind calls for and then
 * calls Finish; each reader rejects a kind outside 1..4 before it touches the stream and reports
 * problems through its return code. Nothing in a body names its fields, so their order and widths
 * in a Write must match the Read of the same kind. For kinds 1 and 2 the common reader also resets
 * the legacy zone table, so zone entries may only be added after it has run.
 */
#include "kestor/codec/bin_stream.h"
#include "kestor/codec/coder_profile.h"
#include "kestor/codec/sample_file_name.h"
#include "kestor/codec/section.h"
#include "kestor/codec/section_io.h"
#include "kestor/codec/value_conversions.h"
#include "kestor/codec/vs1_sections.h"

#include <algorithm>
#include <cmath>

namespace Kestor::Codec::VS1 {

void WriteGainQ20(CBinStream& stream, double db)
{
    CheckNumber(db);
    const std::int32_t q = DbToQ20(db);
    // The field is an unsigned 24-bit number, so anything outside 0 to 0xFFFFFF has to be caught
    // before the write.
    CheckRange(q, 0, 0xFFFFFF);
    stream.WriteU24(static_cast<std::uint32_t>(q));
}

double ReadGainQ20(CBinStream& stream)
{
    return Q20ToDb(static_cast<std::int32_t>(stream.ReadU24()));
}

void WriteDetuneQ8(CBinStream& stream, std::int32_t cents)
{
    const std::int64_t q = CentsToQ8(cents);
    CheckRange(q, -0x800000, 0x7FFFFF);
    // A negative value is passed on as its two's complement bits, -256 as 0xFFFFFF00, and ReadS24
    // brings the sign back.
    stream.WriteU24(static_cast<std::uint32_t>(q));
}

std::int32_t ReadDetuneQ8(CBinStream& stream)
{
    return Q8ToCents(stream.ReadS24());
}

// Fills exactly 33 bytes: up to 32 characters, then zeros, so at least one zero ends the text.
// "abc" gives 3 characters and 30 zeros; longer text is cut, and a character above 127 becomes
// '_'.
void WriteTextField(CBinStream& stream, const wxString& text)
{
    int written = 0;
    for (wxString::const_iterator it = text.begin(); it != text.end() && written < 32; ++it, ++written) {
        const wxUniChar c = *it;
        stream.WriteU8(c.GetValue() > 127 ? '_' : static_cast<std::uint32_t>(c.GetValue()));
    }
    WriteZeros(stream, static_cast<std::uint32_t>(33 - written));
}

wxString ReadTextField(CBinStream& stream)
{
    // Only 32 bytes are stored, so the last element stays zero and ends the string whatever the
    // stream holds.
    char bytes[33] = {};
    for (int i = 0; i < 32; ++i)
        bytes[i] = static_cast<char>(stream.ReadU8());
    stream.ReadU8();
    wxString text(bytes, wxConvLocal);
    // The conversion yields an empty string when the bytes do not fit the current locale; taking
    // them as 8-bit data then keeps the name from being lost.
    if (text.empty() && bytes[0] != 0)
        text = wxString::From8BitData(bytes);
    return text;
}

void WriteZeros(CBinStream& stream, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i)
        stream.WriteU8(0);
}

void Skip(CBinStream& stream, std::uint32_t count)
{
    stream.Seek(stream.GetPosition() + count);
}

// ---------------------------------------------------------------------------

void CSectionVSMP::Write(const SFormat& format, const SCoderProfile& profile, CBinStream& stream)
{
    CSectionHeaderWriter header(profile, format, FileHeaderId(format), stream);
    // These two numbers make up the 4-byte body of kinds 3 and 4; kinds 1 and 2 leave it empty.
    // Read compares the size with the one from FileHeaderId.
    if (format.kind == 3 || format.kind == 4) {
        stream.WriteU16(static_cast<std::uint32_t>(profile.id));
        stream.WriteU16(static_cast<std::uint32_t>(format.revision));
    }
    header.Finish();
}

int CSectionVSMP::Read(const SFormat& format, const SCoderProfile& profile, CBinStream& stream)
{
    if (format.kind < 1 || format.kind > 4)
        return SECTION_BAD_KIND;
    CSectionReader reader(format.kind, stream);
    const SSectionId id = FileHeaderId(format);
    if (!reader.IsValid() || reader.GetTag() != id.tag)
        return SECTION_MISSING;
    if (reader.GetVersion() != id.version)
        return SECTION_BAD_VERSION;
    stream.Seek(reader.GetBodyStart());
    if (format.kind >= 3) {
        if (stream.ReadU16() != profile.id)
            return SECTION_BAD_VERSION;
        stream.ReadU16();
    }
    return reader.GetSize() == static_cast<std::uint32_t>(id.size) ? SECTION_OK : SECTION_BAD_SIZE;
}

// ---------------------------------------------------------------------------

void CSectionCommon::Write(const SFormat& format, const SCoderProfile& profile, CBinStream& stream)
{
    const SInstrumentHeader& h = m_instrument.GetHeader();
    CSectionHeaderWriter header(profile, format, CommonId(format), stream);
    // Kind 1 takes 18 bytes and stores no names, kind 2 takes 111, and kinds 3 and 4 take 109; the
    // three text fields account for 99 of these.
    switch (format.kind) {
    case 1:
        stream.WriteU24(h.GetAppVersion());
        stream.WriteU24(h.GetAppBuild());
        stream.WriteU24(0);
        stream.WriteU8(static_cast<std::uint32_t>(CLegacyZoneTable::ModeByteFor(m_instrument.GetKeyMap())));
        stream.WriteU16(0);
        stream.WriteU24(0);
        stream.WriteU24(0);
        break;
    case 2:
        stream.WriteU24(h.GetAppVersion());
        stream.WriteU24(h.GetAppBuild());
        stream.WriteU24(h.GetNameVersion());
        stream.WriteU8(h.GetFlags());
        stream.WriteU16(0);
        WriteTextField(stream, h.GetNameMain());
        WriteTextField(stream, h.GetNameSub());
        WriteTextField(stream, h.GetNameAux());
        break;
    case 3:
    case 4:
        stream.WriteU8(h.GetConverterId());
        stream.WriteU16(h.GetConverterBuild());
        stream.WriteU24(h.GetAppBuild());
        stream.WriteU24(h.GetNameVersion());
        stream.WriteU8(h.GetFlags());
        WriteTextField(stream, h.GetNameMain());
        WriteTextField(stream, h.GetNameSub());
        WriteTextField(stream, h.GetNameAux());
        break;
    default:
        break;
    }
    header.Finish();
}

int CSectionCommon::Read(const SFormat& format, const SCoderProfile& profile, CBinStream& stream)
{
    if (format.kind < 1 || format.kind > 4)
        return SECTION_BAD_KIND;
    CSectionReader reader(format.kind, stream);
    const std::int32_t version = CommonId(format).version;
    const int found = reader.CheckSection(Tags::HDR, version, -1);
    if (found != SECTION_OK)
        return found;
    // Must come before the mode byte is stored below, since Reset puts it back to 0.
    if ((format.kind == 1 || format.kind == 2) && m_zones)
        m_zones->Reset(format);
    SInstrumentHeader& h = m_instrument.GetHeader();
    switch (format.kind) {
    case 1: {
        // Read into a variable first: C++ does not fix the order in which call arguments are
        // evaluated, so two reads inside one call could swap the numbers.
        std::uint32_t v = stream.ReadU24();
        h.SetVersions(v, stream.ReadU24());
        stream.ReadU24();
        const std::uint8_t mode = stream.ReadU8();
        if (m_zones)
            m_zones->SetModeByte(mode);
        Skip(stream, 2 + 3 + 3);
        // The placeholder marks a part that the file name did not supply. Such a part keeps the
        // name already in the header, and a minor number of -1 likewise leaves the name version
        // alone.
        wxString main = "XXXXXXXX", sub = main, aux = main;
        int major = -1, minor = -1;
        if (SplitSampleFileName(m_fileName, main, sub, aux, major, minor)) {
            h.SetNames(main != "XXXXXXXX" ? main : h.GetNameMain(), sub != "XXXXXXXX" ? sub : h.GetNameSub(),
                       aux != "XXXXXXXX" ? aux : h.GetNameAux(), false);
            if (minor != -1)
                h.SetNameVersion(static_cast<std::uint32_t>(minor));
        }
        // SetNames clears this flag too, but it is not reached when the file name cannot be split.
        h.SetInstrumentFlag(false);
        break;
    }
    case 2: {
        std::uint32_t v = stream.ReadU24();
        h.SetVersions(v, stream.ReadU24());
        h.SetNameVersion(stream.ReadU24());
        h.SetFlags(stream.ReadU8());
        stream.ReadU16();
        const wxString main = ReadTextField(stream);
        const wxString sub = ReadTextField(stream);
        const wxString aux = ReadTextField(stream);
        // SetFlags has just stored the whole flag byte, so its bit 0 is handed back here; a
        // constant would overwrite what the file said.
        h.SetNames(main, sub, aux, h.GetInstrumentFlag());
        if (h.GetNameVersion() == 0) {
            wxString m, s, a;
            int major = -1, minor = -1;
            if (SplitSampleFileName(m_fileName, m, s, a, major, minor) && minor != -1)
                h.SetNameVersion(static_cast<std::uint32_t>(minor));
        }
        break;
    }
    default: {
        const std::int32_t id = stream.ReadU8();
        const std::int32_t build = stream.ReadU16();
        h.SetConverter({id, build});
        h.SetVersions(h.GetAppVersion(), stream.ReadU24());
        h.SetNameVersion(stream.ReadU24());
        h.SetFlags(stream.ReadU8());
        const wxString main = ReadTextField(stream);
        const wxString sub = ReadTextField(stream);
        const wxString aux = ReadTextField(stream);
        h.SetNames(main, sub, aux, h.GetInstrumentFlag());
        break;
    }
    }
    // A body need not fill whole words: the 109 bytes of kind 3 leave one byte over with words of
    // 3 bytes as well as of 4.
    reader.SkipToWordBoundary(profile.bytesPerWord);
    return SECTION_OK;
}

// ---------------------------------------------------------------------------

std::uint32_t MapCategoryForOldFormat(std::uint32_t category)
{
    // Folds three categories into ones used for kind 2. The step cannot be undone: a 16 is written
    // as 14 and reads back as 14.
    switch (category) {
    case 16:
        return 14;
    case 17:
        return 7;
    case 18:
        return 12;
    default:
        return category;
    }
}

std::uint32_t MapSubcategoryForOldFormat(std::uint32_t category, std::uint32_t subCategory)
{
    // Expects the category before folding. Category 17 with subcategory 4 is written as 7 and 0,
    // while 18 with 2 becomes 12 and 2; given the folded 7, this test would miss the first case.
    if (category == 16 || category == 17 || (category == 10 && subCategory >= 3 && subCategory <= 7))
        return 0;
    return subCategory;
}

void CSectionCategory::Write(const SFormat& format, const SCoderProfile& profile, CBinStream& stream)
{
    CSectionHeaderWriter header(profile, format, CategoryId(format), stream);
    // May be null; the section is then still written, with an empty body.
    const SCategoryInfo* c = m_instrument.GetCategory();
    if (c && format.kind == 2) {
        stream.WriteU8(MapCategoryForOldFormat(c->m_category));
        stream.WriteU8(MapSubcategoryForOldFormat(c->m_category, c->m_subCategory));
        stream.WriteU8(c->m_timbre);
        stream.WriteU8(c->m_envelope);
        stream.WriteU8(c->m_motion);
        for (const std::string* text : {&c->m_production, &c->m_origin}) {
            const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(text->size(), 64));
            stream.WriteU8(n);
            for (std::uint32_t i = 0; i < n; ++i)
                stream.WriteU8(static_cast<std::uint8_t>((*text)[i]));
        }
    } else if (c && (format.kind == 3 || format.kind == 4)) {
        stream.WriteU8(c->m_category);
        stream.WriteU8(c->m_subCategory);
        stream.WriteU16(0);
        stream.WriteU32(0);
    }
    header.Finish();
}

int CSectionCategory::Read(const SFormat& format, const SCoderProfile& profile, CBinStream& stream)
{
    if (format.kind < 1 || format.kind > 4)
        return SECTION_BAD_KIND;
    if (format.kind == 1) {
        SCategoryInfo* c = m_instrument.CreateCategory();
        c->m_category = 14;
        c->m_subCategory = 0;
        return SECTION_OK;
    }
    CSectionReader reader(format.kind, stream);
    const int found = reader.CheckSection(Tags::CAT, CategoryId(format).version, -1);
    if (found != SECTION_OK)
        return found;
    // Created only once the section has passed its check, so a missing section adds no category to
    // the instrument.
    SCategoryInfo* c = m_instrument.CreateCategory();
    c->m_category = stream.ReadU8();
    c->m_subCategory = stream.ReadU8();
    if (format.kind == 2) {
        c->m_timbre = stream.ReadU8();
        c->m_envelope = stream.ReadU8();
        c->m_motion = stream.ReadU8();
        for (std::string* text : {&c->m_production, &c->m_origin}) {
            const std::uint32_t n = stream.ReadU8();
            // The length byte comes from the file and can claim up to 255, so it is held against
            // what the section has left.
            if (n > reader.GetRemaining())
                return SECTION_BAD_SIZE;
            text->clear();
            for (std::uint32_t i = 0; i < n; ++i)
                text->push_back(static_cast<char>(stream.ReadU8()));
        }
    }
    reader.SkipToWordBoundary(profile.bytesPerWord);
    return SECTION_OK;
}

} // namespace Kestor::Codec::VS1
