// Files dragged from the desktop onto the keyboard: the preview of a new
// zone while dragging, drops of real WAV and AIFF files (written here)
// imported through the import job onto the key under the mouse in one
// change, refused drops, and a drop that fails half way.
#include "keyboard_fixture.h"

#include <fstream>
#include <functional>

#include "import_files.h"
#include "keyboard/drop_target.h"
#include "project/manager/undo_history.h"

using namespace KbdTest;

namespace {

// The toolkit's copy of the dragged data, scripted: what a drag from the
// desktop would deliver.
class CScriptedDropTarget : public Kbd::CDropTarget {
public:
    using CDropTarget::CDropTarget;
    bool GetData() override { return deliver ? deliver(*GetDataObject()) : false; }
    std::function<bool(wxDataObject&)> deliver;
};

class DropTest : public KeyboardTest {
protected:
    void SetUp() override
    {
        KeyboardTest::SetUp();
        target = new CScriptedDropTarget(engine, panel);
        panel->SetDropTarget(target);
    }
    // A plucked note, half a second, as a file of the folder.
    wxString Audio(const std::string& name, int key, bool aiff = false)
    {
        const auto path = dir / name;
        const ImportTest::SAudio audio = ImportTest::Pluck(key, 0.5, 48000, 0.2);
        aiff ? ImportTest::WriteAiff(path, audio) : ImportTest::WriteWav(path, audio);
        return ManagerTest::W(path);
    }
    wxString Text(const std::string& name, const std::string& bytes)
    {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return ManagerTest::W(dir / name);
    }
    // Drops the paths as a list of files at the point.
    wxDragResult DropFiles(const wxArrayString& paths, const wxPoint& point)
    {
        target->deliver = [paths](wxDataObject& data) {
            std::string list;
            for (const wxString& path : paths)
                list += "file://" + std::string(path.utf8_str()) + "\r\n";
            return data.SetData(wxDF_FILENAME, list.size(), list.data());
        };
        return target->OnData(point.x, point.y, wxDragCopy);
    }
    int UndoSteps() { return CUndoHistory::Get()->GetUndoCount(); }
    void Undo()
    {
        CUndoHistory::Get()->Undo();
        Pump();
    }
    // A focused zone to start from, with an undo step for it.
    void StartingZone()
    {
        Zone(60, 1, 57, 64);
        Sync();
        FocusKey(60);
        CUndoHistory::Get()->Snapshot();
    }

    CScriptedDropTarget* target = nullptr;
};

} // namespace

TEST_F(DropTest, DraggingOverAKeyPreviewsANewZoneThere)
{
    EXPECT_EQ(target->OnDragOver(KeyPoint(48).x, KeyPoint(48).y, wxDragCopy), wxDragCopy);
    EXPECT_TRUE(engine->IsPreviewing());
    EXPECT_TRUE(engine->GetActiveState().GetKeyState(48).inZone);
    EXPECT_TRUE(P().GetZones().empty()); // only shown
    // Beside the keys the preview goes.
    EXPECT_EQ(target->OnDragOver(2, 2, wxDragCopy), wxDragNone);
    EXPECT_FALSE(engine->IsPreviewing());
    target->OnDragOver(KeyPoint(50).x, KeyPoint(50).y, wxDragCopy);
    target->OnLeave();
    EXPECT_FALSE(engine->IsPreviewing());
}

TEST_F(DropTest, AWavFileDroppedOnAKeyIsImportedThereAsOneUndoStep)
{
    StartingZone();
    const std::string before = ZoneList();
    const int steps = UndoSteps();
    const wxString take = Audio("take.wav", 48);
    target->OnDragOver(KeyPoint(52).x, KeyPoint(52).y, wxDragCopy);
    ASSERT_EQ(DropFiles(wxArrayString(1, &take), KeyPoint(52)), wxDragCopy);
    EXPECT_TRUE(engine->IsPreviewing()); // until the import's sync
    Pump();
    ASSERT_EQ(view.events.size(), 1u);
    EXPECT_EQ(view.events[0].GetKind(), CPnlKbdEvent::kFilesDropped);
    EXPECT_EQ(view.events[0].GetTarget(), CPnlKbdEvent::kTargetFiles);
    EXPECT_EQ(view.events[0].GetKey(), 52);
    ASSERT_EQ(view.imports.size(), 1u);
    EXPECT_EQ(view.imports[0].result, 0);
    EXPECT_EQ(AssignStatusText(view.imports[0].result, view.imports[0].mode), "Assign completed successfully.");
    const Project::CZone* zone = P().GetZoneByRootKey(52);
    ASSERT_TRUE(zone); // on the key, not on the note it plays
    EXPECT_EQ(zone->GetStrokeCount(), 1);
    EXPECT_TRUE(P().FindMediaByName(take));
    EXPECT_FALSE(engine->IsPreviewing());
    EXPECT_TRUE(engine->GetActiveState().GetKeyState(52).isRoot);
    EXPECT_EQ(UndoSteps(), steps + 1);
    Undo();
    EXPECT_EQ(ZoneList(), before);
    EXPECT_FALSE(P().FindMediaByName(take));
}

TEST_F(DropTest, FilesNamingNotesGoToTheirNotesAndOnlyAudioIsHandedOn)
{
    wxArrayString paths;
    paths.Add(Audio("Strings-C3.wav", 48));
    paths.Add(Text("notes.txt", "not audio"));
    paths.Add(Audio("Strings-D3.aif", 50, true));
    ASSERT_EQ(DropFiles(paths, KeyPoint(70)), wxDragCopy);
    Pump();
    ASSERT_EQ(view.events.size(), 1u);
    EXPECT_EQ(view.events[0].GetFiles().GetCount(), 2u);
    ASSERT_EQ(view.imports.size(), 1u);
    EXPECT_EQ(view.imports[0].result, 0);
    EXPECT_TRUE(P().GetZoneByRootKey(48));
    EXPECT_TRUE(P().GetZoneByRootKey(50));
    EXPECT_FALSE(P().GetZoneByRootKey(70));

    // A dropped folder brings the audio files in it.
    std::filesystem::create_directories(dir / "takes");
    paths.Clear();
    paths.Add(Audio("takes/one.wav", 60));
    paths.Add(Audio("takes/two.wav", 62));
    const wxString folder = ManagerTest::W(dir / "takes");
    ASSERT_EQ(DropFiles(wxArrayString(1, &folder), KeyPoint(80)), wxDragCopy);
    Pump();
    ASSERT_EQ(view.events.size(), 2u);
    EXPECT_EQ(view.events[1].GetFiles().GetCount(), 2u);
    EXPECT_EQ(P().GetZoneByRootKey(80)->GetStrokeCount(), 2); // two files without notes: both on the key
}

TEST_F(DropTest, RefusedDropsChangeNothing)
{
    StartingZone();
    const std::string before = ZoneList();
    const wxString text = Text("readme.txt", "text");
    const wxString take = Audio("take.wav", 48);
    target->OnDragOver(KeyPoint(52).x, KeyPoint(52).y, wxDragCopy);
    EXPECT_EQ(DropFiles(wxArrayString(1, &text), KeyPoint(52)), wxDragNone); // no audio
    EXPECT_FALSE(engine->IsPreviewing());
    EXPECT_EQ(DropFiles(wxArrayString(1, &take), wxPoint(2, 2)), wxDragNone); // no key
    target->deliver = [](wxDataObject&) { return false; };                    // no data
    EXPECT_EQ(target->OnData(KeyPoint(52).x, KeyPoint(52).y, wxDragCopy), wxDragNone);
    // The program's own stroke format carries no files (nor those of an
    // earlier drop).
    EXPECT_EQ(DropFiles(wxArrayString(1, &take), wxPoint(2, 2)), wxDragNone);
    target->deliver = [](wxDataObject& data) {
        const bool delivered = data.SetData(Kbd::CStrokeDataObject::GetStrokeFormat(), 0, nullptr);
        EXPECT_TRUE(delivered);
        return delivered;
    };
    EXPECT_EQ(target->OnData(KeyPoint(52).x, KeyPoint(52).y, wxDragCopy), wxDragNone);
    Pump();
    EXPECT_TRUE(view.events.empty());
    EXPECT_EQ(ZoneList(), before);
}

TEST_F(DropTest, ADropThatFailsHalfWayKeepsTheProjectAndShowsTheImportsMessage)
{
    StartingZone();
    const std::string before = ZoneList();
    const int steps = UndoSteps();
    wxArrayString paths;
    paths.Add(Audio("good.wav", 50));
    paths.Add(Text("broken.wav", "RIFF\x10\0\0\0WAVEjunk"));
    ASSERT_EQ(DropFiles(paths, KeyPoint(50)), wxDragCopy);
    Pump();
    ASSERT_EQ(view.imports.size(), 1u);
    EXPECT_NE(view.imports[0].result, 0);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().caption, "Unable to open audio file");
    EXPECT_TRUE(ui.messages.back().text.Contains("broken.wav"));
    // What was there stays; what the import placed before it failed is kept,
    // as one step that undo takes back.
    EXPECT_TRUE(P().GetZoneByRootKey(60));
    ASSERT_TRUE(P().GetZoneByRootKey(50));
    EXPECT_EQ(P().GetZoneByRootKey(50)->GetStrokeCount(), 1);
    EXPECT_EQ(UndoSteps(), steps + 1);
    Undo();
    EXPECT_EQ(ZoneList(), before);
}
