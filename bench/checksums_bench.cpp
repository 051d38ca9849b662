// The checksums in bytes per second: the CRC-16 of frames and CBIN layout 0,
// and the CRC-32 of library files beside zlib's crc32 (the same polynomial; a
// benchmark-only reference) over the same bytes.
#include "protocol/crc.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <vector>

static std::vector<unsigned char> Bytes(std::size_t n)
{
    std::vector<unsigned char> data(n);
    unsigned x = 1;
    for (unsigned char& b : data)
        b = static_cast<unsigned char>((x = x * 1103515245u + 12345u) >> 23);
    return data;
}

static void BM_Crc16(benchmark::State& state)
{
    const auto data = Bytes(static_cast<std::size_t>(state.range(0)));
    std::uint16_t reg = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(*Druvo::CRC::Crc16(&reg, data.data(), data.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_Crc16)->Arg(64)->Arg(64 << 10);

static void BM_Crc32(benchmark::State& state)
{
    const auto data = Bytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Druvo::CRC::CCRC32(data.data(), data.size()).GetValue());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_Crc32)->Arg(64)->Arg(64 << 10);

static void BM_Crc32_zlib(benchmark::State& state)
{
    const auto data = Bytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0, data.data(), static_cast<uInt>(data.size())));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_Crc32_zlib)->Arg(64)->Arg(64 << 10);
