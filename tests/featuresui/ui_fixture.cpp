/*
 * Lets tests work modal dialogs without a user by answering each request for a dialog, message or
 * file from a script. The set-up installs that script as the interface for views and prompts, and
 * the tear-down removes it again. A test queues steps and files first and then starts an action;
 * each dialog takes the front step, which works the controls through synthetic events and returns
 * the result. Titles and messages are recorded in the order of opening, for checks afterwards.
 */
#include "ui_fixture.h"

#include "kestor/featuresui/dialog_helpers.h"
#include "kestor/features/feature_base.h"

#include <wx/app.h>
#include <wx/clntdata.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include <functional>

namespace FeatureUiTest {

using PmTest::Str;

// Title and message are recorded before the step runs, so a question opened from inside a step
// comes after its parent dialog in both lists.
int CScript::ShowModal(wxDialog& dialog)
{
    titles.push_back(Str(dialog.GetTitle()));
    std::string message;
    // The message is read from string data attached to the dialog. Without such data an empty
    // string is stored, which keeps titles and messages at the same index.
    if (auto* text = dynamic_cast<wxStringClientData*>(dialog.GetClientObject()))
        message = Str(text->GetData());
    messages.push_back(message);
    if (steps.empty())
        return wxID_CANCEL;
    // Taken off the queue before it is called, so that a dialog opened by the step gets the next
    // one and not this one again.
    Step step = std::move(steps.front());
    steps.pop_front();
    return step(dialog);
}

// Plain messages use up no step; their answer follows from the style alone.
int CScript::ShowMessage(const wxString& message, const wxString& caption, long style)
{
    titles.push_back(Str(caption));
    messages.push_back(Str(message));
    return Kestor::FileManager::Util::ClosedAnswer(style);
}

// An empty queue acts as a cancelled chooser, and so does a queued empty list.
bool CScript::ChooseFiles(const Kestor::FileManager::Util::SFileChoice& choice, wxArrayString& paths)
{
    titles.push_back(Str(choice.title));
    messages.push_back(std::string());
    if (files.empty())
        return false;
    paths = files.front();
    files.pop_front();
    return !paths.empty();
}

void CScript::Answer(int result)
{
    steps.push_back([result](wxDialog&) { return result; });
}

void CFeatureUiTest::SetUp()
{
    Kestor::FileManager::View::SetViewUI(&script);
    Kestor::FileManager::Util::SetPrompt(&script);
    frame = new wxFrame(nullptr, wxID_ANY, "Features", wxDefaultPosition, wxSize(900, 600));
    wxTheApp->SetTopWindow(frame);
    frame->Show();
}

void CFeatureUiTest::TearDown()
{
    // The manager goes first, while the frame and the script it may still use exist.
    manager.reset();
    Settle();
    frame->Destroy();
    frame = nullptr;
    VeskTest::PumpPendingEvents();
    // wxWidgets deletes a destroyed top-level window in idle time, so one idle pass is needed to
    // be rid of the frame.
    wxTheApp->ProcessIdle();
    Kestor::FileManager::View::SetViewUI(nullptr);
    Kestor::FileManager::Util::SetPrompt(nullptr);
}

VeskSim::SInstrument CFeatureUiTest::Start(int productId, const VeskSim::SPopulateSpec& content)
{
    // The mask and the interface are set before MakeManager, so that they are in place when the
    // manager is built.
    featureMask = 2 | 4 | 8 | 16 | 32 | 64;
    featureUI = &featureUi;
    MakeManager();
    VeskSim::SInstrumentSpec spec;
    spec.productId = productId;
    VeskSim::SInstrument instrument = Connect(spec, [&](VeskSim::SInstrument& i, VeskSim::CSimDevice&) {
        VeskSim::Populate(*i.flash, productId, content);
    });
    manager->RefreshAll();
    Settle();
    return instrument;
}

void CFeatureUiTest::Click(wxWindow* window, int id)
{
    auto* button = dynamic_cast<wxButton*>(window->FindWindow(id));
    ASSERT_NE(nullptr, button) << "no button " << id;
    Click(button);
}

void CFeatureUiTest::Click(wxButton* button)
{
    ASSERT_NE(nullptr, button);
    // ProcessEvent goes straight to the handlers, so a disabled button would react as well. This
    // check stands in for the refusal a user would meet.
    ASSERT_TRUE(button->IsEnabled()) << Str(button->GetLabel()) << " is disabled";
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

void CFeatureUiTest::Choose(wxRadioButton* radio)
{
    ASSERT_NE(nullptr, radio);
    // Setting the value in code sends no event, so one is built by hand, after the control shows
    // the new state its handler may read.
    radio->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
    event.SetEventObject(radio);
    event.SetInt(1);
    radio->GetEventHandler()->ProcessEvent(event);
}

void CFeatureUiTest::Pick(wxComboBox* combo, int selection)
{
    ASSERT_NE(nullptr, combo);
    combo->SetSelection(selection);
    wxCommandEvent event(wxEVT_COMBOBOX, combo->GetId());
    event.SetEventObject(combo);
    event.SetInt(selection);
    combo->GetEventHandler()->ProcessEvent(event);
}

void CFeatureUiTest::SelectRow(wxListCtrl* list, long row)
{
    ASSERT_NE(nullptr, list);
    list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    wxListEvent event(wxEVT_LIST_ITEM_SELECTED, list->GetId());
    event.SetEventObject(list);
    event.m_itemIndex = row;
    list->GetEventHandler()->ProcessEvent(event);
}

void CFeatureUiTest::Activate(wxListCtrl* list, long row)
{
    SelectRow(list, row);
    wxListEvent event(wxEVT_LIST_ITEM_ACTIVATED, list->GetId());
    event.SetEventObject(list);
    event.m_itemIndex = row;
    list->GetEventHandler()->ProcessEvent(event);
}

void CFeatureUiTest::Close(wxDialog& dialog)
{
    wxCloseEvent event(wxEVT_CLOSE_WINDOW, dialog.GetId());
    event.SetEventObject(&dialog);
    event.SetCanVeto(true);
    dialog.GetEventHandler()->ProcessEvent(event);
}

// The root itself is not listed: its children have depth 0, and each level below adds two spaces.
// A tree without a root gives an empty list.
std::vector<std::string> CFeatureUiTest::TreeLines(wxTreeCtrl* tree, bool images)
{
    std::vector<std::string> lines;
    const std::function<void(const wxTreeItemId&, int)> walk = [&](const wxTreeItemId& item, int depth) {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
             child = tree->GetNextChild(item, cookie)) {
            std::string line = std::string(static_cast<std::size_t>(depth) * 2, ' ') + Str(tree->GetItemText(child));
            if (tree->GetItemTextColour(child) == Kestor::FileManager::Feature::GetHeldItemColour())
                line += " [grey]";
            if (images)
                line += " #" + std::to_string(tree->GetItemImage(child));
            lines.push_back(line);
            walk(child, depth + 1);
        }
    };
    if (tree->GetRootItem().IsOk())
        walk(tree->GetRootItem(), 0);
    return lines;
}

std::string CFeatureUiTest::LastStatus() const
{
    // Searches from the newest line back. The prefix "status 0 " has nine characters, so "status 0
    // Bundle download cancelled." gives "Bundle download cancelled."
    for (auto it = callback.lines.rbegin(); it != callback.lines.rend(); ++it)
        if (it->rfind("status 0 ", 0) == 0)
            return it->substr(9);
    return std::string();
}

} // namespace FeatureUiTest
