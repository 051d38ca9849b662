// The panel's file commands end to end on the simulated instrument: delete,
// rename (with the instrument's name rules checked before anything is sent),
// duplicate, upload, select in the instrument, download of chosen files.
#include "lib_fixture.h"

#include "kestor/filemanagerview/dlg_rename.h"
#include "sim_content.h"

#include <wx/combobox.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/textctrl.h>

namespace LibTest {

namespace {

class Commands : public CLibrarianTest {
protected:
    // A step that types the name into the rename dialog and presses OK when it is enabled.
    CDialogScript::Step Type(const wxString& name, bool* okEnabled = nullptr, bool pressAnyway = false)
    {
        return [name, okEnabled, pressAnyway](wxDialog& dialog) {
            auto& rename = dynamic_cast<CDlgRename&>(dialog);
            rename.GetNameField()->SetValue(name);
            if (okEnabled)
                *okEnabled = rename.IsOkEnabled();
            return rename.IsOkEnabled() || pressAnyway ? wxID_OK : wxID_CANCEL;
        };
    }
    static void DuplicatesAllowed(VeskSim::CFlashFamily& flash)
    {
        for (auto& p : flash.Partitions())
            if (p.name == "Samp Lib")
                VeskSim::SetFlagByte(p, 3, true);
    }
};

} // namespace

TEST_F(Commands, DeleteAsksFirst)
{
    Start();
    SelectNames({"Sample 2"});
    script.Answer(wxID_NO);
    View().Delete();
    EXPECT_EQ(script.titles.back(), "Delete");
    EXPECT_EQ(script.messages.back(), "Are you sure you want to delete the sample \"Sample 2\"?");
    EXPECT_EQ(sink.Last(), "Delete cancelled.");
    Settle();
    EXPECT_EQ(Flash().size(), 5u);

    SelectNames({"Sample 2", "Sample 4"});
    script.Answer(wxID_YES);
    View().Delete();
    EXPECT_EQ(script.messages.back(), "Are you sure you want to delete these 2 samples?");
    Settle();
    Pump();
    EXPECT_EQ(Flash(), (std::vector<std::string>{"0:0 Sample 1", "0:2 Sample 3", "0:4 Sample 5"}));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Sample 1", "Sample 3", "Sample 5"}));
}

TEST_F(Commands, RenameSendsOnlyNamesTheInstrumentTakes)
{
    Start();
    ClearTranscript(instrument.path);
    SelectNames({"Sample 3"});
    bool ok = false;
    script.steps.push_back(Type("Bright Pad", &ok));
    View().RenameSelection();
    EXPECT_TRUE(ok);
    Settle();
    Pump();
    EXPECT_EQ(Flash()[2], "0:2 Bright Pad");
    EXPECT_EQ(Rows()[2], "Bright Pad");
    // The renamed file is selected once the instrument is ready.
    ASSERT_EQ(View().GetSelection().size(), 1u);
    EXPECT_EQ(View().GetSelection()[0].location, 2);

    // Characters the instrument does not take (pasted, say), a name of
    // blanks, a name of another file: OK stays disabled with the reason, and
    // a dialog closed with OK anyway sends nothing.
    const struct {
        const char* name;
        const char* message;
    } refused[] = {
        {"Bad/Name", "The name may only contain letters, digits, blanks and hyphens."},
        {"Caf\xc3\xa9", "The name may only contain letters, digits, blanks and hyphens."},
        {"   ", "Please enter a name."},
        {"Sample 1", "The name is already in use, please choose another name."},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        ClearTranscript(instrument.path);
        sink.Clear();
        wxString shown;
        script.steps.push_back([&](wxDialog& dialog) {
            auto& rename = dynamic_cast<CDlgRename&>(dialog);
            rename.GetNameField()->SetValue(wxString::FromUTF8(c.name));
            ok = rename.IsOkEnabled();
            shown = rename.GetMessageText()->IsShown() ? rename.GetMessageText()->GetLabel() : wxString();
            return wxID_OK;
        });
        SelectNames({"Bright Pad"});
        View().RenameSelection();
        EXPECT_FALSE(ok);
        EXPECT_EQ(shown, c.message);
        Settle();
        EXPECT_EQ(Requests(28), 0u); // no rename went out
        EXPECT_EQ(Flash()[2], "0:2 Bright Pad");
    }
    // Its own name is no clash.
    script.steps.push_back(Type("Bright Pad", &ok));
    SelectNames({"Bright Pad"});
    View().RenameSelection();
    EXPECT_TRUE(ok);
    Settle();
}

TEST_F(Commands, RenameOfSeveralFiles)
{
    Start();
    ClearTranscript(instrument.path);
    // Cancelling the second of three dialogs sends nothing; the third never shows.
    SelectNames({"Sample 1", "Sample 2", "Sample 3"});
    script.steps.push_back(Type("One"));
    script.steps.push_back([](wxDialog&) { return wxID_CANCEL; });
    script.steps.push_back(Type("Three"));
    View().RenameSelection();
    EXPECT_EQ(script.titles.size(), 2u);
    EXPECT_EQ(sink.Last(), "Rename cancelled.");
    Settle();
    EXPECT_EQ(Requests(28), 0u);
    script.steps.clear();

    // Two files cannot take one new name: the second dialog sees the first's.
    bool ok = true;
    script.steps.push_back(Type("Twin"));
    script.steps.push_back(Type("Twin", &ok));
    View().RenameSelection();
    EXPECT_FALSE(ok);
    Settle();
    EXPECT_EQ(Requests(28), 0u);

    script.steps.push_back(Type("Left"));
    script.steps.push_back(Type("Middle"));
    script.steps.push_back(Type("Right"));
    View().RenameSelection();
    Settle();
    Pump();
    EXPECT_EQ(Flash(), (std::vector<std::string>{"0:0 Left", "0:1 Middle", "0:2 Right", "0:3 Sample 4",
                                                 "0:4 Sample 5"}));
}

TEST_F(Commands, DuplicateCopiesIntoFreeLocations)
{
    Start(Content(), DuplicatesAllowed);
    SelectNames({"Sample 4", "Sample 5"});
    View().Duplicate();
    Settle();
    Pump();
    EXPECT_EQ(Flash(), (std::vector<std::string>{"0:0 Sample 1", "0:1 Sample 2", "0:2 Sample 3", "0:3 Sample 4",
                                                 "0:4 Sample 5", "0:5 Sample 4", "0:6 Sample 5"}));
}

TEST_F(Commands, DuplicateWithoutRoomNamesThePartition)
{
    VeskSim::SPopulateSpec full = Content();
    full.filesPerPartition = 16;
    full.largePayload = 4000;
    Start(full, DuplicatesAllowed);
    SelectNames({"Sample 1"});
    sink.Clear();
    View().Duplicate();
    EXPECT_EQ(sink.Last(), "Duplicate failed: Samp Lib partition does not contain enough empty locations");
    ASSERT_FALSE(sink.errors.empty());
    EXPECT_EQ(sink.errors.back(),
              "[Duplicate Failed] Duplicate failed since Samp Lib partition does not contain enough empty locations.");
}

TEST_F(Commands, UploadFocusAndDownload)
{
    Start();
    ClearTranscript(instrument.path);
    // Upload: the user chooses the folder; the file arrives there.
    ui.folder = wxString((scratch / "uploads").string());
    wxFileName::Mkdir(ui.folder);
    SelectNames({"Sample 2"});
    View().Upload();
    Settle();
    wxArrayString uploaded;
    wxDir::GetAllFiles(ui.folder, &uploaded);
    ASSERT_EQ(uploaded.size(), 1u);
    EXPECT_TRUE(wxFileName(uploaded[0]).GetName().StartsWith("Sample 2"));

    // Select in the instrument: one file only.
    SelectNames({"Sample 1", "Sample 2"});
    View().Focus();
    SelectNames({"Sample 3"});
    View().Focus();
    Settle();
    EXPECT_EQ(Requests(47), 1u);

    // Download: the chosen files go to the shown bank (all banks: any).
    wxArrayString chosen;
    chosen.Add(WriteSample("Choir", 5000));
    script.files.push_back(chosen);
    View().DownloadFiles();
    EXPECT_EQ(script.chooserTitles.back(), "Sound Download");
    Settle();
    Pump();
    EXPECT_EQ(Flash().back(), "0:5 Choir");
    EXPECT_NE(std::find(Rows().begin(), Rows().end(), "Choir"), Rows().end());
    // The downloaded file is selected once the instrument is ready.
    ASSERT_EQ(View().GetSelection().size(), 1u);
    EXPECT_EQ(View().GetSelection()[0].location, 5);
    // Cancelling the chooser sends nothing.
    ClearTranscript(instrument.path);
    View().DownloadFiles();
    Settle();
    EXPECT_EQ(Requests(10), 0u);
}

TEST_F(Commands, RefreshKeyRereadsThePartition)
{
    Start();
    PutFile(instrument, samples, 1, 0, "Added On Instrument", 3000, SampleTag().c_str());
    wxListEvent f5(wxEVT_LIST_KEY_DOWN, CFileListCtrl::ID_LIST);
    f5.m_code = WXK_F5;
    f5.SetEventObject(&List());
    List().GetEventHandler()->ProcessEvent(f5);
    Pump();
    Settle();
    Pump();
    EXPECT_EQ(Rows().back(), "Added On Instrument");
}

} // namespace LibTest
