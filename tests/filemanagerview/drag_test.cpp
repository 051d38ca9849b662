// Rows dragged between the two lists of a partition control in organize
// mode: the "IDListFormat" data carried from one list to the other, the
// rows shown as the drop target, and move, copy (with the copy key held),
// swap and the refusals, checked in the simulated instrument.
#include "lib_fixture.h"

#include "sim_content.h"
#include "widgets/gui_style.h"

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
