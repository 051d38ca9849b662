// The blocks of the instrument's embedded program, preset and style.
#include <cstring>
#include <vector>

#include "project/embedded_blocks.h"
#include "project/file/block_support.h"
#include "project/file/param_lines.h"
#include "project/file/project_blocks.h"
#include "project/file/project_file.h"
#include "project/file/project_file_context.h"
#include "project/param_tables.h"

namespace Project {

namespace {

// The preset lines of ids 7 and 8 appeared in versions 26 and 27.
constexpr int32_t kAtkVelocityAmountVersion = 26;
constexpr int32_t kVm3SlowAttackModeVersion = 27;

// The style values in the order of the "marlo_style" block.
const char* const kStyleFileOrder[] = {
    "attack1",  "attack2",   "decay1",    "decay2", "sustain",  "release1",  "release2", "release3",
    "release4", "fltcutoff", "fltvelamt", "fltkbt", "fltslope", "ampvelamt", "monomode", "monomodearg"};

// The value of one hexadecimal digit in either case, or -1 for any other character. ParseHexPair
// relies on the -1 to find where the digits end.
int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// One byte from a field of two characters, as the C library's "%02x" takes
// it: optional leading white space, an optional sign, then hexadecimal
// digits up to the width. False when the field holds no number.
bool ParseHexPair(wchar_t first, wchar_t second, uint8_t& out)
{
    const wchar_t field[2] = {first, second};
    int i = 0;
    while (i < 2 && (field[i] == L' ' || field[i] == L'\t' || field[i] == L'\n' || field[i] == L'\v' ||
                     field[i] == L'\f' || field[i] == L'\r'))
        ++i;
    bool negative = false;
    // A sign counts only in the first position: after a blank there is no room left for both a
    // sign and a digit.
    if (i == 0 && (field[0] == L'+' || field[0] == L'-')) {
        negative = field[0] == L'-';
        ++i;
    }
    uint32_t value = 0;
    int digits = 0;
    for (; i < 2; ++i) {
        const int d = HexDigit(field[i]);
        // The first character that is no digit ends the number without failing it: "4g" gives 4,
        // while "g4" has no digit at all and returns false.
        if (d < 0)
            break;
        value = value * 16 + static_cast<uint32_t>(d);
        ++digits;
    }
    if (digits == 0)
        return false;
    // The negation is modulo 2^32 and the cast keeps the low byte, so "-1" gives 0xFF.
    out = static_cast<uint8_t>(negative ? 0u - value : value);
    return true;
}

void EmptyProgram(CEmbeddedProgram& program)
{
    program.Allocate(0);
}

} // namespace

ProjectFileError WriteEmbeddedProgram(ProjectFileContext& context, const CEmbeddedProgram& program)
{
    static const char kHex[] = "0123456789abcdef";
    const uint8_t* bytes = program.GetBuffer();
    // Without a buffer the count is taken as 0, so the loop below does not touch a null pointer
    // and an empty m_buffer is written.
    const uint64_t count = bytes ? program.GetCount() : 0;
    // It would read back empty.
    if (count > kMaxStoredProgramBytes)
        return ProjectFileError::kInvalidParameter;
    wxString hex;
    hex.reserve(static_cast<size_t>(count) * 2);
    for (uint64_t i = 0; i < count; ++i) {
        // High digit first: the byte 0x3C becomes "3c", which ParseHexPair turns back into 3 * 16
        // + 12 = 60.
        hex += static_cast<wxChar>(kHex[bytes[i] >> 4]);
        hex += static_cast<wxChar>(kHex[bytes[i] & 0x0F]);
    }
    PF_TRY(context.OpenBlock("default_params"));
    PF_TRY(context.WriteInt("m_bufferSize", static_cast<int32_t>(count)));
    PF_TRY(context.WriteString("m_buffer", hex));
    return context.CloseBlock();
}

ProjectFileError ReadEmbeddedProgram(ProjectFileContext& context, CEmbeddedProgram& program)
{
    PF_TRY(context.Expect("default_params {"));
    int64_t count = 0;
    PF_TRY(context.ReadInt64("m_bufferSize", count));
    wxString hex;
    PF_TRY(context.ReadKeyValue("m_buffer", hex));
    // The count is bounded before it sizes the vector, and 2 * count stays at most 2046. Text of
    // any other length, such as five digits for a count of 2, makes the program empty.
    if (count >= 1 && count <= static_cast<int64_t>(kMaxStoredProgramBytes) &&
        static_cast<int64_t>(hex.length()) == 2 * count) {
        // Decoding goes into a separate vector, so a bad pair late in the text leaves none of the
        // earlier bytes in the program.
        std::vector<uint8_t> bytes(static_cast<size_t>(count));
        bool valid = true;
        for (size_t i = 0; i < bytes.size() && valid; ++i)
            valid = ParseHexPair(hex[2 * i], hex[2 * i + 1], bytes[i]);
        if (valid)
            std::memcpy(program.Allocate(static_cast<uint64_t>(count)), bytes.data(), bytes.size());
        else
            EmptyProgram(program);
    } else {
        EmptyProgram(program);
    }
    // Both value lines have been consumed by now whatever they held, so the closing brace is due
    // next even after an unusable buffer.
    return context.Expect("}");
}

ProjectFileError WriteEmbeddedPreset(ProjectFileContext& context, const CEmbeddedPreset& preset)
{
    PF_TRY(context.OpenBlock("samplib_attrs"));
    for (int id = 0; id < PresetParam::kCount; ++id)
        PF_TRY(WriteParamLine(context, preset.GetParams(), id));
    return context.CloseBlock();
}

ProjectFileError ReadEmbeddedPreset(ProjectFileContext& context, CEmbeddedPreset& preset)
{
    PF_TRY(context.Expect("samplib_attrs {"));
    const int32_t version = context.GetVersion();
    for (int id = 0; id < PresetParam::kCount; ++id) {
        // A file of version 25 has neither line, a file of version 26 only the first. The
        // parameter is reset without reading, because a read would consume the line of the next
        // parameter.
        if ((id == PresetParam::kAtkVelocityAmount && version < kAtkVelocityAmountVersion) ||
            (id == PresetParam::kVm3SlowAttackMode && version < kVm3SlowAttackModeVersion)) {
            preset.ResetParam(id);
            continue;
        }
        PF_TRY(ReadParamLine(context, preset.GetStoredParams(), id));
    }
    return context.Expect("}");
}

ProjectFileError ReadEmbeddedStyle(ProjectFileContext& context, CEmbeddedStyle& style)
{
    PF_TRY(context.Expect("marlo_style {"));
    for (const char* key : kStyleFileOrder) {
        int32_t value = 0;
        PF_TRY(context.ReadInt(key, value));
        // The file's order need not be that of kKeys, so the index is found by comparing names.
        for (int index = 0; index < CEmbeddedStyle::kValueCount; ++index)
            if (std::strcmp(CEmbeddedStyle::kKeys[index], key) == 0)
                style.SetValue(index, value);
    }
    return context.Expect("}");
}

} // namespace Project
