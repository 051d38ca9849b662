/*
 * Feeds small, hand-worked sample sequences through the sample streams, the reader and the
 * progress counters, and compares the results with exact numbers. Floats enter through a bridge
 * that renders them to integers and records their peak, while the reader tests start from a memory
 * stream whose values equal their indices, so a value read back shows which position it came from.
 * The reader takes its loop, play end, bit depth and peak from the stream's info, which is
 * therefore set before a reader is built.
 */
#include "kestor/codec/progress.h"
#include "kestor/codec/smp_reader.h"
#include "kestor/codec/smp_stream.h"

#include <gtest/gtest.h>

#include <cmath>

#include <vector>

using namespace Kestor::Codec;

namespace {
// Serves a fixed vector as the float source, so a test decides exactly what Render converts. The
// vector is interleaved: with 2 channels, 4 floats are 2 frames.
class CFloatBridge : public CSmpStreamBridge {
public:
    CFloatBridge(std::vector<float> floats, int channels, int bits) : m_floats(std::move(floats))
    {
        m_source.m_channels = channels;
        m_source.m_bits = bits;
        m_source.m_rate = 35002;
        // Counts samples over all channels, not frames. It is taken from the member because the
        // parameter has already been moved from.
        m_source.m_playEnd = static_cast<std::int32_t>(m_floats.size());
        m_source.m_loopStart = 2;
        m_source.m_secondStart = 0;
    }
    SStrokeAudio GetSourceInfo() override { return m_source; }
    bool ReadFloat(float* buffer, std::uint32_t frames) override
    {
        // Render must ask for the whole stroke in one call, since the copy below starts at the
        // first float and ignores any earlier call.
        EXPECT_EQ(m_floats.size(), frames * static_cast<std::size_t>(m_source.m_channels));
        std::copy(m_floats.begin(), m_floats.end(), buffer);
        return true;
    }

private:
    std::vector<float> m_floats;
    SStrokeAudio m_source;
};

// A stream of the sample values v(i) = i with the given loop.
std::unique_ptr<CSmpStreamMemory> Ramp(std::uint32_t size, std::int32_t loopStart, std::int32_t playEnd,
                                       int bits = 16)
{
    auto s = std::make_unique<CSmpStreamMemory>();
    for (std::uint32_t i = 0; i < size; ++i)
        s->Push(static_cast<std::int32_t>(i));
    SStrokeAudio info;
    info.m_channels = 1;
    info.m_bits = bits;
    info.m_loopStart = loopStart;
    info.m_playEnd = playEnd;
    // The last value is the largest of the ramp, so it is the true peak; the reader's shift can
    // depend on it.
    info.m_peak = info.m_emphasisPeak = static_cast<std::int32_t>(size) - 1;
    s->SetInfo(info);
    // Pushing leaves the cursor behind the last sample, so it is put back to the start.
    s->SetPosition(0);
    return s;
}
} // namespace

TEST(SampleStream, BridgeRendersTruncatedSamplesAndThePeak)
{
    CFloatBridge b({0.5f, -1.0f, 0.25f, 0.0f}, 2, 16);
    b.Render();
    EXPECT_EQ(4u, b.GetSize());
    EXPECT_EQ(0u, b.GetPosition());
    // 0.5 x 32767 is 16383.5, cut toward zero; rounding would give 16384.
    EXPECT_EQ(16383, *b.At(0));
    EXPECT_EQ(-32767, *b.At(1));
    EXPECT_EQ(8191, *b.At(2));
    // The peak keeps the sign of the sample with the largest magnitude.
    EXPECT_EQ(-32767, b.GetInfo().m_peak);
    EXPECT_EQ(-32767, b.GetInfo().m_emphasisPeak);
    EXPECT_EQ(2, b.GetInfo().m_channels);

    CFloatBridge full({1.0f, 1.5f, -1.0f, 3e10f}, 1, 24);
    full.Render();
    EXPECT_EQ(8388607, *full.At(0));
    // 1.5 goes beyond 24-bit full scale and is not clipped there; only the 32-bit range limits it.
    EXPECT_GT(*full.At(1), 8388607);
    EXPECT_EQ(INT32_MAX, *full.At(3)); // held inside the 32-bit range

    // A block of them converts as one value at a time would, far values and NaN included.
    const std::vector<float> odd = {-3e10f, std::nanf(""), -0.99999f, 0.99999f, -1e-9f, 2.0f, -2.0f, 0.0f, 0.7f};
    CFloatBridge many(odd, 1, 16);
    many.Render();
    for (std::size_t i = 0; i < odd.size(); ++i)
        EXPECT_EQ(CSmpStreamBridge::ToSample(odd[i], 32767.0), *many.At(static_cast<std::uint32_t>(i))) << i;
    EXPECT_EQ(INT32_MIN, *many.At(0));
    EXPECT_EQ(0, *many.At(1));
    EXPECT_EQ(-32766, *many.At(2));

    CFloatBridge tie({0.5f, -0.5f}, 1, 16);
    tie.Render();
    EXPECT_EQ(16383, tie.GetInfo().m_peak); // equal magnitudes report the positive value
}

TEST(SampleStream, MemoryStreamCursorAndSize)
{
    CSmpStreamMemory s;
    const std::int32_t v[] = {1, 2, 3, 4};
    s.Append(v, 4);
    s.SetPosition(0);
    // Push writes at the cursor, here over the first sample, so the size stays 4.
    s.Push(9);
    EXPECT_EQ(4u, s.GetSize());
    EXPECT_EQ(9, *s.At(0));
    std::int32_t out[8] = {};
    s.SetPosition(2);
    // Only two samples remain from position 2, so the read is cut short and returns the count
    // delivered.
    EXPECT_EQ(2u, s.ReadNext(out, 8));
    EXPECT_EQ(4u, s.GetPosition());
    EXPECT_EQ(0u, s.Read(out, 1, 4));
    EXPECT_EQ(0u, s.Read(out, 1, 400));
    *s.At(CSmpStreamMemory::INITIAL_CAPACITY + 5) = 7; // grows
    EXPECT_EQ(CSmpStreamMemory::INITIAL_CAPACITY + 6, s.GetSize());
}

TEST(SampleReader, ContinuesAtTheLoopStartPastThePlayEnd)
{
    auto s = Ramp(3000, 1000, 3000);
    CSmpReader r(*s, 16384, {16, 0});
    r.Seek(2000);
    const std::int32_t* p = r.Read(4096);
    std::vector<std::int32_t> expected;
    for (int i = 2000; i < 3000; ++i)
        expected.push_back(i);
    for (int i = 1000; i < 3000; ++i)
        expected.push_back(i);
    for (int i = 1000; i < 2096; ++i)
        expected.push_back(i);
    EXPECT_EQ(expected, std::vector<std::int32_t>(p, p + 4096));
    // 1000 samples up to the play end plus two whole loop passes of 2000 are buffered, more than
    // the 4096 asked for.
    EXPECT_EQ(5000u, r.GetFilled());
    // The position follows what was handed out, not what was buffered: 1096 samples into the third
    // run, which began at 1000.
    EXPECT_EQ(2096u, r.GetPosition());
    const std::int32_t* q = r.Read(10); // served from the buffer
    EXPECT_EQ(2096, q[0]);
}

TEST(SampleReader, NoLoopOrAnEmptyLoopPadsWithZeros)
{
    // A loop start at the play end, beyond it, or negative: none of them leaves anything to
    // repeat.
    for (std::int32_t loopStart : {3000, 4000, -1}) {
        auto s = Ramp(3000, loopStart, 3000);
        CSmpReader r(*s, 64, {16, 0});
        r.Seek(2990);
        const std::int32_t* p = r.Read(20);
        EXPECT_EQ(2999, p[9]);
        EXPECT_EQ(0, p[10]);
        // A further read past the end still yields zeros.
        EXPECT_EQ(0, r.Read(20)[19]);
    }
    // A stream holding more than the play end still turns at the play end.
    auto longer = Ramp(5000, 1000, 3000);
    CSmpReader r(*longer, 64, {16, 0});
    r.Seek(2990);
    const std::int32_t* p = r.Read(20);
    EXPECT_EQ(2999, p[9]);
    EXPECT_EQ(1000, p[10]);
}

TEST(SampleReader, ShiftModesAndResolution)
{
    auto s = Ramp(16, 0, 16);
    SStrokeAudio info = s->GetInfo();
    info.m_bits = 16;
    info.m_peak = info.m_emphasisPeak = 32767;
    s->SetInfo(info);
    // The pair is target bits and shift mode. In mode 2 the shift follows the bits the peak needs:
    // 32767 needs 16, so 14 - 16 = -2.
    EXPECT_EQ(-2, CSmpReader(*s, 16, {14, 2}).GetShift());
    EXPECT_EQ(0, CSmpReader(*s, 16, {16, 2}).GetShift());
    EXPECT_EQ(-2, CSmpReader(*s, 16, {14, 0}).GetShift());
    EXPECT_EQ(0, CSmpReader(*s, 16, {14, 1}).GetShift());
    info.m_peak = info.m_emphasisPeak = 1000; // needs 11 bits
    s->SetInfo(info);
    CSmpReader quiet(*s, 16, {14, 2});
    EXPECT_EQ(0, quiet.GetShift());
    quiet.LowerResolution(10);
    EXPECT_EQ(10, quiet.GetTargetBits());
    // The peak's 11 bits now exceed the target of 10, so one bit is dropped.
    EXPECT_EQ(-1, quiet.GetShift());
    quiet.LowerResolution(16); // not below the bit depth: nothing changes
    EXPECT_EQ(10, quiet.GetTargetBits());
    // 8192 is 2 to the 13th, from the 14 bits given at construction; lowering the target to 10
    // leaves it alone.
    EXPECT_EQ(8192, quiet.GetFullScale());
    EXPECT_EQ(250, quiet.GetScaledPeak()); // 1000 >> (16 - 14)
    s->SetPosition(0);
    quiet.Seek(8);
    EXPECT_EQ(4, quiet.Read(1)[0]); // 8 >> 1
}

TEST(Progress, StatisticsAndReset)
{
    CProgress p;
    p.AddBlock(3.0, 2, 7);
    p.AddBlock(1.5, 9, 16);
    p.AddInputBytes(10);
    p.AddOutputBytes(4);
    // Setting replaces the 4 bytes added before instead of adding to them.
    p.SetOutputBytes(6);
    EXPECT_EQ(1.5, p.GetLowestRatio());
    EXPECT_EQ(3.0, p.GetHighestRatio());
    EXPECT_EQ(1u, p.GetWidthHistogram()[7]);
    EXPECT_EQ(1u, p.GetOrderHistogram()[2]);
    EXPECT_EQ(10, p.GetInputBytes());
    EXPECT_EQ(6, p.GetOutputBytes());
    p.RequestStop();
    p.Reset();
    // Reset clears the statistics but keeps a pending stop request, so a cancel made before a
    // reset still holds.
    EXPECT_TRUE(p.IsStopRequested());
    p.AddBlock(2.5, 0, 1);
    // The first block after a reset sets both extremes; the earlier 1.5 and 3.0 no longer count.
    EXPECT_EQ(2.5, p.GetLowestRatio());
    EXPECT_EQ(2.5, p.GetHighestRatio());
    EXPECT_EQ(0u, p.GetWidthHistogram()[7]);
}
