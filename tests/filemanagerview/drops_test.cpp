// Files dropped from the desktop on a librarian list: instrument files
// written in the test are downloaded where the drop says; what is not an
// instrument file is named and nothing is sent; folders are walked; zip
// archives are refused with a clear message.
#include "lib_fixture.h"

#include "kestor/product/instrument_files.h"

#include <wx/dataobj.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <unistd.h>

namespace LibTest {

namespace {

class Drops : public CLibrarianTest {
protected:
    // Drops the files on the first list at a point of its row window.
    wxDragResult Drop(const std::vector<wxString>& paths, wxPoint at)
    {
        CLibrarianDropTarget* target = List().GetLibrarianDropTarget();
        wxFileDataObject* files = target->GetFilePart();
        static const char none[1] = {0};
        files->SetData(1, none); // a fresh drop
        for (const wxString& path : paths)
            files->AddFile(path);
        const wxDragResult over = target->OnDragOver(at.x, at.y, wxDragCopy);
        if (over == wxDragNone)
            return wxDragNone;
        const wxDragResult result = target->Deliver(at.x, at.y, over);
        Settle();
        Pump();

        return result;
    }
    // A point below the rows.
    wxPoint Beside()
    {
        const wxSize size = List().GetRowsWindow()->GetClientSize();
        return wxPoint(5, size.y - 5);
    }
    // A zip archive of files under the names given.
    wxString Zip(const std::string& name, const std::vector<std::pair<wxString, wxString>>& entries)
    {
        const wxString path = wxString((scratch / name).string());
        wxFFileOutputStream file(path);
        wxZipOutputStream zip(file);
        for (const auto& [entry, source] : entries) {
            zip.PutNextEntry(entry);
            wxFFileInputStream in(source);
            zip.Write(in);
        }
        zip.Close();
        return path;
    }
    wxString Text(const std::string& name, const std::string& content)
    {
        const wxString path = wxString((scratch / name).string());
        wxFFile(path, "w").Write(content);
        return path;
    }
};

} // namespace

TEST_F(Drops, InstrumentFilesAreDownloaded)
{
    Start();
    EXPECT_EQ(Drop({WriteSample("Strings A", 4000), WriteSample("Strings B", 5000)}, Beside()), wxDragCopy);
    EXPECT_EQ(Flash(), (std::vector<std::string>{"0:0 Sample 1", "0:1 Sample 2", "0:2 Sample 3", "0:3 Sample 4",
                                                 "0:4 Sample 5", "0:5 Strings A", "0:6 Strings B"}));
    EXPECT_EQ(Rows().size(), 7u);
    // With one bank shown, a drop goes to a free location of that bank (the
    // samples of this model name their bank by their category).
    View().SelectBank(1);
    EXPECT_EQ(Drop({WriteSample("Brass", 4000, 1)}, Beside()), wxDragCopy);
    EXPECT_EQ(Flash().back(), "1:0 Brass");
    // In organize mode, to exactly the location dropped on.
    control->SetOrganizeMode(true);
    EXPECT_EQ(Rows()[5], "-");
    EXPECT_EQ(Drop({WriteSample("Flute", 4000, 1)}, RowPoint(5)), wxDragCopy);

    EXPECT_EQ(Flash().back(), "1:5 Flute");
    // In organize mode a drop below the rows goes nowhere.
    ClearTranscript(instrument.path);
    EXPECT_EQ(Drop({WriteSample("Oboe", 4000)}, Beside()), wxDragNone);
    EXPECT_EQ(Requests(10), 0u);
}

TEST_F(Drops, WhatIsNoInstrumentFileIsNamedAndNotSent)
{
    Start();
    ClearTranscript(instrument.path);
    sink.Clear();
    EXPECT_EQ(Drop({Text("notes.txt", "shopping list")}, Beside()), wxDragNone);
    EXPECT_EQ(sink.Last(), "\"notes.txt\" is not an instrument file. Nothing was downloaded.");
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0], "[Download Failed] \"notes.txt\" is not an instrument file.");
    EXPECT_EQ(Requests(10), 0u);

    // A damaged instrument file (cut short in its header) is named too.
    const wxString damaged = WriteSample("Damaged", 4000);
    {
        wxFFile file(damaged, "r+b");
        ASSERT_TRUE(file.IsOpened());
        ASSERT_EQ(ftruncate(fileno(file.fp()), 20), 0);
    }
    sink.Clear();
    EXPECT_EQ(Drop({damaged}, Beside()), wxDragNone);
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_NE(sink.errors[0].find("Damaged." + SampleExtension()), std::string::npos) << sink.errors[0];
    EXPECT_EQ(Requests(10), 0u);
    EXPECT_EQ(Flash().size(), 5u);
}

TEST_F(Drops, FoldersAreWalked)
{
    Start();
    const wxString folder = wxString((scratch / "Kit").string());
    wxFileName::Mkdir(folder + "/Layer", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxRenameFile(WriteSample("Kick", 3000), folder + "/Kick." + SampleExtension());
    wxRenameFile(WriteSample("Snare", 3000), folder + "/Layer/Snare." + SampleExtension());
    Text("Kit/readme.txt", "play loud");
    Text("Kit/desktop.ini", "[x]");
    sink.Clear();
    EXPECT_EQ(Drop({folder}, Beside()), wxDragCopy);
    EXPECT_TRUE(sink.HasText("1 dropped file is not an instrument file and was left out."));
    const std::vector<std::string> flash = Flash();
    EXPECT_EQ(std::count_if(flash.begin(), flash.end(),
                            [](const std::string& l) { return l.find("Kick") != std::string::npos; }),
              1);
    EXPECT_EQ(std::count_if(flash.begin(), flash.end(),
                            [](const std::string& l) { return l.find("Snare") != std::string::npos; }),
              1);
}

TEST_F(Drops, ArchivesAreUnpackedSafely)
{
    Start();
    // An archive of two samples (one in a folder) and a text.
    const wxString ext = "." + SampleExtension();
    const wxString song = Zip("Song.zip", {{"Lead" + ext, WriteSample("Lead", 3000)},
                                           {"Parts/Bass" + ext, WriteSample("Bass", 3000)},
                                           {"readme.txt", Text("readme.txt", "hello")}});
    sink.Clear();
    EXPECT_EQ(Drop({song}, Beside()), wxDragCopy);
    EXPECT_TRUE(sink.HasText("Unzipping..."));
    EXPECT_TRUE(sink.HasText("1 dropped file is not an instrument file and was left out."));
    const std::vector<std::string> flash = Flash();
    EXPECT_NE(std::find(flash.begin(), flash.end(), "0:5 Bass"), flash.end());
    EXPECT_NE(std::find(flash.begin(), flash.end(), "0:6 Lead"), flash.end());
    // The unpacked files stay in the panel's private folder until the next archive.
    const wxString unpacked = View().GetUnzipFolder();
    EXPECT_TRUE(wxFileName::FileExists(unpacked + "/Parts/Bass" + ext));

    // Only a single archive named exactly so is unpacked; others are no instrument files.
    ClearTranscript(instrument.path);
    sink.Clear();
    const wxString upper = Zip("SONG.ZIP", {{"Lead" + ext, WriteSample("Lead", 3000)}});
    EXPECT_EQ(Drop({upper}, Beside()), wxDragNone);
    EXPECT_EQ(sink.Last(), "\"SONG.ZIP\" is not an instrument file. Nothing was downloaded.");
    EXPECT_EQ(Drop({song, song}, Beside()), wxDragNone);
    EXPECT_EQ(sink.Last(), "None of the dropped files is an instrument file. Nothing was downloaded.");
    EXPECT_EQ(Requests(10), 0u);

    // An archive whose entry would land outside its folder is not unpacked at all.
    const wxString evil = Zip("Evil.zip", {{"../Escaped" + ext, WriteSample("Escaped", 3000)}});
    sink.Clear();
    EXPECT_EQ(Drop({evil}, Beside()), wxDragNone);
    EXPECT_TRUE(sink.HasText("Unzip failed: Archive extraction error"));
    // The reason comes in a box, since the status line goes on with the drop.
    ASSERT_FALSE(sink.errors.empty());
    const std::string& box = sink.errors.front();
    EXPECT_EQ(box.rfind("[Unzip Failed] " + PmTest::Str(evil) + " cannot be unpacked:\n\n", 0), 0u) << box;
    EXPECT_NE(box.find("Escaped"), std::string::npos) << box;
    EXPECT_FALSE(wxFileName::FileExists(wxFileName(View().GetUnzipFolder()).GetPath() + "/Escaped" + ext));
    EXPECT_EQ(Requests(10), 0u);
    // The folder of the earlier archive went when the next was unpacked.
    EXPECT_FALSE(wxFileName::DirExists(unpacked));
}

TEST_F(Drops, SamplesOfAnOlderGenerationAreConvertedOnlyWhenTheUserAgrees)
{
    Start();
    // Every library file reads as the oldest generation, which this model takes only converted.
    Kestor::Product::SetLibraryPeek([](const wxString&) {
        Kestor::Product::SLibraryPeek peek;
        peek.formatKind = 1;
        return peek;
    });
    const wxString old = WriteSample("Old Pad", 3000);
    const wxString vsmp = wxFileName(old).GetPath() + "/Old Pad.vsmp";
    ASSERT_TRUE(wxRenameFile(old, vsmp));
    ClearTranscript(instrument.path);
    script.Answer(wxID_NO);
    EXPECT_EQ(Drop({vsmp}, Beside()), wxDragCancel);
    EXPECT_EQ(script.titles.back(), "Sample Conversion Required");
    EXPECT_EQ(script.messages.back(), "Vesk Brom 4 does not support samples in .vsmp format.\n\nDo you want to convert "
                                      "\"Old Pad\" to the supported format before download?");
    // Agreed, but the file holds no samples to decode: the reason is shown and nothing is sent.
    sink.Clear();
    script.Answer(wxID_YES);
    EXPECT_EQ(Drop({vsmp}, Beside()), wxDragError);
    EXPECT_TRUE(sink.HasText("Converting sample..."));
    EXPECT_EQ(sink.Last().rfind("Decode error: ", 0), 0u) << sink.Last();
    EXPECT_TRUE(View().IsEnabled());
    EXPECT_EQ(Requests(10), 0u);
    Kestor::Product::SetLibraryPeek(nullptr);
}

TEST_F(Drops, OntoAnOccupiedLocationWithSubstituteOffered)
{
    Start();
    SViewSettings settings = View().GetViewSettings();
    settings.substitution = true;
    control->SetViewSettings(settings);
    control->SetOrganizeMode(true);
    View().SelectBank(0);
    std::vector<wxString> requested;
    control->Bind(EVT_PARTITION_SUBSTITUTE_FILE, [&](wxCommandEvent& e) { requested.push_back(e.GetString()); });
    const wxString choir = WriteSample("Choir", 3000);
    // Cancel downloads nothing.
    ClearTranscript(instrument.path);
    script.Answer(wxID_CANCEL);
    EXPECT_EQ(Drop({choir}, RowPoint(1)), wxDragNone);
    EXPECT_EQ(script.titles.back(), "Substitute");
    EXPECT_EQ(script.messages.back(),
              "The sample \"Sample 2\" is currently unused.\n\nDo you wish to replace this sample with \"Choir\"?");
    EXPECT_EQ(Requests(10), 0u);
    // Substitute selects the row and asks the page to substitute.
    script.Answer(wxID_YES);
    EXPECT_EQ(Drop({choir}, RowPoint(1)), wxDragCopy);
    EXPECT_EQ(requested, (std::vector<wxString>{choir}));
    ASSERT_EQ(View().GetSelection().size(), 1u);
    EXPECT_EQ(View().GetSelection()[0].location, 1);
    EXPECT_EQ(Requests(10), 0u);
    // Just Download downloads to the location dropped on.
    script.Answer(wxID_NO);
    Drop({choir}, RowPoint(5));
    script.Answer(wxID_NO);
    Drop({WriteSample("Strings", 3000)}, RowPoint(1));
    EXPECT_EQ(script.titles.size(), 3u); // a free location asks nothing
    EXPECT_EQ(Flash()[5], "0:5 Choir");
}

TEST_F(Drops, NoFileIsReplacedWithoutAYes)
{
    // A partition whose names may repeat: the file manager puts a download
    // for a location in the place of the file there, so the panel asks first.
    Start(Content(), [](VeskSim::CFlashFamily& flash) {
        for (auto& p : flash.Partitions())
            if (p.name == "Samp Lib")
                VeskSim::SetFlagByte(p, 7, true);
    });
    control->SetOrganizeMode(true);
    View().SelectBank(0);
    const wxString choir = WriteSample("Choir", 3000);
    ClearTranscript(instrument.path);
    sink.Clear();
    script.Answer(wxID_NO);
    EXPECT_EQ(Drop({choir}, RowPoint(1)), wxDragNone);
    ASSERT_EQ(script.titles, std::vector<std::string>{"Download"});
    EXPECT_EQ(script.messages[0],
              "The sample \"Sample 2\" is already at this location.\n\nDo you wish to replace this sample with \"Choir\"?");
    EXPECT_EQ(sink.Last(), "Download cancelled.");
    EXPECT_EQ(Requests(10), 0u);
    EXPECT_EQ(Flash()[1], "0:1 Sample 2");
    // Yes: the file takes that place.
    script.Answer(wxID_YES);
    EXPECT_EQ(Drop({choir}, RowPoint(1)), wxDragCopy);
    EXPECT_EQ(Flash(), (std::vector<std::string>{"0:0 Sample 1", "0:1 Choir", "0:2 Sample 3", "0:3 Sample 4",
                                                 "0:4 Sample 5"}));
    // A free location asks nothing; nor does a download chosen with a free row selected.
    Drop({WriteSample("Strings", 3000)}, RowPoint(6));
    EXPECT_EQ(script.titles.size(), 2u);
    EXPECT_EQ(Flash().back(), "0:6 Strings");
    // The Download command onto a selected occupied row asks the same.
    SelectRows({2});
    wxArrayString chosen;
    chosen.Add(WriteSample("Brass", 3000));
    script.files.push_back(chosen);
    script.Answer(wxID_NO);
    View().DownloadFiles();
    Settle();
    ASSERT_EQ(script.titles.size(), 3u);
    EXPECT_NE(script.messages[2].find("\"Sample 3\""), std::string::npos);
    EXPECT_EQ(Flash()[2], "0:2 Sample 3");
}

TEST_F(Drops, WhereNamesAreUniqueAnOccupiedLocationKeepsItsFile)
{
    Start();
    control->SetOrganizeMode(true);
    View().SelectBank(0);
    Drop({WriteSample("Choir", 3000)}, RowPoint(1));
    EXPECT_TRUE(script.titles.empty());
    // The download goes to the next free location; nothing is replaced.
    EXPECT_EQ(Flash(), (std::vector<std::string>{"0:0 Sample 1", "0:1 Sample 2", "0:2 Sample 3", "0:3 Sample 4",
                                                 "0:4 Sample 5", "0:5 Choir"}));
}

} // namespace LibTest
