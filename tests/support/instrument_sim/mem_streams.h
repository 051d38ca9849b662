// Files held in memory behind the instrument-file stream interfaces, for the
// tests and benchmarks that move files to and from the simulated instrument.
// An input can give out early and an output can refuse what it is given.
#pragma once

#include "kestor/filestream/stream.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace VeskSim {

using Bytes = std::vector<std::uint8_t>;

class CMemInput : public Kestor::Stream::IInput {
public:
    explicit CMemInput(Bytes bytes, std::size_t failAt = SIZE_MAX) : data(std::move(bytes)), failAt(failAt) {}
    bool IsOk() const override { return true; }
    IInput& Read(void* buffer, std::size_t count) override
    {
        const std::size_t end = std::min({data.size(), pos + count, std::max(failAt, pos)});
        last = end - pos;
        std::copy(data.begin() + pos, data.begin() + end, static_cast<std::uint8_t*>(buffer));
        pos = end;
        return *this;
    }
    std::size_t LastRead() const override { return last; }
    int64_t Seek(int64_t p) override { return static_cast<int64_t>(pos = static_cast<std::size_t>(p)); }
    int64_t Tell() const override { return static_cast<int64_t>(pos); }
    int64_t GetLength() const override { return static_cast<int64_t>(data.size()); }

    Bytes data;
    std::size_t failAt;
    std::size_t pos = 0, last = 0;
};

class CMemOutput : public Kestor::Stream::IOutput {
public:
    bool IsOk() const override { return true; }
    IOutput& Write(const void* buffer, std::size_t count) override
    {
        last = refuse ? 0 : count;
        auto* b = static_cast<const std::uint8_t*>(buffer);
        data.insert(data.end(), b, b + last);
        return *this;
    }
    std::size_t LastWrite() const override { return last; }
    int64_t Seek(int64_t) override { return -1; }
    int64_t Tell() const override { return static_cast<int64_t>(data.size()); }
    int64_t GetLength() const override { return static_cast<int64_t>(data.size()); }
    bool Close() override { return true; }

    Bytes data;
    std::size_t last = 0;
    bool refuse = false;
};

} // namespace VeskSim
