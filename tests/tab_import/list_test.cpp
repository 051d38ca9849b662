// The list of the project's audio files on the import page: sorting, the
// disabled look and the context menu, type-ahead search, drag-out of file
// paths, and rows read from the project when drawn.
#include "import_page_fixture.h"

#include <wx/button.h>
#include <wx/checkbox.h>

#include "main/notebook.h"
#include "panel/audio_file_list.h"
#include "project/media_file.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "tab/tab_import.h"

namespace ImportPageTest {
namespace {

using ImportTest::Pluck;

class ImportFileList : public ImportPage {
protected:
    // Adds the files (written here) through the page's Add button.
    void AddFiles(const std::vector<std::string>& names)
    {
        std::vector<wxString> paths;
        for (const std::string& name : names) {
            SAudio audio = Pluck(60, 0.2);
            if (name.size() > 4 && name.substr(name.size() - 4) == ".aif") {
                ImportTest::WriteAiff(Path(name), audio);
                paths.push_back(Wx(Path(name)));
            } else {
                paths.push_back(Write(name, audio));
            }
        }
        m_windows.files.push_back(paths);
        Click(Page().GetAddFileButton());
    }
    std::vector<wxString> Rows()
    {
        std::vector<wxString> rows;
        for (long row = 0; row < List().GetItemCount(); ++row)
            rows.push_back(List().GetItemText(row, 0));
        return rows;
    }
    wxString Selected()
    {
        const long row = List().GetFirstSelected();
        return row == -1 ? wxString() : List().GetItemText(row, 0);
    }
    void ClickHeader()
    {
        wxListEvent click(wxEVT_LIST_COL_CLICK, List().GetId());
        click.SetEventObject(&List());
        click.m_col = 0;
        List().GetEventHandler()->ProcessEvent(click);
        Pump();
    }
    void Type(wxChar c)
    {
        List().HandleKey(c, false);
        Pump();
    }
    std::vector<SMenuEntry> RightClick(long row, int pick)
    {
        m_windows.picks.push_back(pick);
        const size_t before = m_windows.menus.size();
        wxListEvent click(wxEVT_LIST_ITEM_RIGHT_CLICK, List().GetId());
        click.SetEventObject(&List());
        click.m_itemIndex = row;
        List().GetEventHandler()->ProcessEvent(click);
        Pump();
        return m_windows.menus.size() == before ? std::vector<SMenuEntry>{} : m_windows.menus.back();
    }
    int64_t m_now = 50000;
};

TEST_F(ImportFileList, RowsAreSortedByNameAndTheHeaderTurnsTheOrderRound)
{
    AddFiles({"b.wav", "A.wav", "c.aif"});
    EXPECT_EQ(Rows(), (std::vector<wxString>{"A.wav", "b.wav", "c.aif"}));
    EXPECT_FALSE(List().IsDescending());
    ClickHeader();
    EXPECT_EQ(Rows(), (std::vector<wxString>{"c.aif", "b.wav", "A.wav"}));
    EXPECT_TRUE(List().IsDescending());
    ClickHeader();
    EXPECT_EQ(Rows(), (std::vector<wxString>{"A.wav", "b.wav", "c.aif"}));

    // The same ids in the same order keep the selection; another order
    // starts over without one.
    SelectRows({1});
    const std::vector<int> ids = List().GetMediaIds();
    List().SetItems(ids);
    EXPECT_EQ(Selected(), "b.wav");
    List().SetItems({ids[2], ids[0], ids[1]});
    EXPECT_EQ(List().GetSelectedItemCount(), 0);
    EXPECT_EQ(Rows(), (std::vector<wxString>{"A.wav", "b.wav", "c.aif"}));
}

TEST_F(ImportFileList, ADisabledFileShowsInParenthesesAndItsMenuOffersEnable)
{
    AddFiles({"name.wav", "other.wav"});
    SelectRows({0});
    EXPECT_EQ(RightClick(0, CAudioFileList::ID_MENU_DISABLE),
              (std::vector<SMenuEntry>{{20022, "Disable", true}, {0, "", true}, {20021, "Remove", true}}));
    EXPECT_EQ(Rows()[0], "(name.wav)");
    const int id = List().GetMediaIdAt(0);
    EXPECT_EQ(Project().GetMedia(id)->GetParam(Project::AudioFileParam::kIsEnabled).GetNumber(), 0);
    EXPECT_FALSE(Page().GetEnableFileBox()->GetValue());
    EXPECT_EQ(RightClick(0, CAudioFileList::ID_MENU_ENABLE).front().label, "Enable");
    EXPECT_EQ(Rows()[0], "name.wav");
    // The page's box turns the selection off and on the same way.
    Check(Page().GetEnableFileBox(), false);
    EXPECT_EQ(Rows()[0], "(name.wav)");
    Check(Page().GetEnableFileBox(), true);
    EXPECT_EQ(Rows()[0], "name.wav");
    // No menu without a selected row.
    SelectRows({});
    EXPECT_TRUE(RightClick(0, 0).empty());
}

TEST_F(ImportFileList, TypingFindsNamesAndTheSameLetterStepsOn)
{
    AddFiles({"bass.wav", "bell.wav", "brass.wav", "drum.wav"});
    List().SetClock([this] { return m_now; });
    SelectRows({});
    Type('b');
    EXPECT_EQ(Selected(), "bass.wav");
    EXPECT_EQ(Project().GetFocusedMediaId(), List().GetMediaIdAt(0)) << "the page follows the keys";
    m_now += 300;
    Type('b');
    EXPECT_EQ(Selected(), "bell.wav");
    m_now += 300;
    Type('B');
    EXPECT_EQ(Selected(), "brass.wav");
    m_now += 300;
    Type('x');
    EXPECT_EQ(List().GetBellCount(), 1);
    EXPECT_EQ(Selected(), "brass.wav");
    // After a pause of a second a new search starts.
    m_now += 1000;
    Type('d');
    EXPECT_EQ(Selected(), "drum.wav");
    m_now += 200;
    Type('r');
    EXPECT_EQ(Selected(), "drum.wav");
    EXPECT_EQ(List().GetTypeAheadText(), "dr");
    // Keys with Ctrl or Alt are not typing; Delete without a row does nothing.
    EXPECT_FALSE(List().HandleKey('a', true));
    SelectRows({});
    m_ui.questions.clear();
    const int files = Project().GetMediaCount();
    EXPECT_TRUE(List().HandleKey(WXK_DELETE, false));
    Pump();
    EXPECT_EQ(Project().GetMediaCount(), files);
    EXPECT_TRUE(m_ui.questions.empty());
}

TEST_F(ImportFileList, DraggingOutCarriesTheFilesPath)
{
    AddFiles({"kick.wav", "snare.wav"});
    SelectRows({1});
    wxListEvent drag(wxEVT_LIST_BEGIN_DRAG, List().GetId());
    drag.SetEventObject(&List());
    drag.m_itemIndex = 1;
    List().GetEventHandler()->ProcessEvent(drag);
    ASSERT_EQ(m_windows.drags.size(), 1u);
    EXPECT_EQ(m_windows.drags[0], (std::vector<wxString>{Wx(Path("snare.wav"))}));
}

TEST_F(ImportFileList, RowsAreReadFromTheProjectWhenDrawnNeverFromAStaleCopy)
{
    AddFiles({"a.wav", "b.wav", "c.wav"});
    SelectRows({1});
    const int b = List().GetMediaIdAt(1);
    // The project changes before its sync reaches the page: the row shows
    // what the project holds now, and a gone file gives an empty row that
    // offers no menu and no drag.
    Project().SetMediaEnabled(List().GetMediaIdAt(0), false);
    EXPECT_EQ(List().GetItemText(0, 0), "(a.wav)");
    {
        Project::CSyncScope scope(&Project());
        Project().RemoveMediaFile(b);
    }
    EXPECT_EQ(List().GetItemText(1, 0), "");
    EXPECT_TRUE(RightClick(1, 0).empty());
    EXPECT_EQ(List().MakeDragData(), nullptr);
    // The sync brings the rows in line.
    Pump();
    EXPECT_EQ(Rows(), (std::vector<wxString>{"(a.wav)", "c.wav"}));

    // Select All of the view's Edit menu, while the page is shown.
    View().OnSelectAll();
    EXPECT_EQ(List().GetSelectedItemCount(), 2);
    EXPECT_TRUE(Page().GetRemoveFileButton()->IsEnabled());

    // A closed project empties the list.
    Page().OnProjectClosed(&Project());
    EXPECT_EQ(List().GetItemCount(), 0);
}

TEST_F(ImportFileList, APageShownAgainListsTheFilesThatCameWhileItWasHidden)
{
    AddFiles({"b.wav"});
    ASSERT_EQ(Rows(), std::vector<wxString>{"b.wav"});
    // Another page is shown: the import page hears no project changes.
    View().GetNotebook()->SelectPageById(CTabBase::kPageStart);
    Pump();
    ASSERT_FALSE(Page().IsActive());
    for (const char* name : {"c.wav", "a.wav"}) {
        const wxString path = Write(name, Pluck(62, 0.2));
        Project::CSyncScope scope(&Project());
        Project().AddMediaFile(Project::CMediaFile(path, 48000));
    }
    Pump();
    EXPECT_EQ(List().GetItemCount(), 1) << "the hidden page keeps its rows until it is shown";
    // Shown again, it lists every file of the project, sorted.
    View().GetNotebook()->SelectPageById(CTabBase::kPageImport);
    Pump();
    EXPECT_TRUE(Page().IsActive());
    EXPECT_EQ(Rows(), (std::vector<wxString>{"a.wav", "b.wav", "c.wav"}));
}

} // namespace
} // namespace ImportPageTest
