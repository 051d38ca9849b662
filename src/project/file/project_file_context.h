// Reading and writing context of one pass over a project file: the indented
// text of nested "name {" ... "}" blocks and "key = value" lines.
//
// Reading takes the encoding from the whole file first (byte-order marks for
// UTF-8, UTF-16 and UTF-32; otherwise UTF-8 when valid, else ISO-8859-1) and
// then hands out one line per call, with no look-ahead. UTF-8 and ISO-8859-1
// files are read in chunks through one buffer, twice (the first pass checks
// the encoding), so the file's bytes never exist whole in memory; keys and
// numbers are read from the bytes and only text values are decoded.
//
// Writing produces UTF-8 without a byte-order mark and with LF line ends into
// a temporary file beside the target; Commit flushes it to disk and renames it
// over the target, so a failed or abandoned save never leaves a cut-off
// project behind.
//
// Numbers are always written and read in the C locale's form, whatever the
// user's locale is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <wx/string.h>

#include "kestor/base/safe_file_writer.h"
#include "project/file/project_file_error.h"

namespace Project {

class ParamValue;

class ProjectFileContext {
public:
    explicit ProjectFileContext(const wxString& fullPath);
    ProjectFileContext(const ProjectFileContext&) = delete;
    ProjectFileContext& operator=(const ProjectFileContext&) = delete;
    // Closes the input; an output that was not committed is discarded and the
    // target stays as it was.
    ~ProjectFileContext();

    // kFileNotFound when no file is at the path; kCannotOpen when it cannot be
    // read; else the whole content is decoded and the first line is next.
    ProjectFileError OpenForRead();
    // As OpenForRead, over bytes already in memory (the path is kept only for
    // the media paths).
    ProjectFileError OpenForReadFromMemory(const void* data, size_t size);
    // kFileExists when the target exists and overwrite is false; kCannotOpen
    // when the temporary file beside the target cannot be created.
    ProjectFileError OpenForWrite(bool overwrite);
    // Ends a writing pass: flushes and syncs the temporary file and renames it
    // over the target (kWriteError on any failure, the target untouched).
    ProjectFileError Commit();
    // The system's error number of the write that failed (opening the
    // temporary file, writing, committing); 0 when none said why.
    int GetWriteError() const { return m_writer.GetError(); }

    const wxString& GetFullPath() const { return m_fullPath; }
    // The folder of the project file, against which media paths are resolved.
    wxString GetFolder() const;

    int32_t GetVersion() const { return m_version; }
    void SetVersion(int32_t version) { m_version = version; }

    // Writing. Keys are ASCII.
    ProjectFileError WriteLine(const wxString& text);
    void BeginBlock();
    void EndBlock();
    int32_t GetIndent() const { return m_indent; }
    // Opening line "name {" and the indentation step.
    ProjectFileError OpenBlock(std::string_view name);
    // Indentation step back and the closing line "}".
    ProjectFileError CloseBlock();
    // A text holding a line break (LF, CR) or a NUL cannot be read back and is
    // refused with kInvalidParameter before anything of the line is written.
    ProjectFileError WriteString(std::string_view key, const wxString& text);
    ProjectFileError WriteInt(std::string_view key, int32_t value);
    // An unsigned count or id, written as its signed 32-bit reinterpretation.
    ProjectFileError WriteUIntAsInt(std::string_view key, uint32_t value);
    ProjectFileError WriteInt64(std::string_view key, int64_t value);
    // The form the value's type gives; kWriteError for a value without a type.
    ProjectFileError WriteParam(std::string_view key, const ParamValue& value);

    // Reading: each call consumes exactly one line. Past the end every line is
    // empty, which fails the next test.
    std::wstring_view ReadLine();
    // kParseError unless the line, without surrounding white space, is the text.
    ProjectFileError Expect(std::string_view text);
    // "key = value": the key is the text before the first "=", the value
    // everything after it; both without surrounding white space. kParseError
    // when there is no "=", nothing after it, or another key.
    ProjectFileError ReadKeyValue(std::string_view key, wxString& value);
    ProjectFileError ReadInt(std::string_view key, int32_t& value);
    // A signed 32-bit number taken as its unsigned bits (-1 is 4294967295).
    ProjectFileError ReadUInt(std::string_view key, uint32_t& value);
    // A signed 32-bit number widened with its sign.
    ProjectFileError ReadInt64(std::string_view key, int64_t& value);
    // True only when the number is exactly 1.
    ProjectFileError ReadBool(std::string_view key, bool& value);
    // Parses by the type the value already has (preset it with a copy of the
    // descriptor's default); no range test. kParseError for a value without type.
    ProjectFileError ReadParam(std::string_view key, ParamValue& value);

    // The most bytes one read of the file asks for (at least 1; 16 KiB unless
    // set before opening). Lines longer than a chunk grow the buffer.
    void SetChunkSize(size_t bytes) { m_chunkSize = bytes < 1 ? 1 : bytes; }

    // The number of the line read last (1 for the first; 0 before any).
    size_t GetLineNumber() const { return m_lineNumber; }

    // True when the text holds a line break (LF, CR) or a NUL: a value line
    // cannot carry it.
    static bool HoldsLineBreak(const wxString& text);

    // Number forms, shared with the tests.
    static int32_t ParseInt32(std::wstring_view text);
    static uint32_t ParseUInt32(std::wstring_view text);
    static double ParseDouble(std::wstring_view text);
    static std::string FormatDouble(double value);
    // Floating values are written in fixed notation with this many decimals:
    // a value read back differs from the one written by up to half a unit of
    // the last decimal.
    static constexpr int kDoubleDecimals = 6;
    static constexpr double kDoubleUnit = 1e-6; // one unit of the last decimal

private:
    // A value as it stands in its line: bytes of a UTF-8 or ISO-8859-1 file,
    // or wide characters of a UTF-16 or UTF-32 file.
    struct RawValue {
        std::string_view bytes;
        std::wstring_view wide;
    };

    ProjectFileError ReadRawValue(std::string_view key, RawValue& value);
    ProjectFileError WriteRawLine(std::string_view key, std::string_view value);
    std::string IndentPrefix() const;
    ProjectFileError Emit(const std::string& line);
    void CloseOutput();

    // Reading.
    ProjectFileError BeginRead();
    size_t ReadSource(unsigned char* to, size_t count);
    void RewindSource();
    size_t Fill();
    bool NextByteLine(std::string_view& line);
    void DecodeBytes(std::string_view bytes, std::wstring& out) const;
    int32_t ParseRawInt32(const RawValue& value) const;

    wxString m_fullPath;
    int32_t m_version = 0;
    int32_t m_indent = 0;

    // Reading: UTF-8 and ISO-8859-1 files are read a chunk at a time into
    // m_buffer (m_begin..m_end not yet handed out) and each line is taken
    // from there; UTF-16 and UTF-32 files are decoded whole into m_text.
    enum class Encoding { kWide, kUtf8, kLatin1 };
    Encoding m_encoding = Encoding::kWide;
    std::FILE* m_file = nullptr;
    std::vector<unsigned char> m_memory; // the bytes of OpenForReadFromMemory
    size_t m_memoryAt = 0;
    bool m_sourceFailed = false;
    std::vector<unsigned char> m_buffer;
    size_t m_begin = 0;
    size_t m_end = 0;
    bool m_atEnd = false;
    std::string m_cleaned; // a line with its carriage returns taken out
    std::wstring m_line;
    std::wstring m_text;
    size_t m_position = 0;
    size_t m_lineNumber = 0;
    size_t m_chunkSize = 16384;

    // Writing.
    Kestor::FileSystem::CSafeFileWriter m_writer;
};

} // namespace Project
