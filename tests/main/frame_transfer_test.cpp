// The library put on a simulated instrument from the real main frame, view,
// simple page and encode page: the page learns the instrument (its free
// sample memory, the checksums of its files), "SAVE & TRANSFER TO VESK"
// sends the library and the status line ends at "Vesk Synchronized"; a cable
// pulled during the transfer ends it with one clear message and the page at
// rest; and the frame's error boxes are the frame's own.
#include "frame_fixture.h"

#include <chrono>
#include <thread>

#include <wx/app.h>
#include <wx/stattext.h>

#include "framework/app_state_event.h"
#include "framework/progress.h"
#include "kestor/protocolmanager/manager.h"
#include "main_frame.h"
#include "project/manager/project_manager.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "sim_flash_fs.h"
#include "tab/tab_encode.h"
#include "tab/tab_simple.h"
#include "widgets/button.h"

namespace FrameTest {

namespace {

// The road's product: its "Samp Lib" takes fourth-generation libraries.
constexpr int kProduct = 56;

class FrameTransfer : public CFrameTest {
protected:
    void SetUp() override
    {
        CFrameTest::SetUp();
        m_simple = SimplePage();
        m_encode = dynamic_cast<CTabEncode*>(Frame().GetView()->GetPage(CTabBase::kPageEncode));
        ASSERT_TRUE(m_simple && m_encode);
        // Two recordings on their keys, in a project saved under the instrument's name.
        AddTones({60, 64});
        Project::CProject& p = Project();
        p.SetInstrumentParam(Project::InstrumentParam::kName, Project::ParamValue(wxString("Bells_Soft_Warm")));
        p.RefreshAll();
        Settle();
    }
    VeskSim::SInstrument PlugProduct()
    {
        VeskSim::SInstrumentSpec spec;
        spec.productId = kProduct;
        return Plug(spec, [](VeskSim::SInstrument& instrument) {
            for (VeskSim::SSimPartition& p : instrument.flash->Partitions())
                if (p.name == "Samp Lib") {
                    p.freeOnDelete = true;
                    p.totalBlocks = 200; // 800 KB
                    p.flags[12] = 1;     // it reports the checksums of its files
                }
        });
    }
    // Presses the page's transfer button and lets everything run to its end;
    // the action runs when the transfer begins.
    void PressTransfer(const std::function<void()>& whenTransferring = {})
    {
        auto* button = dynamic_cast<CButton*>(m_simple->FindWindow(XRCID("ID_BUTTON_SAMPLE_TRANSFER")));
        ASSERT_TRUE(button && button->IsEnabled());
        auto onState = [&](CEventAppState& event) {
            event.Skip();
            if (whenTransferring && event.HasText() && event.GetText() == "Initiating file transfer...")
                whenTransferring();
        };
        m_simple->Bind(EVT_APP_STATE, onState);
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < limit) {
            wxTheApp->Yield(true);
            Settle();
            if (m_encode->GetRunState() == CTabEncode::kIdle && m_encode->GetTransfer().GetState() == 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Settle();
        m_simple->Unbind(EVT_APP_STATE, onState);
    }
    wxString Label(const char* id)
    {
        auto* text = dynamic_cast<wxStaticText*>(m_simple->FindWindow(XRCID(id)));
        return text ? text->GetLabel() : wxString("(none)");
    }
    wxString TransferCaption()
    {
        auto* button = dynamic_cast<CButton*>(m_simple->FindWindow(XRCID("ID_BUTTON_SAMPLE_TRANSFER")));
        return button ? button->GetLabel() : wxString();
    }
    std::vector<std::string> SampleFiles(const VeskSim::SInstrument& instrument)
    {
        std::vector<std::string> names;
        m_bus.WithDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            for (VeskSim::SSimPartition& p : instrument.flash->Partitions())
                if (p.name == "Samp Lib")
                    for (const auto& [key, f] : p.files)
                        names.push_back(f.name + (f.complete ? "" : " (incomplete)"));
        });
        return names;
    }

    CTabSimple* m_simple = nullptr;
    CTabEncode* m_encode = nullptr;
};

} // namespace

TEST_F(FrameTransfer, TheLibraryGoesToTheInstrumentAndTheStatusLineSaysSynchronized)
{
    EXPECT_EQ(Label("ID_TEXT_AVAILABLE_SPACE"), "Free n/a");
    const VeskSim::SInstrument instrument = PlugProduct();
    ASSERT_TRUE(m_simple->IsInstrumentReady());
    // The free memory of the instrument's sample partition, not a made-up zero.
    const wxString free = Label("ID_TEXT_AVAILABLE_SPACE");
    EXPECT_EQ(free, "Free 800.0 KB");
    EXPECT_TRUE(TransferCaption().EndsWith("TRANSFER TO VESK")) << TransferCaption();

    PressTransfer();
    EXPECT_EQ(SampleFiles(instrument), std::vector<std::string>{"Bells_Soft_Warm"});
    EXPECT_EQ(Label("ID_TEXT_STATUS"), "Vesk Synchronized");
    EXPECT_EQ(TransferCaption(), "SAVE & TRANSFER TO VESK");
    EXPECT_NE(Label("ID_TEXT_AVAILABLE_SPACE"), free); // the library took its room
    EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();

    // A change: the library on the instrument is no longer the project's.
    Change("Bells_Soft_Warm");
    Project().SetModified(true);
    Project().RefreshAll();
    Settle();
    EXPECT_EQ(Label("ID_TEXT_STATUS"), "Unsaved Changes");
}

TEST_F(FrameTransfer, ACablePulledDuringTheTransferEndsItWithOneMessageAndThePageAtRest)
{
    const VeskSim::SInstrument instrument = PlugProduct();
    PressTransfer([&] { m_bus.Unplug(instrument.path); });
    EXPECT_TRUE(SampleFiles(instrument).empty());
    EXPECT_EQ(Label("ID_TEXT_STATUS"), "Download failed: Instrument disconnected");
    EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
    EXPECT_FALSE(m_simple->IsInstrumentReady());
    EXPECT_EQ(TransferCaption(), "SAVE");
    EXPECT_TRUE(m_simple->FindWindow(XRCID("ID_BUTTON_SAMPLE_TRANSFER"))->IsShown());
    EXPECT_FALSE(m_simple->FindWindow(XRCID("ID_BUTTON_CANCEL"))->IsShown());
    EXPECT_EQ(Label("ID_TEXT_AVAILABLE_SPACE"), "Free n/a");

    // Plugged in again, a new press completes it.
    m_bus.Plug(instrument.path);
    Settle();
    ASSERT_TRUE(m_simple->IsInstrumentReady());
    PressTransfer();
    EXPECT_EQ(SampleFiles(instrument), std::vector<std::string>{"Bells_Soft_Warm"});
    EXPECT_EQ(Label("ID_TEXT_STATUS"), "Vesk Synchronized");
}

TEST_F(FrameTransfer, AFailedOperationLeavesThePageAtRestAndItsBoxIsTheFrames)
{
    const VeskSim::SInstrument instrument = PlugProduct();
    ASSERT_TRUE(m_simple->IsInstrumentReady());
    // The instrument refuses the next partition work: the queue fails.
    m_bus.WithDevice(instrument.path, [&](VeskSim::CSimDevice&) { instrument.flash->Faults().failEnd = true; });
    Frame().GetProtocolManager()->RefreshAll();
    Settle();
    m_bus.WithDevice(instrument.path, [&](VeskSim::CSimDevice&) { instrument.flash->Faults().failEnd = false; });
    ASSERT_FALSE(m_boxes.empty());
    // The failure was told in the frame's box; the page is at rest and ready.
    EXPECT_TRUE(m_simple->IsInstrumentReady());
    EXPECT_TRUE(m_simple->FindWindow(XRCID("ID_BUTTON_SAMPLE_TRANSFER"))->IsShown());
    EXPECT_TRUE(m_simple->FindWindow(XRCID("ID_BUTTON_SAMPLE_TRANSFER"))->IsEnabled());
    EXPECT_FALSE(m_simple->FindWindow(XRCID("ID_BUTTON_CANCEL"))->IsShown());
    EXPECT_TRUE(TransferCaption().EndsWith("TRANSFER TO VESK")) << TransferCaption();

    m_boxes.clear();
    Frame().ShowError("The text", "The caption");
    EXPECT_EQ(m_boxes, std::vector<wxString>{"The caption: The text"});
    Frame().ShowError("", "Nothing to say");
    EXPECT_EQ(m_boxes.size(), 1u);
}

} // namespace FrameTest
