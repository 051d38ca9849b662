// The audio device dialog on a scripted device list: rows, the choices the
// selected devices allow, the items it makes, and the opening routine.
#include "kestor/audio/audio_stream.h"
#include "kestor/audio/audio_system.h"
#include "kestor/audioui/dlg_audio.h"
#include "test_audio_backend.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/listctrl.h>
#include <wx/radiobox.h>
#include <wx/slider.h>

#include <memory>

namespace KA = Kestor::Audio;

namespace {

class AudioDialog : public ::testing::Test {
protected:
    AudioDialog() : backend(false), use(backend)
    {
        backend.AddHostApi("ALSA");
        KA::STestDeviceCaps narrow;
        narrow.inputFormats = {KA::kFormatInt16, KA::kFormatInt24};
        narrow.rates = {44100.0, 48000.0};
        mic = backend.AddDevice(Device("Mic", 2, 0, 0.005, 0.05), narrow);
        speakers = backend.AddDevice(Device("Speakers", 0, 8, 0.012, 0.3));
        big = backend.AddDevice(Device("Interface", 16, 16, 0.003, 0.02));
        // The file lies in the scratch directory and no global file is named, so the user's own
        // settings neither affect the test nor get changed.
        config =
            new wxFileConfig("t", "t", (dir / "audio.conf").string(), wxString(), wxCONFIG_USE_LOCAL_FILE);
        // Set returns the configuration that was current before, and the caller owns it; deleting
        // a null result is harmless.
        delete wxConfigBase::Set(config);
    }
    // Set hands back the fixture's own configuration, which is deleted here. The destructor body
    // runs before the members go, so the file is written while its directory still exists.
    ~AudioDialog() override { delete wxConfigBase::Set(nullptr); }
    // Latencies are in seconds, and each value serves both directions; a direction with 0 channels
    // is one the device does not have.
    static KA::SDeviceRecord Device(const char* name, int in, int out, double low, double high)
    {
        KA::SDeviceRecord r;
        r.name = name;
        r.hostApi = 0;
        r.maxInputChannels = in;
        r.maxOutputChannels = out;
        r.defaultLowInputLatency = r.defaultLowOutputLatency = low;
        r.defaultHighInputLatency = r.defaultHighOutputLatency = high;
        r.defaultSampleRate = 48000.0;
        return r;
    }
    static long RowOf(wxListCtrl* list, const wxString& name) { return list->FindItem(-1, name); }
    // Changes one row's selection as a user would, then delivers the pending events and refreshes
    // the choices, so that the checks after it see the updated radio boxes. The other rows are
    // left as they are unless the list allows only one selection.
    static void Select(KA::CDlgAudio& dlg, int direction, const wxString& name, bool on = true)
    {
        wxListCtrl* list = dlg.GetList(direction);
        // The last argument is the mask: only the selected bit changes, and a state of 0 clears
        // it.
        list->SetItemState(RowOf(list, name), on ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
        VeskTest::PumpPendingEvents();
        dlg.RefreshChoices();
    }

    VeskTest::CScratchDir dir;
    KA::CTestAudioBackend backend;
    KA::CScopedAudioBackend use;
    wxFileConfig* config = nullptr;
    int mic = 0, speakers = 0, big = 0;
};

TEST_F(AudioDialog, ListsDevicesWithChannelsInEachDirection)
{
    KA::CDlgAudio dlg(nullptr, 0);
    EXPECT_EQ(dlg.GetTitle(), "Audio Interfaces");
    wxListCtrl* in = dlg.GetList(KA::kDirInput);
    wxListCtrl* out = dlg.GetList(KA::kDirOutput);
    // Three rows are the disabled entry plus the two devices with inputs; Speakers has none and is
    // left out. A row number is therefore not a device index: Mic is row 1 but device 0.
    ASSERT_EQ(in->GetItemCount(), 3);
    EXPECT_EQ(in->GetItemText(0), "<Disabled>");
    EXPECT_EQ(in->GetItemText(1), "Mic");
    EXPECT_EQ(in->GetItemText(2), "Interface");
    EXPECT_EQ(in->GetItemText(1, 1), "ALSA");
    ASSERT_EQ(out->GetItemCount(), 3);
    EXPECT_EQ(out->GetItemText(1), "Speakers");
    EXPECT_EQ(dlg.FindWindow(KA::CDlgAudio::ID_LIST_IN), in);
    EXPECT_EQ(dlg.GetRates()->GetString(3), "48000");
    EXPECT_EQ(dlg.GetChannels()->GetCount(), 6u);
    EXPECT_EQ(dlg.GetLatency()->GetValue(), 200);
}

TEST_F(AudioDialog, SelectionDisablesWhatTheDevicesCannotDo)
{
    KA::CDlgAudio dlg(nullptr, 0);
    for (unsigned i = 0; i < 7; ++i)
        EXPECT_TRUE(dlg.GetRates()->IsItemEnabled(i)); // nothing selected: all allowed
    // Mic was scripted with 16 and 24 bit, 44100 and 48000 Hz and two input channels, so whatever
    // lies outside those limits must turn grey.
    Select(dlg, KA::kDirInput, "Mic");
    EXPECT_FALSE(dlg.GetRates()->IsItemEnabled(0));       // 22050
    EXPECT_TRUE(dlg.GetRates()->IsItemEnabled(2));        // 44100
    EXPECT_TRUE(dlg.GetRates()->IsItemEnabled(3));        // 48000
    EXPECT_FALSE(dlg.GetRates()->IsItemEnabled(4));       // 96000
    EXPECT_TRUE(dlg.GetResolutions()->IsItemEnabled(1));  // 24 bit
    EXPECT_FALSE(dlg.GetResolutions()->IsItemEnabled(2)); // 32 bit
    EXPECT_TRUE(dlg.GetChannels()->IsItemEnabled(1));     // two
    EXPECT_FALSE(dlg.GetChannels()->IsItemEnabled(2));    // four
    // The range is the device's low and high default latency in milliseconds: 0.005 s and 0.05 s
    // give 5-50.
    EXPECT_EQ(dlg.GetSummary(), "Input device:0, channels:2, latency 5-50 ms");

    // Mic has to be deselected first, or its limits would still apply and 96000 would stay
    // disabled.
    Select(dlg, KA::kDirInput, "Mic", false);
    Select(dlg, KA::kDirOutput, "Speakers");
    EXPECT_TRUE(dlg.GetChannels()->IsItemEnabled(4)); // eight
    EXPECT_TRUE(dlg.GetRates()->IsItemEnabled(4));
    EXPECT_EQ(dlg.GetSummary(), "Output device:1, channels:8, latency 12-300 ms");
}

TEST_F(AudioDialog, LatencyButtonsTakeTheLargestDefaultOfTheSelection)
{
    KA::CDlgAudio dlg(nullptr, 0);
    Select(dlg, KA::kDirInput, "Mic");
    Select(dlg, KA::kDirOutput, "Speakers");
    // The event goes straight to the dialog's handler, so no real click or visible window is
    // needed.
    wxCommandEvent high(wxEVT_BUTTON, KA::CDlgAudio::ID_HIGH);
    dlg.ProcessWindowEvent(high);
    // Mic's high default is 50 ms and Speakers' is 300 ms, so 300 wins; for the low button 12 ms
    // wins over 5 ms.
    EXPECT_EQ(dlg.GetLatency()->GetValue(), 300);
    wxCommandEvent low(wxEVT_BUTTON, KA::CDlgAudio::ID_LOW);
    dlg.ProcessWindowEvent(low);
    EXPECT_EQ(dlg.GetLatency()->GetValue(), 12);
}

TEST_F(AudioDialog, OkMakesOneSingleDirectionItemPerDevice)
{
    KA::CDlgAudio dlg(nullptr, 0);
    Select(dlg, KA::kDirInput, "Mic");
    Select(dlg, KA::kDirInput, "Interface");
    Select(dlg, KA::kDirOutput, "Speakers");
    dlg.GetRates()->SetSelection(2);       // 44100
    dlg.GetResolutions()->SetSelection(1); // 24 bit
    dlg.GetChannels()->SetSelection(0);    // one
    dlg.GetLatency()->SetValue(120);
    ASSERT_TRUE(dlg.TransferDataFromWindow());
    KA::CStreamDuplexSpecList& items = dlg.GetItems();
    // Two inputs and one output give three items, inputs first, and none pairs an input with an
    // output.
    ASSERT_EQ(items.GetCount(), 3);
    EXPECT_EQ(items.Item(0).in.device, mic);
    EXPECT_EQ(items.Item(0).out.device, KA::kNoDevice);
    EXPECT_EQ(items.Item(0).out.channels, 0);
    EXPECT_EQ(items.Item(1).in.device, big);
    EXPECT_EQ(items.Item(2).out.device, speakers);
    EXPECT_EQ(items.Item(2).in.device, KA::kNoDevice);
    for (int i = 0; i < 3; ++i) {
        const KA::CStreamDuplexSpec& item = items.Item(i);
        EXPECT_EQ(item.sampleRate, 44100.0);
        // Params takes 0 for the input side and 1 for the output side; items 0 and 1 are inputs
        // and item 2 is the output.
        EXPECT_EQ(item.Params(i < 2 ? 0 : 1).sampleFormat, KA::kFormatInt24);
        EXPECT_EQ(item.Params(i < 2 ? 0 : 1).channels, 1);
        // The slider counts milliseconds and the item holds seconds, so 120 becomes 0.12.
        EXPECT_DOUBLE_EQ(item.Params(i < 2 ? 0 : 1).suggestedLatency, 0.12);
    }
}

TEST_F(AudioDialog, SingleSelectionLimitKeepsOneInputDevice)
{
    // The second argument limits the selection: 0 in the other tests allows several devices, 1
    // makes the lists single-selection.
    KA::CDlgAudio dlg(nullptr, 1);
    EXPECT_TRUE(dlg.GetList(KA::kDirInput)->HasFlag(wxLC_SINGLE_SEL));
    Select(dlg, KA::kDirInput, "Mic");
    Select(dlg, KA::kDirInput, "Interface");
    // Selecting Interface replaced Mic, although the helper never cleared the first row.
    EXPECT_EQ(dlg.SelectedDevices(KA::kDirInput).size(), 1u);
}

TEST_F(AudioDialog, OpeningRoutineOpensTheChoiceAndSavesIt)
{
    std::unique_ptr<KA::CStreamDuplex> stream;
    // The routine below does not return until the dialog closes, so the user's part is queued
    // beforehand and runs from the dialog's own event loop. Without it the test would wait
    // forever.
    wxTheApp->CallAfter([] {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dlg = dynamic_cast<KA::CDlgAudio*>(window)) {
                wxListCtrl* out = dlg->GetList(KA::kDirOutput);
                out->SetItemState(out->FindItem(-1, "Speakers"), wxLIST_STATE_SELECTED,
                                  wxLIST_STATE_SELECTED);
                // Entry 3 is 48000 Hz, which the opened stream must report below.
                dlg->GetRates()->SetSelection(3);
                wxCommandEvent ok(wxEVT_BUTTON, wxID_OK); // as the OK button: validators run
                dlg->ProcessWindowEvent(ok);
            }
    });
    ASSERT_TRUE(KA::ShowAudioStreamDialog(nullptr, stream, KA::kDirInput));
    ASSERT_NE(stream, nullptr);
    // The test picks no channel count, so the 2 comes from the dialog's own starting choice and
    // not from the eight channels of Speakers.
    EXPECT_EQ(stream->GetChannels(KA::kDirOutput), 2);
    EXPECT_EQ(stream->GetSampleRate(), 48000.0);
    EXPECT_FALSE(stream->HasDirection(KA::kDirInput));
    EXPECT_EQ(config->Read("/Audio/Out/OutCnt", 0L), 1);
    EXPECT_EQ(config->Read("/Audio/Out/Name_00", ""), "Speakers");
    // The fallback of -1 tells a stored count of 0 from a key that was never written.
    EXPECT_EQ(config->Read("/Audio/In/InCnt", -1L), 0);
}

} // namespace
