#include "project/file/project_file_context.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include <sys/stat.h>

#include <wx/filename.h>

#include "kestor/base/file_system.h"
#include "project/param_value.h"

namespace Project {

namespace {

constexpr int32_t kMaxIndent = 255;
constexpr wchar_t kReplacement = 0xFFFD;

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}

std::wstring_view Strip(std::wstring_view s)
{
    size_t b = 0;
    size_t e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Exact comparison of wide text with ASCII text.
bool EqualsAscii(std::wstring_view wide, std::string_view ascii)
{
    if (wide.size() != ascii.size())
        return false;
    for (size_t i = 0; i < wide.size(); ++i)
        if (wide[i] != static_cast<wchar_t>(static_cast<unsigned char>(ascii[i])))
            return false;
    return true;
}

// Copies the leading run of ASCII characters that can belong to a number into
// a narrow buffer (after leading white space), so that the C++ parsers can
// take it. A '+' sign is dropped, as the parsers do not accept it.
std::string NumberPrefix(std::wstring_view text)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    std::string out;
    if (i < text.size() && text[i] == L'+') {
        ++i;
        if (i < text.size() && text[i] == L'-')
            return std::string();
    }
    for (; i < text.size() && out.size() < 512; ++i) {
        const wchar_t c = text[i];
        if (c <= 0 || c >= 0x80)
            break;
        const char a = static_cast<char>(c);
        const bool numeric = (a >= '0' && a <= '9') || a == '-' || a == '.' || a == 'e' || a == 'E' ||
                             (a >= 'a' && a <= 'z') || (a >= 'A' && a <= 'Z');
        if (!numeric)
            break;
        out.push_back(a);
    }
    return out;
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
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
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
        if (word & 0x8080808080808080ull)
            break;
        i += 8;
    }
    while (i < n && p[i] < 0x80)
        ++i;
    return i;
}

// With out null the bytes are only checked.
bool DecodeUtf8(const unsigned char* p, size_t n, std::wstring* out)
{
    size_t i = 0;
    if (out && SkipAscii(p, n, 0) == n) {
        // A plain ASCII line: widened in one sweep, carriage returns left out.
        const size_t start = out->size();
        out->resize(start + n);
        wchar_t* to = out->data() + start;
        size_t k = 0;
        for (size_t j = 0; j < n; ++j) {
            to[k] = static_cast<wchar_t>(p[j]);
            k += p[j] != '\r';
        }
        out->resize(start + k);
        return true;
    }
    while (i < n) {
        if (!out)
            i = SkipAscii(p, n, i);
        if (i >= n)
            break;
        const unsigned c = p[i];
        if (c < 0x80) {
            if (out)
                Put(*out, static_cast<wchar_t>(c));
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        uint32_t min;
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
            return false;
        }
        if (n - i < len)
            return false;
        for (size_t k = 1; k < len; ++k) {
            const unsigned t = p[i + k];
            if ((t & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        if (out)
            out->push_back(static_cast<wchar_t>(cp));
        i += len;
    }
    return true;
}

void DecodeUtf16(const unsigned char* p, size_t n, bool bigEndian, std::wstring& out)
{
    out.reserve(n / 2);
    auto unit = [&](size_t i) -> uint32_t {
        return bigEndian ? (uint32_t(p[i]) << 8) | p[i + 1] : (uint32_t(p[i + 1]) << 8) | p[i];
    };
    size_t i = 0;
    while (i + 1 < n) {
        const uint32_t u = unit(i);
        i += 2;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < n) {
                const uint32_t v = unit(i);
                if (v >= 0xDC00 && v <= 0xDFFF) {
                    i += 2;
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

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    struct stat info {};
    if (::fstat(::fileno(f), &info) == 0 && info.st_size > 0)
        bytes.reserve(static_cast<size_t>(info.st_size));
    unsigned char chunk[65536];
    bool ok = true;
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, f);
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (got < sizeof chunk) {
            ok = !std::ferror(f);
            break;
        }
    }
    std::fclose(f);
    return ok;
}

} // namespace

ProjectFileContext::ProjectFileContext(const wxString& fullPath) : m_fullPath(fullPath) {}

ProjectFileContext::~ProjectFileContext()
{
    CloseOutput();
}

void ProjectFileContext::CloseOutput()
{
    m_writer.Discard();
}

wxString ProjectFileContext::GetFolder() const
{
    wxFileName name(m_fullPath);
    name.MakeAbsolute();
    return name.GetPath();
}

// ---------------------------------------------------------------- opening

ProjectFileError ProjectFileContext::OpenForRead()
{
    if (!Kestor::FileSystem::FileExists(m_fullPath))
        return ProjectFileError::kFileNotFound;
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(NativePath(m_fullPath), bytes))
        return ProjectFileError::kCannotOpen;
    Decode(std::move(bytes));
    return ProjectFileError::kSuccess;
}

ProjectFileError ProjectFileContext::OpenForReadFromMemory(const void* data, size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    Decode(std::vector<unsigned char>(p, p + size));
    return ProjectFileError::kSuccess;
}

void ProjectFileContext::Decode(std::vector<unsigned char> bytes)
{
    m_text.clear();
    m_bytes.clear();
    m_encoding = Encoding::kWide;
    m_position = 0;
    m_lineNumber = 0;
    const unsigned char* p = bytes.data();
    const size_t n = bytes.size();
    if (n >= 4 && p[0] == 0x00 && p[1] == 0x00 && p[2] == 0xFE && p[3] == 0xFF) {
        DecodeUtf32(p + 4, n - 4, true, m_text);
    } else if (n >= 4 && p[0] == 0xFF && p[1] == 0xFE && p[2] == 0x00 && p[3] == 0x00) {
        DecodeUtf32(p + 4, n - 4, false, m_text);
    } else if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
        DecodeUtf16(p + 2, n - 2, true, m_text);
    } else if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        DecodeUtf16(p + 2, n - 2, false, m_text);
    } else {
        // The bytes are kept and each line is decoded as it is read, so the text
        // never exists a second time in wide characters.
        const bool bom = n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF;
        m_position = bom ? 3 : 0;
        // Not UTF-8: every byte is one ISO-8859-1 character.
        m_encoding =
            DecodeUtf8(p + m_position, n - m_position, nullptr) ? Encoding::kUtf8 : Encoding::kLatin1;
        m_bytes = std::move(bytes);
    }
}

ProjectFileError ProjectFileContext::OpenForWrite(bool overwrite)
{
    CloseOutput();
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
    if (!AppendUtf8(line, text))
        return ProjectFileError::kWriteError;
    line.push_back('\n');
    return Emit(line);
}

ProjectFileError ProjectFileContext::WriteRawLine(std::string_view key, std::string_view value)
{
    std::string line = IndentPrefix();
    line.append(key);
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
    if (e == ProjectFileError::kSuccess)
        BeginBlock();
    return e;
}

ProjectFileError ProjectFileContext::CloseBlock()
{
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
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, r.ptr);
}

ProjectFileError ProjectFileContext::WriteParam(std::string_view key, const ParamValue& value)
{
    switch (value.GetType()) {
    case ParamType::kBool: {
        const double n = value.GetNumber();
        return WriteRawLine(key, n != 0.0 || std::isnan(n) ? "1" : "0");
    }
    case ParamType::kUInt8:
    case ParamType::kUInt16:
    case ParamType::kInt32:
    case ParamType::kInteger:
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

std::wstring_view ProjectFileContext::ReadLine()
{
    if (m_encoding != Encoding::kWide) {
        // Carriage returns are dropped wherever they stand; a line ends at LF or NUL.
        const size_t size = m_bytes.size();
        size_t begin = m_position;
        while (begin < size && m_bytes[begin] == '\r')
            ++begin;
        if (begin >= size) {
            m_position = size;
            return std::wstring_view();
        }
        size_t end = begin;
        while (end < size && m_bytes[end] != '\n' && m_bytes[end] != 0)
            ++end;
        m_position = end < size ? end + 1 : end;
        ++m_lineNumber;
        m_line.clear();
        if (m_encoding == Encoding::kUtf8) {
            DecodeUtf8(m_bytes.data() + begin, end - begin, &m_line);
        } else {
            for (size_t i = begin; i < end; ++i)
                Put(m_line, m_bytes[i]);
        }
        return m_line;
    }
    const size_t begin = m_position;
    if (begin >= m_text.size())
        return std::wstring_view();
    size_t end = begin;
    while (end < m_text.size() && m_text[end] != L'\n' && m_text[end] != 0)
        ++end;
    m_position = end < m_text.size() ? end + 1 : end;
    ++m_lineNumber;
    return std::wstring_view(m_text).substr(begin, end - begin);
}

ProjectFileError ProjectFileContext::Expect(std::string_view text)
{
    return EqualsAscii(Strip(ReadLine()), text) ? ProjectFileError::kSuccess : ProjectFileError::kParseError;
}

ProjectFileError ProjectFileContext::ReadRawValue(std::string_view key, std::wstring_view& value)
{
    const std::wstring_view line = ReadLine();
    const size_t equals = line.find(L'=');
    if (equals == std::wstring_view::npos || equals + 1 >= line.size())
        return ProjectFileError::kParseError;
    if (!EqualsAscii(Strip(line.substr(0, equals)), key))
        return ProjectFileError::kParseError;
    value = Strip(line.substr(equals + 1));
    return ProjectFileError::kSuccess;
}

ProjectFileError ProjectFileContext::ReadKeyValue(std::string_view key, wxString& value)
{
    std::wstring_view raw;
    const ProjectFileError e = ReadRawValue(key, raw);
    if (e == ProjectFileError::kSuccess)
        value.assign(raw.data(), raw.size());
    return e;
}

int32_t ProjectFileContext::ParseInt32(std::wstring_view text)
{
    const std::string s = NumberPrefix(text);
    int32_t v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() ? v : 0;
}

uint32_t ProjectFileContext::ParseUInt32(std::wstring_view text)
{
    const std::string s = NumberPrefix(text);
    const bool negative = !s.empty() && s[0] == '-';
    const char* first = s.data() + (negative ? 1 : 0);
    uint32_t v = 0;
    const auto r = std::from_chars(first, s.data() + s.size(), v);
    if (r.ec != std::errc())
        return 0;
    // As the C library's unsigned conversion: a minus sign negates modulo 2^32.
    return negative ? static_cast<uint32_t>(0u - v) : v;
}

double ProjectFileContext::ParseDouble(std::wstring_view text)
{
    const std::string s = NumberPrefix(text);
    double v = 0.0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() ? v : 0.0;
}

ProjectFileError ProjectFileContext::ReadInt(std::string_view key, int32_t& value)
{
    std::wstring_view raw;
    const ProjectFileError e = ReadRawValue(key, raw);
    if (e == ProjectFileError::kSuccess)
        value = ParseInt32(raw);
    return e;
}

ProjectFileError ProjectFileContext::ReadUInt(std::string_view key, uint32_t& value)
{
    int32_t v = 0;
    const ProjectFileError e = ReadInt(key, v);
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
    if (e == ProjectFileError::kSuccess)
        value = v == 1;
    return e;
}

ProjectFileError ProjectFileContext::ReadParam(std::string_view key, ParamValue& value)
{
    std::wstring_view raw;
    const ProjectFileError e = ReadRawValue(key, raw);
    if (e != ProjectFileError::kSuccess)
        return e;
    const ParamType type = value.GetType();
    switch (type) {
    case ParamType::kBool:
    case ParamType::kUInt8:
    case ParamType::kUInt16:
    case ParamType::kInt32:
    case ParamType::kInteger:
        value = ParamValue(type, ParseInt32(raw));
        return ProjectFileError::kSuccess;
    case ParamType::kUInt32:
        value = ParamValue(type, ParseUInt32(raw));
        return ProjectFileError::kSuccess;
    case ParamType::kFloat:
    case ParamType::kDouble:
        value = ParamValue(type, ParseDouble(raw));
        return ProjectFileError::kSuccess;
    case ParamType::kString:
        value = ParamValue(wxString(raw.data(), raw.size()));
        return ProjectFileError::kSuccess;
    case ParamType::kNone:
        break;
    }
    return ProjectFileError::kParseError;
}

} // namespace Project
