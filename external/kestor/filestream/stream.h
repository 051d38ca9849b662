// The byte-stream interfaces through which instrument files are read and
// written: the file-transfer client, the codec's file sink and source and the
// librarian see every instrument file through them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kestor::Stream {

class IInput {
public:
    virtual ~IInput() = default;
    virtual bool IsOk() const = 0;
    // Reads up to count bytes; LastRead tells how many arrived.
    virtual IInput& Read(void* buffer, std::size_t count) = 0;
    virtual std::size_t LastRead() const = 0;
    // Position counted from the start of the stream's data; the new position or -1.
    virtual int64_t Seek(int64_t position) = 0;
    virtual int64_t Tell() const = 0;
    virtual int64_t GetLength() const = 0;
};

class IOutput {
public:
    virtual ~IOutput() = default;
    virtual bool IsOk() const = 0;
    virtual IOutput& Write(const void* buffer, std::size_t count) = 0;
    virtual std::size_t LastWrite() const = 0;
    virtual int64_t Seek(int64_t position) = 0;
    virtual int64_t Tell() const = 0;
    virtual int64_t GetLength() const = 0;
    // True when the file was completed and closed without error.
    virtual bool Close() = 0;
    // The system's error number of a write (or close) that failed on the
    // computer's disk (full, gone, read-only); 0 when none did, or when the
    // stream writes to no disk.
    virtual int GetSystemError() const { return 0; }
};

} // namespace Kestor::Stream
