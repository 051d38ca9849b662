// Stream settings records in the user's configuration, resolved against a
// scripted device list.
#include "kestor/audio/audio_system.h"
#include "kestor/audio/stream_spec.h"
#include "test_audio_backend.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>

#include <memory>

namespace KA = Kestor::Audio;

namespace {

// Each test gets its own scratch config file and three devices: one with input channels only, one
// with output only, both under ALSA, and one with both directions under another host API. A wrong
// match on direction or API therefore shows up as another index or as no device.
class StreamSettings : public ::testing::Test {
protected:
    StreamSettings() : backend(false), use(backend)
    {
        const int alsa = backend.AddHostApi("ALSA");
        const int ds = backend.AddHostApi("Windows DirectSound");
        inOnly = backend.AddDevice(Device("Mic", alsa, 2, 0));
        outOnly = backend.AddDevice(Device("Speakers", alsa, 0, 2));
        dsDuplex = backend.AddDevice(Device("Card", ds, 2, 2));
        config = std::make_unique<wxFileConfig>("t", "t", (dir / "audio.conf").string(), wxString(),
                                                wxCONFIG_USE_LOCAL_FILE);
    }
    // All four latencies differ, so a test can tell which one was picked: 0.05 can only be the
    // high input value and 0.006 only the low output value.
    static KA::SDeviceRecord Device(const char* name, int api, int in, int out)
    {
        KA::SDeviceRecord r;
        r.name = name;
        r.hostApi = api;
        r.maxInputChannels = in;
        r.maxOutputChannels = out;
        r.defaultLowInputLatency = 0.005;
        r.defaultHighInputLatency = 0.05;
        r.defaultLowOutputLatency = 0.006;
        r.defaultHighOutputLatency = 0.06;
        r.defaultSampleRate = 44100.0;
        return r;
    }
    void Write(const char* key, const wxString& value) { config->Write(key, value); }
    void Write(const char* key, long value) { config->Write(key, value); }

    // Members are destroyed in reverse order: config goes first, and wxFileConfig writes pending
    // changes from its destructor, so the directory has to outlive it. In the same way, use refers
    // to backend and must be declared after it.
    VeskTest::CScratchDir dir;
    KA::CTestAudioBackend backend;
    KA::CScopedAudioBackend use;
    std::unique_ptr<wxFileConfig> config;
    int inOnly = 0, outOnly = 0, dsDuplex = 0;
};

TEST_F(StreamSettings, MissingKeysGiveDefaultsAndWriteNothing)
{
    KA::CStreamDuplexSpecList list;
    list.Load(config.get());
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.sampleRate, 44100.0);
    EXPECT_EQ(list.framesPerBuffer, 0);

    KA::SStreamParams p;
    // Load picks the /Audio/In or /Audio/Out group from this field, so it is set before the call.
    p.output = 1;
    p.Load(3, config.get());
    EXPECT_EQ(p.device, KA::kNoDevice);
    EXPECT_EQ(p.channels, 1);
    EXPECT_EQ(p.sampleFormat, KA::kFormatInt16);
    EXPECT_DOUBLE_EQ(p.suggestedLatency, 0.1);
    // The count is recursive, so a default written back into any group would show up here.
    EXPECT_EQ(config->GetNumberOfEntries(true), 0u);
}

TEST_F(StreamSettings, SavedDuplexItemLoadsBackAsOneItem)
{
    KA::CStreamDuplexSpecList list;
    list.sampleRate = 22050.0; // the first item's rate wins
    // The item's rate is 48000 against the list's 22050, and its latency is moved off the 0.1 that
    // an absent key gives, so the values read back can only come from the item.
    KA::CStreamDuplexSpec item = KA::CTestAudioBackend::DuplexSpec(inOnly, 2, outOnly, 1, 48000.0);
    item.in.suggestedLatency = 0.25;
    list.Add(item);
    list.Save(config.get());

    EXPECT_EQ(config->Read("/Audio/Common/Rate", 0.0), 48000.0);
    // The fallback of -1 keeps an absent key apart from a stored 0.
    EXPECT_EQ(config->Read("/Audio/Common/Buffer", -1L), 0);
    EXPECT_EQ(config->Read("/Audio/In/InCnt", -1L), 1);
    EXPECT_EQ(config->Read("/Audio/Out/OutCnt", -1L), 1);
    EXPECT_EQ(config->Read("/Audio/In/Name_00", ""), "Mic");
    EXPECT_EQ(config->Read("/Audio/In/API_00", ""), "ALSA");
    EXPECT_EQ(config->Read("/Audio/In/Format_00", 0L), 4);
    EXPECT_EQ(config->Read("/Audio/Out/Name_00", ""), "Speakers");
    EXPECT_EQ(config->Read("/Audio/Out/Channels_00", 0L), 1);

    KA::CStreamDuplexSpecList loaded;
    loaded.Load(config.get());
    // Counts of one input and one output are joined into a single duplex item; with two and one,
    // the next test gets three items.
    ASSERT_EQ(loaded.GetCount(), 1);
    const KA::CStreamDuplexSpec& got = loaded.Item(0);
    EXPECT_EQ(got.in.device, inOnly);
    EXPECT_EQ(got.in.channels, 2);
    EXPECT_EQ(got.in.sampleFormat, KA::kFormatInt24);
    EXPECT_DOUBLE_EQ(got.in.suggestedLatency, 0.25);
    EXPECT_EQ(got.out.device, outOnly);
    EXPECT_EQ(got.out.channels, 1);
    EXPECT_EQ(got.sampleRate, 48000.0);
    EXPECT_EQ(got.framesPerBuffer, 0);
}

TEST_F(StreamSettings, CountsOtherThanOneAndOneLoadAsSingleDirectionItems)
{
    // Inputs come first, then outputs: Mic becomes item 0, the input side of Card item 1 and its
    // output side item 2. Each item leaves its other direction at kNoDevice with 0 channels.
    Write("/Audio/In/InCnt", 2);
    Write("/Audio/Out/OutCnt", 1);
    Write("/Audio/In/Name_00", "Mic");
    Write("/Audio/In/API_00", "ALSA");
    Write("/Audio/In/Name_01", "Card");
    Write("/Audio/In/API_01", "Windows DirectSound");
    Write("/Audio/Out/Name_00", "Card");
    Write("/Audio/Out/API_00", "DSound");
    KA::CStreamDuplexSpecList list;
    list.Load(config.get());
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.Item(0).in.device, inOnly);
    EXPECT_EQ(list.Item(0).out.device, KA::kNoDevice);
    EXPECT_EQ(list.Item(0).out.channels, 0);
    EXPECT_EQ(list.Item(1).in.device, dsDuplex);
    EXPECT_EQ(list.Item(2).in.device, KA::kNoDevice);
    EXPECT_EQ(list.Item(2).in.channels, 0);
    EXPECT_EQ(list.Item(2).out.device, dsDuplex); // "DSound" matches "Windows DirectSound"
}

TEST_F(StreamSettings, StoredNamesResolveOnlyAgainstDevicesWithChannelsInTheDirection)
{
    struct Case {
        const char* name;
        const char* api;
        int output;
        int expected; // index into {inOnly, outOnly, dsDuplex}, or -1
    };
    const Case cases[] = {
        {"Mic", "ALSA", 0, 0},      {"Mic", "ALSA", 1, -1}, // no output channels
        {"Speakers", "ALSA", 1, 1}, {"Speakers", "ALSA", 0, -1},
        {"Card", "DSound", 0, 2},   {"Card", "ALSA", 0, -1}, // API differs
        {"mic", "ALSA", 0, -1},     {"Mic", "", 0, -1},      // exact names only
    };
    const int devices[] = {inOnly, outOnly, dsDuplex};
    for (const Case& c : cases) {
        SCOPED_TRACE(wxString::Format("%s/%s/%d", c.name, c.api, c.output).ToStdString());
        const char* group = c.output ? "/Audio/Out/" : "/Audio/In/";
        // Every row overwrites the same _00 keys of its group, and p is new each round, so no
        // result carries over from the row before.
        config->Write(wxString(group) + "Name_00", c.name);
        config->Write(wxString(group) + "API_00", c.api);
        KA::SStreamParams p;
        p.output = c.output;
        p.Load(0, config.get());
        EXPECT_EQ(p.device, c.expected < 0 ? KA::kNoDevice : devices[c.expected]);
    }
}

TEST_F(StreamSettings, EmptyListSavesBaseAndZeroCountsOnly)
{
    KA::CStreamDuplexSpecList list;
    // With no first item to supply a rate, the list's own 96000 is what gets saved.
    list.sampleRate = 96000.0;
    list.Save(config.get());
    EXPECT_EQ(config->Read("/Audio/Common/Rate", 0.0), 96000.0);
    EXPECT_EQ(config->Read("/Audio/In/InCnt", -1L), 0);
    EXPECT_EQ(config->Read("/Audio/Out/OutCnt", -1L), 0);
    EXPECT_FALSE(config->HasEntry("/Audio/In/Name_00"));
    EXPECT_FALSE(config->HasEntry("/Audio/Out/Name_00"));
}

TEST_F(StreamSettings, MissingDeviceSavesAsNoDeviceAndNamesFallBack)
{
    KA::CStreamDuplexSpecList list;
    // The input side has no device but still 1 channel, which is why its count is 0 while its name
    // and API keys are written with the placeholder texts.
    KA::CStreamDuplexSpec item = KA::CTestAudioBackend::DuplexSpec(KA::kNoDevice, 1, outOnly, 2);
    list.Add(item);
    list.Save(config.get());
    // The count follows the device, the per-item keys the channels.
    EXPECT_EQ(config->Read("/Audio/In/InCnt", -1L), 0);
    EXPECT_EQ(config->Read("/Audio/In/Name_00", ""), "<no device>");
    EXPECT_EQ(config->Read("/Audio/In/API_00", ""), "---");

    KA::SStreamParams p;
    EXPECT_EQ(p.GetDeviceName(), "<no device>");
    EXPECT_EQ(p.GetHostApi(), KA::kNoHostApi);
    p.device = 99;
    EXPECT_EQ(p.GetDeviceName(), "<no device>");
    EXPECT_EQ(p.GetHostApiName(), "---");
    p.device = inOnly;
    // True asks for the high latency. The output field is still 0 here, so the value comes from
    // Mic's input side, 0.05; once it is 1 and the device is Speakers, false gives the low output
    // value, 0.006.
    p.SetDefaultLatency(true);
    EXPECT_DOUBLE_EQ(p.suggestedLatency, 0.05);
    p.output = 1;
    p.device = outOnly;
    p.SetDefaultLatency(false);
    EXPECT_DOUBLE_EQ(p.suggestedLatency, 0.006);
}

TEST_F(StreamSettings, ListCopiesOwnTheirItems)
{
    KA::CStreamDuplexSpecList a;
    a.Add(KA::CTestAudioBackend::DuplexSpec(inOnly, 1, outOnly, 2));
    KA::CStreamDuplexSpecList b = a;
    // Changing b's item leaves a's at 1 channel, and clearing a leaves b's item in place, so
    // copying a list must copy the items themselves.
    b.Item(0).in.channels = 2;
    EXPECT_EQ(a.Item(0).in.channels, 1);
    a.Clear();
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(b.GetCount(), 1);
}

} // namespace
