// The main frame and the instrument link on the simulated bus: the protocol
// manager made by the post-create step, the connection reported in the
// progress strip, and the quit negotiated with it (refused while busy,
// twice at most).
#include "frame_fixture.h"

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/regex.h>
#include <wx/stattext.h>

#include <algorithm>

#include "framework/progress.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_factory.h"
#include "kestor/product/product_registry.h"
#include "kestor/protocolmanager/manager.h"
#include "kestor/ui/dlg_msg.h"
#include "main_frame.h"

namespace FrameTest {

using Instrument = CFrameTest;

TEST_F(Instrument, ThePostCreateStepStartsTheLinkAndTheConnectionIsShown)
{
    ASSERT_TRUE(Frame().GetProtocolManager());
    // Every model the program knows, in the factory's order.
    const std::vector<int> ids = CMainFrame::AcceptedProductIds();
    ASSERT_EQ(ids.size(), Kestor::Product::GetProductFactoryRows().size());
    EXPECT_EQ(ids.front(), Kestor::Product::GetProductFactoryRows().front().productId);
    EXPECT_EQ(StatusText(), "Vesk Sample Editor, at your service.");

    Plug();
    const Kestor::Product::CProductBase* model = Kestor::Product::GetCurrentProduct();
    ASSERT_TRUE(model);
    EXPECT_EQ(StatusText(), model->GetName() + " connected.");
    EXPECT_NE(Frame().GetProgressPanel()->GetConnectionCtrl()->GetLabel(), "Connected: ----");
    // The supported models of each generation reach the about box.
    EXPECT_NE(Frame().AboutText().Find(model->GetName()), wxNOT_FOUND) << Frame().AboutText();

    m_bus.Unplug("sim:0");
    Settle();
    EXPECT_EQ(StatusText(), "Disconnected.");
}

TEST_F(Instrument, TheAboutBoxShowsEveryModelsVersionInOneColumn)
{
    const wxString about = Frame().AboutText();
    // The models with their minimum versions, one line each, and three headings.
    const wxRegEx versionLine("^ [^\t]+\t+ v[0-9]+\\.[0-9][0-9]$");
    const wxArrayString lines = wxSplit(about, '\n', 0);
    const auto modelLines = std::count_if(lines.begin(), lines.end(), [&](const wxString& line) { return versionLine.Matches(line); });
    ASSERT_GE(modelLines, 3);
    Kestor::CDlgMsg box(&Frame(), about, "About Vesk Sample Editor", wxOK | wxICON_INFORMATION);
    const wxRegEx version("^v[0-9]+\\.[0-9][0-9]$");
    std::vector<wxRect> versions, headings, names;
    for (wxWindow* child : box.GetChildren()) {
        auto* text = dynamic_cast<wxStaticText*>(child);
        if (!text)
            continue;
        const wxString label = text->GetLabel();
        if (version.Matches(label))
            versions.push_back(text->GetRect());
        else if (label == "Min OS")
            headings.push_back(text->GetRect());
        else if (label.StartsWith(" ") || label.StartsWith("- VSMP "))
            names.push_back(text->GetRect());
    }
    ASSERT_EQ(static_cast<long>(versions.size()), modelLines);
    ASSERT_EQ(headings.size(), 3u);
    ASSERT_EQ(names.size(), versions.size() + headings.size());
    // "Min OS" and every version start at one x, right of the longest name,
    // each on the line of its model.
    const int column = headings.front().x;
    for (const std::vector<wxRect>* cells : {&headings, &versions})
        for (const wxRect& cell : *cells) {
            EXPECT_EQ(cell.x, column);
            EXPECT_EQ(std::count_if(names.begin(), names.end(), [&](const wxRect& name) { return name.y == cell.y; }), 1);
        }
    for (const wxRect& name : names)
        EXPECT_LT(name.GetRight(), column);
}

TEST_F(Instrument, WithoutAnInstrumentTheQuitGoesAtOnce)
{
    EXPECT_TRUE(Frame().Close(false));
    EXPECT_TRUE(wxPendingDelete.Member(&Frame()));
    VeskTest::PumpPendingEvents();
    wxTheApp->ProcessIdle();
    m_frame = nullptr;
}

TEST_F(Instrument, ABusyInstrumentRefusesTheQuitTwiceThenTheCloseGoesThrough)
{
    Plug();
    Kestor::ProtocolManager::CManager* manager = Frame().GetProtocolManager();
    ASSERT_TRUE(manager && manager->IsConnected());
    const int before = CMainFrame::GetQuitVetoCount();
    // A job that has not ended: the manager is busy.
    manager->RefreshAll();
    if (before < 2) {
        for (int refusal = before; refusal < 2; ++refusal) {
            EXPECT_FALSE(Frame().Close(false));
            EXPECT_EQ(StatusText(), "Quit cancelled.");
            EXPECT_FALSE(wxPendingDelete.Member(&Frame()));
        }
        ASSERT_FALSE(m_managerUI.messages.empty());
        EXPECT_TRUE(m_managerUI.messages.back().StartsWith("Operation In Progress: "));
    }
    EXPECT_EQ(CMainFrame::GetQuitVetoCount(), 2);
    // The third close goes through without asking the manager.
    EXPECT_TRUE(Frame().Close(false));
    EXPECT_TRUE(wxPendingDelete.Member(&Frame()));
    VeskTest::PumpPendingEvents();
    wxTheApp->ProcessIdle();
    m_frame = nullptr;
}

} // namespace FrameTest
