// The librarian core's questions through the program's message box: the
// replace question answers with the button the user pressed (a closed box
// as Cancel), and installing the program's user interface installs it as
// the librarian's prompt.
#include "kestor/filemanager/prompt.h"
#include "kestor/protocolmanager/setup.h"
#include "kestor/protocolmanagerui/manager_ui.h"
#include "kestor/ui/dlg_msg.h"
#include "picture.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>

namespace PmTest {
namespace {

using Kestor::CDlgMsg;
using Kestor::ProtocolManager::CManagerUI;

// The program's message box that is showing, or null.
CDlgMsg* ShownBox()
{
    // The list also holds hidden windows, so a box that was closed but not yet destroyed is passed
    // over by IsShown().
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* box = dynamic_cast<CDlgMsg*>(window); box && box->IsShown())
            return box;
    return nullptr;
}

TEST(LibrarianPrompt, TheReplaceQuestionAnswersWithTheButtonPressed)
{
    CManagerUI ui;
    const wxString question = "The sample Strings does already exist in instrument, but its content differs.\n\nDo "
                              "you want to replace this file?";
    struct SCase {
        int button; // -1: the window is closed
        int answer;
    };
    const SCase cases[] = {{CDlgMsg::BUTTON_YES, wxID_YES},
                           {CDlgMsg::BUTTON_NO, wxID_NO},
                           {CDlgMsg::BUTTON_CANCEL, wxID_CANCEL},
                           {-1, wxID_CANCEL}};
    // Kept outside the loop: the four cases show the same box, and one picture is enough.
    bool pictured = false;
    for (const SCase& c : cases) {
        wxString caption;
        // Queued first because ShowMessage() blocks until the box is answered; the callback runs
        // inside that wait.
        wxTheApp->CallAfter([&] {
            CDlgMsg* box = ShownBox();
            ASSERT_NE(box, nullptr);
            caption = box->GetTitle();
            EXPECT_NE(box->GetButton(CDlgMsg::BUTTON_YES), nullptr);
            EXPECT_NE(box->GetButton(CDlgMsg::BUTTON_NO), nullptr);
            EXPECT_NE(box->GetButton(CDlgMsg::BUTTON_CANCEL), nullptr);
            if (!pictured) {
                SaveWindowPicture(*box, "dialog_replace_question");
                pictured = true;
            }
            // -1 is no button index, so this case must leave before GetButton() is called.
            if (c.button < 0) {
                box->Close();
                return;
            }
            wxButton* button = box->GetButton(c.button);
            wxCommandEvent click(wxEVT_BUTTON, button->GetId());
            click.SetEventObject(button);
            // Sent straight to the box, with the button's id and object to show which one was
            // pressed.
            box->GetEventHandler()->ProcessEvent(click);
        });
        EXPECT_EQ(ui.ShowMessage(question, "Download", wxYES_NO | wxCANCEL | wxICON_QUESTION), c.answer);
        // Copied while the box was up, since it is no longer showing here.
        EXPECT_EQ(caption, "Download");
        // A box still showing could be taken by ShownBox() for the next case's.
        EXPECT_EQ(ShownBox(), nullptr);
    }
}

TEST(LibrarianPrompt, InstallingTheProgramsInterfaceInstallsItsPrompt)
{
    using namespace Kestor::FileManager;
    // With no prompt set, GetPrompt() still returns one that answers without asking: Cancel if it
    // is offered, otherwise No for a yes/no question, and OK for a plain note.
    Util::SetPrompt(nullptr);
    EXPECT_EQ(Util::GetPrompt().ShowMessage("?", "Question", wxYES_NO | wxCANCEL), wxID_CANCEL);
    EXPECT_EQ(Util::GetPrompt().ShowMessage("?", "Question", wxYES_NO), wxID_NO);
    EXPECT_EQ(Util::GetPrompt().ShowMessage("!", "Note", wxOK), wxID_OK);
    CManagerUI& ui = CManagerUI::Install();
    // The cast gives the address of the IPrompt base, which may differ from that of the whole
    // object.
    EXPECT_EQ(&Util::GetPrompt(), static_cast<Util::IPrompt*>(&ui));
    // The prompt and the default interface outlive the test, so both are cleared for whatever runs
    // next in this process.
    Util::SetPrompt(nullptr);
    Kestor::ProtocolManager::SetDefaultUI(nullptr);
}

} // namespace
} // namespace PmTest
