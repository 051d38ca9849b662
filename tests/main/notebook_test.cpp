// The notebook of pages, built from the view's layout with page objects of
// the page base in the layout's page panels: registration, activation,
// "tabFocus", hiding and showing pages in layout order.
#include "main_test_support.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/xrc/xmlres.h>

#include <memory>
#include <vector>

#include "notebook.h"
#include "project/manager/project_manager.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project_ui.h"
#include "tab/tab_base.h"

namespace {

// A page object of the base, counting its activations.
class CNotebookTestTab : public CTabBase {
public:
    CNotebookTestTab(int id, const wxString& name) : CTabBase(id, name) {}
    // One entry per OnActivate call, oldest first, so a test can check both how often a page was
    // told and in which direction. Tests clear it before the step they measure.
    std::vector<bool> activations;

protected:
    // Only logs and doesn't call the base. The tests still read IsActive() on these objects, so
    // the active state must not depend on this override.
    void OnActivate(bool active) override { activations.push_back(active); }
};

// `panel` is the resource name of the container in the layout, `object` the name given to the page
// object inside it. Rows must stay in ascending `id` order without gaps, because the fixture uses
// the id as an index into kPages and tabs.
struct SPageRow {
    const char* panel;
    const char* object;
    int id;
    const char* name;
};

// The page panels of the view's layout and the page objects they hold.
const SPageRow kPages[] = {
    {"ID_TAB_PANEL_IMPORT", "ID_TAB_STROKE_IMPORT", 0, "Audio File/Assign"},
    {"ID_PANEL_LOOP", "ID_TAB_LOOP", 1, "Sample Loop/Stop"},
    {"ID_PANEL_START", "ID_TAB_STROKE_START", 2, "Sample Start"},
    {"ID_PANEL_START_SKIP_ATTACK", "ID_TAB_START_2ND", 3, "Sample Second Start"},
    {"ID_PANEL_MAP", "ID_TAB_INSTRUMENT", 4, "Instrument"},
    {"ID_PANEL_EQ", "ID_TAB_EQUALIZER", 5, "Equalizer"},
    {"ID_PANEL_SAMPLIB_STYLE", "ID_TAB_SMP_PRESET", 6, "Samp Preset"},
    {"ID_PANEL_SIMPLE", "ID_TAB_SIMPLE", 7, "Simple"},
    {"ID_PANEL_NEW_FT", "ID_TAB_FILE_MANAGER", 8, "Manager"},
    {"ID_PANEL_ENCODE", "ID_TAB_ENCODE", 9, "Encode"},
};

// Stub settings: the getters return an empty string and the setters drop their argument, so the
// project manager can be built without folders or a file history.
class CNotebookSettings : public IProjectSettings {
public:
    wxString GetProjectFileDir() const override { return wxString(); }
    void SetProjectFileDir(const wxString&) override {}
    wxString GetWorkingDir() const override { return wxString(); }
    wxString GetDefaultProjectDir() const override { return wxString(); }
    wxString GetTempFolder() const override { return wxString(); }
    void AddFileToHistory(const wxString&) override {}
};

class NoteBook : public ::testing::Test {
protected:
    // Builds everything up to, but not including, notebook->Init(). Each test calls Init itself,
    // which lets it set "tabFocus" beforehand.
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "notebook", wxDefaultPosition, wxSize(900, 600));
        ui = std::make_unique<CProjectUI>(frame);
        manager = std::make_unique<CProjectManager>(nullptr, ui.get(), &settings);
        // Default-constructed on purpose: LoadPanel creates the actual window in this object, as a
        // child of the frame.
        view = new wxPanel;
        ASSERT_TRUE(wxXmlResource::Get()->LoadPanel(view, frame, "ID_VIEW"));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame->SetSizer(sizer);
        notebook = dynamic_cast<CNoteBook*>(view->FindWindow(XRCID("ID_NOTEBOOK")));
        ASSERT_TRUE(notebook);
        // The equaliser page object exists, but the notebook never registers it.
        for (const SPageRow& row : kPages) {
            wxWindow* page = view->FindWindow(XRCID(row.panel));
            ASSERT_TRUE(page) << row.panel;
            // The test's page object takes the place of the layout's own.
            if (wxWindow* own = page->FindWindow(XRCID(row.object)))
                own->Destroy();
            // Two-step creation: the parent passed to Create owns the object, so the pointer kept
            // in tabs is only borrowed.
            auto* tab = new CNotebookTestTab(row.id, row.name);
            tab->Create(page, XRCID(row.object));
            // Every page object starts out in its panel's sizer. That makes the later HeldBySizer
            // checks meaningful: an object missing there was taken out by the notebook.
            page->GetSizer()->Add(tab, 1, wxGROW | wxALL, 0);
            tabs.push_back(tab);
        }
        frame->Show();
    }
    // Destroy() on a top-level window only schedules the deletion, and the idle pass carries it
    // out. The manager is reset after that, so it outlives the windows that may still use it.
    void TearDown() override
    {
        frame->Destroy();
        VeskTest::PumpPendingEvents();
        wxTheApp->ProcessIdle();
        manager.reset();
    }

    int TabFocus() const
    {
        return manager->GetProject()->GetSystemParam(Project::SystemParam::kTabFocus).AsInt();
    }
    void SetTabFocus(int value)
    {
        manager->GetProject()->SetSystemParam(Project::SystemParam::kTabFocus, Project::ParamValue::Int32(value));
    }
    std::vector<wxString> PageTexts() const
    {
        std::vector<wxString> texts;
        for (size_t i = 0; i < notebook->GetPageCount(); ++i)
            texts.push_back(notebook->GetPageText(i));
        return texts;
    }
    // Walks the notebook's registry, not tabs, so the unregistered equaliser object is not
    // counted.
    int ActiveCount() const
    {
        int n = 0;
        for (auto it = notebook->TabsBegin(); it != notebook->TabsEnd(); ++it)
            n += (*it)->IsActive() ? 1 : 0;
        return n;
    }
    // True while the page object is laid out in its own panel. The search is not recursive, so an
    // item in a nested sizer would not count.
    bool HeldBySizer(int id) const
    {
        wxWindow* page = view->FindWindow(XRCID(kPages[id].panel));
        return page->GetSizer()->GetItem(tabs[static_cast<size_t>(id)], false) != nullptr;
    }
    // A user's click on a notebook tab.
    void Click(const wxString& text)
    {
        // SetSelection sends the page-change events, as a real click does; ChangeSelection would
        // not. A text that no page has selects nothing.
        for (size_t i = 0; i < notebook->GetPageCount(); ++i)
            if (notebook->GetPageText(i) == text)
                notebook->SetSelection(i);
    }

    wxFrame* frame = nullptr;
    wxPanel* view = nullptr;
    CNoteBook* notebook = nullptr;
    std::vector<CNotebookTestTab*> tabs;
    // Declared before ui and manager because members are destroyed in reverse order: the manager
    // holds pointers to both and has to go first.
    CNotebookSettings settings;
    std::unique_ptr<CProjectUI> ui;
    std::unique_ptr<CProjectManager> manager;
};

// The names of kPages without the equaliser, so from there on position and id differ: "Simple" has
// id 7 but position 6.
const std::vector<wxString> kShownOrder = {"Audio File/Assign", "Sample Loop/Stop", "Sample Start",
                                           "Sample Second Start", "Instrument", "Samp Preset",
                                           "Simple", "Manager", "Encode"};

TEST_F(NoteBook, InitRegistersNinePagesAndActivatesTheImportPage)
{
    // A value other than the import page's id 0, so that recording the first activation would be
    // noticed.
    SetTabFocus(3);
    notebook->Init(view);
    EXPECT_EQ(PageTexts(), kShownOrder);
    EXPECT_EQ(notebook->GetSelection(), 0);
    EXPECT_EQ(notebook->GetCurrentPageId(), 0);
    EXPECT_TRUE(tabs[0]->IsActive());
    EXPECT_EQ(ActiveCount(), 1);
    EXPECT_EQ(std::distance(notebook->TabsBegin(), notebook->TabsEnd()), 9);
    EXPECT_EQ(notebook->FindTabById(5), nullptr);
    EXPECT_FALSE(notebook->HasTabNamed("Equalizer"));
    EXPECT_EQ(notebook->GetTabSimple(), tabs[7]);
    EXPECT_EQ(notebook->GetTabEncode(), tabs[9]);
    EXPECT_EQ(notebook->FindTabByName("Manager"), tabs[8]);
    // Id 5 is left out because that object is never registered; id 0 is the active page and is
    // checked separately.
    for (int id : {1, 2, 3, 4, 6, 7, 8, 9})
        EXPECT_FALSE(HeldBySizer(id)) << id;
    EXPECT_TRUE(HeldBySizer(0));
    // The first activation is not recorded.
    EXPECT_EQ(TabFocus(), 3);
    // The registry keeps the registration order: import, loop, start, ...
    std::vector<int> order;
    for (auto it = notebook->TabsBegin(); it != notebook->TabsEnd(); ++it)
        order.push_back((*it)->GetPageId());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 6, 7, 8, 9}));
}

TEST_F(NoteBook, AClickActivatesExactlyThatPageAndRecordsIt)
{
    notebook->Init(view);
    // Drops whatever Init logged, so the single `true` expected below can come only from the
    // click.
    tabs[4]->activations.clear();
    Click("Instrument");
    EXPECT_EQ(notebook->GetCurrentPageId(), 4);
    EXPECT_TRUE(tabs[4]->IsActive());
    EXPECT_EQ(ActiveCount(), 1);
    EXPECT_EQ(tabs[4]->activations, std::vector<bool>{true});
    EXPECT_TRUE(HeldBySizer(4));
    EXPECT_FALSE(HeldBySizer(0));
    EXPECT_EQ(TabFocus(), 4);

    notebook->SelectPageById(9);
    EXPECT_EQ(notebook->GetCurrentPageId(), 9);
    EXPECT_EQ(TabFocus(), 9);
    // Selecting the page already selected changes nothing.
    tabs[9]->activations.clear();
    // Differs from the selected page's id 9, so writing the focus again would show.
    SetTabFocus(2);
    notebook->SelectPageById(9);
    EXPECT_TRUE(tabs[9]->activations.empty());
    EXPECT_EQ(TabFocus(), 2);
    // Unknown page ids are ignored.
    notebook->SelectPageById(5);
    // Id 5 has a page object but no registration, while 42 has neither.
    notebook->SelectPageById(42);
    EXPECT_EQ(notebook->GetCurrentPageId(), 9);
}

TEST_F(NoteBook, HiddenPagesComeBackInLayoutOrder)
{
    notebook->Init(view);
    for (int id = 0; id < 10; ++id)
        if (id != 7)
            notebook->ShowTabById(id, false);
    EXPECT_EQ(PageTexts(), std::vector<wxString>{"Simple"});
    EXPECT_EQ(notebook->GetCurrentPageId(), 7);
    EXPECT_TRUE(tabs[7]->IsActive());
    // Shown again in ascending page id order, with the simple page hidden
    // when its turn comes: the layout's order without it.
    for (int id = 0; id < 10; ++id)
        notebook->ShowTabById(id, id != 7);
    std::vector<wxString> expected = kShownOrder;
    // Position 6 is "Simple", the page the loop above hid.
    expected.erase(expected.begin() + 6);
    EXPECT_EQ(PageTexts(), expected);
    // Showing a shown page, or the equaliser, changes nothing.
    notebook->ShowTabById(0, true);
    notebook->ShowTabById(5, true);
    EXPECT_EQ(PageTexts(), expected);
}

TEST_F(NoteBook, DetachedPageIsInactiveAndReattaches)
{
    notebook->Init(view);
    // Attaches the object directly, without selecting its page, then detaches it again: activity
    // and sizer membership change together.
    notebook->SetTabAttached(tabs[7], true);
    EXPECT_TRUE(tabs[7]->IsActive());
    EXPECT_TRUE(HeldBySizer(7));
    notebook->SetTabAttached(tabs[7], false);
    EXPECT_FALSE(tabs[7]->IsActive());
    EXPECT_FALSE(HeldBySizer(7));
    // The expected result is nine, the number of shown pages, although page 7's object has just
    // been taken out of its sizer.
    EXPECT_EQ(notebook->RemovePagesWithoutTab(), kShownOrder.size());
}

} // namespace
