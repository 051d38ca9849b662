// Opens PortAudio for real: initialise, list the devices, open and close a
// duplex stream on ALSA's default device, which a temporary HOME turns into a
// null device.
#include "kestor/audio/audio_callback.h"
#include "kestor/audio/audio_stream.h"
#include "kestor/audio/audio_system.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace KA = Kestor::Audio;

namespace {

// The output buffer is left unwritten, which does no harm here because the null device plays
// nothing and the test checks status codes, not samples.
class CSilentClient : public KA::ICallback {
public:
    int Render(KA::CStreamBase*, const void*, void*, unsigned long) override { return 0; }
    void Finished(KA::CStreamBase*) override {}
    void Detached(KA::CStreamBase*) override {}
};

TEST(PortAudioNullDevice, InitialisesListsDevicesOpensAndClosesAStream)
{
    VeskTest::CScratchDir home;
    {
        // The inner block closes the file, so its text is on disk before ALSA reads it.
        std::ofstream rc(home / ".asoundrc");
        rc << "pcm.!default { type null }\n";
    }
    const char* oldHome = std::getenv("HOME");
    // A copy is kept because setenv may invalidate the text getenv returned; afterwards oldHome is
    // used only as a was-it-set flag.
    const std::string savedHome = oldHome ? oldHome : "";
    // This has to precede the library's start, since ALSA looks for .asoundrc under HOME when it
    // loads its configuration.
    setenv("HOME", home.Path().c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1); // never start a sound server

    KA::CAudioSystem::UseBackend(nullptr);
    KA::CAudioSystem& system = KA::CAudioSystem::Get();
    ASSERT_EQ(system.GetStatus(), 0) << system.GetStatusText();

    int defaultDevice = KA::kNoDevice;
    for (int i = 0; i < system.GetDeviceCount(); ++i) {
        const KA::CAudioDeviceInfo device = system.GetDevice(i);
        EXPECT_TRUE(device.IsValid());
        EXPECT_FALSE(device.GetName().empty());
        // The name alone is not enough, because another host API may list a device called default
        // too.
        if (device.GetName() == "default" && device.GetHostApiName() == "ALSA")
            defaultDevice = i;
    }
    ASSERT_NE(defaultDevice, KA::kNoDevice) << "ALSA's default device is missing";
    const KA::CAudioDeviceInfo device = system.GetDevice(defaultDevice);
    ASSERT_TRUE(device.HasChannels(KA::kDirOutput, 2));
    ASSERT_TRUE(device.HasChannels(KA::kDirInput, 1));

    KA::CStreamDuplexSpec spec;
    spec.sampleRate = 48000.0;
    // Zero lets PortAudio choose the buffer size, which may then vary from call to call.
    spec.framesPerBuffer = 0;
    spec.in.device = defaultDevice;
    spec.in.channels = 2;
    spec.in.sampleFormat = KA::kFormatInt24;
    spec.in.SetDefaultLatency(true);
    spec.out.device = defaultDevice;
    spec.out.channels = 2;
    spec.out.sampleFormat = KA::kFormatInt16;
    spec.out.SetDefaultLatency(true);
    EXPECT_EQ(system.CheckFormat(spec), 0);

    // Declared outside the stream's block so that it outlives the stream holding its address.
    CSilentClient client;
    {
        // The stream dies with this block, so the checks after it see the result of closing.
        auto stream = system.OpenDuplexStream(spec, -1);
        ASSERT_NE(stream, nullptr) << system.GetStatusText();
        EXPECT_EQ(stream->IsStopped(), 1);
        stream->SetCallback(&client);
        EXPECT_EQ(stream->Start(), 0);
        EXPECT_EQ(stream->Stop(), 0);
        EXPECT_EQ(stream->IsStopped(), 1);
    }
    EXPECT_EQ(KA::CStreamBase::GetLastError(), 0); // closed without error
    EXPECT_EQ(system.Restart(), 0);

    KA::CAudioSystem::UseBackend(nullptr); // terminates
    if (oldHome)
        setenv("HOME", savedHome.c_str(), 1);
}

} // namespace
