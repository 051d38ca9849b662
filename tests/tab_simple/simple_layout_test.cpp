// The simple page as the view shows it: its identity and place, the
// controls of its layout with their set-up, and its pictures.
#include "simple_fixture.h"

#include <wx/frame.h>

#include "main_frame.h"

namespace SimpleTest {

namespace {

class SimpleLayout : public CSimpleTest {};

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
