// Rows dragged between the two lists of a partition control in organize
// mode: the "IDListFormat" data carried from one list to the other, the
// rows shown as the drop target, and move, copy (with the copy key held),
// swap and the refusals, checked in the simulated instrument.
#include "lib_fixture.h"

#include "sim_content.h"
#include "widgets/gui_style.h"

#include <wx/app.h>
#include <wx/frame.h>

namespace LibTest {

namespace {

class Drags : public CLibrarianTest {
protected:
    void SetUp() override
    {
        CLibrarianTest::SetUp();
        Start(Content(), [](VeskSim::CFlashFamily& flash) {
            for (auto& p : flash.Partitions())
                if (p.name == "Samp Lib")
                    VeskSim::SetFlagByte(p, 3, true); // the partition duplicates files
        });
        SViewSettings settings = View().GetViewSettings();
        settings.secondViewUpdates = true;
        control->SetViewSettings(settings);
        control->ShowSecondView(true);
        control->SetOrganizeMode(true);
        Reread();
        View(0).SelectBank(0);
        View(1).SelectBank(0);
        CFileListCtrl::SetDragLoop([this](CFileListCtrl& source, IDListDataObject& data) {
            ++drags;
            // What the desktop carries between the lists: the data's bytes.
            std::vector<std::uint8_t> bytes(data.GetDataSize());
            data.GetDataHere(bytes.data());
            CLibrarianDropTarget* target = List(dropOn).GetLibrarianDropTarget();
            EXPECT_TRUE(target->GetIDListPart()->SetData(bytes.size(), bytes.data()));
            const wxPoint at = RowPoint(dropRow, dropOn);
            const wxDragResult over = target->OnDragOver(at.x, at.y, wxDragMove);
            overResult = over;
            targetRows = List(dropOn).GetTargetRows();
            EXPECT_TRUE(control->IsDragging());
            EXPECT_EQ(control->GetDragCount(), static_cast<std::int32_t>(data.GetLocations().size()));
            return target->Deliver(at.x, at.y, over);
        });
    }
    // Drags the rows of those names from the first list onto a row of the other.
    void Drag(const std::vector<std::string>& names, long row, int to = 1)
    {
        SelectNames(names, 0);
        dropOn = to;
        dropRow = row;
        List(0).BeginDragOfSelection();
        Settle();
        Pump();
    }

    int drags = 0;
    int dropOn = 1;
    long dropRow = 0;
    wxDragResult overResult = wxDragNone;
    std::pair<long, long> targetRows{-1, 0};
};

} // namespace

TEST_F(Drags, MoveToAFreeLocationOfTheOtherList)
{
    ASSERT_EQ(Rows(1), (std::vector<std::string>{"Sample 1", "Sample 2", "Sample 3", "Sample 4", "Sample 5", "-",
                                                 "-", "-"}));
    Drag({"Sample 1"}, 6);
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(overResult, wxDragMove);
    EXPECT_EQ(targetRows, (std::pair<long, long>{6, 1}));
    EXPECT_EQ(Flash(), (std::vector<std::string>{"0:1 Sample 2", "0:2 Sample 3", "0:3 Sample 4", "0:4 Sample 5",
                                                 "0:6 Sample 1"}));
    EXPECT_EQ(Rows(1)[6], "Sample 1");
    EXPECT_FALSE(control->IsDragging());
}

TEST_F(Drags, TheCopyKeyDuplicates)
{
    CFileListCtrl::SetKeyStateReader([] { return static_cast<std::uint32_t>(CModifierKeys::CTRL); });
    Drag({"Sample 2", "Sample 3"}, 5);
    EXPECT_EQ(overResult, wxDragCopy);
    EXPECT_EQ(targetRows, (std::pair<long, long>{5, 2}));
    EXPECT_EQ(Flash(), (std::vector<std::string>{"0:0 Sample 1", "0:1 Sample 2", "0:2 Sample 3", "0:3 Sample 4",
                                                 "0:4 Sample 5", "0:5 Sample 2", "0:6 Sample 3"}));
    // A copy onto a location that holds another file is refused.
    ClearTranscript(instrument.path);
    sink.Clear();
    Drag({"Sample 1"}, 3);
    EXPECT_EQ(sink.Last(), "Duplicate failed: The destination is occupied.");
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].rfind("[Duplicate Failed] The duplicate operation could not be completed", 0), 0u);
    EXPECT_EQ(Requests(22), 0u);
}

TEST_F(Drags, OntoAnotherFileSwaps)
{
    Drag({"Sample 1"}, 3);
    EXPECT_EQ(Flash(), (std::vector<std::string>{"0:0 Sample 4", "0:1 Sample 2", "0:2 Sample 3", "0:3 Sample 1",
                                                 "0:4 Sample 5"}));
    // Several files onto occupied places cannot swap.
    sink.Clear();
    Drag({"Sample 2", "Sample 3"}, 3);
    EXPECT_EQ(sink.Last(), "Move failed.");
    EXPECT_EQ(Flash()[1], "0:1 Sample 2");
}

TEST_F(Drags, MovesAreOrderedSoEachDestinationIsFree)
{
    // Three files one location on: the last moves first.
    LocationList from, to, unchanged;
    const LocationList sources = {SFileLocation(samples, 0, 2), SFileLocation(samples, 0, 3),
                                  SFileLocation(samples, 0, 4)};
    const LocationList destinations = {SFileLocation(samples, 0, 3), SFileLocation(samples, 0, 4),
                                       SFileLocation(samples, 0, 5)};
    View(1).PlanMoves(sources, destinations, from, to, unchanged);
    EXPECT_EQ(from, (LocationList{sources[2], sources[1], sources[0]}));
    EXPECT_EQ(to, (LocationList{destinations[2], destinations[1], destinations[0]}));
    EXPECT_TRUE(unchanged.empty());

    Drag({"Sample 3", "Sample 4", "Sample 5"}, 3);
    EXPECT_EQ(Flash(), (std::vector<std::string>{"0:0 Sample 1", "0:1 Sample 2", "0:3 Sample 3", "0:4 Sample 4",
                                                 "0:5 Sample 5"}));
    // Onto their own places: nothing happens.
    ClearTranscript(instrument.path);
    Drag({"Sample 1", "Sample 2"}, 0);
    EXPECT_EQ(Requests(24) + Requests(26), 0u);
    // Past the end of the shown bank.
    sink.Clear();
    Drag({"Sample 1", "Sample 2"}, 7);
    EXPECT_EQ(sink.Last(), "Files will not fit in this bank.");
}

TEST_F(Drags, OutsideOrganizeModeNoDragStarts)
{
    control->SetOrganizeMode(false);
    sink.Clear();
    SelectNames({"Sample 1"}, 0);
    List(0).BeginDragOfSelection();
    EXPECT_EQ(drags, 0);
    EXPECT_EQ(sink.Last(), "Enable organize mode to move or swap files.");
    // The refusal holds the mouse until the button is released.
    wxMouseEvent up(wxEVT_LEFT_UP);
    List(0).GetRowsWindow()->GetEventHandler()->ProcessEvent(up);
    EXPECT_FALSE(List(0).GetRowsWindow()->HasCapture());
}

// The refusal ends, cursor and mouse given back, also when its release went
// where the list did not see it (a motion or a leave without the button) and
// when the mouse is taken from it.
TEST_F(Drags, ARefusalEndsOnEveryRoad)
{
    control->SetOrganizeMode(false);
    wxWindow* rows = List(0).GetRowsWindow();
    for (const wxEventType end :
         std::vector<wxEventType>{wxEVT_MOTION, wxEVT_LEAVE_WINDOW, wxEVT_MOUSE_CAPTURE_LOST}) {
        SelectNames({"Sample 1"}, 0);
        List(0).BeginDragOfSelection();
        ASSERT_TRUE(rows->HasCapture());
        EXPECT_TRUE(rows->GetCursor().IsOk()); // no entry
        if (end == wxEVT_MOUSE_CAPTURE_LOST) {
            wxMouseCaptureLostEvent lost(rows->GetId());
            lost.SetEventObject(rows);
            EXPECT_TRUE(rows->GetEventHandler()->ProcessEvent(lost)) << "the loss of the mouse unheard";
        } else {
            wxMouseEvent event(end);
            event.SetEventObject(rows);
            rows->GetEventHandler()->ProcessEvent(event);
        }
        EXPECT_FALSE(rows->HasCapture()) << end;
        EXPECT_FALSE(rows->GetCursor().IsOk()) << end;
    }
}

TEST_F(Drags, WithinOneListOnlyFilesTravel)
{
    // Two files and a free location selected: the data carries the two files.
    std::vector<LocationList> carried;
    CFileListCtrl::DragLoop drop = [&](CFileListCtrl& source, IDListDataObject& data) {
        carried.push_back(data.GetLocations());
        CLibrarianDropTarget* target = source.GetLibrarianDropTarget();
        std::vector<std::uint8_t> bytes(data.GetDataSize());
        data.GetDataHere(bytes.data());
        EXPECT_TRUE(target->GetIDListPart()->SetData(bytes.size(), bytes.data()));
        const wxPoint at = RowPoint(6, 0);
        return target->Deliver(at.x, at.y, target->OnDragOver(at.x, at.y, wxDragMove));
    };
    CFileListCtrl::SetDragLoop(drop);
    SelectRows({3, 4, 5}, 0);
    List(0).BeginDragOfSelection();
    Settle();
    Pump();
    ASSERT_EQ(carried.size(), 1u);
    EXPECT_EQ(carried[0], (LocationList{SFileLocation(samples, 0, 3), SFileLocation(samples, 0, 4)}));
    EXPECT_EQ(Flash(), (std::vector<std::string>{"0:0 Sample 1", "0:1 Sample 2", "0:2 Sample 3", "0:6 Sample 4",
                                                 "0:7 Sample 5"}));
    // Free locations alone start no drag.
    SelectRows({3}, 0);
    List(0).BeginDragOfSelection();
    EXPECT_EQ(carried.size(), 1u);
}

TEST_F(Drags, InQueueModeOnlyDownloadedFilesMove)
{
    List(0).SetQueueMode(true);
    List(0).GetRowItem(1)->SetTransferState(1);
    sink.Clear();
    SelectRows({0, 1}, 0);
    List(0).BeginDragOfSelection();
    EXPECT_EQ(drags, 0);
    EXPECT_EQ(sink.Last(), "Only downloaded samples are allowed to be moved.");
    EXPECT_TRUE(List(0).GetRowsWindow()->HasCapture());
    wxMouseEvent up(wxEVT_LEFT_UP);
    List(0).GetRowsWindow()->GetEventHandler()->ProcessEvent(up);
    EXPECT_FALSE(List(0).GetRowsWindow()->HasCapture());
}

TEST_F(Drags, TheDropTargetRowsFollowThePointerAndTheEdgesScroll)
{
    View(1).SelectBank(ALL_BANKS);
    CFileListCtrl& other = List(1);
    ASSERT_EQ(other.GetRowCount(), 16u);
    CLibrarianDropTarget* target = other.GetLibrarianDropTarget();
    std::vector<std::pair<long, long>> seen;
    CFileListCtrl::SetDragLoop([&](CFileListCtrl&, IDListDataObject&) {
        for (long row : {2L, 3L}) {
            const wxPoint at = RowPoint(row, 1);
            EXPECT_EQ(target->OnDragOver(at.x, at.y, wxDragMove), wxDragMove);
            seen.push_back(other.GetTargetRows());
        }
        target->OnLeave();
        seen.push_back(other.GetTargetRows());
        // Below the rows nothing would be filled: refused.
        const wxSize size = other.GetRowsWindow()->GetClientSize();
        other.EnsureVisible(0);
        EXPECT_EQ(target->OnDragOver(5, size.y - 36, wxDragMove) == wxDragNone,
                  other.GetTopItem() + other.GetCountPerPage() >= 16);
        return wxDragNone;
    });
    SelectNames({"Sample 1", "Sample 2", "Sample 3"}, 0);
    List(0).BeginDragOfSelection();
    EXPECT_EQ(seen, (std::vector<std::pair<long, long>>{{2, 3}, {3, 3}, {-1, 0}}));

    // Files from the desktop show one target row; the top edge scrolls up a
    // row per pass until the first row shows, the bottom edge down.
    frame->SetSize(wxSize(1000, 300));
    frame->Layout();
    for (int i = 0; i < 5; ++i)
        wxTheApp->Yield(true);
    other.EnsureVisible(15);
    Pump();
    const long top = other.GetTopItem();
    ASSERT_GT(top, 0) << "the list shows every row: it cannot scroll";
    for (long expected = top - 1; expected >= 0; --expected) {
        target->OnDragOver(5, 10, wxDragCopy);
        Pump();
        EXPECT_EQ(other.GetTopItem(), expected);
    }
    target->OnDragOver(5, 10, wxDragCopy);
    EXPECT_EQ(other.GetTopItem(), 0);
    EXPECT_EQ(other.GetTargetRows().second, 1);
    const int bottom = other.GetRowsWindow()->GetClientSize().y - 10;
    for (int pass = 0; pass < 20; ++pass) {
        target->OnDragOver(5, bottom, wxDragCopy);
        Pump();
    }
    EXPECT_EQ(other.GetTopItem() + other.GetCountPerPage(), 16);
    target->OnLeave();
}

TEST_F(Drags, DragDataRoundTrip)
{
    IDListDataObject sent(3);
    sent.Add(0, 5);
    sent.Add(2, 0);
    std::vector<std::uint8_t> bytes(sent.GetDataSize());
    ASSERT_EQ(bytes.size(), 24u);
    sent.GetDataHere(bytes.data());
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 2, 0, 0, 0, 0}));
    IDListDataObject received;
    EXPECT_EQ(received.GetPartition(), -1);
    bytes.resize(27); // bytes after the last pair are ignored
    ASSERT_TRUE(received.SetData(bytes.size(), bytes.data()));
    EXPECT_TRUE(received.TakeReceived());
    EXPECT_FALSE(received.TakeReceived());
    EXPECT_EQ(received.GetLocations(), (LocationList{SFileLocation(3, 0, 5), SFileLocation(3, 2, 0)}));
    // A count that does not match the length, or too few bytes: refused.
    EXPECT_FALSE(received.SetData(16, bytes.data()));
    EXPECT_TRUE(received.GetLocations().empty());
    EXPECT_FALSE(received.SetData(7, bytes.data()));
    const std::uint8_t empty[8] = {0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_TRUE(received.SetData(8, empty));
    EXPECT_TRUE(received.GetLocations().empty());
}

} // namespace LibTest
