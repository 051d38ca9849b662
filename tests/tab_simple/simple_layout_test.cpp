// The simple page as the view shows it: its identity and place, the
// controls of its layout with their set-up, and its pictures.
#include "simple_fixture.h"

#include <wx/frame.h>
#include <wx/uiaction.h>

#include "main_frame.h"

namespace SimpleTest {

namespace {

class SimpleLayout : public CSimpleTest {};

TEST_F(SimpleLayout, FocusProbe)
{
    View().FocusSimplePage();
    for (int i = 0; i < 5; ++i) wxYield();
    wxWindow* f = wxWindow::FindFocus();
    wxUIActionSimulator user;
    const wxRect r = m_frame->GetScreenRect();
    for (wxPoint at : {wxPoint(r.width / 2, r.height / 2), wxPoint(200, 200), wxPoint(600, 700)}) {
        m_raised.clear();
        user.MouseMove(r.GetPosition() + at);
        for (int i = 0; i < 5; ++i) wxYield();
        user.Char('s', wxMOD_CONTROL);
        for (int i = 0; i < 40 && m_raised.empty(); ++i) { wxYield(); wxMilliSleep(5); }
        wxWindow* under = wxFindWindowAtPoint(r.GetPosition() + at);
        fprintf(stderr, "at %d,%d under %s raised %zu\n", at.x, at.y, under ? (const char*)wxString(under->GetClassInfo()->GetClassName()).utf8_str() : "none", m_raised.size());
    }
    fprintf(stderr, "focus %s %s parent %s\n", f ? (const char*)wxString(f->GetClassInfo()->GetClassName()).utf8_str() : "none",
            f ? (const char*)f->GetName().utf8_str() : "", f && f->GetParent() ? (const char*)f->GetParent()->GetName().utf8_str() : "");
}

TEST_F(SimpleLayout, PictureOfThePage)
{
    AddSample("c4.wav", 60);
    fprintf(stderr, "frame %d,%d view %d,%d shown %d page %d,%d shown %d parent %s\n", m_frame->GetSize().x,
            m_frame->GetSize().y, View().GetSize().x, View().GetSize().y, View().IsShownOnScreen(), Page().GetSize().x,
            Page().GetSize().y, Page().IsShownOnScreen(), (const char*)wxString(Page().GetParent()->GetClassInfo()->GetClassName()).utf8_str());
    EXPECT_TRUE(SavePicture(m_frame, "simple_page_1280"));
}

} // namespace

} // namespace SimpleTest
