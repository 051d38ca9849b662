/*
 * Turns the text of a project file into lines and typed values, and values back into indented
 * lines. Opening for reading detects the encoding in BeginRead: UTF-16 and UTF-32 are decoded
 * whole into m_text, while UTF-8 and ISO-8859-1 stay bytes in a buffer that Fill tops up as lines
 * are taken. The readers move forward one line per call, so the caller must ask for lines in the
 * order of the file. Writing runs from OpenForWrite through the line writers, which share
 * m_indent, to Commit; the destructor discards the writer.
 */
#include "project/file/project_file_context.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <type_traits>
#include <vector>

#include <wx/filename.h>

#include "kestor/base/file_system.h"
#include "project/param_value.h"

namespace Project {

namespace {

// The limit applies to the spaces written; m_indent itself goes on counting, so deep blocks still
// close at the right level.
constexpr int32_t kMaxIndent = 255;
// Stands in for UTF-16 and UTF-32 values that are no character. Bytes that are not valid UTF-8 do
// not lead here: they make the whole file read as ISO-8859-1.
constexpr wchar_t kReplacement = 0xFFFD;

// The set of blanks is spelled out so that the process's locale cannot change it and one test
// serves both character widths.
template <class C> bool IsBlank(C c)
{
    return c == C(' ') || c == C('\t') || c == C('\r') || c == C('\n') || c == C('\v') || c == C('\f');
}

// The result is a view into the same characters, so it lives only as long as they do. Text of
// blanks alone gives an empty view.
template <class C> std::basic_string_view<C> Strip(std::basic_string_view<C> s)
{
    size_t b = 0;
    size_t e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Exact comparison of a line's text with ASCII text.
bool EqualsAscii(std::string_view bytes, std::string_view ascii)
{
    return bytes == ascii;
}

bool EqualsAscii(std::wstring_view wide, std::string_view ascii)
{
    if (wide.size() != ascii.size())
        return false;
    // Equal lengths, tested above, let one index serve both texts. The cast through unsigned char
    // keeps a byte from 0x80 on from turning into a negative number.
    for (size_t i = 0; i < wide.size(); ++i)
        if (wide[i] != static_cast<wchar_t>(static_cast<unsigned char>(ascii[i])))
            return false;
    return true;
}

// The longest number a value is read from.
constexpr size_t kMaxNumberLength = 512;

// The leading run of ASCII characters that can belong to a number (after
// leading white space), as the C++ parsers take it. A '+' sign is passed over,
// as the parsers do not accept it; "+-" starts no number. Non-ASCII characters
// (bytes from 0x80 on) end the run.
template <class C> std::basic_string_view<C> NumberRun(std::basic_string_view<C> text)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    if (i < text.size() && text[i] == C('+')) {
        ++i;
        // Without this test "+-5" would lose its plus sign and be read as -5; the empty run makes
        // it 0 instead.
        if (i < text.size() && text[i] == C('-'))
            return {};
    }
    size_t j = i;
    // The length limit keeps a wide run within the buffer that NumberText copies it into.
    for (; j < text.size() && j - i < kMaxNumberLength; ++j) {
        using U = std::make_unsigned_t<C>;
        // Through the unsigned type the byte 0xE9 becomes 233 and not a negative number, and the
        // range test then ends the run.
        const auto c = static_cast<uint32_t>(static_cast<U>(text[j]));
        if (c == 0 || c >= 0x80)
            break;
        const char a = static_cast<char>(c);
        // Letters are let in for "inf" and "nan", which FormatDouble writes. Others do no harm, as
        // the parsers stop at the first character they cannot use: "12abc" gives 12.
        const bool numeric = (a >= '0' && a <= '9') || a == '-' || a == '.' || a == 'e' || a == 'E' ||
                             (a >= 'a' && a <= 'z') || (a >= 'A' && a <= 'Z');
        if (!numeric)
            break;
    }
    return text.substr(i, j - i);
}

// The number run as narrow characters: the bytes themselves, or wide ASCII
// copied into the buffer.
struct SNumberText {
    // The pointers lead into the line itself or into the caller's buffer, so both must outlive
    // this pair.
    const char* first;
    const char* last;
};

// Bytes need no copy, so the buffer goes unused; it is a parameter so that the parsing templates
// can call either overload in the same way.
SNumberText NumberText(std::string_view text, char (&)[kMaxNumberLength])
{
    const std::string_view run = NumberRun(text);
    return {run.data(), run.data() + run.size()};
}

SNumberText NumberText(std::wstring_view text, char (&buffer)[kMaxNumberLength])
{
    const std::wstring_view run = NumberRun(text);
    // The cast loses nothing, because NumberRun ends at the first character from 0x80 on.
    for (size_t i = 0; i < run.size(); ++i)
        buffer[i] = static_cast<char>(run[i]);
    return {buffer, buffer + run.size()};
}

// Text without a number and numbers outside the range both give 0, with no error: "2147483648"
// gives 0, "12.7" gives 12.
template <class C> int32_t ParseInt32Of(std::basic_string_view<C> text)
{
    char buffer[kMaxNumberLength];
    const SNumberText s = NumberText(text, buffer);
    int32_t v = 0;
    const auto r = std::from_chars(s.first, s.last, v);
    return r.ec == std::errc() ? v : 0;
}

template <class C> uint32_t ParseUInt32Of(std::basic_string_view<C> text)
{
    char buffer[kMaxNumberLength];
    const SNumberText s = NumberText(text, buffer);
    // The parser takes no minus sign for an unsigned type, so the sign is stepped over here and
    // applied at the end: "-1" gives 4294967295.
    const bool negative = s.first != s.last && s.first[0] == '-';
    uint32_t v = 0;
    const auto r = std::from_chars(s.first + (negative ? 1 : 0), s.last, v);
    if (r.ec != std::errc())
        return 0;
    // As the C library's unsigned conversion: a minus sign negates modulo 2^32.
    return negative ? static_cast<uint32_t>(0u - v) : v;
}

// The decimal separator is a point whatever the locale. A number too large for a double, such as
// "1e999", gives 0.0.
template <class C> double ParseDoubleOf(std::basic_string_view<C> text)
{
    char buffer[kMaxNumberLength];
    const SNumberText s = NumberText(text, buffer);
    double v = 0.0;
    const auto r = std::from_chars(s.first, s.last, v);
    return r.ec == std::errc() ? v : 0.0;
}

// UTF-8 encoding of a wide text; false when it holds a value that is no
// Unicode scalar value.
bool AppendUtf8(std::string& out, const wxString& text)
{
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        const uint32_t c = static_cast<uint32_t>(static_cast<wxChar>(*it));
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            // Six bits go into each following byte, the rest into the first: U+00E9 becomes C3 A9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // Surrogates have no UTF-8 form. What was appended before one stays in the output, so
            // callers drop the string on failure.
            if (c >= 0xD800 && c <= 0xDFFF)
                return false;
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x110000) {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            return false;
        }
    }
    return true;
}

// Strict UTF-8 decoding; false (with the output left partial) at the first
// malformed, overlong or out-of-range sequence.
// The decoders append to the text and drop every CR on the way, so that CR LF
// ends a line like LF.
void Put(std::wstring& out, wchar_t c)
{
    if (c != L'\r')
        out.push_back(c);
}

// Bytes from i on that are plain ASCII, eight at a time.
size_t SkipAscii(const unsigned char* p, size_t n, size_t i)
{
    while (i + 8 <= n) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        // The mask tests the top bit of all eight bytes at once, so the byte order of the word
        // does not matter.
        if (word & 0x8080808080808080ull)
            break;
        i += 8;
    }
    // Finds the exact place within a word that held a non-ASCII byte, and covers the last few
    // bytes of the input.
    while (i < n && p[i] < 0x80)
        ++i;
    return i;
}

// The multi-byte UTF-8 sequence that starts at p[i]: its code point and
// length, kShort when the bytes end inside it, kBad when it is malformed,
// overlong or out of range.
enum class ESequence { kOk, kShort, kBad };

ESequence Utf8Sequence(const unsigned char* p, size_t n, size_t i, uint32_t& cp, size_t& len)
{
    const unsigned c = p[i];
    uint32_t min;
    // The top bits of the first byte give the length. The smallest code point that needs this
    // length is kept in min, to catch overlong forms later.
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
        min = 0x10000;
    } else {
        return ESequence::kBad;
    }
    // Tested before the following bytes are looked at, so the loop stays inside the input. A cut
    // sequence counts as short even if the bytes present are already wrong; that shows once more
    // bytes arrive.
    if (n - i < len)
        return ESequence::kShort;
    for (size_t k = 1; k < len; ++k) {
        const unsigned t = p[i + k];
        if ((t & 0xC0) != 0x80)
            return ESequence::kBad;
        // Each following byte adds six bits: E2 82 AC goes from 0x2 over 0x82 to 0x20AC.
        cp = (cp << 6) | (t & 0x3F);
    }
    // An overlong form such as C0 80 decodes to 0, which is below its min of 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return ESequence::kBad;
    return ESequence::kOk;
}

// Decodes a line of a file found to be valid UTF-8; false (with the output
// left partial) at a sequence that is not.
bool DecodeUtf8(const unsigned char* p, size_t n, std::wstring* out)
{
    if (SkipAscii(p, n, 0) == n) {
        // A plain ASCII line: widened in one sweep, carriage returns left out.
        const size_t start = out->size();
        out->resize(start + n);
        wchar_t* to = out->data() + start;
        size_t k = 0;
        for (size_t j = 0; j < n; ++j) {
            // Each character is stored, but the position moves on only past those that are kept,
            // so the next character overwrites a carriage return. The position cannot overtake j.
            to[k] = static_cast<wchar_t>(p[j]);
            k += p[j] != '\r';
        }
        out->resize(start + k);
        return true;
    }
    size_t i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            Put(*out, static_cast<wchar_t>(p[i]));
            ++i;
            continue;
        }
        uint32_t cp = 0;
        size_t len = 0;
        if (Utf8Sequence(p, n, i, cp, len) != ESequence::kOk)
            return false;
        // Put is not needed here: overlong forms are refused, so a sequence of several bytes
        // cannot yield a carriage return.
        out->push_back(static_cast<wchar_t>(cp));
        i += len;
    }
    return true;
}

// Checks the UTF-8 of bytes that continue a file: the count of bytes before
// a sequence that the bytes end inside of (it is checked again together with
// the bytes that follow), or, with valid set false, before the first
// malformed, overlong or out-of-range sequence.
size_t CheckUtf8(const unsigned char* p, size_t n, bool& valid)
{
    valid = true;
    size_t i = 0;
    for (;;) {
        i = SkipAscii(p, n, i);
        if (i >= n)
            return n;
        uint32_t cp = 0;
        size_t len = 0;
        const ESequence sequence = Utf8Sequence(p, n, i, cp, len);
        if (sequence != ESequence::kOk) {
            // Bytes that end in E2 82 leave valid true and return the position of E2, so the
            // caller can check the sequence again once AC has arrived.
            valid = sequence == ESequence::kShort;
            return i;
        }
        i += len;
    }
}

void DecodeUtf16(const unsigned char* p, size_t n, bool bigEndian, std::wstring& out)
{
    out.reserve(n / 2);
    auto unit = [&](size_t i) -> uint32_t {
        return bigEndian ? (uint32_t(p[i]) << 8) | p[i + 1] : (uint32_t(p[i + 1]) << 8) | p[i];
    };
    size_t i = 0;
    // A single byte left over at the end is dropped.
    while (i + 1 < n) {
        const uint32_t u = unit(i);
        i += 2;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < n) {
                const uint32_t v = unit(i);
                // The second unit is consumed only when it completes the pair. Otherwise the first
                // becomes a replacement character and the second is decoded by itself in the next
                // round.
                if (v >= 0xDC00 && v <= 0xDFFF) {
                    i += 2;
                    // Ten bits come from each half: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                    // 0x1F600.
                    Put(out, static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00)));
                    continue;
                }
            }
            out.push_back(kReplacement);
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            out.push_back(kReplacement);
        } else {
            Put(out, static_cast<wchar_t>(u));
        }
    }
}

void DecodeUtf32(const unsigned char* p, size_t n, bool bigEndian, std::wstring& out)
{
    out.reserve(n / 4);
    // One to three bytes left over at the end are dropped.
    for (size_t i = 0; i + 3 < n; i += 4) {
        const uint32_t u =
            bigEndian
                ? (uint32_t(p[i]) << 24) | (uint32_t(p[i + 1]) << 16) | (uint32_t(p[i + 2]) << 8) | p[i + 3]
                : (uint32_t(p[i + 3]) << 24) | (uint32_t(p[i + 2]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i];
        const bool valid = u <= 0x10FFFF && !(u >= 0xD800 && u <= 0xDFFF);
        Put(out, valid ? static_cast<wchar_t>(u) : kReplacement);
    }
}

std::string NativePath(const wxString& path)
{
    const wxCharBuffer buffer = path.fn_str();
    return buffer.data() ? std::string(buffer.data()) : std::string();
}

} // namespace

ProjectFileContext::ProjectFileContext(const wxString& fullPath) : m_fullPath(fullPath) {}

ProjectFileContext::~ProjectFileContext()
{
    CloseOutput();
    if (m_file)
        std::fclose(m_file);
}

void ProjectFileContext::CloseOutput()
{
    m_writer.Discard();
}

wxString ProjectFileContext::GetFolder() const
{
    // Made absolute because MediaPathToFile leaves names unchanged unless the folder it gets is
    // absolute.
    wxFileName name(m_fullPath);
    name.MakeAbsolute();
    return name.GetPath();
}

// ---------------------------------------------------------------- opening

ProjectFileError ProjectFileContext::OpenForRead()
{
    if (!Kestor::FileSystem::FileExists(m_fullPath))
        return ProjectFileError::kFileNotFound;
    if (m_file)
        std::fclose(m_file);
    m_memory.clear();
    m_file = std::fopen(NativePath(m_fullPath).c_str(), "rb");
    if (!m_file)
        return ProjectFileError::kCannotOpen;
    return BeginRead();
}

ProjectFileError ProjectFileContext::OpenForReadFromMemory(const void* data, size_t size)
{
    if (m_file)
        std::fclose(m_file);
    // The null file is what makes ReadSource take its bytes from memory.
    m_file = nullptr;
    const auto* p = static_cast<const unsigned char*>(data);
    // The bytes are copied, so the caller's data need not outlive this call.
    m_memory.assign(p, p + size);
    return BeginRead();
}

size_t ProjectFileContext::ReadSource(unsigned char* to, size_t count)
{
    if (m_file) {
        const size_t got = std::fread(to, 1, count, m_file);
        // A short count alone is the normal end of the file; only the stream's error flag tells a
        // failed read apart from it.
        if (got < count && std::ferror(m_file))
            m_sourceFailed = true;
        return got;
    }
    // m_memoryAt starts at 0 and grows by no more than what is left, so the subtraction cannot
    // wrap.
    const size_t got = std::min(count, m_memory.size() - m_memoryAt);
    if (got > 0)
        std::memcpy(to, m_memory.data() + m_memoryAt, got);
    m_memoryAt += got;
    return got;
}

void ProjectFileContext::RewindSource()
{
    // Called before each of the two passes over the source. A failure is recorded here but not
    // cleared; BeginRead resets the flag before its first call.
    if (m_file && std::fseek(m_file, 0, SEEK_SET) != 0)
        m_sourceFailed = true;
    m_memoryAt = 0;
    m_buffer.clear();
    m_begin = m_end = 0;
    m_atEnd = false;
}

// Adds up to one chunk behind the bytes not yet consumed and returns how many came; 0 means the
// end, and stays so until a rewind. The buffer may move, so pointers and views into it are void
// afterwards. Offsets counted from m_begin stay right.
size_t ProjectFileContext::Fill()
{
    if (m_atEnd)
        return 0;
    // What was handed out goes; the rest moves to the front.
    if (m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    // The buffer grows only when less than a chunk is free, so a line longer than the buffer is
    // still held in one piece.
    if (m_buffer.size() - m_end < m_chunkSize)
        m_buffer.resize(m_end + m_chunkSize);
    const size_t got = ReadSource(m_buffer.data() + m_end, m_chunkSize);
    m_end += got;
    if (got == 0)
        m_atEnd = true;
    return got;
}

ProjectFileError ProjectFileContext::BeginRead()
{
    m_text.clear();
    m_line.clear();
    // The branch for UTF-16 and UTF-32 returns with this value; the byte encodings replace it at
    // the end.
    m_encoding = Encoding::kWide;
    m_position = 0;
    m_lineNumber = 0;
    m_sourceFailed = false;
    RewindSource();
    // The byte-order mark, if any, is in the first four bytes.
    while (m_end < 4 && Fill() > 0) {
    }
    const unsigned char* p = m_buffer.data();
    const size_t n = m_end;
    // The UTF-32 marks are tested first, because the little-endian one, FF FE 00 00, begins with
    // the UTF-16 mark FF FE.
    const bool utf32be = n >= 4 && p[0] == 0x00 && p[1] == 0x00 && p[2] == 0xFE && p[3] == 0xFF;
    const bool utf32le = n >= 4 && p[0] == 0xFF && p[1] == 0xFE && p[2] == 0x00 && p[3] == 0x00;
    const bool utf16be = !utf32be && !utf32le && n >= 2 && p[0] == 0xFE && p[1] == 0xFF;
    const bool utf16le = !utf32be && !utf32le && n >= 2 && p[0] == 0xFF && p[1] == 0xFE;
    if (utf32be || utf32le || utf16be || utf16le) {
        // Wide files are decoded whole.
        while (Fill() > 0) {
        }
        if (m_sourceFailed)
            return ProjectFileError::kCannotOpen;
        // Fetched again, since the calls to Fill may have moved the buffer and left p dangling.
        const unsigned char* bytes = m_buffer.data();
        if (utf32be || utf32le)
            DecodeUtf32(bytes + 4, m_end - 4, utf32be, m_text);
        else
            DecodeUtf16(bytes + 2, m_end - 2, utf16be, m_text);
        m_buffer.clear();
        m_buffer.shrink_to_fit();
        m_begin = m_end = 0;
        return ProjectFileError::kSuccess;
    }
    const bool bom = n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF;
    // First pass: UTF-8 when every byte after the mark is, else ISO-8859-1
    // (every byte one character).
    m_begin = bom ? 3 : 0;
    bool valid = true;
    for (;;) {
        // Checked bytes count as consumed, so Fill drops them and this pass holds little more than
        // a chunk. If a chunk ends in E2 82, m_begin stops at E2 and the two bytes move to the
        // front, where the next chunk completes them.
        m_begin += CheckUtf8(m_buffer.data() + m_begin, m_end - m_begin, valid);
        if (!valid || Fill() == 0)
            break;
    }
    // Bytes left unchecked at the end are a sequence cut off by the file's end.
    const bool utf8 = valid && m_begin == m_end;
    // A failed read ends the loop just like the end of the file, so it must be ruled out before
    // the result of the check is used.
    if (m_sourceFailed)
        return ProjectFileError::kCannotOpen;
    // Second pass: the lines, from the start.
    RewindSource();
    while (m_end < 3 && Fill() > 0) {
    }
    // The rewind went back to the very first byte, so the mark has to be skipped again or it would
    // become part of the first line.
    if (bom && m_end >= 3)
        m_begin = 3;
    // One invalid sequence anywhere switches the whole file to ISO-8859-1; the two are not mixed
    // by line.
    m_encoding = utf8 ? Encoding::kUtf8 : Encoding::kLatin1;
    return ProjectFileError::kSuccess;
}

ProjectFileError ProjectFileContext::OpenForWrite(bool overwrite)
{
    CloseOutput();
    // An earlier write that was given up may have left blocks open, so the indentation starts
    // afresh.
    m_indent = 0;
    if (!overwrite && Kestor::FileSystem::FileExists(m_fullPath))
        return ProjectFileError::kFileExists;
    if (m_writer.Open(m_fullPath) != Kestor::FileSystem::CSafeFileWriter::EOpen::Ok)
        return ProjectFileError::kCannotOpen;
    return ProjectFileError::kSuccess;
}

ProjectFileError ProjectFileContext::Commit()
{
    return m_writer.Commit() ? ProjectFileError::kSuccess : ProjectFileError::kWriteError;
}

// ---------------------------------------------------------------- writing

std::string ProjectFileContext::IndentPrefix() const
{
    const int32_t indent = m_indent < 0 ? 0 : (m_indent > kMaxIndent ? kMaxIndent : m_indent);
    return std::string(static_cast<size_t>(indent), ' ');
}

ProjectFileError ProjectFileContext::Emit(const std::string& line)
{
    return m_writer.Write(line) ? ProjectFileError::kSuccess : ProjectFileError::kWriteError;
}

bool ProjectFileContext::HoldsLineBreak(const wxString& text)
{
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        const wxChar c = *it;
        // The reader ends a line at LF or NUL and drops each CR, so text with any of them would
        // not come back as it was.
        if (c == L'\n' || c == L'\r' || c == 0)
            return true;
    }
    return false;
}

ProjectFileError ProjectFileContext::WriteLine(const wxString& text)
{
    if (HoldsLineBreak(text))
        return ProjectFileError::kInvalidParameter;
    std::string line = IndentPrefix();
    // The line is built in full before it is emitted, so text that cannot be encoded leaves
    // nothing written.
    if (!AppendUtf8(line, text))
        return ProjectFileError::kWriteError;
    line.push_back('\n');
    return Emit(line);
}

// Key and value must be UTF-8 already and free of line breaks; neither is checked here, so
// WriteString does both before it calls.
ProjectFileError ProjectFileContext::WriteRawLine(std::string_view key, std::string_view value)
{
    std::string line = IndentPrefix();
    line.append(key);
    // The space after the sign is needed for empty values: SplitKeyValue refuses a line that ends
    // right at the "=".
    line.append(" = ");
    line.append(value);
    line.push_back('\n');
    return Emit(line);
}

void ProjectFileContext::BeginBlock()
{
    m_indent += 2;
}

void ProjectFileContext::EndBlock()
{
    m_indent -= 2;
}

ProjectFileError ProjectFileContext::OpenBlock(std::string_view name)
{
    std::string line = IndentPrefix();
    line.append(name);
    line.append(" {\n");
    const ProjectFileError e = Emit(line);
    // The indentation grows only once the line is out, so a failed opening leaves the level as it
    // was.
    if (e == ProjectFileError::kSuccess)
        BeginBlock();
    return e;
}

ProjectFileError ProjectFileContext::CloseBlock()
{
    // Stepping back first puts the brace in the column of the line that opened the block.
    EndBlock();
    return WriteLine(L"}");
}

ProjectFileError ProjectFileContext::WriteString(std::string_view key, const wxString& text)
{
    if (HoldsLineBreak(text))
        return ProjectFileError::kInvalidParameter;
    std::string value;
    if (!AppendUtf8(value, text))
        return ProjectFileError::kWriteError;
    return WriteRawLine(key, value);
}

ProjectFileError ProjectFileContext::WriteInt(std::string_view key, int32_t value)
{
    return WriteRawLine(key, std::to_string(value));
}

ProjectFileError ProjectFileContext::WriteUIntAsInt(std::string_view key, uint32_t value)
{
    // 4294967295 is written as "-1", which ReadUInt turns back. Written unsigned, it would be
    // beyond what ReadInt accepts and read as 0.
    return WriteInt(key, static_cast<int32_t>(value));
}

ProjectFileError ProjectFileContext::WriteInt64(std::string_view key, int64_t value)
{
    return WriteRawLine(key, std::to_string(value));
}

std::string ProjectFileContext::FormatDouble(double value)
{
    // Fixed notation with six decimals and a point, as the C locale's "%f".
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // The largest double has 309 digits before the point, so with sign, point and six decimals the
    // text always fits and the conversion's error code needs no test.
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, kDoubleDecimals);
    return std::string(buffer, r.ptr);
}

ProjectFileError ProjectFileContext::WriteParam(std::string_view key, const ParamValue& value)
{
    switch (value.GetType()) {
    case ParamType::kBool: {
        // Any number but zero, NaN included, is written as 1.
        const double n = value.GetNumber();
        return WriteRawLine(key, n != 0.0 || std::isnan(n) ? "1" : "0");
    }
    case ParamType::kUInt8:
    case ParamType::kUInt16:
    case ParamType::kInt32:
    case ParamType::kInteger:
        // These types share the signed 32-bit form that ReadParam parses for them.
        return WriteRawLine(key, std::to_string(value.AsInt()));
    case ParamType::kUInt32:
        // Truncated toward zero; the low 32 bits.
        return WriteRawLine(key, std::to_string(static_cast<uint32_t>(value.AsInt64())));
    case ParamType::kFloat:
    case ParamType::kDouble:
        return WriteRawLine(key, FormatDouble(value.GetNumber()));
    case ParamType::kString:
        return WriteString(key, value.GetText());
    case ParamType::kNone:
        break;
    }
    return ProjectFileError::kWriteError;
}

// ---------------------------------------------------------------- reading

// The next line of a UTF-8 or ISO-8859-1 file as its bytes: carriage returns
// are dropped wherever they stand; a line ends at LF or NUL. False past the end.
bool ProjectFileContext::NextByteLine(std::string_view& line)
{
    for (;;) {
        // Leading carriage returns go before the test for the end, so stray ones after the last
        // line do not count as another line.
        while (m_begin < m_end && m_buffer[m_begin] == '\r')
            ++m_begin;
        if (m_begin < m_end)
            break;
        if (Fill() == 0)
            return false;
    }
    size_t scanned = 0; // bytes from m_begin on that hold no line end
    size_t end = 0;
    bool ended = false;
    for (;;) {
        // Computed anew in each round, because Fill may have moved the bytes; scanned is counted
        // from m_begin and stays valid.
        const unsigned char* from = m_buffer.data() + m_begin + scanned;
        const size_t count = m_end - m_begin - scanned;
        const void* lf = std::memchr(from, '\n', count);
        const size_t upTo = lf ? static_cast<size_t>(static_cast<const unsigned char*>(lf) - from) : count;
        // The search for a NUL stops at the line feed, so whichever comes first ends the line:
        // "ab", NUL, "cd", LF gives the lines "ab" and "cd".
        const void* nul = std::memchr(from, 0, upTo);
        if (nul || lf) {
            end = m_begin + scanned +
                  (nul ? static_cast<size_t>(static_cast<const unsigned char*>(nul) - from) : upTo);
            ended = true;
            break;
        }
        scanned += count;
        if (Fill() == 0) {
            // The last line may lack a line end. m_end is read after Fill, which can shift the
            // bytes even when it adds none.
            end = m_end;
            break;
        }
    }
    const char* first = reinterpret_cast<const char*>(m_buffer.data() + m_begin);
    line = std::string_view(first, end - m_begin);
    // Steps over the line end, or stops at the end of the bytes when there was none.
    m_begin = ended ? end + 1 : end;
    ++m_lineNumber;
    // Only a line with a carriage return inside or at its end is copied. In either case the view
    // holds only until the next line is read.
    if (line.find('\r') != std::string_view::npos) {
        m_cleaned.clear();
        for (char c : line)
            if (c != '\r')
                m_cleaned.push_back(c);
        line = m_cleaned;
    }
    return true;
}

void ProjectFileContext::DecodeBytes(std::string_view bytes, std::wstring& out) const
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (m_encoding == Encoding::kUtf8) {
        // The result needs no test: the whole file passed the check in BeginRead, and lines and
        // values are cut at ASCII characters, which never lie inside a longer sequence.
        DecodeUtf8(p, bytes.size(), &out);
    } else {
        out.reserve(out.size() + bytes.size());
        // In ISO-8859-1 the value of a byte is its code point.
        for (size_t i = 0; i < bytes.size(); ++i)
            out.push_back(static_cast<wchar_t>(p[i]));
    }
}

// The view leads into m_line or m_text, and for byte encodings the next decoded line or text
// overwrites it. An empty line and the end of the file both give an empty view.
std::wstring_view ProjectFileContext::ReadLine()
{
    if (m_encoding != Encoding::kWide) {
        std::string_view bytes;
        if (!NextByteLine(bytes))
            return std::wstring_view();
        m_line.clear();
        DecodeBytes(bytes, m_line);
        return m_line;
    }
    const size_t begin = m_position;
    if (begin >= m_text.size())
        return std::wstring_view();
    size_t end = begin;
    // Carriage returns need no care here, as the decoders left them out of m_text.
    while (end < m_text.size() && m_text[end] != L'\n' && m_text[end] != 0)
        ++end;
    m_position = end < m_text.size() ? end + 1 : end;
    ++m_lineNumber;
    return std::wstring_view(m_text).substr(begin, end - begin);
}

ProjectFileError ProjectFileContext::Expect(std::string_view text)
{
    bool equal = false;
    if (m_encoding != Encoding::kWide) {
        std::string_view bytes;
        // Past the end only an empty text matches, as in the wide branch, where ReadLine then
        // gives an empty view. The line is consumed even when it does not match.
        equal = NextByteLine(bytes) ? EqualsAscii(Strip(bytes), text) : text.empty();
    } else {
        equal = EqualsAscii(Strip(ReadLine()), text);
    }
    return equal ? ProjectFileError::kSuccess : ProjectFileError::kParseError;
}

namespace {

// "key = value" in a line of either width.
template <class C>
ProjectFileError SplitKeyValue(std::basic_string_view<C> line, std::string_view key,
                               std::basic_string_view<C>& value)
{
    // The first "=" separates, so a value may hold more of them: "name = a=b" gives "a=b".
    const size_t equals = line.find(C('='));
    if (equals == std::basic_string_view<C>::npos || equals + 1 >= line.size())
        return ProjectFileError::kParseError;
    if (!EqualsAscii(Strip(line.substr(0, equals)), key))
        return ProjectFileError::kParseError;
    value = Strip(line.substr(equals + 1));
    return ProjectFileError::kSuccess;
}

} // namespace

// Fills only the member that fits the encoding, so the caller must choose by m_encoding as well.
// The views are void after the next line is read.
ProjectFileError ProjectFileContext::ReadRawValue(std::string_view key, RawValue& value)
{
    if (m_encoding != Encoding::kWide) {
        std::string_view bytes;
        if (!NextByteLine(bytes))
            return ProjectFileError::kParseError;
        return SplitKeyValue(bytes, key, value.bytes);
    }
    return SplitKeyValue(ReadLine(), key, value.wide);
}

ProjectFileError ProjectFileContext::ReadKeyValue(std::string_view key, wxString& value)
{
    RawValue raw;
    const ProjectFileError e = ReadRawValue(key, raw);
    if (e != ProjectFileError::kSuccess)
        return e;
    if (m_encoding != Encoding::kWide) {
        // DecodeBytes appends, so what an earlier line left must go first.
        m_line.clear();
        DecodeBytes(raw.bytes, m_line);
        value.assign(m_line.data(), m_line.size());
    } else {
        value.assign(raw.wide.data(), raw.wide.size());
    }
    return e;
}

int32_t ProjectFileContext::ParseInt32(std::wstring_view text)
{
    return ParseInt32Of(text);
}

uint32_t ProjectFileContext::ParseUInt32(std::wstring_view text)
{
    return ParseUInt32Of(text);
}

double ProjectFileContext::ParseDouble(std::wstring_view text)
{
    return ParseDoubleOf(text);
}

int32_t ProjectFileContext::ParseRawInt32(const RawValue& value) const
{
    return m_encoding != Encoding::kWide ? ParseInt32Of(value.bytes) : ParseInt32Of(value.wide);
}

// Fails only when the line is missing or carries another key; a value that is no number succeeds
// as 0. On failure the caller's value stays untouched.
ProjectFileError ProjectFileContext::ReadInt(std::string_view key, int32_t& value)
{
    RawValue raw;
    const ProjectFileError e = ReadRawValue(key, raw);
    if (e == ProjectFileError::kSuccess)
        value = ParseRawInt32(raw);
    return e;
}

ProjectFileError ProjectFileContext::ReadUInt(std::string_view key, uint32_t& value)
{
    int32_t v = 0;
    const ProjectFileError e = ReadInt(key, v);
    // The cast undoes WriteUIntAsInt: "-1" becomes 4294967295.
    if (e == ProjectFileError::kSuccess)
        value = static_cast<uint32_t>(v);
    return e;
}

ProjectFileError ProjectFileContext::ReadInt64(std::string_view key, int64_t& value)
{
    int32_t v = 0;
    const ProjectFileError e = ReadInt(key, v);
    if (e == ProjectFileError::kSuccess)
        value = v;
    return e;
}

ProjectFileError ProjectFileContext::ReadBool(std::string_view key, bool& value)
{
    int32_t v = 0;
    const ProjectFileError e = ReadInt(key, v);
    // Only 1 counts as true; 2 or -1 reads as false.
    if (e == ProjectFileError::kSuccess)
        value = v == 1;
    return e;
}

ProjectFileError ProjectFileContext::ReadParam(std::string_view key, ParamValue& value)
{
    RawValue raw;
    const ProjectFileError e = ReadRawValue(key, raw);
    if (e != ProjectFileError::kSuccess)
        return e;
    const bool bytes = m_encoding != Encoding::kWide;
    // The type of the value passed in decides how the text is parsed, so the caller must hand over
    // a value of the wanted type, as ReadParamLine does with the default.
    const ParamType type = value.GetType();
    switch (type) {
    case ParamType::kBool:
    case ParamType::kUInt8:
    case ParamType::kUInt16:
    case ParamType::kInt32:
    case ParamType::kInteger:
        value = ParamValue(type, ParseRawInt32(raw));
        return ProjectFileError::kSuccess;
    case ParamType::kUInt32:
        // Parsed as unsigned, since WriteParam writes this type without a sign: 3000000000 would
        // be out of range for the signed parser and give 0.
        value = ParamValue(type, bytes ? ParseUInt32Of(raw.bytes) : ParseUInt32Of(raw.wide));
        return ProjectFileError::kSuccess;
    case ParamType::kFloat:
    case ParamType::kDouble:
        value = ParamValue(type, bytes ? ParseDoubleOf(raw.bytes) : ParseDoubleOf(raw.wide));
        return ProjectFileError::kSuccess;
    case ParamType::kString:
        if (bytes) {
            m_line.clear();
            DecodeBytes(raw.bytes, m_line);
            value = ParamValue(wxString(m_line.data(), m_line.size()));
        } else {
            value = ParamValue(wxString(raw.wide.data(), raw.wide.size()));
        }
        return ProjectFileError::kSuccess;
    // A value without a type cannot be parsed, yet its line has been consumed by now.
    case ParamType::kNone:
        break;
    }
    return ProjectFileError::kParseError;
}

} // namespace Project
