/*
 * Maps a format description to the section tags and versions, coder profile and file version that
 * belong to it, and recovers that description from a stream. Recognition first sniffs the kind
 * from the leading tag and version, then opens a section reader for that kind and takes the
 * remaining fields from the header body or the map section's version. The version numbers given
 * out for the file header and map are the ones recognition tests, so both sides have to change
 * together. Sniffing and reading both put the stream position back before they return.
 */
#include "kestor/codec/format.h"

#include "kestor/codec/bin_stream.h"
#include "kestor/codec/coder_profile.h"
#include "kestor/codec/section.h"

namespace Kestor::Codec {

namespace {
// A kind outside 1..4 gives version 0.
std::int32_t ByKind(const SFormat& f, std::int32_t k1, std::int32_t k2, std::int32_t k3, std::int32_t k4)
{
    switch (f.kind) {
    case 1:
        return k1;
    case 2:
        return k2;
    case 3:
        return k3;
    case 4:
        return k4;
    default:
        return 0;
    }
}
} // namespace

SSectionId FileHeaderId(const SFormat& f)
{
    if (f.kind == 3 || f.kind == 4)
        return {Tags::VSMP, f.kind == 4 ? 40 : 30, 4};
    // Kinds other than 2, 3 and 4 all get version 8 here, unlike ByKind, which answers 0 for an
    // unknown kind.
    return {Tags::VSS, f.kind == 2 ? 11 : 8, 0};
}

SSectionId CommonId(const SFormat& f)
{
    return {Tags::HDR, ByKind(f, 8, 9, 10, 11), -1};
}
SSectionId CategoryId(const SFormat& f)
{
    return {Tags::CAT, ByKind(f, 4, 5, 7, 7), -1};
}
SSectionId MapId(const SFormat& f)
{
    // Variant counts only for kind 3. ReadFormat takes it back from this number: 12 means variant
    // 0, another version means 1.
    return {Tags::MAP, ByKind(f, 9, 10, f.variant == 0 ? 12 : 14, 21), -1};
}
SSectionId StrokeId(const SFormat& f)
{
    return {Tags::STK, ByKind(f, 8, 9, f.variant == 0 ? 10 : 11, 11), -1};
}
SSectionId PresetId(const SFormat& f)
{
    return {Tags::STY, ByKind(f, 5, 5, 7, 17), -1};
}
SSectionId ProgramId()
{
    return {Tags::PAR, 9, -1};
}
SSectionId MetaId()
{
    return {Tags::META, 1, -1};
}

const SCoderProfile& GetCoderProfile(const SFormat& f)
{
    switch (f.kind) {
    case 1:
    case 2:
        return PROFILE_24;
    case 3:
    case 4:
        // Only kinds 3 and 4 look at wordKind; values other than 1 and 2 fall through to the
        // default profile.
        if (f.wordKind == 1)
            return PROFILE_24;
        if (f.wordKind == 2)
            return f.kind == 3 ? PROFILE_32_KIND3 : PROFILE_32_KIND4;
        return PROFILE_DEFAULT;
    default:
        return PROFILE_DEFAULT;
    }
}

int SniffFormatKind(CBinStream& stream)
{
    const std::uint32_t remembered = stream.GetPosition();
    int kind = 0;
    // The longer header start needs 8 bytes, a 4-byte tag and a 4-byte version; a shorter stream
    // stays kind 0.
    if (stream.GetSize() >= 8) {
        stream.Seek(0);
        if (stream.ReadU32() == static_cast<std::uint32_t>(Tags::VSMP)) {
            const std::uint32_t version = stream.ReadU32();
            kind = version == 40 ? 4 : version == 30 ? 3 : 0;
        } else {
            // The first test has consumed four bytes, while this tag has three and a 16-bit
            // version after it, so reading starts over.
            stream.Seek(0);
            if (stream.ReadU24() == static_cast<std::uint32_t>(Tags::VSS)) {
                const std::uint32_t version = stream.ReadU16();
                kind = version == 11 ? 2 : version == 8 ? 1 : 0;
            }
        }
    }
    stream.Seek(remembered);
    return kind;
}

bool ReadFormat(CBinStream& stream, SFormat& format)
{
    const std::uint32_t remembered = stream.GetPosition();
    // Cleared first, so a failed read leaves a default format and not the caller's old values.
    format = SFormat{};
    const int kind = SniffFormatKind(stream);
    bool ok = false;
    CSectionReader reader(kind, stream);
    if (reader.IsValid()) {
        const std::int32_t tag = reader.GetTag();
        const std::int32_t version = reader.GetVersion();
        if (tag == Tags::VSMP && (version == 40 || version == 30)) {
            stream.Seek(reader.GetBodyStart());
            SFormat found;
            found.kind = version == 40 ? 4 : 3;
            found.wordKind = stream.ReadU16();
            found.revision = stream.ReadU16();
            if (found.kind == 4) {
                ok = true;
            } else {
                // The header does not tell the variant, so a second reader looks for the map
                // section. Without one, a kind 3 stream is refused and the fields already read are
                // discarded.
                CSectionReader maps(kind, stream);
                if (maps.FindSection(Tags::MAP)) {
                    found.variant = maps.GetVersion() == 12 ? 0 : 1;
                    ok = true;
                }
            }
            if (ok)
                format = found;
        } else if (tag == Tags::VSS && version == 11) {
            format = SFormat{2, 0, 1, 0};
            ok = true;
        } else if (tag == Tags::VSS && version == 8) {
            format = SFormat{1, 0, 1, 0};
            ok = true;
        }
    }
    stream.Seek(remembered);
    return ok;
}

SFormat ReadFormat(CBinStream& stream)
{
    SFormat format;
    // The success flag is dropped: an unrecognised stream yields a default SFormat.
    ReadFormat(stream, format);
    return format;
}

std::int32_t GetFileVersion(const SFormat& format, std::uint32_t nameVersion)
{
    // The kind supplies the hundreds: nameVersion 5 gives 305 for kind 3. Kind 1 ignores it and
    // answers 8.
    const auto v = static_cast<std::int32_t>(nameVersion);
    switch (format.kind) {
    case 1:
        return 8;
    case 2:
        return 200 + v;
    case 3:
        return 300 + v;
    case 4:
        return 400 + v;
    default:
        return 0;
    }
}

} // namespace Kestor::Codec
