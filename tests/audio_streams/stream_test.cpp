// The library guard, device queries and the duplex stream, driven through the
// scripted backend.
#include "kestor/audio/audio_callback.h"
#include "kestor/audio/audio_stream.h"
#include "kestor/audio/audio_system.h"
#include "test_audio_backend.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <thread>
#include <vector>

namespace KA = Kestor::Audio;

namespace {

// Writes its call number into every output sample, and records the calls.
class CCountingClient : public KA::ICallback {
public:
    // Numbers each call from 1 and fills frames times output channels 16-bit samples with that
    // number, so a test can read from a sample which call produced it. The output format has to be
    // 16-bit; input and output may each be null.
    int Render(KA::CStreamBase* stream, const void* input, void* output, unsigned long frames) override
    {
        ++renders;
        sizes.push_back(frames);
        // Only the first byte of each call's input is kept, enough to check where a chunk starts
        // in the input.
        if (input)
            firstInput.push_back(*static_cast<const unsigned char*>(input));
        auto* out = static_cast<std::int16_t*>(output);
        for (unsigned long i = 0; out && i < frames * stream->GetChannels(KA::kDirOutput); ++i)
            out[i] = static_cast<std::int16_t>(renders);
        return 0;
    }
    void Finished(KA::CStreamBase*) override { ++finished; }
    void Detached(KA::CStreamBase* stream) override { detachedFrom = stream; }

    int renders = 0;
    int finished = 0;
    // Kept for comparing addresses only: by the time a test reads it, the stream may be gone.
    KA::CStreamBase* detachedFrom = nullptr;
    std::vector<unsigned long> sizes;
    std::vector<unsigned char> firstInput;
};

// Collects input on the thread that calls DeliverInput. The events only borrow their data, so the
// bytes are copied inside the handler; a pointer kept for later could dangle.
class CInputSink : public wxEvtHandler {
public:
    CInputSink() { Bind(KA::AUDIO_INPUT_EVENT, &CInputSink::OnInput, this); }
    void OnInput(KA::CEvent& event)
    {
        ids.push_back(event.GetId());
        frames.push_back(event.GetFrames());
        EXPECT_FALSE(event.OwnsData());
        const auto* p = static_cast<const unsigned char*>(event.GetData());
        bytes.insert(bytes.end(), p, p + event.GetDataSize());
    }
    std::vector<int> ids;
    std::vector<int> frames;
    std::vector<unsigned char> bytes;
};

class StreamTest : public ::testing::Test {
protected:
    StreamTest() : use(backend) {}
    // A direction with 0 channels is opened without a device, otherwise it uses device 0. With two
    // input channels a frame takes 6 bytes, 2 samples of 3 bytes, which the byte counts in the
    // tests rely on.
    std::unique_ptr<KA::CStreamDuplex> Open(int inChannels = 2, int outChannels = 2)
    {
        return KA::CAudioSystem::Get().OpenDuplexStream(
            KA::CTestAudioBackend::DuplexSpec(inChannels ? 0 : KA::kNoDevice, inChannels,
                                              outChannels ? 0 : KA::kNoDevice, outChannels),
            7);
    }
    // The default synthetic input of frames [first, first + n).
    static std::vector<unsigned char> Expected(std::uint64_t first, unsigned long n)
    {
        return KA::CTestAudioBackend::DefaultInputBytes(first, n);
    }

    // The guard refers to backend and so is declared after it; streams are locals of the tests and
    // close before either goes.
    KA::CTestAudioBackend backend;
    KA::CScopedAudioBackend use;
};

TEST_F(StreamTest, GuardInitialisesOnceAndRestartReinitialises)
{
    KA::CAudioSystem& system = KA::CAudioSystem::Get();
    KA::CAudioSystem::Get();
    EXPECT_EQ(backend.InitializeCount(), 1);
    EXPECT_EQ(system.GetStatus(), 0);
    // Restart on a running library terminates and initialises it once more, so the counts become 1
    // and 2.
    EXPECT_EQ(system.Restart(), 0);
    EXPECT_EQ(backend.TerminateCount(), 1);
    EXPECT_EQ(backend.InitializeCount(), 2);

    backend.SetInitializeResult(KA::kErrDeviceUnavailable);
    // This call still terminates the running library, for a count of 2, before the initialisation
    // fails. The next one finds nothing to terminate, and the count stays at 2.
    EXPECT_EQ(system.Restart(), KA::kErrDeviceUnavailable);
    EXPECT_EQ(system.GetStatusText(), "Device unavailable");
    EXPECT_EQ(system.GetDeviceCount(), 0); // not initialised: no devices
    // A failed initialisation is not terminated.
    system.Restart();
    EXPECT_EQ(backend.TerminateCount(), 2);
}

TEST_F(StreamTest, DeviceQueries)
{
    KA::CAudioSystem& system = KA::CAudioSystem::Get();
    ASSERT_EQ(system.GetDeviceCount(), 1);
    const KA::CAudioDeviceInfo dev = system.GetDevice(0);
    EXPECT_EQ(dev.GetName(), "Test duplex");
    EXPECT_EQ(dev.GetHostApiName(), "ALSA");
    EXPECT_TRUE(dev.HasChannels(KA::kDirInput, 2));
    EXPECT_FALSE(dev.HasChannels(KA::kDirOutput, 3));
    EXPECT_TRUE(dev.SupportsFormat(KA::kDirInput, KA::kFormatInt24));
    EXPECT_FALSE(dev.SupportsFormat(KA::kDirInput, KA::kFormatInt8));
    EXPECT_TRUE(dev.SupportsRate(KA::kDirOutput, 48000.0));
    EXPECT_FALSE(dev.SupportsRate(KA::kDirOutput, 22050.0));
    EXPECT_DOUBLE_EQ(dev.GetDefaultHighLatency(KA::kDirOutput), 0.1);

    // The backend has one device, so only index 0 is valid: these lie below it, just past it and
    // far past it. The record returned answers with empty or zero values, and refuses even a
    // request for 0 channels.
    for (int index : {-1, 1, 1000}) {
        const KA::CAudioDeviceInfo none = system.GetDevice(index);
        EXPECT_FALSE(none.IsValid());
        EXPECT_EQ(none.GetName(), "");
        EXPECT_EQ(none.GetHostApi(), KA::kNoHostApi);
        EXPECT_EQ(none.GetHostApiName(), "");
        EXPECT_EQ(none.GetMaxChannels(KA::kDirInput), 0);
        EXPECT_FALSE(none.HasChannels(KA::kDirOutput, 0));
        EXPECT_FALSE(none.SupportsFormat(KA::kDirOutput, KA::kFormatInt16));
        EXPECT_EQ(none.GetDefaultLowLatency(KA::kDirInput), 0.0);
    }
    // With no device in either direction there is nothing to refuse, so the channel counts of 1 do
    // not matter; on device 0, asking for 4 input channels fails.
    EXPECT_EQ(system.CheckFormat(KA::CTestAudioBackend::DuplexSpec(KA::kNoDevice, 1, KA::kNoDevice, 1)), 0);
    EXPECT_EQ(system.CheckFormat(KA::CTestAudioBackend::DuplexSpec(0, 4, 0, 2)), KA::kErrInvalidChannelCount);
}

TEST_F(StreamTest, OpenRefusedGivesNullAndTheLibraryCode)
{
    backend.FailNextOpen(KA::kErrBadIODeviceCombination);
    EXPECT_EQ(Open(), nullptr);
    EXPECT_EQ(KA::CStreamBase::GetLastError(), KA::kErrBadIODeviceCombination);
    EXPECT_EQ(KA::CAudioSystem::Get().GetStatus(), KA::kErrBadIODeviceCombination);
    // The scripted refusal was used up by the first open, so this one fails on device index 5,
    // which does not exist. The constructor throws where OpenDuplexStream returns null; both leave
    // the code in GetLastError.
    EXPECT_THROW(KA::CStreamDuplex(KA::CTestAudioBackend::DuplexSpec(5, 2, 0, 2), nullptr, 0),
                 KA::CStreamOpenError);
    EXPECT_EQ(KA::CStreamBase::GetLastError(), KA::kErrInvalidDevice);
}

TEST_F(StreamTest, OpensAtTheSpecAndReportsItsDirections)
{
    auto stream = Open(2, 1);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(backend.LastRate(), 48000.0);
    EXPECT_EQ(backend.LastFramesPerBuffer(), 0u);
    EXPECT_EQ(stream->GetChannels(KA::kDirInput), 2);
    EXPECT_EQ(stream->GetChannels(KA::kDirOutput), 1);
    EXPECT_EQ(stream->GetSampleSize(KA::kDirInput), 3);
    EXPECT_EQ(stream->GetSampleSize(KA::kDirOutput), 2);
    EXPECT_EQ(stream->GetSampleFormat(KA::kDirInput), KA::kFormatInt24);
    EXPECT_EQ(stream->GetSampleRate(), 48000.0);
    EXPECT_EQ(stream->IsStopped(), 1);
    EXPECT_FALSE(backend.Pump(64)); // not started
    EXPECT_EQ(stream->Start(), 0);
    EXPECT_EQ(stream->IsStopped(), 0);
}

TEST_F(StreamTest, HostSizedBuffersReachTheClientInChunksThatFit)
{
    CCountingClient client;
    auto stream = Open();
    EXPECT_EQ(stream->SetCallback(&client), nullptr);
    stream->Start();
    const unsigned long host = 2 * KA::kMaxFramesPerCall + 100;
    ASSERT_TRUE(backend.Pump(host));
    EXPECT_EQ(client.sizes, (std::vector<unsigned long>{KA::kMaxFramesPerCall, KA::kMaxFramesPerCall, 100}));
    // Every chunk's output and input start where the previous one ended.
    const std::vector<std::int16_t> out = backend.Output16();
    ASSERT_EQ(out.size(), host * 2);
    EXPECT_EQ(out[0], 1);
    // A chunk of 4096 frames covers 8192 samples on two channels: index 8191 is the last of call
    // 1, 8192 the first of call 2 and 16384 the first of call 3.
    EXPECT_EQ(out[2 * KA::kMaxFramesPerCall - 1], 1);
    EXPECT_EQ(out[2 * KA::kMaxFramesPerCall], 2);
    EXPECT_EQ(out[4 * KA::kMaxFramesPerCall], 3);
    EXPECT_EQ(out.back(), 3);
    const auto second = Expected(KA::kMaxFramesPerCall, 1);
    ASSERT_EQ(client.firstInput.size(), 3u);
    EXPECT_EQ(client.firstInput[1], second[0]);
}

TEST_F(StreamTest, BufferWithoutClientIsSilence)
{
    auto stream = Open();
    stream->Start();
    ASSERT_TRUE(backend.Pump(256));
    for (std::int16_t s : backend.Output16())
        ASSERT_EQ(s, 0);
}

TEST_F(StreamTest, BufferArrivingWhileTheLockIsHeldIsSkippedAsSilence)
{
    // The client's Finished runs under the stream's lock: hold it there on a
    // second thread while a buffer arrives on this one.
    struct CBlockingClient : CCountingClient {
        // Signals that it was entered, then blocks until released. Both sides wait on a flag, so
        // it does not matter whether the notify or the wait comes first.
        void Finished(KA::CStreamBase*) override
        {
            std::unique_lock<std::mutex> lock(m);
            inside = true;
            cv.notify_all();
            cv.wait(lock, [this] { return release; });
        }
        std::mutex m;
        std::condition_variable cv;
        bool inside = false, release = false;
    } client;

    auto stream = Open();
    stream->SetCallback(&client);
    std::thread holder([&] { static_cast<KA::CStreamBase*>(stream.get())->OnFinished(); });
    {
        std::unique_lock<std::mutex> lock(client.m);
        // Passing this wait proves that the holder is inside Finished and has the stream's lock,
        // so the buffer below is certain to meet it.
        client.cv.wait(lock, [&] { return client.inside; });
    }
    std::vector<unsigned char> in(128 * 6, 1);
    // A non-zero fill, so the zeros checked at the end must have been written by OnBuffer.
    std::vector<std::int16_t> out(128 * 2, 0x5A5A);
    CInputSink sink;
    // This has to return without waiting for the lock: the release comes after it on this same
    // thread, so a blocking OnBuffer would hang the test.
    stream->OnBuffer(in.data(), out.data(), 128);
    {
        std::lock_guard<std::mutex> lock(client.m);
        client.release = true;
    }
    client.cv.notify_all();
    holder.join();

    EXPECT_EQ(client.renders, 0);
    for (std::int16_t s : out)
        ASSERT_EQ(s, 0);
}

TEST_F(StreamTest, InputReachesTheTargetInOrderAndInChunks)
{
    CInputSink sink;
    auto stream = Open();
    EXPECT_EQ(stream->SetEventTarget(&sink, 3), nullptr);
    stream->Start();
    backend.Pump(3000);
    backend.Pump(3000);
    EXPECT_TRUE(sink.frames.empty()); // nothing crosses threads by itself
    EXPECT_EQ(stream->DeliverInput(), 6000u);
    // Chunks are cut from the stored input, not from the host's buffers: two buffers of 3000
    // frames arrive as 4096 and 1904.
    EXPECT_EQ(sink.frames, (std::vector<int>{static_cast<int>(KA::kMaxFramesPerCall), 6000 - 4096}));
    EXPECT_EQ(sink.ids, (std::vector<int>{3, 3}));
    EXPECT_EQ(sink.bytes, Expected(0, 6000));
    EXPECT_EQ(stream->DeliverInput(), 0u);
}

TEST_F(StreamTest, InputRingOverflowDropsWholeFrames)
{
    CInputSink sink;
    auto stream = Open();
    stream->SetEventTarget(&sink, 0);
    stream->Start();
    // Two seconds fit; the third is lost, frame by frame.
    for (int i = 0; i < 30; ++i)
        backend.Pump(4800);
    // 30 buffers of 4800 frames are 144000 frames, 3 seconds at 48000 Hz. The first 96000 are kept
    // and the later 48000 dropped, so new input does not overwrite old.
    EXPECT_EQ(stream->GetDroppedInputFrames(), 144000u - 96000u);
    EXPECT_EQ(stream->DeliverInput(), 96000u);
    EXPECT_EQ(sink.bytes, Expected(0, 96000));
    // After the reader caught up, input continues with the next buffer.
    backend.Pump(10);
    sink.bytes.clear();
    EXPECT_EQ(stream->DeliverInput(), 10u);
    // Dropped frames still count in the backend's numbering, so input resumes at frame 144000,
    // leaving a gap after frame 95999.
    EXPECT_EQ(sink.bytes, Expected(144000, 10));
}

TEST_F(StreamTest, NoTargetOrNoInputPostsNothing)
{
    auto stream = Open();
    stream->Start();
    backend.Pump(100);
    CInputSink sink;
    stream->SetEventTarget(&sink, 0);
    EXPECT_EQ(stream->DeliverInput(), 0u); // arrived without a target: dropped
    EXPECT_TRUE(sink.frames.empty());
    EXPECT_EQ(stream->SetEventTarget(nullptr, -1), &sink);
    stream.reset();

    auto outputOnly = Open(0, 2);
    ASSERT_NE(outputOnly, nullptr);
    outputOnly->SetEventTarget(&sink, 0);
    outputOnly->Start();
    backend.Pump(100);
    EXPECT_EQ(outputOnly->DeliverInput(), 0u);
    EXPECT_TRUE(sink.frames.empty());
}

TEST_F(StreamTest, StopReportsFinishedAndDestructionClosesRunningOrStopped)
{
    CCountingClient client;
    {
        auto stream = Open();
        stream->SetCallback(&client);
        stream->Start();
        EXPECT_EQ(stream->Stop(), 0);
        // Stopping a running stream reports Finished once; the second Stop finds it inactive,
        // returns 0 and reports nothing.
        EXPECT_EQ(client.finished, 1);
        EXPECT_EQ(stream->Stop(), 0); // not active: nothing to do
        EXPECT_EQ(client.finished, 1);
        EXPECT_EQ(stream->IsStopped(), 1);
        EXPECT_EQ(backend.OpenStreamCount(), 1);
        KA::CStreamBase* raw = stream.get();
        stream.reset();
        EXPECT_EQ(client.detachedFrom, raw);
        EXPECT_EQ(backend.OpenStreamCount(), 0); // a stopped stream is closed too
    }
    {
        // Declared before the stream so that it outlives it: the stream's destruction still calls
        // Detached on its client.
        CCountingClient running;
        auto stream = Open();
        stream->SetCallback(&running);
        stream->Start();
        stream.reset();
        EXPECT_EQ(backend.OpenStreamCount(), 0);
        EXPECT_EQ(running.finished, 0); // detached before the close
    }
    EXPECT_EQ(backend.CloseCount(), 2);
}

TEST_F(StreamTest, ClientsAreExchangedUnderTheLock)
{
    CCountingClient a, b;
    auto stream = Open();
    EXPECT_EQ(stream->SetCallback(&a), nullptr);
    stream->Start();
    backend.Pump(10);
    // Each exchange returns the client it replaces, and that client gets no further buffers: of
    // the three buffers a and b render one each, and the third has no client.
    EXPECT_EQ(stream->SetCallback(&b), &a);
    backend.Pump(10);
    EXPECT_EQ(stream->SetCallback(nullptr), &b);
    backend.Pump(10);
    EXPECT_EQ(a.renders, 1);
    EXPECT_EQ(b.renders, 1);
}

TEST_F(StreamTest, BuffersFromAnotherThreadWhileClientsChange)
{
    CCountingClient a, b;
    auto stream = Open();
    stream->SetCallback(&a);
    CInputSink sink;
    stream->SetEventTarget(&sink, 0);
    stream->Start();
    // 200 buffers of 256 frames are 51200, below the 96000 frames the ring holds, so nothing is
    // dropped even if this thread delivers late.
    std::thread audio([&] {
        for (int i = 0; i < 200; ++i)
            backend.Pump(256);
    });
    for (int i = 0; i < 200; ++i) {
        stream->SetCallback(i % 2 ? &a : &b);
        stream->DeliverInput();
    }
    audio.join();
    // Picks up what arrived after the loop's last delivery; without it the byte count would depend
    // on timing.
    stream->DeliverInput();
    EXPECT_EQ(sink.bytes.size(), 200u * 256 * 6 - stream->GetDroppedInputFrames() * 6);
    EXPECT_EQ(sink.bytes, Expected(0, 200 * 256)); // nothing was dropped at this size
}

// The library may report the stream's end on another thread while a buffer
// arrives: the buffer cannot take the lock the report holds, and its input is
// still kept (its output is silence, as for any buffer that cannot lock).
TEST_F(StreamTest, InputIsKeptWhileAnotherThreadHoldsTheLock)
{
    class CSlowFinish : public CCountingClient {
    public:
        void Finished(KA::CStreamBase* stream) override
        {
            std::unique_lock<std::mutex> lock(mutex);
            entered = true;
            changed.notify_all();
            // Finished is called with the stream's lock held, so waiting here keeps it held until
            // the test sets released.
            changed.wait(lock, [this] { return released; });
            CCountingClient::Finished(stream);
        }
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false;
        bool released = false;
    } client;
    auto stream = Open();
    CInputSink sink;
    stream->SetEventTarget(&sink, 0);
    stream->SetCallback(&client);
    stream->Start();
    std::thread finisher([&] { stream->OnFinished(); });
    {
        std::unique_lock<std::mutex> lock(client.mutex);
        client.changed.wait(lock, [&] { return client.entered; });
    }
    // Runs on this thread while the finisher has the lock. Storing input does not need that lock
    // but rendering does, so the 256 frames are kept while renders stays 0.
    backend.Pump(256);
    {
        std::lock_guard<std::mutex> lock(client.mutex);
        client.released = true;
    }
    client.changed.notify_all();
    finisher.join();
    EXPECT_EQ(client.renders, 0); // the buffer could not render
    EXPECT_EQ(stream->DeliverInput(), 256u);
    EXPECT_EQ(sink.bytes, Expected(0, 256));
    EXPECT_EQ(stream->GetDroppedInputFrames(), 0u);
}

TEST(AudioEvent, CloneOwnsACopyOfTheInput)
{
    KA::CTestAudioBackend backend;
    KA::CScopedAudioBackend use(backend);
    auto stream = KA::CAudioSystem::Get().OpenDuplexStream(KA::CTestAudioBackend::DuplexSpec(0, 2, 0, 2), 0);
    std::vector<unsigned char> data(4 * 6);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i);
    KA::CEvent event(KA::AUDIO_INPUT_EVENT, 5);
    // The event takes only the pointer and the frame count; its size follows from the stream's
    // input format, 4 frames of 2 channels at 3 bytes, 24 in all.
    event.Set(stream.get(), 4, data.data());
    EXPECT_EQ(event.GetDataSize(), 24u);
    // wxWidgets clones an event to queue it, and the queued copy can outlive the buffer behind the
    // first one, so a clone needs its own bytes. The caller owns the clone.
    std::unique_ptr<wxEvent> clone(event.Clone());
    auto* copy = static_cast<KA::CEvent*>(clone.get());
    EXPECT_TRUE(copy->OwnsData());
    EXPECT_NE(copy->GetData(), data.data());
    EXPECT_EQ(copy->GetId(), 5);
    EXPECT_EQ(copy->GetFrames(), 4);
    EXPECT_EQ(0, std::memcmp(copy->GetData(), data.data(), data.size()));
    EXPECT_EQ(KA::GetSampleSize(KA::kFormatFloat32), 4);
    EXPECT_EQ(KA::GetSampleSize(KA::kFormatInt8), 1);
    EXPECT_EQ(KA::GetSampleSize(3), 0);
}

} // namespace
