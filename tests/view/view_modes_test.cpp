// The view's two display modes with its real pages: the simple page fills
// the view in simple mode; expert mode puts the notebook of the other pages
// in its place and simple mode brings it back.
#include "view_fixture.h"

#include <wx/app.h>

#include "framework/progress.h"
#include "main/notebook.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "tab/tab_base.h"

namespace ViewTest {
namespace {

namespace SysP = Project::SystemParam;

class ViewModes : public CViewTest {
protected:
    void SetUp() override
    {
        CViewTest::SetUp();
        m_frame->Show();
        Pump();
        m_simple = dynamic_cast<CTabBase*>(View().GetPage(CTabBase::kPageSimple));
        ASSERT_NE(m_simple, nullptr);
    }
    // The window takes (nearly) the whole of the view.
    bool FillsTheView(const wxWindow* window)
    {
        const wxRect view = View().GetClientRect();
        const wxRect rect(View().ScreenToClient(window->GetScreenPosition()), window->GetSize());
        return rect.width >= view.width - 2 && rect.height >= view.height - 2 && rect.x <= 1 && rect.y <= 1;
    }
    int TabFocus() { return Project().GetSystemParam(SysP::kTabFocus).AsInt(); }
    // The display lays the windows out as the program's event loop lets it.
    void Settle()
    {
        for (int i = 0; i < 10; ++i) {
            wxTheApp->Yield(true);
            Pump();
        }
    }
    CTabBase* m_simple = nullptr;
};

TEST_F(ViewModes, ExpertModeShowsThePagesInPlaceOfTheSimplePage)
{
    CNoteBook* notebook = View().GetNotebook();
    ASSERT_NE(notebook, nullptr);
    // Simple mode: the simple page fills the view, the notebook is out of sight.
    EXPECT_EQ(m_simple->GetParent(), &View());
    EXPECT_TRUE(m_simple->IsShownOnScreen());
    EXPECT_TRUE(FillsTheView(m_simple));
    EXPECT_FALSE(notebook->IsShownOnScreen());

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        View().SetExpertMode(true);
        Settle();
        EXPECT_TRUE(View().IsExpertMode());
        EXPECT_FALSE(m_simple->IsShown());
        EXPECT_FALSE(m_simple->IsActive());
        EXPECT_TRUE(notebook->IsShownOnScreen());
        EXPECT_TRUE(notebook->IsEnabled());
        EXPECT_TRUE(FillsTheView(notebook));
        EXPECT_EQ(CTabBase::kPageImport, TabFocus());
        EXPECT_EQ(m_simple->GetParent(), &View()) << "the simple page stays in the view";
        for (size_t i = 0; i < notebook->GetPageCount(); ++i)
            EXPECT_NE("Simple", notebook->GetPageText(i)) << "and has no tab";
        // Another page of the notebook is shown and active, and fills the notebook's page.
        notebook->SelectPageById(CTabBase::kPageStart);
        Settle();
        auto* start = dynamic_cast<CTabBase*>(View().GetPage(CTabBase::kPageStart));
        ASSERT_NE(start, nullptr);
        EXPECT_TRUE(start->IsActive());
        EXPECT_TRUE(start->IsShownOnScreen());
        EXPECT_GT(start->GetSize().GetWidth(), notebook->GetSize().GetWidth() / 2);
        EXPECT_EQ(CTabBase::kPageStart, TabFocus());
        EXPECT_EQ(nullptr, Progress::CProgress::Get()->GetListener());

        View().SetExpertMode(false);
        Settle();
        EXPECT_FALSE(View().IsExpertMode());
        EXPECT_TRUE(m_simple->IsShownOnScreen());
        EXPECT_TRUE(m_simple->IsActive());
        EXPECT_TRUE(FillsTheView(m_simple));
        EXPECT_FALSE(notebook->IsShownOnScreen());
        EXPECT_FALSE(start->IsActive());
        EXPECT_EQ(CTabBase::kPageSimple, TabFocus());
        EXPECT_EQ(m_simple, Progress::CProgress::Get()->GetListener());
    }
}

} // namespace
} // namespace ViewTest
