// The multi-port manager with two simulated instruments: both are probed,
// the chooser lists them, and the one the user picks is connected. The
// chooser is driven by events posted to its controls while it is modal.
#include "picture.h"
#include "pm_fixture.h"

#include "kestor/protocolmanager/port_manager.h"
#include "kestor/protocolmanagerui/manager_ui.h"
#include "kestor/protocolmanagerui/probe_list_dialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcscreen.h>
#include <wx/dcmemory.h>
#include <wx/listctrl.h>
#include <wx/utils.h>

#include <filesystem>

namespace PmTest {
namespace {

// Drives the multi-port manager and its chooser against simulated instruments, with timers the
// tests fire by hand. The fixture builds a manager that uses a real CManagerUI, and its helpers
// reach the port manager, the dialog and whichever of the manager's timers is running. A test adds
// instruments to sim, lets them settle and fires the settle timer, which either shows the modal
// chooser or connects the single usable instrument. The picture test skips the probing and fills
// the dialog itself.
class Chooser : public CManagerTest {
protected:
    void SetUp() override
    {
        // Must exist before MakeMultiManager(), which puts its raw pointer into the setup.
        realUI = std::make_unique<CManagerUI>();
        MakeMultiManager();
    }
    void MakeMultiManager()
    {
        // Destroys the old manager first; the assignment below would otherwise build the new one
        // while the old one still used sim and the timers.
        manager.reset();
        SManagerSetup setup;
        setup.backend = &sim;
        setup.usbSettings = VeskSim::TestSettings();
        setup.timers = timers.Factory();
        setup.ui = realUI.get();
        // A named vector, so that the array behind ids.data() lives through the constructor call.
        const std::vector<int> ids = AcceptedProductIds();
        manager = std::make_unique<CManager>(
            Kestor::USB::SDeviceFilter(0, ids.data(), static_cast<std::uint32_t>(ids.size())), 14, 0, &callback,
            &progress, CManagerOptions{}, CManager::PORT_MANAGER_MULTI, setup);
        Settle();
    }
    // The cast holds because the manager was made with PORT_MANAGER_MULTI; with another kind it
    // would give null and the dereference would be invalid.
    CPortManagerMulti& Ports() { return *dynamic_cast<CPortManagerMulti*>(manager->GetPortManager()); }
    CProbeListDialog& Dialog() { return *dynamic_cast<CProbeListDialog*>(Ports().GetChooser()); }
    // The multi-port manager's one timer (500 ms after a probe, 50 ms to connect).
    Kestor::CManualTimer* MultiTimer()
    {
        // Finds the timer by elimination: it skips the two the fixture knows by name, then wants
        // one that is running with either interval. Callers read milliseconds to tell which phase
        // it is in.
        for (Kestor::CManualTimer* t : timers.timers)
            if (t != &InvalidateTimer() && t != &AnswerTimer() && t->running &&
                (t->milliseconds == CPortManagerMulti::SETTLE_MS || t->milliseconds == CPortManagerMulti::CONNECT_MS))
                return t;
        return nullptr;
    }
    // Changes the list first and then sends the event, so a handler that reads the selection finds
    // it up to date. ProcessEvent() returns after the handlers have run, so the OK button can be
    // checked at once.
    void Select(long item, bool on)
    {
        wxListCtrl& list = *Dialog().GetList();
        // The last argument is a mask: only the selected bit changes, and a state of 0 clears it.
        list.SetItemState(item, on ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
        wxListEvent event(on ? wxEVT_LIST_ITEM_SELECTED : wxEVT_LIST_ITEM_DESELECTED, list.GetId());
        event.SetEventObject(&list);
        event.m_itemIndex = item;
        list.GetEventHandler()->ProcessEvent(event);
    }
    void SavePicture(const std::string& name) { SaveWindowPicture(Dialog(), name); }

    std::unique_ptr<CManagerUI> realUI;
};

TEST_F(Chooser, TheUserPicksOneOfTwoInstrumentsAndItIsConnected)
{
    VeskSim::SInstrumentSpec first;
    VeskSim::SInstrumentSpec second;
    second.n = 1;
    second.productId = 45;
    // Setting the low bit makes the version odd: 120 would become 121 and be listed as v1.21.
    second.osVersion = static_cast<std::uint16_t>(VeskSim::RecommendedOs(45) | 1); // a beta
    // Set before the instruments are added, so that no ready call is missed.
    callback.onReady = [this] { manager->Attach(0, &view); };
    VeskSim::AddInstrument(sim, first);
    VeskSim::AddInstrument(sim, second);
    Settle();
    ASSERT_EQ(Ports().GetProbes().size(), CPortManagerMulti::PROBE_COUNT);
    Kestor::CManualTimer* settle = MultiTimer();
    ASSERT_TRUE(settle);

    bool checked = false;
    std::int32_t chosen = -1;
    // Queued before Fire(), which does not return while the chooser is modal. The dialog's own
    // event loop runs this callback, and the OK click at its end closes the dialog. The captured
    // locals are still alive then, because the test is waiting inside Fire().
    wxTheApp->CallAfter([&] {
        CProbeListDialog& dialog = Dialog();
        EXPECT_TRUE(dialog.IsModal());
        EXPECT_EQ(dialog.GetTitle(), "Connect Instrument");
        wxListCtrl& list = *dialog.GetList();
        ASSERT_EQ(list.GetItemCount(), 2);
        // The probes report in their own order.
        const wxString kelt = wxString::Format("%s (v%.2f b12)", VeskSim::ModelName(45), second.osVersion / 100.0);
        // Finds the rows by text; with two rows, 1 - pick is the other one.
        const long pick = list.GetItemText(0) == kelt ? 0 : 1;
        const long other = 1 - pick;
        EXPECT_EQ(list.GetItemText(pick), kelt);
        EXPECT_EQ(list.GetItemText(other), VeskSim::ModelName(46) + " (v1.00)");
        EXPECT_EQ(list.GetColumnWidth(0), list.GetClientSize().GetWidth() - 5);
        // Neither instrument is connected yet, so no row starts out selected.
        EXPECT_FALSE(dialog.GetOkButton()->IsEnabled());
        Select(pick, true);
        EXPECT_TRUE(dialog.GetOkButton()->IsEnabled());
        Select(other, true); // two selected: no choice
        EXPECT_FALSE(dialog.GetOkButton()->IsEnabled());
        Select(other, false);
        EXPECT_TRUE(dialog.GetOkButton()->IsEnabled());
        // Noted before OK closes the dialog, to compare with the connected device at the end.
        chosen = dialog.GetEntry(pick)->deviceIndex;
        checked = true;
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(dialog.GetOkButton());
        dialog.GetOkButton()->GetEventHandler()->ProcessEvent(ok);
    });
    settle->Fire(); // two usable instruments: the chooser is shown, modal
    ASSERT_TRUE(checked);
    EXPECT_FALSE(Dialog().IsShown());
    // The chosen one connects 50 ms later.
    Kestor::CManualTimer* connect = MultiTimer();
    ASSERT_TRUE(connect);
    EXPECT_EQ(connect->milliseconds, CPortManagerMulti::CONNECT_MS);
    connect->Fire();
    Settle();
    EXPECT_TRUE(callback.Has("connected 0"));
    EXPECT_EQ(manager->GetPortManager()->GetDeviceInfo().GetProductId(), 45);
    EXPECT_EQ(manager->GetPortManager()->GetDeviceInfo().GetDeviceIndex(), chosen);
    // The probes that were not chosen are gone: PROBE_COUNT of them have shrunk to one.
    EXPECT_EQ(Ports().GetProbes().size(), 1u);
    EXPECT_FALSE(Transcript("sim:1").empty());
}

TEST_F(Chooser, AnIncompatibleEntryIsGreyAndCannotBeChosen)
{
    VeskSim::SInstrumentSpec known;
    VeskSim::SInstrumentSpec unknown;
    unknown.n = 1;
    unknown.productId = 999;
    VeskSim::AddInstrument(sim, known);
    VeskSim::AddInstrument(sim, unknown);
    Settle();
    // Only one usable instrument: it is connected without asking.
    Kestor::CManualTimer* settle = MultiTimer();
    ASSERT_TRUE(settle);
    // With one usable instrument this single Fire() is enough; the test fires no connect timer.
    settle->Fire();
    Settle();
    EXPECT_TRUE(callback.Has("connected 0"));
    EXPECT_EQ(manager->GetPortManager()->GetDeviceInfo().GetProductId(), 46);
    // The chooser as it was filled: the unknown product greyed.
    CProbeListDialog& dialog = Dialog();
    // Drops the rows left by probing, so that the entries added below are rows 0 and 1.
    dialog.Clear();
    // The flags are current and usable, in that order. The device index, 3 here, need not match
    // the row.
    SProbeListEntry current{3, "Vesk Brom 4 (v1.00)", true, true};
    SProbeListEntry other{4, "Vesk Unknown (v1.00) Incompatible:  Product does not match.", false, false};
    dialog.AddEntry(current);
    dialog.AddEntry(other);
    wxListCtrl& list = *dialog.GetList();
    EXPECT_EQ(list.GetItemState(0, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED); // the current one
    EXPECT_EQ(list.GetItemTextColour(1), wxColour(192, 192, 192));
    EXPECT_TRUE(list.GetItemFont(0).GetWeight() >= wxFONTWEIGHT_BOLD);
    // Row 0 is deselected first: two selected rows disable OK by themselves, which would hide
    // whether the grey row does.
    Select(0, false);
    Select(1, true);
    EXPECT_FALSE(dialog.GetOkButton()->IsEnabled());
    // Activating the grey entry does nothing.
    wxListEvent activate(wxEVT_LIST_ITEM_ACTIVATED, list.GetId());
    activate.SetEventObject(&list);
    activate.m_itemIndex = 1;
    list.GetEventHandler()->ProcessEvent(activate);
    EXPECT_EQ(Ports().GetCurrentProbe()->GetDeviceInfo().GetProductId(), 46);
    // Resizing keeps the column as wide as the list less 5 pixels.
    dialog.SetSize(wxSize(520, 300));
    // No event loop runs here, so the layout is triggered and pending events are handled by hand.
    dialog.SendSizeEvent();
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(list.GetColumnWidth(0), list.GetClientSize().GetWidth() - 5);
}

TEST_F(Chooser, APictureOfTheChooserWithAConnectedAUsableAndAnUnusableInstrument)
{
    CProbeListDialog& dialog = Dialog();
    // Shown without ShowModal(), so the test goes on and needs no queued callback.
    dialog.Show();
    dialog.Clear();
    dialog.AddEntry({0, VeskSim::ModelName(46) + " (v1.00)", true, true});
    dialog.AddEntry({1, VeskSim::ModelName(45) + " (v1.01 b12)", false, true});
    dialog.AddEntry({2, "Vesk Unknown (v1.00) Incompatible:  Product does not match.", false, false});
    // Enabled without a click, because adding the current entry also selects it.
    EXPECT_TRUE(dialog.GetOkButton()->IsEnabled());
    SavePicture("connect_instrument");
    dialog.Hide();
}

} // namespace
} // namespace PmTest
