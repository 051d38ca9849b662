// The program's sound card at start-up, on a scripted device list: the
// configured output opens through the audio handler and its choice is stored;
// without a device a message window says so and closes with its button.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/stattext.h>

#include "app_settings.h"
#include "audio/audio_handler.h"
#include "audio_startup.h"
#include "kestor/audio/audio_system.h"
#include "kestor/ui/dlg_msg.h"
#include "main_test_support.h"
#include "test_audio_backend.h"
#include "test_support.h"

namespace KA = Kestor::Audio;

namespace {

// Finds the open error window, or null. A destroyed window can stay in wxWidgets' list until its
// deferred deletion, so one waiting for that counts as closed.
Kestor::CDlgMsg* FindErrorWindow()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* box = dynamic_cast<Kestor::CDlgMsg*>(window);
            box && !wxPendingDelete.Member(box) && box->GetTitle() == "Audio Device Error")
            return box;
    return nullptr;
}

class AudioStartup : public ::testing::Test {
protected:
    AudioStartup() : home(scratch.Path(), new wxMemoryConfig) {}
    // Declared before the home, which is constructed from its path; members are initialised in
    // this order.
    VeskTest::CScratchDir scratch;
    MainTest::CScratchHome home;
};

TEST_F(AudioStartup, OpensTheConfiguredOutputThroughTheHandler)
{
    KA::CTestAudioBackend backend;
    // Installed before the start-up object and, as locals are destroyed in reverse, removed after
    // it, so the device list is there for as long as the sound card uses it.
    KA::CScopedAudioBackend use(backend);
    CAppSettings settings;
    {
        // The inner block ends the start-up object while the backend still exists to be asked for
        // its open streams.
        CAudioStartup startup(&settings);
        startup.Start(false);
        ASSERT_TRUE(startup.IsReady());
        ASSERT_NE(startup.GetHandler(), nullptr);
        EXPECT_TRUE(startup.GetHandler()->IsDeviceOpen());
        EXPECT_EQ(backend.OpenStreamCount(), 1);
        EXPECT_EQ(FindErrorWindow(), nullptr);
        EXPECT_EQ(wxConfigBase::Get()->Read("/Audio/Out/Name_00", ""), "Test duplex");
    }
    EXPECT_EQ(backend.OpenStreamCount(), 0); // closed with the start-up object
}

TEST_F(AudioStartup, NoDeviceIsReportedInAWindowThatClosesWithItsButton)
{
    KA::CTestAudioBackend backend(false);
    KA::CScopedAudioBackend use(backend);
    CAudioStartup startup(nullptr);
    startup.Start(false);
    // Ready does not mean that a device is open: the handler exists here too, with its device
    // closed.
    ASSERT_TRUE(startup.IsReady());
    EXPECT_FALSE(startup.GetHandler()->IsDeviceOpen());
    Kestor::CDlgMsg* box = FindErrorWindow();
    ASSERT_NE(box, nullptr);
    // A modal window would hold up Start until it was answered; this one is only shown, and the
    // start-up goes on.
    EXPECT_FALSE(box->IsModal());
    EXPECT_TRUE(box->IsShown());
    bool saysWhy = false;
    for (wxWindow* child : box->GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            saysWhy = saysWhy || text->GetLabel() == "Unable to open audio device: <no device>";
    EXPECT_TRUE(saysWhy);
    wxCommandEvent ok(wxEVT_BUTTON, Kestor::CDlgMsg::ID_BUTTON_OK);
    box->GetButton(Kestor::CDlgMsg::BUTTON_OK)->GetEventHandler()->ProcessEvent(ok);
    // Lets the closing finish before the search; a window still waiting for deletion would be
    // skipped anyway.
    VeskTest::PumpPendingEvents();
    EXPECT_EQ(FindErrorWindow(), nullptr);
}

} // namespace
