// The librarian panel over the simulated instrument's sample partition: the
// rows it lists, its bank choice and search.
#include "lib_fixture.h"

#include <wx/choice.h>
#include <wx/textctrl.h>

namespace LibTest {

namespace {
class Panel : public CLibrarianTest {};
} // namespace

TEST_F(Panel, ListsWhatTheInstrumentHolds)
{
    Start();
    for (const std::string& line : Flash())
        std::printf("flash %s\n", line.c_str());
    for (const std::string& row : Rows())
        std::printf("row %s\n", row.c_str());
    std::printf("usage %s\n", PmTest::Str(control->GetUsageText()->GetLabel()).c_str());
    for (auto& t : sink.texts)
        std::printf("sink %s\n", t.c_str());
    EXPECT_EQ(Rows().size(), Flash().size());
}

} // namespace LibTest
