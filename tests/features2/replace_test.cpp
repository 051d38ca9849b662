// Substitute and relink through the protocol manager's feature handler,
// against a simulated Brom 4 whose programs use pianos and samples of other
// partitions; every outcome is checked in the simulator's own file system.
#include "features2_fixture.h"

#include "kestor/features/replace.h"
#include "raw_zip.h"
#include "kestor/filemanager/local_file.h"
#include "kestor/filemanager/partition.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"

#include <gtest/gtest.h>

#include <wx/filename.h>

#include <filesystem>

namespace Feature2Test {
namespace {

using Kestor::FileManager::CLocalFile;
using PmTest::Str;

class ReplaceTest : public CFeature2Test {
protected:
    void SetUp() override
    {
        instrument = ConnectFilled(46);
        manager->RefreshAll();
        Settle();
        program = PartitionIndex("Program");
        samples = PartitionIndex("Samp Lib");
        piano = PartitionIndex("Piano");
        ASSERT_GE(program, 0);
        ASSERT_GE(samples, 0);
    }

    CReplace& Feature()
    {
        return *dynamic_cast<CReplace*>(manager->GetFeatureHandler().GetFeature(FEATURE_REPLACE));
    }
    // A sample file on the computer of the model's sample type, made for bank
    // 0 (the model derives a sample's bank from its category).
    wxString MakeSample(const std::string& name, std::size_t size = 3000)
    {
        const Kestor::Product::CFileSpec& spec =
            Kestor::Product::GetCurrentProduct()->GetPartitionByName("Samp Lib").m_fileSpecs[0];
        const VeskSim::Bytes bytes =
            VeskSim::MakeInstrumentFile(Str(spec.GetTypeTag().ToString()), 0, -1, 3 << 16, spec.GetMinVersion(),
                                        VeskSim::PatternBytes(size, static_cast<std::uint32_t>(size)));
        const std::filesystem::path path = scratch / (name + "." + Str(spec.GetExtension()));
        FeatureTest::WriteRawFile(path, std::string(bytes.begin(), bytes.end()));
        return wxString(path.string());
    }
    // The instrument's own copy of a file, uploaded into a folder of the test.
    wxString UploadCopy(const SFileLocation& location)
    {
        const std::filesystem::path folder = scratch / ("up" + std::to_string(++uploads));
        std::filesystem::create_directories(folder);
        EXPECT_EQ(0u, manager->Upload(LocationList{location}, 0, wxString(folder.string())));
        Settle();
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            return wxString(entry.path().string());
        return wxString();
    }
    // The links of a program in the simulator: "partition bank:slot name", or
    // "partition by name name".
    std::vector<std::string> Links(std::int32_t bank, std::int32_t slot)
    {
        std::vector<std::string> links;
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            const auto& files = instrument.flash->Partitions().at(static_cast<std::size_t>(program)).files;
            const auto it = files.find({bank, slot});
            if (it != files.end())
                for (const VeskSim::SSimDep& d : it->second.deps)
                    links.push_back(std::to_string(d.partition) + " " +
                                    (d.byLocation ? std::to_string(d.bank) + ":" + std::to_string(d.location) + " "
                                              : std::string("by name ")) +
                                    d.name);
        });
        return links;
    }
    std::string Sample(int slot) { return std::to_string(samples) + " 0:" + std::to_string(slot); }
    std::string PianoLink(int slot) { return std::to_string(piano) + " 0:" + std::to_string(slot); }
    std::vector<std::string> SampleFiles() { return FlashFiles(instrument, samples); }
    // The dialog answers with a file of the instrument.
    void ChooseInInstrument(const SFileLocation& location)
    {
        dialogs.onReplace = [location](const SReplaceDialog&, SReplaceResult& result) {
            result.inInstrument = true;
            result.location = location;
            return wxID_OK;
        };
    }

    VeskSim::SInstrument instrument;
    std::int32_t program = -1, samples = -1, piano = -1;
    int uploads = 0;
};

// The old sample is deleted, the new one downloaded into its place and the
// program that used it is linked to it there; the other programs keep theirs.
TEST_F(ReplaceTest, SubstituteWithANewFile)
{
    ASSERT_EQ((std::vector<std::string>{PianoLink(0) + " Piano 1", Sample(0) + " Sample 1"}), Links(0, 0));
    const wxString path = MakeSample("New sample");
    ASSERT_EQ(0u, manager->GetFeatureHandler().Substitute(SFileLocation(samples, 0, 0), CLocalFile::Create(path)));
    Settle();
    EXPECT_EQ("Substitute completed successfully.", LastStatus()) << Errors();
    EXPECT_EQ((std::vector<std::string>{"0:0 New sample", "0:1 Sample 2", "0:2 Sample 3", "0:3 Sample 4"}),
              SampleFiles());
    EXPECT_EQ((std::vector<std::string>{PianoLink(0) + " Piano 1", Sample(0) + " New sample"}), Links(0, 0));
    EXPECT_EQ((std::vector<std::string>{PianoLink(1) + " Piano 2", Sample(1) + " Sample 2"}), Links(0, 1));
    EXPECT_FALSE(manager->IsLocked());
    EXPECT_EQ(CReplace::STATE_IDLE, Feature().GetState());
}

// A file made for another bank is placed by the file manager: the programs
// are linked to it by name, and find it.
TEST_F(ReplaceTest, SubstituteWithAFileOfAnotherBankLinksByName)
{
    const Kestor::Product::CFileSpec& spec =
        Kestor::Product::GetCurrentProduct()->GetPartitionByName("Samp Lib").m_fileSpecs[0];
    const VeskSim::Bytes bytes = VeskSim::MakeInstrumentFile(Str(spec.GetTypeTag().ToString()), 0, -1, 0,
                                                             spec.GetMinVersion(), VeskSim::PatternBytes(2500, 9));
    const std::filesystem::path path = scratch / ("Elsewhere." + Str(spec.GetExtension()));
    FeatureTest::WriteRawFile(path, std::string(bytes.begin(), bytes.end()));
    manager->GetFeatureHandler().Substitute(SFileLocation(samples, 0, 0),
                                            CLocalFile::Create(wxString(path.string())));
    Settle();
    EXPECT_EQ("Substitute completed successfully.", LastStatus()) << Errors();
    EXPECT_EQ((std::vector<std::string>{PianoLink(0) + " Piano 1", std::to_string(samples) + " by name Elsewhere"}),
              Links(0, 0));
    const auto files = SampleFiles();
    EXPECT_EQ(4u, files.size());
    EXPECT_EQ(1, std::count_if(files.begin(), files.end(),
                               [](const std::string& f) { return f.find(" Elsewhere") != std::string::npos; }));
}

// The substitute file is already on the instrument unchanged: Yes links the
// users to it without deleting or downloading anything; No changes nothing.
TEST_F(ReplaceTest, SubstituteWithAFileTheInstrumentHolds)
{
    const wxString copy = UploadCopy(SFileLocation(samples, 0, 1));
    ASSERT_FALSE(copy.empty());
    const auto before = SampleFiles();

    dialogs.answers = {wxID_NO};
    manager->GetFeatureHandler().Substitute(SFileLocation(samples, 0, 0), CLocalFile::Create(copy));
    Settle();
    ASSERT_EQ(1u, dialogs.boxes.size()) << Errors();
    EXPECT_EQ("[Substitute] The substitute sample \"Sample 2\" does already exist in instrument and will not be "
              "downloaded. It is currently used by 2 program/synth presets.\n\nIf you proceed a Relink operation to this sample "
              "will be performed instead of a Substitute (nothing will be deleted).\n\nDo you wish to continue?",
              dialogs.boxes[0]);
    EXPECT_EQ((std::vector<std::string>{PianoLink(0) + " Piano 1", Sample(0) + " Sample 1"}), Links(0, 0));

    dialogs.answers = {wxID_YES};
    manager->GetFeatureHandler().Substitute(SFileLocation(samples, 0, 0), CLocalFile::Create(copy));
    Settle();
    EXPECT_EQ("Substitute completed successfully.", LastStatus()) << Errors();
    EXPECT_EQ(before, SampleFiles()) << "nothing deleted or downloaded";
    EXPECT_EQ((std::vector<std::string>{PianoLink(0) + " Piano 1", Sample(1) + " Sample 2"}), Links(0, 0));
}

// A sound no program uses, substituted by a file the instrument holds: there
// is nothing to do, and the file manager is not left locked.
TEST_F(ReplaceTest, NothingToBeDone)
{
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        auto& files = instrument.flash->Partitions().at(static_cast<std::size_t>(program)).files;
        files.at({0, 0}).deps.pop_back(); // program 1 no longer uses sample 1
        const std::int32_t synth = VeskSim::FindSimPartition(*instrument.flash, "Synth Preset");
        instrument.flash->Partitions().at(static_cast<std::size_t>(synth)).files.at({0, 0}).deps.clear();
    });
    manager->RefreshAll();
    Settle();
    const wxString copy = UploadCopy(SFileLocation(samples, 0, 1));
    dialogs.answers = {wxID_YES};
    manager->GetFeatureHandler().Substitute(SFileLocation(samples, 0, 0), CLocalFile::Create(copy));
    Settle();
    EXPECT_EQ("Substitute: Nothing to be done.", LastStatus()) << Errors();
    EXPECT_FALSE(manager->IsLocked());
    EXPECT_EQ(CReplace::STATE_IDLE, Feature().GetState());
}

// The instrument holds a different file of the substitute's name: Yes deletes
// it and the substituted sound, downloads the new file, and every program that
// used either is linked to it (none is left on the deleted file); Cancel stops.
TEST_F(ReplaceTest, SubstituteReplacingADifferentFileOfTheSameName)
{
    const wxString path = MakeSample("Sample 2", 4321);
    dialogs.answers = {wxID_CANCEL};
    manager->GetFeatureHandler().Substitute(SFileLocation(samples, 0, 0), CLocalFile::Create(path));
    Settle();
    ASSERT_EQ(1u, dialogs.boxes.size()) << Errors();
    EXPECT_EQ(0u, dialogs.boxes[0].find("[Substitute] The sample \"Sample 2\" does already exist in instrument. The "
                                        "sample you are downloading is "))
        << dialogs.boxes[0];
    EXPECT_EQ(4u, SampleFiles().size());

    dialogs.answers = {wxID_YES};
    manager->GetFeatureHandler().Substitute(SFileLocation(samples, 0, 0), CLocalFile::Create(path));
    Settle();
    EXPECT_EQ("Substitute completed successfully.", LastStatus()) << Errors();
    EXPECT_EQ((std::vector<std::string>{"0:0 Sample 2", "0:2 Sample 3", "0:3 Sample 4"}), SampleFiles());
    EXPECT_EQ((std::vector<std::string>{PianoLink(0) + " Piano 1", Sample(0) + " Sample 2"}), Links(0, 0));
    EXPECT_EQ((std::vector<std::string>{PianoLink(1) + " Piano 2", Sample(0) + " Sample 2"}), Links(0, 1));
    EXPECT_EQ((std::vector<std::string>{PianoLink(2) + " Piano 3", Sample(2) + " Sample 3"}), Links(0, 2));
}

// The download after the delete fails: the box says so once, and names the
// program that now uses a sample that is not there.
TEST_F(ReplaceTest, FailedDownloadAfterTheDeleteNamesTheProgramsLeftWithoutTheirSound)
{
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { instrument.flash->Faults().failWrite = true; });
    manager->GetFeatureHandler().Substitute(SFileLocation(samples, 0, 0), CLocalFile::Create(MakeSample("New")));
    Settle();
    ASSERT_FALSE(progress.errors.empty()) << Errors();
    const std::string box = progress.errors.front();
    EXPECT_EQ(0u, box.find("[Substitute Failed] Substitute failed: ")) << box;
    const std::string message = box.substr(box.find("] ") + 2);
    EXPECT_EQ(0u, message.find("Substitute failed: Download failed: ")) << message;
    EXPECT_EQ(std::string::npos, message.find("Substitute", 1)) << "the name once in the message: " << message;
    EXPECT_NE(std::string::npos,
              message.find("2 programs/synth presets now use a sound that is not in the instrument (\"Sample 1\" was deleted and "
                           "\"New\" was not downloaded):\n    Program 1\n    Synth preset 1\n\nPlease relink them."))
        << message;
    EXPECT_EQ(1u, progress.errors.size()) << Errors();
    EXPECT_FALSE(manager->IsLocked());
    EXPECT_EQ(CReplace::STATE_IDLE, Feature().GetState());
}

// Relink of a sound: every program that used it uses the chosen one.
TEST_F(ReplaceTest, RelinkOfASound)
{
    ChooseInInstrument(SFileLocation(samples, 0, 2));
    manager->GetFeatureHandler().Relink(SFileLocation(samples, 0, 0));
    Settle();
    ASSERT_EQ(1u, dialogs.replaceDialogs.size());
    EXPECT_EQ(SReplaceDialog::RELINK_SOUND, dialogs.replaceDialogs[0].mode);
    EXPECT_EQ("Sample 1", Str(dialogs.replaceDialogs[0].name));
    EXPECT_FALSE(dialogs.replaceDialogs[0].hasTargets) << "only the Marlo 4 offers other partitions";
    EXPECT_EQ("Relink completed successfully.", LastStatus()) << Errors();
    EXPECT_EQ((std::vector<std::string>{PianoLink(0) + " Piano 1", Sample(2) + " Sample 3"}), Links(0, 0));
    EXPECT_EQ(4u, SampleFiles().size());
}

// Relink of a program: the user picks the link (the program has several
// slots), then the new sound.
TEST_F(ReplaceTest, RelinkOfOneLinkOfAProgram)
{
    dialogs.depIndex = 1;
    ChooseInInstrument(SFileLocation(samples, 0, 3));
    manager->GetFeatureHandler().Relink(SFileLocation(program, 0, 0));
    Settle();
    EXPECT_EQ(1, dialogs.depQuestions);
    ASSERT_EQ(1u, dialogs.replaceDialogs.size());
    const SReplaceDialog& shown = dialogs.replaceDialogs[0];
    EXPECT_EQ(SReplaceDialog::RELINK_DEPENDENCY, shown.mode);
    EXPECT_EQ(samples, static_cast<std::int32_t>(shown.partition));
    EXPECT_EQ("Sample 1", Str(shown.name));
    EXPECT_EQ("program", Str(shown.secondText));
    EXPECT_EQ("Relink completed successfully.", LastStatus()) << Errors();
    EXPECT_EQ((std::vector<std::string>{PianoLink(0) + " Piano 1", Sample(3) + " Sample 4"}), Links(0, 0));

    // The dependency choice cancelled: nothing more is asked.
    dialogs.depAnswer = wxID_CANCEL;
    manager->GetFeatureHandler().Relink(SFileLocation(program, 0, 0));
    Settle();
    EXPECT_EQ(1u, dialogs.replaceDialogs.size());
}

TEST_F(ReplaceTest, RefusalsBeforeAnythingIsQueued)
{
    struct SCase {
        std::function<void()> request;
        const char* status;
    };
    const std::vector<SCase> cases = {
        {[&] { manager->GetFeatureHandler().RelinkTo(LocationList{SFileLocation(program, 0, 0)}, 2); },
         "Unable to relink: Incorrect dep index."},
        {[&] { manager->GetFeatureHandler().RelinkTo(LocationList{SFileLocation(program, 1, 9)}, 0); },
         "Unable to relink: Cannot find source file."},
        {[&] { manager->GetFeatureHandler().SubstituteNone(SFileLocation(samples, 1, 9)); },
         "Substitute failed: Unable to get source file information"},
    };
    for (const SCase& c : cases) {
        c.request();
        Settle();
        EXPECT_EQ(c.status, LastStatus());
    }
    EXPECT_TRUE(dialogs.replaceDialogs.empty());
    EXPECT_FALSE(manager->IsLocked());
}

// While a dialog is open every other request is refused as busy, and a
// disconnection closes the dialog.
TEST_F(ReplaceTest, RequestsWhileADialogIsOpenAreRefused)
{
    std::vector<std::string> statuses;
    dialogs.onReplace = [&](const SReplaceDialog&, SReplaceResult&) {
        manager->GetFeatureHandler().SubstituteNone(SFileLocation(samples, 0, 1));
        statuses.push_back(LastStatus());
        manager->GetFeatureHandler().RelinkTo(LocationList{SFileLocation(program, 0, 0)}, 0);
        statuses.push_back(LastStatus());
        return wxID_CANCEL;
    };
    manager->GetFeatureHandler().SubstituteNone(SFileLocation(samples, 0, 0));
    Settle();
    EXPECT_EQ((std::vector<std::string>{"Unable to Substitute: Instrument seems busy.",
                                        "Unable to relink: Instrument seems busy."}),
              statuses);
    EXPECT_EQ(1u, dialogs.replaceDialogs.size());
    EXPECT_EQ(CReplace::STATE_IDLE, Feature().GetState());

    dialogs.onReplace = [&](const SReplaceDialog&, SReplaceResult&) {
        Unplug(instrument.path);
        return wxID_CANCEL;
    };
    manager->GetFeatureHandler().SubstituteNone(SFileLocation(samples, 0, 0));
    Settle();
    EXPECT_EQ(1, dialogs.replaceCancels);
}

} // namespace
} // namespace Feature2Test
