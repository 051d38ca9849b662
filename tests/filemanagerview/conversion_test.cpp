// Sample libraries of another generation dropped on a librarian list of an
// instrument that takes only the newest: the models read the files' headers
// through the codec, the user is asked once, the conversion runs (its jobs on
// worker threads, its timers fired by the test) and the converted file goes
// to the instrument, from where it comes back decoding to the samples the
// old file held. A conversion that fails, or one the user declines, sends
// nothing and leaves the dropped file as it was. Also the transcode helper's
// lists and texts, and the dialog base of the feature dialogs.
#include "lib_fixture.h"

#include "kestor/coderun/library_peek.h"
#include "kestor/filemanagerview/dlg_transcode_base.h"
#include "kestor/ui/application.h"
#include "transcode_fixture.h"

#include <wx/dialog.h>
#include <wx/dir.h>
#include <wx/filename.h>

#include <fstream>

namespace LibTest {

namespace {

namespace fs = std::filesystem;
using Kestor::FileManager::CLocalFileCollection;
using Kestor::FileManager::Util::CDlgTranscodeBase;
using Kestor::FileManager::Util::CTranscodeHelper;
using Kestor::FileManager::Util::ITranscodeHelper;

std::vector<std::uint8_t> Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class Conversion : public CLibrarianTest {
protected:
    void SetUp() override
    {
        CLibrarianTest::SetUp();
        Kestor::Codec::Util::InstallLibraryPeek();
        CTranscodeHelper::SetTranscoderFactory(
            [this](Kestor::Transcode::ITranscode& receiver, const Kestor::Transcode::STranscodeTarget& target,
                   const std::vector<wxString>& paths) {
                targets.push_back(target);
                auto made = std::make_unique<CoderunTest::CTestBatch>(receiver, target, paths, false);
                made->runs->cancelOnFirstEncodedStroke = cancelNextOnFirstEncodedStroke;
                cancelNextOnFirstEncodedStroke = false;
                batch = made.get();
                return made;
            });
    }
    void TearDown() override
    {
        CTranscodeHelper::SetTranscoderFactory({});
        Kestor::Product::SetLibraryPeek(nullptr);
        CLibrarianTest::TearDown();
    }
    // A sample library of that generation with `count` generated strokes.
    wxString Library(const std::string& name, const Kestor::Codec::SFormat& format, CoderunTest::SRunSetup& setup)
    {
        const fs::path path =
            scratch / (name + "." + Kestor::Transcode::CTranscodeMulti::ExtensionOf(format).ToStdString());
        EXPECT_TRUE(CoderunTest::WriteLibrary(format, path, setup));
        return wxString::FromUTF8(path.string());
    }
    wxDragResult Drop(const std::vector<wxString>& paths)
    {
        CLibrarianDropTarget* target = List().GetLibrarianDropTarget();
        wxFileDataObject* files = target->GetFilePart();
        static const char none[1] = {0};
        files->SetData(1, none);
        for (const wxString& path : paths)
            files->AddFile(path);
        const wxSize size = List().GetRowsWindow()->GetClientSize();
        const wxDragResult result = target->Deliver(5, size.y - 5, wxDragCopy);
        Pump();
        return result;
    }
    // Runs the conversion to its end and lets the download that follows go out.
    void Convert()
    {
        ASSERT_NE(batch, nullptr);
        ASSERT_TRUE(batch->RunToEnd());
        Pump();
        Settle();
        Pump();
    }
    // The instrument's file of that name, uploaded to the computer.
    fs::path Uploaded(const std::string& name)
    {
        ui.folder = wxString((scratch / "uploads").string());
        wxFileName::Mkdir(ui.folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        SelectNames({name});
        View().Upload();
        Settle();
        wxArrayString found;
        wxDir::GetAllFiles(ui.folder, &found);
        for (const wxString& path : found)
            if (wxFileName(path).GetName().StartsWith(wxString::FromUTF8(name)))
                return fs::path(path.utf8_string());
        ADD_FAILURE() << name << " did not come back";
        return {};
    }

    CoderunTest::CTestBatch* batch = nullptr;
    // The next conversion stops as a cancel stops it once its first stroke
    // is encoded: set before the conversion starts, since its workers may
    // get that far while the start's own events are handled.
    bool cancelNextOnFirstEncodedStroke = false;
    std::vector<Kestor::Transcode::STranscodeTarget> targets;
};

} // namespace

TEST_F(Conversion, AnOlderLibraryIsConvertedAndComesBackWithItsSamples)
{
    Start();
    CoderunTest::SRunSetup setup(3, 2, 5000);
    const wxString old = Library("Old Strings", {3, 0, 2, 12}, setup);
    const std::vector<std::uint8_t> before = Bytes(fs::path(old.utf8_string()));
    ClearTranscript(instrument.path);
    script.Answer(wxID_YES);
    EXPECT_EQ(Drop({old}), wxDragCopy);
    ASSERT_EQ(script.titles, std::vector<std::string>{"Sample Conversion Required"});
    EXPECT_EQ(script.messages[0], "Vesk Brom 4 does not support samples in .vsmp3 format.\n\nDo you want to convert "
                                  "\"Old Strings\" to the supported format before download?");
    // While it converts the panel waits, and nothing went out yet.
    EXPECT_FALSE(View().IsEnabled());
    EXPECT_EQ(sink.Last(), "Converting sample...");
    EXPECT_EQ(Requests(10), 0u);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].format, (Kestor::Codec::SFormat{4, 0, 2, 5}));
    // The converting program is named in the file by its place among the maker's tools.
    const Kestor::CApplication* app = Kestor::CApplication::Get();
    const std::int32_t tool = CTranscodeHelper::ToolIdentifier(app ? app->GetName() : wxString());
    EXPECT_EQ(targets[0].converter.first, tool);
    Convert();
    EXPECT_TRUE(View().IsEnabled());
    EXPECT_TRUE(sink.HasText("Conversion finished"));
    EXPECT_EQ(Flash().back(), "0:5 Old Strings");
    EXPECT_EQ(Bytes(fs::path(old.utf8_string())), before); // the dropped file is as it was

    // What the instrument holds decodes, at the coder's resolution, to the samples of the old file.
    const fs::path back = Uploaded("Old Strings");
    CoderunTest::SReadLibrary lib;
    ASSERT_TRUE(CoderunTest::ReadLibrary(back, lib)) << lib.openCode;
    EXPECT_EQ(lib.format, (Kestor::Codec::SFormat{4, 0, 2, 5}));
    EXPECT_EQ(lib.instrument.GetHeader().GetConverterId(), static_cast<std::uint32_t>(tool));
    ASSERT_EQ(lib.instrument.GetKeyMap().GetLayerCount(), 3);
    for (const CoderunTest::SGeneratedStroke& s : setup.strokes) {
        ASSERT_EQ(lib.strokes.count(s.info.m_id), 1u);
        EXPECT_TRUE(CoderunTest::SameSamples(s.stroke, *lib.strokes[s.info.m_id])) << s.info.m_id;
    }
}

TEST_F(Conversion, AFailedConversionSendsNothingAndLeavesTheFile)
{
    Start();
    CoderunTest::SRunSetup setup(2, 1, 4000);
    const wxString old = Library("Old Pad", {1, 0, 1, 0}, setup);
    const fs::path oldPath(old.utf8_string());
    const std::vector<std::uint8_t> before = Bytes(oldPath);
    ClearTranscript(instrument.path);
    sink.Clear();
    script.Answer(wxID_YES);
    // It fails while encoding (stopped as a cancel stops it).
    cancelNextOnFirstEncodedStroke = true;
    EXPECT_EQ(Drop({old}), wxDragCopy);
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_NE(script.messages[0].find("samples in .vsmp format"), std::string::npos);
    ASSERT_NE(batch, nullptr);
    EXPECT_FALSE(cancelNextOnFirstEncodedStroke); // taken by this conversion
    Convert();
    EXPECT_TRUE(sink.HasText("Conversion failed"));
    EXPECT_EQ(sink.Last(), "An error occured: File convert failed!");
    EXPECT_TRUE(View().IsEnabled());
    EXPECT_EQ(Requests(10), 0u);
    EXPECT_EQ(Flash().size(), 5u);
    EXPECT_EQ(Bytes(oldPath), before);
    ASSERT_EQ(batch->GetOutputFiles().size(), 1u);
    EXPECT_FALSE(fs::exists(fs::path(batch->GetOutputFiles()[0].utf8_string())));

    // A damaged file: the conversion does not start; the reason is shown.
    fs::path damaged = scratch / "Damaged.vsmp";
    fs::copy_file(oldPath, damaged);
    {
        std::fstream f(damaged, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(fs::file_size(damaged) / 2));
        f.put('\x5a');
    }
    // A damaged file is named and refused before anything is converted or sent.
    sink.errors.clear();
    Drop({wxString::FromUTF8(damaged.string())});
    Settle();
    EXPECT_EQ(script.titles.size(), 1u);
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_NE(sink.errors[0].find("\"Damaged\""), std::string::npos) << sink.errors[0];
    EXPECT_EQ(Flash().size(), 5u);
    EXPECT_EQ(Requests(10), 0u);

    // Declined: nothing is converted or sent.
    batch = nullptr;
    script.Answer(wxID_NO);
    EXPECT_EQ(Drop({old}), wxDragCancel);
    EXPECT_EQ(batch, nullptr);
    Settle();
    EXPECT_EQ(Requests(10), 0u);
}

TEST_F(Conversion, ADropWhileConvertingLeavesTheRunningConversionAlone)
{
    Start();
    CoderunTest::SRunSetup first(2, 1, 3000), second(2, 1, 3000);
    const wxString one = Library("One", {3, 0, 2, 12}, first);
    const wxString two = Library("Two", {3, 0, 2, 12}, second);
    script.Answer(wxID_YES);
    Drop({one});
    CoderunTest::CTestBatch* running = batch;
    // Not asked again: the helper is busy; the first conversion goes on.
    sink.Clear();
    EXPECT_EQ(Drop({two}), wxDragError);
    EXPECT_EQ(script.titles.size(), 1u);
    EXPECT_EQ(sink.Last(), "Busy");
    EXPECT_EQ(batch, running);
    Convert();
    EXPECT_EQ(Flash().back(), "0:5 One");
}

namespace {

// A host that notes what the helper reports.
struct SHost : ITranscodeHelper {
    void OnConversionDone(std::int32_t result, CLocalFileCollection& files) override
    {
        results.push_back(result);
        for (std::uint32_t i = 0; i < files.GetCount(); ++i)
            handed.push_back(wxFileName(files.GetAt(i)->GetFullPath()).GetFullName().utf8_string());
    }
    void OnConversionText(const wxString& text) override { texts.push_back(text.utf8_string()); }
    void OnConversionProgress(std::uint32_t percent) override { percents.push_back(percent); }
    std::vector<int> results;
    std::vector<std::string> handed;
    std::vector<std::string> texts;
    std::vector<std::uint32_t> percents;
};

// A dialog that chooses files for a download, on the conversion base.
class CChooser : public wxDialog, public CDlgTranscodeBase {
public:
    CChooser(wxWindow* parent, Kestor::FileManager::ICommandEx* command, std::int32_t partition)
        : wxDialog(parent, wxID_ANY, "Choose"), CDlgTranscodeBase(command, partition)
    {
    }
    std::vector<std::string> statuses;
    std::vector<bool> enables;
    std::vector<std::string> used;

protected:
    void ShowStatus(const wxString& text) override { statuses.push_back(text.utf8_string()); }
    void EnableControls(bool enable) override { enables.push_back(enable); }
    void UseFiles(const CLocalFileCollection& files) override
    {
        used.clear();
        for (std::uint32_t i = 0; i < files.GetCount(); ++i)
            used.push_back(wxFileName(files.GetAt(i)->GetFullPath()).GetFullName().utf8_string());
    }
};

} // namespace

TEST_F(Conversion, TheHelperHandsBackUntouchedFilesFirstAndAsksOnce)
{
    Start();
    CoderunTest::SRunSetup a(1, 1, 2000), b(1, 1, 2000), c(1, 1, 2000);
    const wxString current = WriteSample("Current", 3000);
    const wxString older = Library("Older", {3, 0, 2, 12}, a);
    const wxString oldest = Library("Oldest", {1, 0, 1, 0}, b);
    SHost host;
    CTranscodeHelper helper(&host);
    // Nothing to convert: the caller's own list, no question.
    CLocalFileCollection plain;
    plain.AddFile(current);
    EXPECT_EQ(helper.PrepareFiles(plain), CTranscodeHelper::READY);
    EXPECT_TRUE(script.titles.empty());
    // Two of three to convert, of two formats: the extension of the last one
    // chosen is named; the untouched file comes first in the list handed back.
    CLocalFileCollection mixed;
    mixed.AddFile(older);
    mixed.AddFile(current);
    mixed.AddFile(oldest);
    script.Answer(wxID_YES);
    ASSERT_EQ(helper.PrepareFiles(mixed), CTranscodeHelper::CONVERTING);
    EXPECT_EQ(script.messages.back(), "Vesk Brom 4 does not support samples in .vsmp format.\n\nDo you want to "
                                      "convert 2 of the samples to the supported format before download?");
    EXPECT_EQ(host.texts, std::vector<std::string>{"Converting samples..."});
    ASSERT_TRUE(batch->RunToEnd());
    EXPECT_EQ(host.results, std::vector<int>{0});
    EXPECT_EQ(host.handed, (std::vector<std::string>{"Current." + SampleExtension(), "Older.vsmp4", "Oldest.vsmp4"}));
    EXPECT_EQ(host.percents, (std::vector<std::uint32_t>{50, 100}));
    EXPECT_EQ(host.texts.back(), "Conversion finished");
    EXPECT_EQ(helper.GetResultText(), "Success");
    // Every file to convert: "these %d samples".
    CoderunTest::SRunSetup d(1, 1, 2000);
    const wxString another = Library("Another", {3, 0, 2, 12}, d);
    CLocalFileCollection all;
    all.AddFile(older);
    all.AddFile(another);
    script.Answer(wxID_NO);
    EXPECT_EQ(helper.PrepareFiles(all), CTranscodeHelper::DECLINED);
    EXPECT_NE(script.messages.back().find("Do you want to convert these 2 samples to the supported format"),
              std::string::npos);
    // The tool table: this program 2, the maker's librarian 3 and converter 1, others 4.
    EXPECT_EQ(CTranscodeHelper::ToolIdentifier("Vesk Sample Editor"), 2);
    EXPECT_EQ(CTranscodeHelper::ToolIdentifier("Vesk Librarian"), 3);
    EXPECT_EQ(CTranscodeHelper::ToolIdentifier("Vesk Sample Converter"), 1);
    EXPECT_EQ(CTranscodeHelper::ToolIdentifier("vesk sample editor"), 4);
}

TEST_F(Conversion, TheDialogBaseKeepsTheDialogBusyWhileItConverts)
{
    Start();
    CoderunTest::SRunSetup a(1, 1, 2000);
    const wxString current = WriteSample("Current", 3000);
    const wxString older = Library("Older", {3, 0, 2, 12}, a);
    auto* dialog = new CChooser(frame, manager.get(), samples);
    // Files the model takes: used as they are.
    CLocalFileCollection plain;
    plain.AddFile(current);
    dialog->CheckFiles(plain);
    EXPECT_EQ(dialog->used, std::vector<std::string>{"Current." + SampleExtension()});
    EXPECT_FALSE(dialog->IsBusy());
    // A file to convert: busy, controls off, progress as texts, then the converted file.
    CLocalFileCollection old;
    old.AddFile(older);
    script.Answer(wxID_YES);
    dialog->CheckFiles(old);
    EXPECT_TRUE(dialog->IsBusy());
    EXPECT_EQ(dialog->enables, std::vector<bool>{false});
    ASSERT_TRUE(batch->RunToEnd());
    EXPECT_FALSE(dialog->IsBusy());
    EXPECT_EQ(dialog->enables, (std::vector<bool>{false, true}));
    EXPECT_EQ(dialog->statuses, (std::vector<std::string>{"Converting sample...", "Converting samples... 100%",
                                                          "Conversion finished"}));
    EXPECT_EQ(dialog->used, std::vector<std::string>{"Older.vsmp4"});
    // Declined: the files stay; failed: the reason is shown and the files stay.
    script.Answer(wxID_NO);
    dialog->CheckFiles(old);
    EXPECT_EQ(dialog->used, std::vector<std::string>{"Older.vsmp4"});
    script.Answer(wxID_YES);
    cancelNextOnFirstEncodedStroke = true;
    batch = nullptr;
    dialog->CheckFiles(old);
    ASSERT_NE(batch, nullptr);
    EXPECT_FALSE(cancelNextOnFirstEncodedStroke); // taken by this conversion
    ASSERT_TRUE(batch->RunToEnd());
    EXPECT_EQ(dialog->statuses.back(), "Encode error: Encoding cancelled by user");
    EXPECT_EQ(dialog->used, std::vector<std::string>{"Older.vsmp4"});
    // The chooser cancelled: nothing happens.
    const std::size_t statuses = dialog->statuses.size();
    dialog->BrowseFiles(true);
    EXPECT_EQ(dialog->statuses.size(), statuses);
    dialog->Destroy();
}

} // namespace LibTest
