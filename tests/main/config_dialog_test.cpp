// The configuration dialog: the sound-card choice comes back only through
// GetAudioSettings, the format, mono input and folder go into the settings at
// once and stay only when OK closes the dialog.
#include "test_support.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/arrstr.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include <memory>

#include "app_settings.h"
#include "main_test_support.h"
#include "panel/config_settings.h"
#include "panel/pnl_config_dialog.h"
#include "widgets/button.h"
#include "widgets/check_combo_slider.h"
#include "widgets/gui_style.h"

namespace {

using VAudio::SAudioDeviceSelection;
using VAudio::SAudioDeviceSpec;

// Settings held in plain members, so a test can set a value before or during a dialog and read
// what the dialog wrote straight afterwards, with no config behind it.
class CConfigTestSettings : public IConfigSettings {
public:
    int GetOutputCodec() const override { return codec; }
    void SetOutputCodec(int value) override { codec = value; }
    bool GetInputMono() const override { return mono; }
    void SetInputMono(bool value) override { mono = value; }
    wxString GetDefaultProjectDir() const override { return folder; }
    void SetDefaultProjectDir(const wxString& value) override { folder = value; }
    // The stored number is not the row of the format list: 0 is shown as "VSMP 3", the second row,
    // while picking row 0 stores 2 and picking row 2 stores 1.
    int codec = 0;
    bool mono = false;
    wxString folder = "/home/user/Projects";
};

// Builds a device whose channels in use are capped at two while maxChannels keeps the full count:
// 8 gives channels 2 and maxChannels 8, and 1 gives 1 and 1.
SAudioDeviceSpec Spec(int api, int device, int maxChannels, const wxString& name)
{
    SAudioDeviceSpec spec;
    spec.hostApi = api;
    spec.device = device;
    spec.channels = std::min(maxChannels, 2);
    spec.maxChannels = maxChannels;
    spec.name = name;
    return spec;
}

// Turns the literals into wxStrings, so that one EXPECT_EQ against Strings() compares the number
// of entries, their texts and their order.
std::vector<wxString> Texts(std::initializer_list<const char*> texts)
{
    return std::vector<wxString>(texts.begin(), texts.end());
}

// Copies the list of the combo into the same vector type that Texts() returns, which makes the two
// comparable.
std::vector<wxString> Strings(const CCombo* combo)
{
    const wxArrayString all = combo->GetStrings();
    return std::vector<wxString>(all.begin(), all.end());
}

// Fills the half of a selection that a device lacks: an input without outputs has this as its
// second member, an output without inputs as its first.
SAudioDeviceSpec NoDevice()
{
    return SAudioDeviceSpec();
}

// The answer of the scripted choosers. They capture nothing and read it from here, so it must be
// set before the folder button is clicked; it keeps its value from one test to the next.
wxString g_chosenFolder;
// Stands in for the folder dialog. An empty g_chosenFolder plays a dismissed dialog, because the
// function then returns false.
bool ChooseScriptedFolder(wxWindow*, const wxString& message, const wxString& start, wxString& chosen)
{
    EXPECT_EQ(message, "Set Working Dir...");
    // The dialog must hand over the folder now set as the starting point, so this chooser suits
    // only clicks made while the folder is still the default one.
    EXPECT_EQ(start, "/home/user/Projects");
    chosen = g_chosenFolder;
    return !chosen.empty();
}

// Gives each test two APIs, five device entries and a current choice. A test that needs other
// values changes the members before it calls Make().
class ConfigDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The style is made only when there is none yet, so a later test in the same process uses
        // the one already there.
        if (!CGuiStyle::Get())
            (new CGuiStyle)->Init();
        frame = new wxFrame(nullptr, wxID_ANY, "parent");
        apis = {{0, "ALSA"}, {1, "JACK"}};
        // Each entry is an input followed by an output. Under API 0 the outputs are therefore
        // "hw:0" and "HDMI", the inputs "hw:0" and "USB Mic". Index 2 appears under both APIs, as
        // "HDMI" and as "jack out 2", which the test of the API change depends on.
        devices = {
            {Spec(0, 0, 2, "hw:0"), Spec(0, 0, 2, "hw:0")},
            {Spec(0, 1, 1, "USB Mic"), NoDevice()},
            {NoDevice(), Spec(0, 2, 2, "HDMI")},
            {Spec(1, 3, 2, "system"), Spec(1, 3, 2, "system")},
            {NoDevice(), Spec(1, 2, 8, "jack out 2")},
        };
        // Input and output come from different entries, so the dialog has to look up each half by
        // itself.
        current = {Spec(0, 0, 2, "hw:0"), Spec(0, 2, 2, "HDMI")};
    }
    void TearDown() override
    {
        // The chooser is static and would otherwise stay set for the tests that follow.
        CPnlConfigDialog::SetFolderChooser(nullptr);
        // Destroy() only marks a top-level window for deletion; the idle processing below deletes
        // it before the next test makes its own frame.
        frame->Destroy();
        VeskTest::PumpPendingEvents();
        wxTheApp->ProcessIdle();
    }
    // The dialog works on the fixture's settings through a pointer, so a later change of
    // `settings` reaches a dialog that is already open.
    std::unique_ptr<CPnlConfigDialog> Make()
    {
        return std::make_unique<CPnlConfigDialog>(frame, nullptr, apis, devices, current, &settings);
    }
    // Chooses a row through its menu id, as the pop-up menu would, then runs the queued events so
    // that the dialog has reacted before the test looks at it.
    static void Pick(CCombo* combo, int index)
    {
        combo->PickMenuId(CCombo::kFirstMenuId + index);
        VeskTest::PumpPendingEvents();
    }

    wxFrame* frame = nullptr;
    CConfigTestSettings settings;
    std::vector<VAudio::SAudioApiInfo> apis;
    std::vector<SAudioDeviceSelection> devices;
    SAudioDeviceSelection current;
};

TEST_F(ConfigDialog, ShowsTheCurrentChoiceAndOkGivesItBack)
{
    auto dialog = Make();
    EXPECT_EQ(dialog->GetTitle(), "Configuration");
    EXPECT_EQ(dialog->GetApiCombo()->GetShownText(), "ALSA");
    // Only devices of the API shown are listed, in the order of `devices`; "system" and "jack out
    // 2" belong to API 1 and are missing here.
    EXPECT_EQ(Strings(dialog->GetOutputCombo()), Texts({"hw:0", "HDMI"}));
    EXPECT_EQ(dialog->GetOutputCombo()->GetShownText(), "HDMI");
    EXPECT_EQ(Strings(dialog->GetInputCombo()), Texts({"hw:0", "USB Mic"}));
    EXPECT_EQ(dialog->GetInputCombo()->GetShownText(), "hw:0");
    EXPECT_EQ(Strings(dialog->GetCodecCombo()),
              Texts({"VSMP 4", "VSMP 3", "VSMP 2"}));
    EXPECT_EQ(dialog->GetCodecCombo()->GetShownText(), "VSMP 3");
    EXPECT_EQ(dialog->GetPathText()->GetLabel(), "/home/user/Projects");
    EXPECT_EQ(dialog->GetFolderButton()->GetLabel(), "FOLDER...");
    EXPECT_EQ(dialog->GetMonoCheckBox()->GetLabel(), "MONO (LEFT)");
    EXPECT_TRUE(dialog->GetMonoCheckBox()->IsEnabled());
    EXPECT_FALSE(dialog->GetMonoCheckBox()->GetValue());

    // OK at once: the current choice, the input's channels from "InputMono".
    settings.mono = true;
    // ShowModal() blocks until the dialog is answered, so the click is queued first and runs
    // inside the modal loop.
    dialog->CallAfter([&] { dynamic_cast<CButton*>(dialog->FindWindow(wxID_OK))->SendClick(); });
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    SAudioDeviceSelection expected = current;
    // "hw:0" has two channels in the current choice; the mono setting, turned on after the dialog
    // was made, brings the result down to one.
    expected.in.channels = 1;
    EXPECT_EQ(dialog->GetAudioSettings(), expected);
}

// The format, mono input and folder change at once; Cancel puts back what
// they were when the dialog opened, OK keeps them.
TEST_F(ConfigDialog, FormatMonoAndFolderGoBackOnCancelAndStayOnOk)
{
    // Both answers go through the same changes, so the only difference in the outcome comes from
    // the button pressed at the end.
    for (const int answer : {wxID_CANCEL, wxID_OK}) {
        SCOPED_TRACE(answer == wxID_OK ? "OK" : "Cancel");
        // The pass before may have left its changes in place, and Cancel is judged against the
        // values the dialog opened with.
        settings = CConfigTestSettings();
        auto dialog = Make();
        Pick(dialog->GetCodecCombo(), 0);
        EXPECT_EQ(settings.codec, 2);
        Pick(dialog->GetCodecCombo(), 2);
        EXPECT_EQ(settings.codec, 1);
        dialog->GetMonoCheckBox()->SendClick();
        EXPECT_TRUE(settings.mono);
        // A dismissed folder dialog changes nothing.
        g_chosenFolder.clear();
        CPnlConfigDialog::SetFolderChooser(&ChooseScriptedFolder);
        dialog->GetFolderButton()->SendClick();
        EXPECT_EQ(settings.folder, "/home/user/Projects");
        g_chosenFolder = "/data/work";
        dialog->GetFolderButton()->SendClick();
        EXPECT_EQ(settings.folder, "/data/work");
        EXPECT_EQ(dialog->GetPathText()->GetLabel(), "/data/work");

        Pick(dialog->GetOutputCombo(), 0);
        dialog->CallAfter([&] { dynamic_cast<CButton*>(dialog->FindWindow(answer))->SendClick(); });
        EXPECT_EQ(dialog->ShowModal(), answer);
        // Two formats were picked, 2 and then 1. Cancel must return to 0, the value at opening,
        // and not to the 2 picked in between.
        EXPECT_EQ(settings.codec, answer == wxID_OK ? 1 : 0);
        EXPECT_EQ(settings.mono, answer == wxID_OK);
        EXPECT_EQ(settings.folder, answer == wxID_OK ? "/data/work" : "/home/user/Projects");
    }
}

// The path text shows the path shortened by whole folders: its first
// folders, "..." and its last folders, at least one of each kept whole.
::testing::AssertionResult ShortenedByWholeFolders(const wxString& shown, const wxString& path)
{
    // The '\0' turns off wxSplit's escape character, so a backslash in a folder name stays as it
    // is. The leading slash yields an empty first piece, which counts as part of the head.
    const wxArrayString s = wxSplit(shown, '/', '\0');
    const wxArrayString p = wxSplit(path, '/', '\0');
    const int dots = s.Index("...");
    // A path shown whole fails here, so the check is meant only for paths that have to be
    // shortened.
    if (dots == wxNOT_FOUND)
        return ::testing::AssertionFailure() << "no \"...\" in \"" << shown << "\"";
    const size_t head = static_cast<size_t>(dots);
    const size_t tail = s.size() - head - 1;
    // Something must really be left out. "/home/.../Takes" splits into four pieces, with head 2
    // and tail 1; a path of ten pieces passes, as 3 is less than 10. The test also keeps the
    // indexes of both loops within the path.
    if (tail < 1 || head + tail >= p.size())
        return ::testing::AssertionFailure() << "\"" << shown << "\" leaves out no whole folder";
    for (size_t i = 0; i < head; ++i)
        if (s[i] != p[i])
            return ::testing::AssertionFailure() << "\"" << shown << "\" begins with a cut folder";
    // The tail is compared from the end of the path: with ten pieces and a tail of 1, the piece
    // after the dots is held against p[9].
    for (size_t i = 0; i < tail; ++i)
        if (s[head + 1 + i] != p[p.size() - tail + i])
            return ::testing::AssertionFailure() << "\"" << shown << "\" ends with a cut folder";
    return ::testing::AssertionSuccess();
}

// The working folder in the shown dialog: whole when it fits; a longer path
// is shortened by whole folders (never cut inside a name), fits its text,
// and its tooltip holds it whole; so too for a folder chosen with the button.
TEST_F(ConfigDialog, TheFolderShowsWholeOrShortenedByWholeFoldersWithTheWholePathInItsTooltip)
{
    struct SCase {
        const char* folder;
        bool whole;
    };
    const SCase cases[] = {
        {"/home/user/Projects", true},
        {"/tmp/tmp.6QP4Ca3Yq0/Documents/VeskSampleEditor3Projects", false},
        {"/home/someone/Music/Recordings/2024/Sessions/Studio B/Piano Samples/Takes", false},
        {"/media/user/External Drive/VeskSampleEditor3Projects", false},
    };
    // Used for a folder set before the dialog opened and for one chosen in it, as both must end in
    // the same text and tooltip.
    auto check = [](CPnlConfigDialog& dialog, const SCase& c) {
        SCOPED_TRACE(c.folder);
        wxStaticText* text = dialog.GetPathText();
        const wxString shown = text->GetLabelText();
        EXPECT_LE(text->GetTextExtent(shown).x, text->GetClientSize().x) << shown;
        EXPECT_EQ(text->GetToolTipText(), c.folder);
        if (c.whole)
            EXPECT_EQ(shown, c.folder);
        else
            EXPECT_TRUE(ShortenedByWholeFolders(shown, c.folder));
    };
    for (const SCase& c : cases) {
        settings.folder = c.folder;
        auto dialog = Make();
        dialog->Show();
        // The width of the text is measured below, so the dialog must be on the screen with its
        // layout done.
        ASSERT_TRUE(VeskTest::PumpUntil([&] { return dialog->GetPathText()->IsShownOnScreen(); }));
        // A text squeezed to almost nothing would say little about shortening, so a usable width
        // is required first.
        ASSERT_GE(dialog->GetPathText()->GetClientSize().x, 200);
        check(*dialog, c);
        // The same folders chosen with the button, in a dialog that showed another.
        settings.folder = "/home/user/Projects";
        auto chooser = Make();
        chooser->Show();
        ASSERT_TRUE(VeskTest::PumpUntil([&] { return chooser->GetPathText()->IsShownOnScreen(); }));
        g_chosenFolder = c.folder;
        CPnlConfigDialog::SetFolderChooser([](wxWindow*, const wxString&, const wxString&, wxString& chosen) {
            chosen = g_chosenFolder;
            return true;
        });
        chooser->GetFolderButton()->SendClick();
        check(*chooser, c);
    }
}

TEST_F(ConfigDialog, AOneChannelInputTicksAndLocksMono)
{
    auto dialog = Make();
    // Row 1 of the inputs is "USB Mic", the only device here with a single channel.
    Pick(dialog->GetInputCombo(), 1);
    EXPECT_TRUE(dialog->GetMonoCheckBox()->GetValue());
    EXPECT_FALSE(dialog->GetMonoCheckBox()->IsEnabled());
    const SAudioDeviceSelection chosen = dialog->GetAudioSettings();
    EXPECT_EQ(chosen.in.device, 1);
    EXPECT_EQ(chosen.in.name, "USB Mic");
    EXPECT_EQ(chosen.in.channels, 1);
    // The tick shows what the device can do and is not the user's choice, so it must not be
    // written to the setting.
    EXPECT_FALSE(settings.mono);
    // Back to a stereo device: the box follows the setting again.
    Pick(dialog->GetInputCombo(), 0);
    EXPECT_TRUE(dialog->GetMonoCheckBox()->IsEnabled());
    EXPECT_FALSE(dialog->GetMonoCheckBox()->GetValue());
    EXPECT_EQ(dialog->GetAudioSettings().in.channels, 2);
}

TEST_F(ConfigDialog, AnotherApiRefillsBothListsWithinThatApi)
{
    auto dialog = Make();
    Pick(dialog->GetApiCombo(), 1);
    EXPECT_EQ(Strings(dialog->GetOutputCombo()),
              Texts({"system", "jack out 2"}));
    // The current output's device index 2 exists under this API too.
    EXPECT_EQ(dialog->GetOutputCombo()->GetShownText(), "jack out 2");
    // The current input has index 0, which no input of API 1 has, so the list shows the only input
    // there, "system" with index 3.
    EXPECT_EQ(dialog->GetInputCombo()->GetShownText(), "system");
    const SAudioDeviceSelection chosen = dialog->GetAudioSettings();
    EXPECT_EQ(chosen.out.hostApi, 1);
    EXPECT_EQ(chosen.out.device, 2);
    EXPECT_EQ(chosen.out.channels, 2);
    EXPECT_EQ(chosen.out.maxChannels, 8);
    EXPECT_EQ(chosen.in.device, 3);
}

TEST_F(ConfigDialog, NoApisAndNoDevicesAndAnUnknownFormat)
{
    apis.clear();
    devices.clear();
    current = SAudioDeviceSelection();
    // No row stands for 7. The combo then shows its first row, but showing it must not store that
    // row's value.
    settings.codec = 7;
    auto dialog = Make();
    EXPECT_EQ(dialog->GetApiCombo()->GetShownText(), "---");
    EXPECT_EQ(dialog->GetOutputCombo()->GetShownText(), "<No Device>");
    EXPECT_EQ(dialog->GetInputCombo()->GetShownText(), "<No Device>");
    EXPECT_EQ(dialog->GetCodecCombo()->GetShownText(), "VSMP 4");
    EXPECT_EQ(settings.codec, 7);
    // A pick from a list without APIs must leave the selection empty, with neither a device nor a
    // host API.
    Pick(dialog->GetApiCombo(), 0);
    EXPECT_EQ(dialog->GetAudioSettings().out.device, Kestor::Audio::kNoDevice);
    EXPECT_EQ(dialog->GetAudioSettings().in.hostApi, Kestor::Audio::kNoHostApi);
}

// The program's settings record behind the dialog: the choices reach the
// "/Global" group when the record is written (at exit).
TEST_F(ConfigDialog, ChoicesReachTheProgramsSettings)
{
    VeskTest::CScratchDir scratch;
    // The config must be in place before the next line asks wxConfigBase::Get() for it; a memory
    // config keeps the test off the user's own settings.
    MainTest::CScratchHome home(scratch.Path(), new wxMemoryConfig);
    CAppSettings program(wxConfigBase::Get());
    IConfigSettings::SetApplicationSettings(&program);
    {
        // This dialog is never shown or answered; its choices stay in the settings after it is
        // destroyed.
        CPnlConfigDialog dialog(frame, nullptr, apis, devices, current); // the application's settings
        Pick(dialog.GetCodecCombo(), 0);
        dialog.GetMonoCheckBox()->SendClick();
        g_chosenFolder = wxString::FromUTF8(scratch.Path().string());
        CPnlConfigDialog::SetFolderChooser([](wxWindow*, const wxString&, const wxString&, wxString& chosen) {
            chosen = g_chosenFolder;
            return true;
        });
        dialog.GetFolderButton()->SendClick();
    }
    // `program` is local to this test, so the static pointer to it is cleared once the dialog that
    // used it is gone.
    IConfigSettings::SetApplicationSettings(nullptr);
    EXPECT_EQ(program.GetOutputCodec(), 2);
    EXPECT_TRUE(program.GetInputMono());
    EXPECT_EQ(program.GetDefaultProjectDir(), g_chosenFolder);
    EXPECT_FALSE(wxConfigBase::Get()->HasEntry("/Global/InputMono")); // nothing written yet
    program.Save();
    // The default of -1 differs from the expected 2, so an entry that was never written fails the
    // check.
    EXPECT_EQ(wxConfigBase::Get()->ReadLong("/Global/OutputCodec", -1), 2);
    EXPECT_TRUE(wxConfigBase::Get()->ReadBool("/Global/InputMono", false));
    EXPECT_EQ(wxConfigBase::Get()->Read("/Global/DefaultProjectDir", ""), g_chosenFolder);
}

} // namespace
