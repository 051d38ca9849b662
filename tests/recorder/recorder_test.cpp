// The recorder on a stream of the scripted backend: the WAV file checked byte
// for byte, the threshold start with its pre-roll, levels, notifications,
// whole-frame overflow, the flush at destruction, and input pumped from
// another thread while the GUI thread ticks. Ticks are called by the test;
// nothing waits for the recorder's timer.
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filefn.h>

#include "kestor/audio/audio_stream.h"
#include "kestor/audio/audio_system.h"
#include "kestor/audio/recorder.h"
#include "kestor/audio/ring_buffer.h"
#include "test_audio_backend.h"
#include "test_support.h"

namespace KA = Kestor::Audio;

namespace {

class CClient : public KA::IRecordClient {
public:
    void OnRecordStopped(int flag) override { stopped.push_back(flag); }
    void OnRecordArmed() override { ++armed; }
    void OnRecordStarted() override { ++started; }
    void OnRecordInterrupted() override { ++interrupted; }
    void OnRecordLevels(const KA::SRecordLevels* l) override { levels.push_back(*l); }
    void OnRecordFailed(int reason) override { failed.push_back(reason); }

    std::vector<int> stopped;
    std::vector<int> failed;
    int armed = 0;
    int started = 0;
    int interrupted = 0;
    std::vector<KA::SRecordLevels> levels;
};

std::vector<unsigned char> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void Put24(unsigned char* p, int32_t v)
{
    p[0] = v & 0xFF;
    p[1] = (v >> 8) & 0xFF;
    p[2] = (v >> 16) & 0xFF;
}

int32_t Get24(const unsigned char* p)
{
    return static_cast<int32_t>((static_cast<uint32_t>(p[0]) | p[1] << 8 | p[2] << 16) << 8) >> 8;
}

std::vector<unsigned char> WavHeader(int channels, int bytes, int rate, uint32_t dataSize)
{
    return KA::PcmWavHeader(channels, bytes, rate, dataSize);
}

class RecorderTest : public ::testing::Test {
protected:
    RecorderTest() : use(backend) {}

    void Open(int device = 0, int channels = 2)
    {
        stream = KA::CAudioSystem::Get().OpenDuplexStream(
            KA::CTestAudioBackend::DuplexSpec(device, channels, 0, 2), 3);
        ASSERT_NE(stream, nullptr);
        ASSERT_EQ(stream->Start(), 0);
    }
    // Pumps frames in host buffers of at most `buffer` frames.
    void Pump(unsigned long frames, unsigned long buffer = 480)
    {
        while (frames > 0) {
            const unsigned long n = std::min(frames, buffer);
            ASSERT_TRUE(backend.Pump(n));
            frames -= n;
        }
    }
    static std::vector<unsigned char> Input(std::uint64_t first, unsigned long n, int channels = 2)
    {
        return KA::CTestAudioBackend::DefaultInputBytes(first, n, channels);
    }
    std::string Path(const char* name) const { return (dir / name).string(); }

    KA::CTestAudioBackend backend;
    KA::CScopedAudioBackend use;
    std::unique_ptr<KA::CStreamDuplex> stream;
    CClient client;
    VeskTest::CScratchDir dir;
};

} // namespace

TEST(RingBuffer, KeepsFourElementsFreeAndWraps)
{
    KA::CRingBuffer ring(10, 3); // below the minimum: 64 elements
    EXPECT_EQ(ring.GetCapacity(), 64u);
    EXPECT_EQ(ring.GetWritable(), 60u);
    std::vector<unsigned char> in(3 * 100), out(3 * 100);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<unsigned char>(i);
    EXPECT_EQ(ring.Write(in.data(), 100), 60u);
    EXPECT_EQ(ring.GetUsed(), 60u);
    EXPECT_EQ(ring.Read(out.data(), 50), 50u);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 150, in.begin()));
    EXPECT_EQ(ring.Write(in.data() + 3 * 60, 40), 40u); // wraps
    EXPECT_EQ(ring.Skip(5), 5u);
    EXPECT_EQ(ring.Read(out.data(), 100), 45u);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 3 * 45, in.begin() + 3 * 55));
    EXPECT_EQ(ring.WriteSilence(2), 2u);
    EXPECT_EQ(ring.Read(out.data(), 2), 2u);
    EXPECT_EQ(out[0] | out[5], 0);
    EXPECT_EQ(ring.Read(out.data(), 1), 0u);
}

TEST_F(RecorderTest, ManualRecordingWritesTheInputByteForByte)
{
    Open();
    const std::string path = Path("take.wav");
    {
        KA::CRecorder rec(stream.get(), &client);
        EXPECT_FALSE(rec.IsBusy());
        EXPECT_EQ(rec.GetMeter().channels, 2);
        EXPECT_EQ(rec.GetMeter().sampleSize, 3);
        EXPECT_EQ(rec.GetMeter().levels.peak0, -120.0f);
        Pump(700);
        rec.Tick(); // the first tick throws its input away
        rec.Arm(wxString::FromUTF8(path), 0.0f);
        EXPECT_EQ(client.armed, 1);
        EXPECT_TRUE(rec.IsArmed());
        EXPECT_TRUE(rec.IsBusy());
        rec.StartNow();
        EXPECT_EQ(client.started, 1);
        EXPECT_TRUE(rec.IsRecording());
        EXPECT_TRUE(rec.IsFileOpen());
        Pump(1000, 256);
        rec.Tick();
        Pump(333);
        rec.Tick();
        // The file is complete after every tick.
        EXPECT_EQ(ReadFile(path).size(), 44u + 1333u * 6);
        rec.Stop(0);
        EXPECT_TRUE(client.stopped.empty());
        EXPECT_FALSE(rec.IsBusy());
        EXPECT_TRUE(rec.IsFileOpen()) << "the file stays open until the next start";
        Pump(100);
        rec.Tick(); // idle: not kept
    }
    std::vector<unsigned char> expected = WavHeader(2, 3, 48000, 1333 * 6);
    const std::vector<unsigned char> data = Input(700, 1333);
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_EQ(client.levels.size(), 0u) << "no levels without monitoring";
}

TEST_F(RecorderTest, DestroyingARecordingRecorderFlushesWhatCameIn)
{
    Open();
    const std::string path = Path("flush.wav");
    {
        KA::CRecorder rec(stream.get(), &client);
        rec.Tick();
        rec.Arm(wxString::FromUTF8(path), 0.0f);
        rec.StartNow();
        Pump(960);
        rec.Tick();
        Pump(500); // never ticked: written by the destruction
    }
    std::vector<unsigned char> expected = WavHeader(2, 3, 48000, 1460 * 6);
    const std::vector<unsigned char> data = Input(0, 1460);
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(ReadFile(path), expected);
    // The stream has no target any more: input is dropped, nothing crashes.
    Pump(480);
    EXPECT_EQ(stream->DeliverInput(), 0u);
}

TEST_F(RecorderTest, ThresholdStartsTheFileWithAboutOneSecondOfPreRoll)
{
    // Quiet (about -60 dB) until frame 120000, loud (-6 dB) after; each
    // sample carries its frame number in its low 13 bits.
    const std::uint64_t loudFrom = 120000;
    backend.SetInputGenerator(
        [&](void* input, unsigned long frames, std::uint64_t first, const KA::SStreamParams& p) {
            auto* b = static_cast<unsigned char*>(input);
            for (unsigned long i = 0; i < frames; ++i) {
                const std::uint64_t n = first + i;
                const int32_t v = static_cast<int32_t>(n % 8192) + (n >= loudFrom ? (1 << 22) : 0);
                for (int c = 0; c < p.channels; ++c, b += 3)
                    Put24(b, c == 0 ? v : -v);
            }
        });
    Open();
    const std::string path = Path("threshold.wav");
    std::uint64_t pumped = 0;
    std::uint64_t startBlock = 0;
    {
        KA::CRecorder rec(stream.get(), &client);
        rec.Arm(wxString::FromUTF8(path), -40.0f);
        while (pumped < 150000) {
            const std::uint64_t blockStart = pumped;
            Pump(2400);
            pumped += 2400;
            rec.Tick();
            if (rec.IsRecording() && startBlock == 0)
                startBlock = blockStart;
            if (pumped <= loudFrom)
                EXPECT_TRUE(rec.IsArmed()) << pumped;
        }
        EXPECT_EQ(startBlock, loudFrom);
        EXPECT_EQ(client.started, 1);
        EXPECT_GT(rec.GetMeter().levels.peak0, -40.0f);
    }
    const std::vector<unsigned char> file = ReadFile(path);
    ASSERT_GT(file.size(), 44u);
    const size_t frames = (file.size() - 44) / 6;
    // Contiguous input, channels in order, ending with the last frame pumped.
    const unsigned char* d = file.data() + 44;
    const int32_t first = Get24(d) & 8191;
    for (size_t f = 0; f < frames; ++f) {
        const int32_t v = Get24(d + 6 * f);
        ASSERT_EQ(v & 8191, static_cast<int32_t>((first + f) % 8192)) << f;
        ASSERT_EQ(Get24(d + 6 * f + 3), -v) << f;
    }
    const size_t preRoll = frames - (pumped - startBlock);
    EXPECT_GE(preRoll, 45000u);
    EXPECT_LE(preRoll, 48000u);
    EXPECT_EQ((startBlock - preRoll) % 8192, static_cast<std::uint64_t>(first));
}

TEST_F(RecorderTest, LevelsOfStereoMonoAndSilentInput)
{
    // Channel 0 constant 2^22 (-6.02 dB), channel 1 alternating +-2^21 (-12.04 dB).
    backend.SetInputGenerator(
        [](void* input, unsigned long frames, std::uint64_t first, const KA::SStreamParams& p) {
            auto* b = static_cast<unsigned char*>(input);
            for (unsigned long i = 0; i < frames; ++i)
                for (int c = 0; c < p.channels; ++c, b += 3)
                    Put24(b, c == 0 ? (1 << 22) : ((first + i) % 2 ? (1 << 21) : -(1 << 21)));
        });
    Open();
    {
        KA::CRecorder rec(stream.get(), &client);
        rec.SetMonitoring(1);
        EXPECT_TRUE(rec.IsBusy());
        Pump(480);
        rec.Tick(); // first tick: discarded, nothing reported
        EXPECT_TRUE(client.levels.empty());
        rec.Tick(); // no input: nothing reported
        EXPECT_TRUE(client.levels.empty());
        Pump(960);
        rec.Tick();
        ASSERT_EQ(client.levels.size(), 1u);
        const KA::SRecordLevels& l = client.levels[0];
        EXPECT_EQ(l.channels, 2);
        EXPECT_NEAR(l.rms0, 20 * std::log10(0.5), 1e-4);
        EXPECT_NEAR(l.peak0, 20 * std::log10(0.5), 1e-4);
        EXPECT_NEAR(l.rms1, 20 * std::log10(0.25), 1e-4);
        EXPECT_NEAR(l.peak1, 20 * std::log10(0.25), 1e-4);
    }
    // Mono: channel 0 in both fields, count 1.
    client.levels.clear();
    stream.reset();
    Open(0, 1);
    {
        KA::CRecorder rec(stream.get(), &client);
        rec.SetMonitoring(1);
        rec.Tick();
        Pump(480);
        rec.Tick();
        ASSERT_EQ(client.levels.size(), 1u);
        EXPECT_EQ(client.levels[0].channels, 1);
        EXPECT_NEAR(client.levels[0].peak1, 20 * std::log10(0.5), 1e-4);
        EXPECT_EQ(client.levels[0].rms1, client.levels[0].rms0);
    }
    // Silence: minus infinity.
    client.levels.clear();
    stream.reset();
    backend.SetInputGenerator(
        [](void* input, unsigned long frames, std::uint64_t, const KA::SStreamParams& p) {
            std::memset(input, 0, frames * p.channels * 3);
        });
    Open();
    {
        KA::CRecorder rec(stream.get(), &client);
        rec.SetMonitoring(1);
        rec.Tick();
        Pump(480);
        rec.Tick();
        ASSERT_EQ(client.levels.size(), 1u);
        EXPECT_TRUE(std::isinf(client.levels[0].peak0) && client.levels[0].peak0 < 0);
        EXPECT_TRUE(std::isinf(client.levels[0].rms1) && client.levels[0].rms1 < 0);
    }
}

TEST_F(RecorderTest, ArmedWithoutThresholdWaitsForStartNowAndStopNotifies)
{
    Open();
    KA::CRecorder rec(stream.get(), &client);
    rec.Tick();
    rec.Arm(wxString::FromUTF8(Path("manual.wav")), 0.0f);
    for (int i = 0; i < 5; ++i) {
        Pump(2400);
        rec.Tick();
    }
    EXPECT_TRUE(rec.IsArmed());
    EXPECT_EQ(rec.GetMeter().levels.peak0, -120.0f) << "no levels measured with threshold 0";
    EXPECT_FALSE(rec.IsFileOpen());
    rec.StartNow();
    EXPECT_TRUE(rec.IsRecording());
    rec.Stop(1);
    EXPECT_EQ(client.stopped, std::vector<int>{1});
    EXPECT_EQ(rec.GetState(), KA::CRecorder::kIdle);
}

TEST_F(RecorderTest, FileThatCannotBeCreatedLeavesTheStateAlone)
{
    Open();
    KA::CRecorder rec(stream.get(), &client);
    rec.Arm(wxString::FromUTF8(Path("missing/folder/take.wav")), 0.0f);
    rec.StartNow();
    EXPECT_EQ(client.started, 0);
    EXPECT_TRUE(rec.IsArmed());
    EXPECT_FALSE(rec.IsFileOpen());
}

// A recording that cannot go on stops by itself and says why; the file keeps
// what reached it as a complete WAV file (sizes that match its whole frames).
TEST_F(RecorderTest, AFullDiskOrALostDeviceEndsTheTakeAndKeepsWhatCameIn)
{
    for (const bool diskFull : {true, false}) {
        SCOPED_TRACE(diskFull ? "disk full" : "device lost");
        client = CClient();
        Open();
        const std::string path = Path(diskFull ? "full.wav" : "lost.wav");
        auto recorder = std::make_unique<KA::CRecorder>(stream.get(), &client);
        KA::CRecorder& rec = *recorder;
        Pump(480);
        rec.Tick();
        rec.Arm(wxString::FromUTF8(path), 0.0f);
        rec.StartNow();
        Pump(4800);
        rec.Tick();
        ASSERT_EQ(ReadFile(path).size(), 44u + 4800u * 6);
        {
            // Room for 1000 more bytes: not a whole number of frames.
            VeskTest::CFileSizeLimit limit(diskFull ? 44 + 4800 * 6 + 1000 : 1u << 30);
            ASSERT_TRUE(limit.IsSet());
            Pump(4800);
            if (!diskFull)
                ASSERT_TRUE(backend.LoseDevice());
            rec.Tick();
        }
        EXPECT_EQ(client.failed, std::vector<int>{diskFull ? KA::kRecordWriteFailed : KA::kRecordDeviceLost});
        EXPECT_EQ(rec.GetState(), KA::CRecorder::kIdle);
        EXPECT_FALSE(rec.IsFileOpen());
        // Device lost: the input that came before is written. Disk full: the
        // 166 whole frames that fitted.
        const uint32_t frames = diskFull ? 4800 + 1000 / 6 : 9600;
        std::vector<unsigned char> expected = WavHeader(2, 3, 48000, frames * 6);
        const std::vector<unsigned char> input = Input(480, frames);
        expected.insert(expected.end(), input.begin(), input.end());
        EXPECT_EQ(ReadFile(path), expected);
        rec.Tick(); // nothing more happens
        EXPECT_EQ(client.failed.size(), 1u);
        recorder.reset();
        stream.reset();
    }
}

// An armed recorder whose device goes away, waiting for the threshold or for
// a start by hand, stops waiting and says why: no take can start, and no
// file is made.
TEST_F(RecorderTest, AnArmedRecorderWhoseDeviceGoesStopsWaitingWithoutAFile)
{
    // The input pumped peaks near -35 dB: below the threshold of -20 dB.
    for (const float threshold : {-20.0f, 0.0f}) {
        SCOPED_TRACE(threshold != 0.0f ? "waiting for the threshold" : "waiting for a start by hand");
        client = CClient();
        Open();
        const std::string path = Path(threshold != 0.0f ? "level.wav" : "manual.wav");
        auto recorder = std::make_unique<KA::CRecorder>(stream.get(), &client);
        recorder->Tick();
        recorder->Arm(wxString::FromUTF8(path), threshold);
        Pump(2400);
        recorder->Tick();
        ASSERT_TRUE(recorder->IsArmed());
        ASSERT_TRUE(backend.LoseDevice());
        recorder->Tick();
        EXPECT_EQ(client.failed, std::vector<int>{KA::kRecordDeviceLost});
        EXPECT_EQ(recorder->GetState(), KA::CRecorder::kIdle);
        EXPECT_EQ(client.started, 0);
        EXPECT_FALSE(wxFileExists(wxString::FromUTF8(path)));
        recorder->Tick(); // nothing more happens
        EXPECT_EQ(client.failed.size(), 1u);
        recorder.reset();
        stream.reset();
    }
}

TEST_F(RecorderTest, CaptureOverflowDropsWholeFramesOnly)
{
    // Three channels: the ring's room (720000 - 4 samples) is not a whole
    // number of frames; a partial frame would rotate the channels.
    KA::SDeviceRecord three;
    three.name = "Three in";
    three.hostApi = 0;
    three.maxInputChannels = 3;
    three.maxOutputChannels = 2;
    three.defaultSampleRate = 48000;
    const int device = backend.AddDevice(three);
    stream =
        KA::CAudioSystem::Get().OpenDuplexStream(KA::CTestAudioBackend::DuplexSpec(device, 3, device, 2), 1);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(stream->Start(), 0);
    const std::string path = Path("overflow.wav");
    {
        KA::CRecorder rec(stream.get(), &client);
        rec.Tick();
        // More than 5 seconds arrive between two ticks.
        for (int i = 0; i < 3; ++i) {
            Pump(90000, 4096);
            stream->DeliverInput();
        }
        EXPECT_EQ(rec.GetDroppedFrames(), 270000u - 239998u);
        rec.Arm(wxString::FromUTF8(path), 0.0f);
        rec.StartNow();
        rec.Tick();
        Pump(300);
        rec.Tick();
    }
    const std::vector<unsigned char> file = ReadFile(path);
    ASSERT_EQ(file.size(), 44u + (239998u + 300u) * 9);
    // The first 239998 frames, then (after the loss) the 300 that came later:
    // every frame with its channels in order.
    const std::vector<unsigned char> head = Input(0, 239998, 3);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), file.begin() + 44));
    const std::vector<unsigned char> tail = Input(270000, 300, 3);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), file.begin() + 44 + 239998 * 9));
}

// Input the stream could not keep (its ring holds 2 seconds and nobody
// ticked for 3) counts among the recorder's lost frames, beside its own.
TEST_F(RecorderTest, InputTheStreamLostCountsAsDropped)
{
    Open();
    Pump(1000); // before the recorder: not its loss
    stream->DeliverInput();
    KA::CRecorder rec(stream.get(), &client);
    rec.Tick();
    Pump(3 * 48000);
    const unsigned long lost = stream->GetDroppedInputFrames();
    EXPECT_GT(lost, 40000u);
    rec.Tick();
    EXPECT_EQ(rec.GetDroppedFrames(), lost);
}

TEST_F(RecorderTest, InputPumpedOnAnotherThreadWhileTheRecorderTicks)
{
    Open();
    const std::string path = Path("threads.wav");
    const unsigned long total = 96000;
    {
        KA::CRecorder rec(stream.get(), &client);
        rec.Tick();
        rec.Arm(wxString::FromUTF8(path), 0.0f);
        rec.StartNow();
        std::atomic<unsigned long> pumped{0};
        std::atomic<unsigned long> ticks{0};
        std::thread audio([&] {
            // Never more than about a fifth of a second ahead of the GUI thread,
            // so the stream's input ring cannot overflow.
            unsigned long lastTick = 0;
            while (pumped.load() < total) {
                backend.Pump(480);
                pumped.fetch_add(480);
                if (pumped.load() % 4800 == 0 && pumped.load() < total) {
                    while (ticks.load() == lastTick)
                        std::this_thread::yield();
                    lastTick = ticks.load();
                }
            }
        });
        while (pumped.load() < total) {
            rec.Tick();
            ticks.fetch_add(1);
        }
        audio.join();
        rec.Tick();
        EXPECT_EQ(stream->GetDroppedInputFrames(), 0u);
        EXPECT_EQ(rec.GetDroppedFrames(), 0u);
    }
    std::vector<unsigned char> expected = WavHeader(2, 3, 48000, total * 6);
    const std::vector<unsigned char> data = Input(0, total);
    expected.insert(expected.end(), data.begin(), data.end());
    const std::vector<unsigned char> file = ReadFile(path);
    const auto diff = std::mismatch(file.begin() + 44, file.end(), expected.begin() + 44, expected.end());
    EXPECT_TRUE(file == expected) << "sizes " << file.size() << " " << expected.size()
                                  << ", first difference at byte " << (diff.first - file.begin());
}

TEST_F(RecorderTest, StreamWithoutInputNeverStartsByLevelAndWritesAnEmptyFile)
{
    stream = KA::CAudioSystem::Get().OpenDuplexStream(
        KA::CTestAudioBackend::DuplexSpec(KA::kNoDevice, 0, 0, 2), 3);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(stream->Start(), 0);
    const std::string path = Path("nothing.wav");
    {
        KA::CRecorder rec(stream.get(), &client);
        rec.Arm(wxString::FromUTF8(path), -90.0f);
        for (int i = 0; i < 4; ++i) {
            Pump(2400);
            rec.Tick();
        }
        EXPECT_TRUE(rec.IsArmed());
        rec.StartNow();
        EXPECT_TRUE(rec.IsRecording());
        Pump(2400);
        rec.Tick();
    }
    const std::vector<unsigned char> file = ReadFile(path);
    ASSERT_EQ(file.size(), 44u);
    EXPECT_EQ(file[40] | file[41] | file[42] | file[43], 0) << "no data";
}
