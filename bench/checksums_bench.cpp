#include "protocol/crc.h"

#include <benchmark/benchmark.h>

#include <vector>

static void BM_Crc16(benchmark::State& state)
{
    std::vector<unsigned char> data(state.range(0), 0x5A);
    std::uint16_t reg = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(*Druvo::CRC::Crc16(&reg, data.data(), data.size()));
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_Crc16)->Arg(64)->Arg(64 << 10);

static void BM_Crc32(benchmark::State& state)
{
    std::vector<unsigned char> data(state.range(0), 0x5A);
    for (auto _ : state)
        benchmark::DoNotOptimize(Druvo::CRC::CCRC32(data.data(), data.size()).GetValue());
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_Crc32)->Arg(64)->Arg(64 << 10);
