// The configuration dialog in the real main window, opened with Ctrl+, and
// worked with the mouse: each kind of setting it changes (the library format,
// mono input, the working folder, the output device, the sound system) is
// back as it was when the dialog opened after Escape, Cancel or closing the
// window, and kept after OK; checked where the program uses it: the format
// of the next library, the device the sound card opens again, the settings.
#include "frame_fixture.h"

#include <wx/menu.h>

#include <functional>
#include <string>

#include "app.h"
#include "app_settings.h"
#include "audio/audio_handler.h"
#include "display_input.h"
#include "kestor/ui/widgets.h"
#include "main_frame.h"
#include "panel/config_settings.h"
#include "panel/pnl_config_dialog.h"
#include "widgets/button.h"
#include "widgets/check_combo_slider.h"

namespace FrameTest {
namespace {

wxString g_folder;

bool ChooseTheFolder(wxWindow*, const wxString&, const wxString&, wxString& chosen)
{
    chosen = g_folder;
    return true;
}

wxPoint Centre(const wxWindow& window)
{
    const wxSize size = window.GetClientSize();
    return wxPoint(size.x / 2, size.y / 2);
}

class ConfigEnds : public CFrameTest {
protected:
    ConfigEnds() { AddMoreCards(); }
    void SetUp() override
    {
        CFrameTest::SetUp();
        // The dialog changes the program's settings, which the view reads.
        IConfigSettings::SetApplicationSettings(m_settings.get());
        m_settings->SetDefaultProjectDir(Path("Projects"));
        g_folder = Path("Elsewhere");
        CPnlConfigDialog::SetFolderChooser(&ChooseTheFolder);
        ASSERT_TRUE(ShowForInput());
    }
    void TearDown() override
    {
        Kestor::Widget::SetPopupMenuHook(nullptr);
        CPnlConfigDialog::SetFolderChooser(nullptr);
        IConfigSettings::SetApplicationSettings(nullptr);
        CFrameTest::TearDown();
    }
    VAudio::CAudioHandler& Audio() { return *Frame().GetView()->GetAudioHandler(); }

    // The item of that text chosen from the combo's list, opened by a click.
    static bool Choose(CCombo& combo, const wxString& text)
    {
        bool chosen = false;
        Kestor::Widget::SetPopupMenuHook([&](wxWindow& over, wxMenu& menu) {
            for (wxMenuItem* item : menu.GetMenuItems())
                if (!chosen && item->GetItemLabelText() == text) {
                    chosen = true;
                    wxCommandEvent command(wxEVT_MENU, item->GetId());
                    command.SetEventObject(&menu);
                    over.HandleWindowEvent(command);
                }
        });
        const bool done = ClickAt(combo, Centre(combo), [&] { return chosen && combo.GetShownText() == text; });
        Kestor::Widget::SetPopupMenuHook(nullptr);
        return done;
    }
};

// One kind of setting: what the program uses now, as a text, and the step
// in the dialog that changes it.
struct SSetting {
    const char* kind;
    std::function<std::string()> used;
    std::function<bool(CPnlConfigDialog&)> change;
};

TEST_F(ConfigEnds, EscapeCancelAndClosingPutEverySettingBackAndOkKeepsIt)
{
    CAppSettings& settings = *m_settings;
    const SSetting kinds[] = {
        // The format of the next library: VSMP 3 ("vsmp3", entry 3) as the
        // program starts; VSMP 2 is "vsmp" (entry 0).
        {"format", [this] { return std::to_string(Frame().GetView()->GetOutputFormat()); },
         [](CPnlConfigDialog& dialog) { return Choose(*dialog.GetCodecCombo(), "VSMP 2"); }},
        // Mono input: the channels the sound card's input opens with.
        {"mono",
         [this] {
             return std::to_string(m_settings->GetInputMono()) + " " +
                    std::to_string(Audio().GetDeviceSelection().in.channels);
         },
         [](CPnlConfigDialog& dialog) {
             CCheckBox& mono = *dialog.GetMonoCheckBox();
             const bool was = mono.GetValue();
             return ClickAt(mono, wxPoint(8, Centre(mono).y), [&] { return mono.GetValue() != was; });
         }},
        {"folder", [&] { return settings.GetDefaultProjectDir().utf8_string(); },
         [](CPnlConfigDialog& dialog) {
             CButton& button = *dialog.GetFolderButton();
             return ClickAt(button, Centre(button), [&] { return dialog.GetPathText()->GetToolTipText() == g_folder; });
         }},
        // The output device the sound card plays through.
        {"output device",
         [this] {
             const VAudio::SAudioDeviceSelection device = Audio().GetDeviceSelection();
             return device.out.name.utf8_string() + " " + std::to_string(Audio().IsDeviceOpen());
         },
         [](CPnlConfigDialog& dialog) { return Choose(*dialog.GetOutputCombo(), "USB Interface"); }},
        {"sound system",
         [this] {
             const VAudio::SAudioDeviceSelection device = Audio().GetDeviceSelection();
             return std::to_string(device.out.hostApi) + " " + device.out.name.utf8_string() + " " +
                    std::to_string(device.in.hostApi);
         },
         [](CPnlConfigDialog& dialog) { return Choose(*dialog.GetApiCombo(), "JACK"); }},
    };
    const struct {
        const char* how;
        int answer;
        std::function<bool(CPnlConfigDialog&)> end;
    } ends[] = {
        {"Escape", wxID_CANCEL,
         [](CPnlConfigDialog& dialog) {
             return PressKey(*dialog.GetPathText(), wxPoint(2, 2), WXK_ESCAPE, wxMOD_NONE,
                             [&] { return !dialog.IsModal(); });
         }},
        {"Cancel", wxID_CANCEL,
         [](CPnlConfigDialog& dialog) {
             wxWindow& cancel = *dialog.FindWindow(wxID_CANCEL);
             return ClickAt(cancel, Centre(cancel), [&] { return !dialog.IsModal(); });
         }},
        // The window manager's close of the dialog's window.
        {"closing the window", wxID_CANCEL,
         [](CPnlConfigDialog& dialog) {
             dialog.Close();
             return WaitFor([&] { return !dialog.IsModal(); });
         }},
        {"OK", wxID_OK,
         [](CPnlConfigDialog& dialog) {
             wxWindow& ok = *dialog.FindWindow(wxID_OK);
             return ClickAt(ok, Centre(ok), [&] { return !dialog.IsModal(); });
         }},
    };
    for (const SSetting& kind : kinds) {
        for (const auto& end : ends) {
            SCOPED_TRACE(std::string(kind.kind) + ", " + end.how);
            const std::string before = kind.used();
            std::string during;
            EXPECT_EQ(RunConfigDialog([&](CPnlConfigDialog& dialog) {
                          ASSERT_TRUE(kind.change(dialog));
                          during = kind.used();
                          EXPECT_TRUE(end.end(dialog));
                      }),
                      end.answer);
            const std::string after = kind.used();
            if (end.answer == wxID_OK) {
                EXPECT_NE(after, before) << "OK did not keep the choice";
                // The next round starts from the program's start again.
                EXPECT_EQ(RunConfigDialog([&](CPnlConfigDialog& dialog) {
                              settings.SetOutputCodec(0);
                              settings.SetInputMono(false);
                              settings.SetDefaultProjectDir(Path("Projects"));
                              CCombo& api = *dialog.GetApiCombo();
                              ASSERT_TRUE(api.GetShownText() == "ALSA" || Choose(api, "ALSA"));
                              ASSERT_TRUE(Choose(*dialog.GetOutputCombo(), "Test duplex"));
                              wxWindow& ok = *dialog.FindWindow(wxID_OK);
                              EXPECT_TRUE(ClickAt(ok, Centre(ok), [&] { return !dialog.IsModal(); }));
                          }),
                          wxID_OK);
            } else {
                EXPECT_EQ(after, before) << "while the dialog was open: " << during;
            }
        }
    }
}

} // namespace
} // namespace FrameTest
