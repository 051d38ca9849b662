/*
 * Builds real windows from XML layouts and checks that what the text says arrives on them.
 * LoadLayout registers a document under a name, LoadPanel creates its page on m_frame, and the
 * tests look up the children by the number XRCID gives for a layout name. The class attribute
 * picks the handler, and subclass the class to create. One layout holds matching classes, the
 * other mismatched and unknown ones.
 */
#include "layout_fixture.h"
#include "widget_fixture.h"

#include "widgets/button.h"
#include "widgets/pnl_custom_base.h"

#include <wx/cshelp.h>
#include <wx/log.h>
#include <wx/panel.h>

namespace {

const char* const kLayout = R"(
<object class="wxPanel" name="ID_TEST_PAGE">
  <object class="wxBoxSizer">
    <orient>wxVERTICAL</orient>
    <object class="sizeritem">
      <object class="CWidgetBase" name="ID_BUTTON_OK" subclass="CButton">
        <size>80,25</size>
        <style>wxNO_BORDER</style>
        <tooltip>Press me</tooltip>
      </object>
    </object>
    <object class="sizeritem">
      <object class="CWidgetBase" name="ID_BUTTON_HIDDEN" subclass="CButton">
        <size>80,25</size>
        <hidden>1</hidden>
        <enabled>0</enabled>
      </object>
    </object>
    <object class="sizeritem">
      <object class="CWidgetBase" name="ID_PLAIN_WIDGET">
        <size>20,20</size>
      </object>
    </object>
    <object class="sizeritem">
      <object class="CPnlCustomBase" name="ID_CUSTOM_PANEL" subclass="CPnlCustomBase">
        <size>50,20</size>
        <style>wxNO_BORDER|wxWANTS_CHARS</style>
        <hidden>1</hidden>
        <help>Help text</help>
        <object class="CWidgetBase" name="ID_INNER_TEXT" subclass="CText"/>
      </object>
    </object>
  </object>
</object>)";

} // namespace

TEST_F(WidgetTest, LayoutHandlersCreateWidgetsAndPanelsByClassName)
{
    // Set returns the previous provider, which the caller has to delete. Help text is stored in
    // the provider, so one must be in place before the panel is created, or GetHelpText below
    // would come back empty.
    delete wxHelpProvider::Set(new wxSimpleHelpProvider);
    LoadLayout("base_layout", kLayout);
    wxPanel* page = wxXmlResource::Get()->LoadPanel(m_frame, "ID_TEST_PAGE");
    ASSERT_NE(nullptr, page);

    auto* ok = XRCCTRL(*page, "ID_BUTTON_OK", CButton);
    ASSERT_NE(nullptr, ok);
    EXPECT_EQ(XRCID("ID_BUTTON_OK"), ok->GetId());
    EXPECT_EQ(wxSize(80, 25), ok->GetSize());
    EXPECT_TRUE(ok->IsShown());
    EXPECT_EQ("Press me", ok->GetToolTipText());
    EXPECT_EQ(wxString(), ok->GetLabel()); // never given one: face only
    EXPECT_TRUE(ok->HasFlag(wxNO_BORDER));

    auto* hidden = XRCCTRL(*page, "ID_BUTTON_HIDDEN", CButton);
    ASSERT_NE(nullptr, hidden);
    EXPECT_FALSE(hidden->IsShown());
    EXPECT_FALSE(hidden->IsEnabled());

    wxWindow* plain = page->FindWindow(XRCID("ID_PLAIN_WIDGET"));
    ASSERT_NE(nullptr, plain);
    // Without a subclass attribute the handler creates the base widget itself.
    EXPECT_STREQ(wxT("CWidgetBase"), plain->GetClassInfo()->GetClassName());

    auto* panel = XRCCTRL(*page, "ID_CUSTOM_PANEL", CPnlCustomBase);
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ(XRCID("ID_CUSTOM_PANEL"), panel->GetId());
    EXPECT_FALSE(panel->IsShown());
    EXPECT_EQ("Help text", panel->GetHelpText());
    EXPECT_TRUE(panel->HasFlag(wxWANTS_CHARS));
    auto* inner = XRCCTRL(*panel, "ID_INNER_TEXT", CText);
    ASSERT_NE(nullptr, inner);
    // FindWindow searches nested windows too, so finding the text doesn't yet prove that the panel
    // is its direct parent.
    EXPECT_EQ(panel, inner->GetParent());

    // A click on a widget made from a layout reaches the page by layout id.
    int clicks = 0;
    // The comparison adds 1 only for the OK button's id; a click arriving under another id would
    // leave the count at 0.
    page->Bind(wxEVT_BUTTON, [&](wxCommandEvent& e) { clicks += e.GetId() == XRCID("ID_BUTTON_OK"); });
    Click(ok);
    EXPECT_EQ(1, clicks);
}

TEST_F(WidgetTest, LayoutObjectWhoseSubclassIsNoWidgetIsRefused)
{
    // Discards log messages until the test ends, since objects that can't be created are expected
    // here.
    wxLogNull quiet;
    LoadLayout("bad_layout", R"(
<object class="wxPanel" name="ID_BAD_PAGE">
  <object class="CWidgetBase" name="ID_NOT_A_WIDGET" subclass="wxButton"/>
  <object class="CPnlCustomBase" name="ID_NOT_A_PANEL" subclass="CButton"/>
  <object class="CWidgetBase" name="ID_UNKNOWN" subclass="CNoSuchWidget"/>
</object>)");
    wxPanel* page = wxXmlResource::Get()->LoadPanel(m_frame, "ID_BAD_PAGE");
    // A refused child leaves a gap; the page around it is still created.
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(nullptr, page->FindWindow(XRCID("ID_NOT_A_WIDGET")));
    EXPECT_EQ(nullptr, page->FindWindow(XRCID("ID_NOT_A_PANEL")));
    // An unknown subclass falls back to the plain widget.
    wxWindow* unknown = page->FindWindow(XRCID("ID_UNKNOWN"));
    ASSERT_NE(nullptr, unknown);
    EXPECT_STREQ(wxT("CWidgetBase"), unknown->GetClassInfo()->GetClassName());
}
