// Files dropped from the desktop on a librarian list: instrument files
// written in the test are downloaded where the drop says; what is not an
// instrument file is named and nothing is sent; folders are walked; zip
// archives are refused with a clear message.
#include "lib_fixture.h"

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
    EXPECT_FALSE(wxFileName::FileExists(wxFileName(View().GetUnzipFolder()).GetPath() + "/Escaped" + ext));
    EXPECT_EQ(Requests(10), 0u);
    // The folder of the earlier archive went when the next was unpacked.
    EXPECT_FALSE(wxFileName::DirExists(unpacked));
}

} // namespace LibTest
