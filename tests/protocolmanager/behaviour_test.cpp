// How commands behave around a running queue, the questions they ask, how
// downloads find their partition, cancelling, the order of relayed
// notifications, and the dependency check after downloads.
#include "pm_fixture.h"

#include "kestor/filemanager/file_manager.h"
#include "kestor/filemanager/local_file.h"
#include "kestor/filemanager/sound_names.h"
#include "kestor/protocolmanager/invalidate.h"

#include <wx/filename.h>

namespace PmTest {
namespace {

using Kestor::FileManager::CLocalFileCollection;
using Kestor::FileManager::SDownloadTarget;

class Behaviour : public CManagerTest {
protected:
    // The instrument the tests connect.
    virtual VeskSim::SInstrumentSpec Spec() const { return {}; }
    void SetUp() override
    {
        MakeManager();
        instrument = Connect(Spec());
        program = PartitionIndex("Program");
        sampLib = PartitionIndex("Samp Lib");
        ASSERT_GE(program, 0);
        ASSERT_GE(sampLib, 0);
        // As long as the local files (Files), so that a local "Alpha" is
        // the file the instrument holds.
        PutFile(instrument, program, 0, 0, "Alpha", kFileBytes, "vb4p");
        ASSERT_EQ(manager->Attach(program, &view), 0u);
        ASSERT_EQ(manager->Refresh(program), 0u);
        Settle();
        callback.lines.clear();
        view.lines.clear();
    }
    // The size of every file of the tests, on the instrument and local.
    static constexpr int kFileBytes = 1000;
    CLocalFileCollection Files(std::initializer_list<const char*> names, const char* tag = "vb4p")
    {
        CLocalFileCollection files;
        for (const char* name : names)
            files.AddFile(MakeLocalFile(name, tag, kFileBytes));
        return files;
    }

    // The pulled cable's leftover: the first half of the file's bytes, and
    // status word 1 where the instrument gives one.
    static void LeaveFirstHalf(VeskSim::SSimFile& f)
    {
        f.data.resize(f.data.size() / 2);
        f.complete = false;
        f.status = 1;
    }
    // Alpha put on the instrument and made so (listed then as the check
    // sees it): a download of the local Alpha replaces it under every
    // policy, "keep" included, and asks nothing; the instrument then holds
    // the local Alpha, whole.
    void ExpectAlphaReplacedUnderEveryPolicy(const std::function<void(VeskSim::SSimFile&)>& make,
                                             const std::function<void()>& listed = {})
    {
        // The local Alpha's content (MakeLocalFile's pattern for a name of five letters).
        std::vector<std::uint8_t> local(kFileBytes);
        for (std::size_t i = 0; i < local.size(); ++i)
            local[i] = static_cast<std::uint8_t>(i * 7 + 5);
        const struct {
            const char* name;
            std::uint32_t policy;
        } policies[] = {{"keep", ICommand::REPLACE_KEEP},
                        {"replace existing", ICommand::REPLACE_EXISTING},
                        {"replace differing", ICommand::REPLACE_DIFFERING},
                        {"ask", ICommand::REPLACE_ASK}};
        for (const auto& policy : policies) {
            SCOPED_TRACE(std::string("policy ") + policy.name);
            PutFile(instrument, program, 0, 0, "Alpha", kFileBytes, "vb4p");
            OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
                make(instrument.flash->Partitions()[static_cast<std::size_t>(program)].files.at({0, 0}));
            });
            ASSERT_EQ(manager->Refresh(program), 0u);
            Settle();
            if (listed)
                listed();
            ui.boxes.clear();
            callback.lines.clear();
            EXPECT_EQ(manager->StartDownload(SDownloadTarget(SFileLocation(program, -1, -1)),
                                             Files({"Alpha"}), policy.policy),
                      0u)
                << Str(manager->GetErrorText());
            Settle();
            EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front();
            EXPECT_FALSE(callback.Has("error [")) << "no failure told";
            EXPECT_EQ(FlashFiles(instrument, program), (std::vector<std::string>{"0:0 Alpha"}));
            OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
                const VeskSim::SSimFile& alpha =
                    instrument.flash->Partitions()[static_cast<std::size_t>(program)].files.at({0, 0});
                EXPECT_EQ(alpha.status, 0);
                EXPECT_TRUE(alpha.complete);
                EXPECT_TRUE(alpha.data == local) << "the local Alpha, whole";
            });
        }
    }
    // Alpha held whole: a download of the local Alpha under "keep" is
    // refused and leaves the instrument's.
    void ExpectAlphaKeptUnderKeep()
    {
        PutFile(instrument, program, 0, 0, "Alpha", kFileBytes, "vb4p");
        ASSERT_EQ(manager->Refresh(program), 0u);
        Settle();
        callback.lines.clear();
        // Refused as the queue runs it, or at once where the manager is idle.
        const std::uint32_t kept = manager->StartDownload(SDownloadTarget(SFileLocation(program, -1, -1)),
                                                          Files({"Alpha"}), ICommand::REPLACE_KEEP);
        EXPECT_TRUE(kept == 0u || kept == ICommand::FILE_EXISTS) << kept;
        Settle();
        EXPECT_TRUE(callback.Has("status 0 Unable to download: File already exists"));
        EXPECT_TRUE(callback.Has("error [Download Failed] File \"Alpha.vb4p\" does already exist."));
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            const VeskSim::SSimFile& alpha =
                instrument.flash->Partitions()[static_cast<std::size_t>(program)].files.at({0, 0});
            EXPECT_EQ(alpha.data, std::vector<std::uint8_t>(kFileBytes, 0x5A)) << "the instrument's Alpha";
        });
    }

    VeskSim::SInstrument instrument;
    std::int32_t program = -1;
    std::int32_t sampLib = -1;
};

struct SBusyCase {
    const char* name;
    std::function<std::uint32_t(CManager&, std::int32_t)> run;
    std::uint32_t answer;
    bool notReadyText; // the error text says "Instrument is not ready"
};

class WhileBusy : public Behaviour, public ::testing::WithParamInterface<SBusyCase> {};

TEST_P(WhileBusy, CommandsRunAtOnceOrAreRefused)
{
    const SBusyCase& c = GetParam();
    ASSERT_EQ(manager->StartDownload(SDownloadTarget(SFileLocation(program, -1, -1)), Files({"Queued"}),
                                     ICommand::REPLACE_KEEP),
              0u);
    ASSERT_EQ(manager->GetState(), CManager::STATE_BUSY);
    manager->SetUploadFolder(wxFileName::GetHomeDir()); // an error text to keep
    const wxString before = manager->GetErrorText();
    EXPECT_EQ(c.run(*manager, program), c.answer);
    if (c.notReadyText)
        EXPECT_EQ(manager->GetErrorText(), "Instrument is not ready");
    else if (c.answer == ICommand::NOT_READY)
        EXPECT_EQ(manager->GetErrorText(), before);
    Settle();
    EXPECT_EQ(callback.lines.back(), "idle 0");
}

INSTANTIATE_TEST_SUITE_P(
    Table, WhileBusy,
    ::testing::Values(
        // A delete goes to the file manager at once and joins its work.
        SBusyCase{"Delete", [](CManager& m, std::int32_t p) { return m.Delete({SFileLocation(p, 0, 0)}); }, 0, false},
        SBusyCase{"Format", [](CManager& m, std::int32_t p) { return m.Format(p); }, 1, false},
        SBusyCase{"Erase", [](CManager& m, std::int32_t p) { return m.Erase(p); }, 1, false},
        SBusyCase{"Refresh", [](CManager& m, std::int32_t p) { return m.Refresh(p); }, 1, false},
        SBusyCase{"RefreshAll", [](CManager& m, std::int32_t) { return m.RefreshAll(); }, 1, false},
        SBusyCase{"Copy",
                  [](CManager& m, std::int32_t p) { return m.Copy({SFileLocation(p, 0, 0)}, {SFileLocation(p, 1, 0)}); },
                  1, true},
        SBusyCase{"SetFocus", [](CManager& m, std::int32_t p) { return m.SetFocus(SFileLocation(p, 0, 0)); }, 1, true},
        SBusyCase{"GetFocus", [](CManager& m, std::int32_t p) { return m.GetFocus(p); }, 1, true},
        SBusyCase{"UploadStream", [](CManager& m, std::int32_t p) { return m.UploadStream(SFileLocation(p, 0, 0), nullptr); },
                  1, true}),
    [](const ::testing::TestParamInfo<SBusyCase>& info) { return std::string(info.param.name); });

TEST_F(Behaviour, UploadArgumentsAndTheFolderChooser)
{
    EXPECT_EQ(manager->Upload({}, 0, wxString()), ICommand::ARGUMENT_ERROR);
    EXPECT_EQ(manager->GetErrorText(), "Internal Error: Nothing to upload.");
    ui.folder.clear(); // the chooser is cancelled
    EXPECT_EQ(manager->Upload({SFileLocation(program, 0, 0)}, 0, wxString()), ICommand::CANCELLED);
    EXPECT_EQ(ui.folderQuestions, 1);
    EXPECT_EQ(manager->GetState(), CManager::STATE_IDLE);
    EXPECT_TRUE(callback.lines.empty());
    ui.folder = wxString((scratch / "chosen").string());
    wxFileName::Mkdir(ui.folder);
    ASSERT_EQ(manager->Upload({SFileLocation(program, 0, 0)}, 0, wxString()), 0u);
    Settle();
    EXPECT_TRUE(wxFileName::FileExists(ui.folder + "/Alpha.vb4p"));
}

TEST_F(Behaviour, ADownloadOfFilesTheTargetDoesNotTakeGoesToThePartitionThatDoes)
{
    ASSERT_EQ(manager->StartDownload(SDownloadTarget(SFileLocation(sampLib, -1, -1)), Files({"Retarget"}),
                                     ICommand::REPLACE_KEEP),
              0u);
    Settle();
    EXPECT_EQ(progress.targets, (std::vector<std::pair<int, int>>{{program, -1}}));
    EXPECT_EQ(FlashFiles(instrument, program), (std::vector<std::string>{"0:0 Alpha", "0:1 Retarget"}));
    // With a location given, the download is refused.
    EXPECT_EQ(manager->StartDownload(SDownloadTarget(SFileLocation(sampLib, 0, 3)), Files({"Refused"}),
                                     ICommand::REPLACE_KEEP),
              ICommand::WRONG_TYPE);
    EXPECT_TRUE(manager->GetErrorText().StartsWith("File extension for \"Refused\" (vb4p) is not supported in this "
                                                   "partition."));
}

TEST_F(Behaviour, AskingAboutFilesAlreadyOnTheInstrument)
{
    // One of two files is there already: OK and Cancel; Cancel ends it.
    ui.answer = IManagerUI::ANSWER_CANCEL;
    EXPECT_EQ(manager->StartDownload(SDownloadTarget(SFileLocation(program, -1, -1)), Files({"Alpha", "Fresh"}),
                                     ICommand::REPLACE_ASK),
              ICommand::CANCELLED);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0], "[Download OK/Cancel] The program \"Alpha\" already exists in instrument and will not be "
                           "downloaded.");
    EXPECT_EQ(manager->GetState(), CManager::STATE_IDLE);
    // All of them are there: only OK, and nothing to do.
    ui.answer = IManagerUI::ANSWER_OK;
    PutFile(instrument, program, 0, 1, "Beta", kFileBytes, "vb4p");
    ASSERT_EQ(manager->Refresh(program), 0u);
    Settle();
    EXPECT_EQ(manager->StartDownload(SDownloadTarget(SFileLocation(program, -1, -1)), Files({"Alpha", "Beta"}),
                                     ICommand::REPLACE_ASK),
              ICommand::UP_TO_DATE);
    EXPECT_EQ(ui.boxes.back(), "[Download OK] 2 programs already exist in instrument and will not be downloaded.");
    // OK sends only the new one.
    EXPECT_EQ(manager->StartDownload(SDownloadTarget(SFileLocation(program, -1, -1)), Files({"Alpha", "Gamma"}),
                                     ICommand::REPLACE_ASK),
              0u);
    Settle();
    EXPECT_EQ(FlashFiles(instrument, program), (std::vector<std::string>{"0:0 Alpha", "0:1 Beta", "0:2 Gamma"}));
}

// The instrument lists Alpha not in order: left half-written (status 1,
// half of its bytes), or broken over whole bytes (status 2). A download of
// Alpha replaces it under every policy, "keep" included, and asks nothing;
// the file the instrument then holds is the local one, whole. Alpha in
// order stays under "keep", which refuses the download.
TEST_F(Behaviour, ADownloadOntoAFileTheInstrumentDoesNotHoldWholeReplacesItUnderEveryPolicy)
{
    const struct {
        const char* shape;
        std::function<void(VeskSim::SSimFile&)> make;
    } shapes[] = {
        {"half-written, status 1", [](VeskSim::SSimFile& f) { LeaveFirstHalf(f); }},
        {"whole bytes, status 2", [](VeskSim::SSimFile& f) { f.status = 2; }},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.shape);
        ExpectAlphaReplacedUnderEveryPolicy(shape.make);
    }
    ExpectAlphaKeptUnderKeep();
}

// An instrument that gives no status word (file transfer version 3) lists
// Alpha left half-written by a pulled cable in order, with the bytes it
// got: half of them, fewer than the local Alpha's header declares. A
// download of Alpha replaces it under every policy, "keep" included, and
// asks nothing; the file the instrument then holds is the local one, whole.
// Listed with all its bytes, Alpha stays under "keep".
class WithoutStatusWord : public Behaviour {
protected:
    VeskSim::SInstrumentSpec Spec() const override
    {
        VeskSim::SInstrumentSpec spec;
        spec.fileTransferVersion = 3;
        return spec;
    }
};

TEST_F(WithoutStatusWord, ADownloadOntoAFileListedWithFewerBytesThanDeclaredReplacesItUnderEveryPolicy)
{
    ASSERT_EQ(manager->GetFileManager()->GetProtocolVersion(), 3u);
    ExpectAlphaReplacedUnderEveryPolicy(
        [](VeskSim::SSimFile& f) { LeaveFirstHalf(f); },
        [&] {
            const auto* listed = manager->GetFileManager()
                                     ->GetPartition(static_cast<std::uint32_t>(program))
                                     ->FindFile(SFileLocation(program, 0, 0));
            ASSERT_NE(listed, nullptr);
            EXPECT_EQ(listed->GetStatus(), 0) << "no status word";
            EXPECT_EQ(listed->meta.GetSize(), static_cast<std::uint32_t>(kFileBytes / 2));
        });
    ExpectAlphaKeptUnderKeep();
}

class Cancelling : public Behaviour, public ::testing::WithParamInterface<int> {};

// Asked between two steps (2), or while the data moves (5).
TEST_P(Cancelling, AViewThatCancelsEndsTheQueueCancelledWithoutAnErrorBox)
{
    view.cancelAt = GetParam();
    CLocalFileCollection files;
    files.AddFile(MakeLocalFile("Big", "vb4p", 300000));
    ASSERT_EQ(manager->StartDownload(SDownloadTarget(SFileLocation(program, -1, -1)), files, ICommand::REPLACE_KEEP),
              0u);
    Settle();
    EXPECT_EQ(callback.lines.back(), "idle 2");
    EXPECT_FALSE(callback.Has("error ["));
    EXPECT_EQ(FlashFiles(instrument, program), (std::vector<std::string>{"0:0 Alpha"}));
}

INSTANTIATE_TEST_SUITE_P(Questions, Cancelling, ::testing::Values(2, 5));

TEST_F(Behaviour, AStateMessageDuringAQueueReachesTheViewsAfterTheRequestsBeforeIt)
{
    ASSERT_EQ(manager->Delete({SFileLocation(program, 0, 0)}), 0u);
    Settle();
    // The file manager's "Ready" comes while the display's end is still
    // queued; the views hear it after the delete's completion.
    const auto completed = std::find_if(view.lines.begin(), view.lines.end(),
                                        [](const std::string& l) { return l.rfind("completed 5 0", 0) == 0; });
    const auto ready = std::find(view.lines.begin(), view.lines.end(), "message 0 Ready");
    ASSERT_NE(completed, view.lines.end());
    ASSERT_NE(ready, view.lines.end());
    EXPECT_LT(completed, ready);
    // Without a queue the same message reaches them at once.
    view.lines.clear();
    manager->OnMessage(-2, 0, "Ready");
    EXPECT_EQ(view.lines, (std::vector<std::string>{"message 0 Ready"}));
}

TEST_F(Behaviour, AfterADownloadTheFilesThatUseThePartitionAreReadAgain)
{
    // Programs use samples: the program partition's files carry
    // dependencies, and Alpha refers to the sample at 0:0.
    Unplug(instrument.path);
    VeskSim::SInstrumentSpec spec;
    spec.n = 1;
    const std::int32_t p = program;
    const std::int32_t s = sampLib;
    instrument = Connect(spec, [p, s](VeskSim::SInstrument& i, VeskSim::CSimDevice&) {
        i.flash->Partitions()[p].flags[11] = 1;
        VeskSim::SSimFile alpha;
        alpha.name = "Alpha";
        alpha.size = 10;
        alpha.data.assign(10, 1);
        alpha.deps = {{"Sample", s, 0, 0}};
        i.flash->Partitions()[p].files[{0, 0}] = alpha;
        VeskSim::SSimFile sample;
        sample.name = "Sample";
        sample.size = 10;
        sample.data.assign(10, 2);
        i.flash->Partitions()[s].files[{0, 0}] = sample;
    });
    ASSERT_EQ(manager->Attach(program, &view), 0u);
    ASSERT_EQ(manager->Refresh(program), 0u);
    Settle();
    ASSERT_EQ(manager->Refresh(sampLib), 0u);
    Settle();
    ClearTranscript(instrument.path);
    CLocalFileCollection files;
    files.AddFile(MakeLocalFile("Other", "vsmp", 100, -1, -1, "vsmp4", 400));
    ASSERT_EQ(manager->StartDownload(SDownloadTarget(SFileLocation(sampLib, -1, -1)), files, ICommand::REPLACE_KEEP),
              0u);
    // The end of the download's queue hands the program to the batcher,
    // whose list goes out at once: the file manager is idle.
    Settle();
    EXPECT_FALSE(InvalidateTimer().running);
    std::vector<std::string> infos;
    for (const std::string& line : Transcript(instrument.path))
        if (line == "> 12:30" || line == "> 12:4")
            infos.push_back(line);
    // The downloaded sample's information, then the program's in a block of its own.
    EXPECT_EQ(infos, (std::vector<std::string>{"> 12:4", "> 12:30", "> 12:4", "> 12:30"}));
    EXPECT_EQ(callback.lines.back(), "idle 0");
}

TEST_F(Behaviour, TheSampleLibrarysNamesAreLearnedFromItsFileList)
{
    PutFile(instrument, sampLib, 1, 4, "Learned Strings", 100, "vsmp");
    ASSERT_EQ(manager->Refresh(sampLib), 0u);
    Settle();
    EXPECT_TRUE(Kestor::FileManager::CSoundNameRegistry::Get().Contains(1, "Learned Strings"));
    EXPECT_FALSE(Kestor::FileManager::CSoundNameRegistry::Get().Contains(0, "Learned Strings"));
    EXPECT_FALSE(Kestor::FileManager::CSoundNameRegistry::Get().Contains(1, "Alpha")); // a program
    EXPECT_TRUE(callback.Has("partition status " + std::to_string(sampLib) + " 0"));
}

TEST_F(Behaviour, QuittingWithARefusedInstrumentPluggedInIsReadyAtOnce)
{
    Unplug(instrument.path);
    VeskSim::SInstrumentSpec spec;
    spec.n = 1;
    Plug(spec, [](VeskSim::SInstrument&, VeskSim::CSimDevice& d) { d.Firmware().Unadvertise(13); });
    ASSERT_TRUE(callback.Has("protocol error"));
    callback.lines.clear();
    EXPECT_EQ(manager->RequestQuit(), 0);
    EXPECT_EQ(callback.lines, (std::vector<std::string>{"quit ready"}));
}

TEST_F(Behaviour, SetUploadFolderKeepsOnlyExistingFoldersOutsideTheTemporaryFolder)
{
    const wxString home = wxFileName::GetHomeDir();
    manager->SetUploadFolder(home);
    EXPECT_EQ(manager->GetUploadFolder(), home);
    manager->SetUploadFolder(wxString((scratch / "x").string()));
    manager->SetUploadFolder(wxString());
    manager->SetUploadFolder("/no/such/folder");
    EXPECT_EQ(manager->GetUploadFolder(), home);
    EXPECT_EQ(manager->GetFileManager()->GetUploadFolder(), home);
}

} // namespace
} // namespace PmTest
