// Bundles through the protocol manager's feature handler, against the
// simulated instrument: a selection uploaded with everything it depends on,
// and put back into the instrument in the bank the user chooses.
#include "feature_fixture.h"
#include "raw_zip.h"
#include "read_back_faults.h"

#include "kestor/filemanager/local_file.h"
#include "kestor/filestream/backup_tools.h"
#include "kestor/filemanager/partition.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"
#include "kestor/zip/archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <wx/filename.h>

namespace FeatureTest {
namespace {

using PmTest::Str;
using Kestor::FileManager::LocationList;
using Kestor::FileManager::SFileLocation;

class BundleTest : public CFeatureTest {
protected:
    const Kestor::Product::SPartition& Model(const wxString& name)
    {
        return Kestor::Product::GetCurrentProduct()->GetPartitionByName(name);
    }
    wxString BundlePath(const std::string& name, const wxString& partition = "Program")
    {
        return wxString((scratch / name).string()) + "." + Model(partition).GetBundleExtension();
    }
    // Programs 2 and 3 (bank 0, places 1 and 2) uploaded as the bundle "Two
    // programs"; its path.
    wxString UploadTwoPrograms(std::int32_t program)
    {
        const wxString bundle = BundlePath("Two programs");
        script.chosenPath = bundle;
        EXPECT_EQ(0u, manager->UploadBundle(LocationList{SFileLocation(program, 0, 1), SFileLocation(program, 0, 2)},
                                            0, "Two programs"));
        Settle();
        EXPECT_EQ("Bundle uploaded successfully.", LastStatus()) << ErrorsText();
        return bundle;
    }
    std::string Meta(const wxString& bundle)
    {
        const std::filesystem::path folder = scratch / ("meta" + std::to_string(++m_metas));
        Kestor::Zip::CArchive(bundle, nullptr).Extract(wxString(folder.string()));
        return ReadRawFile(folder / "meta.xml");
    }
    std::vector<VeskSim::SSimDep> Dependencies(const VeskSim::SInstrument& instrument, const std::string& partition,
                                                int bank, int slot)
    {
        std::vector<VeskSim::SSimDep> deps;
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            const auto& p = instrument.flash->Partitions().at(
                static_cast<std::size_t>(VeskSim::FindSimPartition(*instrument.flash, partition)));
            auto it = p.files.find({bank, slot});
            if (it != p.files.end())
                deps = it->second.deps;
        });
        return deps;
    }
    // Program 1 (bank 0, place 0) and what it uses uploaded as the bundle
    // of that name; its path.
    wxString UploadFirstProgram(const std::string& name)
    {
        const wxString bundle = BundlePath(name);
        script.chosenPath = bundle;
        EXPECT_EQ(
            0u, manager->UploadBundle(LocationList{SFileLocation(PartitionIndex("Program"), 0, 0)}, 0, name));
        Settle();
        EXPECT_EQ("Bundle uploaded successfully.", LastStatus()) << ErrorsText();
        return bundle;
    }
    // The bundle unpacked into the folder: its entries with their bytes
    // ("/" between folders), but the one of that name.
    std::vector<SRawEntry> UnpackedEntries(const wxString& bundle, const std::filesystem::path& folder,
                                           const std::string& without = std::string())
    {
        namespace fs = std::filesystem;
        EXPECT_EQ(0, Kestor::Zip::CArchive(bundle, nullptr).Extract(wxString(folder.string())));
        std::vector<SRawEntry> entries;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (const std::string name = fs::relative(e.path(), folder).generic_string();
                e.is_regular_file() && name != without)
                entries.emplace_back(name, ReadRawFile(e.path()));
        return entries;
    }
    // The bundle downloaded into the first place of the first bank of
    // programs, that bank not replaced, with the instrument's files read
    // again and the boxes, errors, status lines and transcript cleared first.
    void DownloadToFirstPlace(const VeskSim::SInstrument& instrument, const wxString& path)
    {
        manager->RefreshAll();
        Settle();
        script.boxes.clear();
        progress.errors.clear();
        callback.lines.clear();
        ClearTranscript(instrument.path);
        script.bundleChoice.bank = 0;
        script.bundleChoice.replaceBank = false;
        Kestor::FileManager::CLocalFileCollection files;
        files.AddFile(path);
        ASSERT_EQ(0u, manager->StartDownload(Kestor::FileManager::SDownloadTarget(
                                                 SFileLocation(PartitionIndex("Program"), 0, 0)),
                                             files, Kestor::FileManager::ICommand::REPLACE_ASK));
        Settle();
    }
    VeskSim::SSimPartition& SimSamples(const VeskSim::SInstrument& instrument)
    {
        return instrument.flash->Partitions().at(
            static_cast<std::size_t>(VeskSim::FindSimPartition(*instrument.flash, "Samp Lib")));
    }
    int m_metas = 0;
};

TEST_F(BundleTest, UploadThenDownloadIntoAnotherBankWithTheDependenciesRelinked)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const std::int32_t program = PartitionIndex("Program");
    const FlashSnapshot original = Snapshot(instrument);
    const wxString bundle = BundlePath("Program 1");
    script.chosenPath = bundle;
    ASSERT_EQ(0u, manager->UploadBundle(LocationList{SFileLocation(program, 0, 0)}, 0, "Program 1")) << ErrorsText();
    Settle();
    ASSERT_EQ("Bundle uploaded successfully.", LastStatus()) << ErrorsText();
    EXPECT_EQ(std::vector<std::string>{"Program Bundle Upload"}, script.choosers);
    const std::string meta = Meta(bundle);
    EXPECT_NE(std::string::npos, meta.find("<bundle version=\"1\" product=\"46\"")) << meta;
    EXPECT_NE(std::string::npos, meta.find("<file name=\"Program/Bank A/Program 1.vb4p\" depCnt=\"2\" "
                                           "dep0=\"Piano/Bank A/Piano 1.vklt\" dep1=\"Samp Lib/Bank A/Sample 1.vsmp4\"/>"))
        << meta;
    if (HasPython()) {
        int status = 0;
        const std::string out = RunZipScript("z=zipfile.ZipFile(sys.argv[1])\nassert z.testzip() is None\n"
                                             "print(sorted(z.namelist()))",
                                             Str(bundle), &status);
        EXPECT_EQ("['Piano/Bank A/Piano 1.vklt', 'Program/Bank A/Program 1.vb4p', 'Samp Lib/Bank A/Sample 1.vsmp4', "
                  "'meta.xml']\n",
                  out);
    }

    // Another instrument of the same model: without the program, and another
    // file where the sample was; the sample comes back elsewhere, and the
    // program, put into the other bank, is linked to it there.
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        instrument.flash->Partitions().at(static_cast<std::size_t>(program)).files.erase({0, 0});
        auto& samples = instrument.flash->Partitions().at(9).files;
        VeskSim::SSimFile other = samples.at({0, 1});
        other.name = "Other sample";
        other.data.push_back(7);
        other.size += 1;
        samples[{0, 0}] = other;
    });
    manager->RefreshAll();
    Settle();
    script.bundleChoice.bank = 1;
    script.bundleChoice.replaceBank = false;
    Kestor::FileManager::CLocalFileCollection files;
    files.AddFile(bundle);
    ASSERT_EQ(0u, manager->StartDownload(Kestor::FileManager::SDownloadTarget(SFileLocation(program, -1, -1)), files,
                                         Kestor::FileManager::ICommand::REPLACE_ASK));
    Settle();
    EXPECT_EQ("Bundle downloaded successfully.", LastStatus()) << ErrorsText();
    EXPECT_EQ(0, script.lastBundleDialog.location.bank) << "the bundle's source bank is offered";
    const FlashSnapshot after = Snapshot(instrument);
    ASSERT_TRUE(after.at("Program").count("1:0")) << Describe(after);
    EXPECT_TRUE(after.at("Program").at("1:0") == original.at("Program").at("0:0"));
    std::string sampleAt;
    for (const auto& [at, f] : after.at("Samp Lib"))
        if (f.name == "Sample 1" && f.data == original.at("Samp Lib").at("0:0").data)
            sampleAt = at;
    ASSERT_FALSE(sampleAt.empty()) << Describe(after);
    EXPECT_NE("0:0", sampleAt);
    const std::vector<VeskSim::SSimDep> deps = Dependencies(instrument, "Program", 1, 0);
    ASSERT_EQ(2u, deps.size());
    EXPECT_EQ("Piano 1", deps[0].name);
    EXPECT_EQ("Sample 1", deps[1].name);
    EXPECT_EQ(sampleAt, std::to_string(deps[1].bank) + ":" + std::to_string(deps[1].location));
}

// Every bank choice the download dialog offers works, all banks included.
TEST_F(BundleTest, EveryBankChoiceOfTheDownloadWorks)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const std::int32_t program = PartitionIndex("Program");
    const wxString bundle = UploadTwoPrograms(program);
    ASSERT_FALSE(HasFailure());
    std::vector<VeskSim::SSimPartition> start;
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { start = instrument.flash->Partitions(); });

    struct SCase {
        std::int32_t bank;
        bool replace;
        bool without; // the instrument does not hold the bundle's programs
        std::vector<std::string> programs; // the Program partition afterwards
        const char* status;
    };
    const char* done = "Bundle downloaded successfully.";
    const std::vector<SCase> cases = {
        // Added to bank 1 from its first slot on, beside what is there.
        {1, false, true, {"0:0 Program 1", "0:3 Program 4", "1:0 Program 2", "1:1 Program 3", "1:7 Program 9"}, done},
        // Added to the bank they came from, from the place the bundle was put on.
        {0, false, true, {"0:0 Program 1", "0:1 Program 2", "0:2 Program 3", "0:3 Program 4", "1:7 Program 9"}, done},
        // Bank 0 emptied first: the bundle's files at the places they came from.
        {0, true, false, {"0:1 Program 2", "0:2 Program 3", "1:7 Program 9"}, done},
        // All banks emptied first.
        {-2, true, false, {"0:1 Program 2", "0:2 Program 3"}, done},
        {-2, false, true, {"0:0 Program 1", "0:1 Program 2", "0:2 Program 3", "0:3 Program 4", "1:7 Program 9"}, done},
        // The instrument holds the same files already.
        {-1, false, false, {"0:0 Program 1", "0:1 Program 2", "0:2 Program 3", "0:3 Program 4", "1:7 Program 9"},
         "Instrument is up to date."},
    };
    for (const SCase& c : cases) {
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            instrument.flash->Partitions() = start;
            auto& files = instrument.flash->Partitions().at(static_cast<std::size_t>(program)).files;
            files[{1, 7}] = files.at({0, 3}); // something in the other bank too
            files[{1, 7}].name = "Program 9";
            if (c.without) {
                files.erase({0, 1});
                files.erase({0, 2});
            }
        });
        manager->RefreshAll();
        Settle();
        script.boxes.clear();
        script.answers = {wxID_YES};
        script.bundleChoice.bank = c.bank;
        script.bundleChoice.replaceBank = c.replace;
        Kestor::FileManager::CLocalFileCollection files;
        files.AddFile(bundle);
        ASSERT_EQ(0u, manager->StartDownload(Kestor::FileManager::SDownloadTarget(SFileLocation(program, 0, 0)), files,
                                             Kestor::FileManager::ICommand::REPLACE_ASK));
        Settle();
        const std::string text = "bank " + std::to_string(c.bank) + (c.replace ? " replaced" : " added");
        EXPECT_EQ(c.status, LastStatus()) << text << "\n" << ErrorsText();
        EXPECT_EQ(c.programs, FlashFiles(instrument, program)) << text;
        EXPECT_EQ(c.replace, script.Has("[Program Bundle Download] The entire contents of ")) << text;
        EXPECT_EQ(CBundle::STATE_IDLE, BundleFeature().GetState()) << text;
    }
}

// A command queued while the user answers the replace question takes the
// manager, so the downloads held under the lock cannot start: they go with
// the lock, the instrument is left as it was and ready, and the next
// download goes through.
TEST_F(BundleTest, ADownloadThatCannotStartLeavesTheInstrumentReady)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const std::int32_t program = PartitionIndex("Program");
    const wxString bundle = UploadTwoPrograms(program);
    ASSERT_FALSE(HasFailure());
    const FlashSnapshot before = Snapshot(instrument);
    auto download = [&] {
        script.boxes.clear();
        progress.errors.clear();
        script.answers = {wxID_YES};
        script.bundleChoice.bank = 0;
        script.bundleChoice.replaceBank = true;
        Kestor::FileManager::CLocalFileCollection files;
        files.AddFile(bundle);
        ASSERT_EQ(0u, manager->StartDownload(Kestor::FileManager::SDownloadTarget(SFileLocation(program, 0, 0)),
                                             files, Kestor::FileManager::ICommand::REPLACE_ASK));
        Settle();
    };
    bool refreshed = false;
    script.onQuestion = [&] {
        if (refreshed || !script.Has("[Program Bundle Download] The entire contents of "))
            return;
        refreshed = true;
        manager->RefreshAll();
        VeskTest::PumpPendingEvents();
    };
    download();
    script.onQuestion = nullptr;
    ASSERT_TRUE(refreshed);
    EXPECT_EQ("Unable to start processing.", LastStatus()) << ErrorsText();
    EXPECT_EQ(CBundle::STATE_IDLE, BundleFeature().GetState());
    EXPECT_FALSE(manager->IsLocked());
    EXPECT_TRUE(before == Snapshot(instrument)) << "nothing deleted, nothing sent";
    EXPECT_EQ(0u, manager->RefreshAll()) << Str(manager->GetErrorText());
    Settle();
    download();
    EXPECT_EQ("Bundle downloaded successfully.", LastStatus()) << ErrorsText();
    EXPECT_EQ((std::vector<std::string>{"0:1 Program 2", "0:2 Program 3"}), FlashFiles(instrument, program));
}

// Top files whose headers name one place (or none) all arrive, each at a
// free place of the chosen bank; when the bank cannot take them all, the
// download names the file it cannot place and sends nothing.
TEST_F(BundleTest, EveryTopFileArrivesWhenSeveralNameOnePlace)
{
    namespace fs = std::filesystem;
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const std::int32_t program = PartitionIndex("Program");
    const wxString uploaded = UploadTwoPrograms(program);
    ASSERT_FALSE(HasFailure());
    const FlashSnapshot original = Snapshot(instrument);
    std::vector<VeskSim::SSimPartition> start;
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { start = instrument.flash->Partitions(); });

    // The bundle again, with both programs' headers naming one place.
    auto variant = [&](const std::string& name, std::int32_t bank, std::int32_t location) {
        const fs::path folder = scratch / name;
        EXPECT_EQ(0, Kestor::Zip::CArchive(uploaded, nullptr).Extract(wxString(folder.string())));
        wxArrayString files;
        for (const auto& e : fs::recursive_directory_iterator(folder)) {
            if (!e.is_regular_file())
                continue;
            files.push_back(wxString(e.path().string()));
            if (e.path().extension() == ".vb4p")
                EXPECT_EQ(0u, Kestor::FileManager::Util::CreateTempCopy(files.back(), bank, location)) << e.path();
        }
        const wxString bundle = BundlePath(name);
        EXPECT_EQ(0, Kestor::Zip::CArchive(bundle, nullptr).Create(files, wxString(folder.string())));
        return bundle;
    };
    const wxString samePlace = variant("Same place", 0, 1);
    const wxString noPlace = variant("No place", -1, -1);

    struct SCase {
        const char* what;
        wxString bundle;
        std::int32_t bank;
        std::int32_t filledInBank1;        // slots of bank 1 taken beforehand
        std::vector<std::string> programs; // the Program partition afterwards; empty: refused
        std::string told;                  // the status, or what the refusal says
    };
    const char* done = "Bundle downloaded successfully.";
    const std::vector<SCase> cases = {
        {"one place, into bank 1", samePlace, 1, 0,
         {"0:0 Program 1", "0:3 Program 4", "1:0 Program 2", "1:1 Program 3"}, done},
        {"no place, into bank 1", noPlace, 1, 0, {"0:0 Program 1", "0:3 Program 4", "1:0 Program 2", "1:1 Program 3"},
         done},
        {"one place, into all banks", samePlace, -2, 0,
         {"0:0 Program 1", "0:1 Program 2", "0:2 Program 3", "0:3 Program 4"}, done},
        {"one place, into a bank with room for one", samePlace, 1, 15, {},
         "Unable to download Program 3.vb4p: Bank is too small for files\n[Bundle Download Failed] The bank \"Bank B\" "
         "is full."},
    };
    auto dataOf = [](const FlashSnapshot& snapshot, const std::string& name) {
        for (const auto& [at, f] : snapshot.at("Program"))
            if (f.name == name)
                return f.data;
        return VeskSim::Bytes();
    };
    for (const SCase& c : cases) {
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            instrument.flash->Partitions() = start;
            auto& files = instrument.flash->Partitions().at(static_cast<std::size_t>(program)).files;
            files.erase({0, 1});
            files.erase({0, 2});
            for (std::int32_t slot = 0; slot < c.filledInBank1; ++slot) {
                files[{1, slot}] = files.at({0, 3});
                files[{1, slot}].name = "Filler " + std::to_string(slot);
            }
        });
        manager->RefreshAll();
        Settle();
        const FlashSnapshot before = Snapshot(instrument);
        script.boxes.clear();
        progress.errors.clear();
        script.bundleChoice.bank = c.bank;
        script.bundleChoice.replaceBank = false;
        Kestor::FileManager::CLocalFileCollection files;
        files.AddFile(c.bundle);
        ASSERT_EQ(0u, manager->StartDownload(Kestor::FileManager::SDownloadTarget(SFileLocation(program, 0, 0)), files,
                                             Kestor::FileManager::ICommand::REPLACE_ASK));
        Settle();
        EXPECT_EQ(CBundle::STATE_IDLE, BundleFeature().GetState()) << c.what;
        if (c.programs.empty()) {
            EXPECT_NE(std::string::npos, (LastStatus() + "\n" + ErrorsText()).find(c.told))
                << c.what << "\n" << LastStatus() << "\n" << ErrorsText();
            EXPECT_TRUE(before == Snapshot(instrument)) << c.what << ": nothing sent";
            continue;
        }
        EXPECT_EQ(c.told, LastStatus()) << c.what << "\n" << ErrorsText();
        EXPECT_EQ(c.programs, FlashFiles(instrument, program)) << c.what;
        // Each program arrived whole, wherever it went.
        for (const char* name : {"Program 2", "Program 3"})
            EXPECT_TRUE(dataOf(original, name) == dataOf(Snapshot(instrument), name)) << c.what << ": " << name;
    }
}

// Bundles that are damaged, of another model or whose meta file reaches
// outside are refused before anything changes.
TEST_F(BundleTest, BundlesThatCannotBeUsedAreRefused)
{
    namespace fs = std::filesystem;
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const std::int32_t program = PartitionIndex("Program");
    const wxString bundle = UploadFirstProgram("Good");
    const fs::path unpacked = scratch / "unpacked";
    const std::vector<SRawEntry> payloads = UnpackedEntries(bundle, unpacked, "meta.xml");
    const std::string meta = ReadRawFile(unpacked / "meta.xml");
    auto variant = [&](const std::string& name, const std::string& newMeta,
                       std::vector<SRawEntry> extra = {}) {
        std::vector<SRawEntry> entries = payloads;
        entries.emplace_back("meta.xml", newMeta);
        entries.insert(entries.end(), extra.begin(), extra.end());
        const wxString path = BundlePath(name);
        WriteRawFile(Str(path), BuildRawZip(entries));
        return path;
    };
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = meta;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // The instrument without the program, so a download would change it.
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        instrument.flash->Partitions().at(static_cast<std::size_t>(program)).files.erase({0, 0});
    });
    manager->RefreshAll();
    Settle();
    const FlashSnapshot before = Snapshot(instrument);
    struct SCase {
        std::string what;
        wxString bundle;
        std::string told;
    };
    std::string damaged = ReadRawFile(Str(bundle));
    damaged[damaged.size() / 3] ^= 0x33;
    WriteRawFile(scratch / "damaged.vb4pbundle", damaged);
    const std::vector<SCase> cases = {
        {"a meta name outside the bundle", variant("Outside", replaced("Samp Lib/Bank A/Sample 1.vsmp4", "../../x")),
         "[Bundle Download Failed] An error occured loading program bundle meta data from"},
        {"a newer bundle", variant("Newer", replaced("version=\"1\"", "version=\"2\"")),
         "The bundle version (v2) is not supported."},
        {"another model's bundle", variant("Other", replaced("product=\"46\"", "product=\"47\"")),
         "[Bundle Download Failed] The bundle was uploaded from a "},
        {"a listed file missing", variant("Missing", replaced("Sample 1.vsmp4", "Sample 9.vsmp4")),
         "does not exist.\n\nThis is caused by a mismatch between Bundle meta data and actual content."},
        {"an entry outside the folder", variant("Evil", meta, {{"../evil.vb4p", "x"}}),
         "[Bundle Download Failed] Unable to extract program bundle "},
        {"damaged bytes", wxString((scratch / "damaged.vb4pbundle").string()),
         "[Bundle Download Failed] Unable to extract program bundle "},
    };
    for (const SCase& c : cases) {
        progress.errors.clear();
        Kestor::FileManager::CLocalFileCollection files;
        files.AddFile(c.bundle);
        ASSERT_EQ(0u, manager->StartDownload(Kestor::FileManager::SDownloadTarget(SFileLocation(program, 0, 0)), files,
                                             Kestor::FileManager::ICommand::REPLACE_ASK));
        Settle();
        EXPECT_NE(std::string::npos, ErrorsText().find(c.told)) << c.what << "\n" << ErrorsText();
        EXPECT_TRUE(before == Snapshot(instrument)) << c.what;
        EXPECT_EQ(CBundle::STATE_IDLE, BundleFeature().GetState()) << c.what;
        EXPECT_FALSE(fs::exists(scratch / "evil.vb4p"));
    }
}

// Updating a bundle reuses what it holds unchanged, except the files of
// partitions that count files, which always come again.
TEST_F(BundleTest, AnUpdateReusesTheSoundsTheBundleHolds)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const std::int32_t program = PartitionIndex("Program");
    const wxString bundle = BundlePath("Update");
    script.chosenPath = bundle;
    ASSERT_EQ(0u, manager->UploadBundle(LocationList{SFileLocation(program, 0, 0)}, 0, "Update"));
    Settle();
    ASSERT_EQ("Bundle uploaded successfully.", LastStatus()) << ErrorsText();
    const std::string first = Meta(bundle);
    callback.lines.clear();
    script.answers = {wxID_YES};
    ASSERT_EQ(0u, manager->UploadBundle(LocationList{SFileLocation(program, 0, 0)}, 0, "Update"));
    Settle();
    EXPECT_EQ("Bundle uploaded successfully.", LastStatus()) << ErrorsText();
    EXPECT_TRUE(script.Has("[Program Bundle Upload] A Program Bundle with this file name already exists."));
    EXPECT_TRUE(HasStatus("Verifying bundle..."));
    EXPECT_TRUE(HasStatus("Uploading Program 1..."));
    EXPECT_FALSE(HasStatus("Uploading Piano 1...")) << "reused";
    EXPECT_FALSE(HasStatus("Uploading Sample 1...")) << "reused";
    EXPECT_EQ(first, Meta(bundle));
}

// An update finds the sounds a bundle holds under the names their upload gave
// them: a name that had to be made safe for a folder is reused, not uploaded
// again, and a name that climbs out of folders is looked up inside the
// bundle's own folder, never where it would lead (a copy of the sound planted
// there is left alone).
TEST_F(BundleTest, AnUpdateFindsSoundsWhoseNamesWereMadeSafe)
{
    namespace fs = std::filesystem;
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const std::int32_t program = PartitionIndex("Program");
    const std::int32_t piano = PartitionIndex("Piano");
    // An update unpacks the bundle into the feature's working folder, which
    // lies beside this test's folder: from the piano bank's folder there,
    // three levels up and into this test's folder.
    const fs::path work(BundleFeature().GetTempFolder().ToStdString());
    const std::string here = scratch.Path().filename().string();
    ASSERT_EQ(fs::relative(scratch.Path(), work / "Piano" / "Bank A").generic_string(), "../../../" + here);
    struct SCase {
        std::string name; // of the piano sound that Program 1 uses
        std::string kept; // its place in the bundle
    };
    const SCase cases[] = {
        {"Piano: 1/2", "Piano/Bank A/Piano_ 1_2.vklt"},
        // "/" and ".." become "_" and "__".
        {"../../../" + here + "/Escaped", "Piano/Bank A/_________" + here + "_Escaped.vklt"},
    };
    int round = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            auto& partitions = instrument.flash->Partitions();
            partitions.at(static_cast<std::size_t>(piano)).files.at({0, 0}).name = c.name;
            partitions.at(static_cast<std::size_t>(program)).files.at({0, 0}).deps.at(0).name = c.name;
        });
        manager->RefreshAll();
        Settle();
        const std::string name = "Safe names " + std::to_string(++round);
        const wxString bundle = BundlePath(name);
        script.chosenPath = bundle;
        ASSERT_EQ(0u, manager->UploadBundle(LocationList{SFileLocation(program, 0, 0)}, 0, name));
        Settle();
        ASSERT_EQ("Bundle uploaded successfully.", LastStatus()) << ErrorsText();
        const std::string first = Meta(bundle);
        ASSERT_NE(std::string::npos, first.find("dep0=\"" + c.kept + "\"")) << first;
        // The sound as the bundle holds it, also where the climbing name leads.
        const fs::path unpacked = scratch / ("meta" + std::to_string(m_metas));
        const std::string sound = ReadRawFile(unpacked / c.kept);
        ASSERT_FALSE(sound.empty());
        const fs::path planted = scratch / "Escaped.vklt";
        WriteRawFile(planted, sound);

        callback.lines.clear();
        script.answers = {wxID_YES};
        ASSERT_EQ(0u, manager->UploadBundle(LocationList{SFileLocation(program, 0, 0)}, 0, name));
        Settle();
        EXPECT_EQ("Bundle uploaded successfully.", LastStatus()) << ErrorsText();
        EXPECT_TRUE(HasStatus("Uploading Program 1..."));
        std::vector<std::string> told;
        for (const std::string& line : callback.lines)
            if (line.find(c.name) != std::string::npos)
                told.push_back(line);
        EXPECT_EQ(told, std::vector<std::string>{}) << "the sound is reused";
        EXPECT_EQ(first, Meta(bundle));
        EXPECT_EQ(sound, ReadRawFile(scratch / ("meta" + std::to_string(m_metas)) / c.kept));
        EXPECT_EQ(sound, ReadRawFile(planted));
    }
}

// A selection whose dependency points at an empty place: with one file the
// upload ends; with two the user may leave that file out.
TEST_F(BundleTest, MissingDependenciesOfAnUpload)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const std::int32_t program = PartitionIndex("Program");
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { instrument.flash->Partitions().at(9).files.erase({0, 0}); });
    manager->RefreshAll();
    Settle();
    script.chosenPath = BundlePath("Broken");
    ASSERT_EQ(0u, manager->UploadBundle(LocationList{SFileLocation(program, 0, 0)}, -1, wxString()));
    Settle();
    EXPECT_EQ("Bundle Upload Cancelled", LastStatus());
    EXPECT_NE(std::string::npos, ErrorsText().find("[Bundle Upload Failed] The program \"Program 1\" cannot find 1 of its"))
        << ErrorsText();
    EXPECT_FALSE(wxFileName::FileExists(script.chosenPath));

    script.chosenPath = BundlePath("Partly");
    script.answers = {wxID_YES};
    ASSERT_EQ(0u, manager->UploadBundle(LocationList{SFileLocation(program, 0, 0), SFileLocation(program, 0, 1)}, 0,
                                        "Partly"));
    Settle();
    EXPECT_EQ("Bundle uploaded successfully.", LastStatus()) << ErrorsText();
    const std::string meta = Meta(script.chosenPath);
    EXPECT_EQ(std::string::npos, meta.find("Program 1.vb4p")) << meta;
    EXPECT_NE(std::string::npos, meta.find("Program 2.vb4p")) << meta;
}

// The download of a bundle with the working folders on each disk of EDisk,
// its files dated on odd seconds (which FAT keeps to two): every file
// reaches the instrument with its content and the date the bundle gives it,
// whatever the disk kept of the unpacked file's.
class BundleOnEveryDiskTest : public COnEveryDisk<BundleTest> {
protected:
    // The instrument without Program 1 and the sample it uses, so that a
    // download of its bundle (UploadFirstProgram) would change it.
    void WithoutFirstProgram(const VeskSim::SInstrument& instrument)
    {
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            instrument.flash->Partitions()
                .at(static_cast<std::size_t>(PartitionIndex("Program")))
                .files.erase({0, 0});
            SimSamples(instrument).files.erase({0, 0});
        });
    }
    // A download refused before anything was sent: the instrument as it
    // was, no file made on it, the job ended and the file manager free.
    void ExpectNothingSent(const VeskSim::SInstrument& instrument, const FlashSnapshot& before)
    {
        EXPECT_TRUE(before == Snapshot(instrument)) << "nothing sent";
        const std::vector<std::string> sent = Transcript(instrument.path);
        EXPECT_EQ(0, std::count(sent.begin(), sent.end(), "> 12:10")) << "no file created";
        EXPECT_EQ(CBundle::STATE_IDLE, BundleFeature().GetState());
        EXPECT_FALSE(manager->IsLocked());
    }
};

TEST_P(BundleOnEveryDiskTest, ADownloadGivesEveryFileTheDateOfTheBundle)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const std::int32_t program = PartitionIndex("Program");
    // Program 1 and the piano and the sample it uses, on odd seconds.
    std::map<std::string, std::int64_t> dates;
    std::map<std::string, VeskSim::Bytes> contents;
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        for (const char* name : {"Program", "Piano", "Samp Lib"}) {
            auto& partition = instrument.flash->Partitions().at(
                static_cast<std::size_t>(VeskSim::FindSimPartition(*instrument.flash, name)));
            VeskSim::SSimFile& file = partition.files.at({0, 0});
            file.date |= 1;
            dates[file.name] = file.date;
            contents[file.name] = file.data;
        }
    });
    ASSERT_EQ(3u, dates.size());
    manager->RefreshAll();
    Settle();
    const wxString bundle = BundlePath("Odd seconds");
    script.chosenPath = bundle;
    ASSERT_EQ(0u, manager->UploadBundle(LocationList{SFileLocation(program, 0, 0)}, 0, "Odd seconds"));
    Settle();
    ASSERT_EQ("Bundle uploaded successfully.", LastStatus()) << ErrorsText();

    const auto temporary = WorkIn(instrument, disk.Path());
    ASSERT_EQ(0u, Str(BundleFeature().GetTempFolder()).rfind(disk.Path().string(), 0))
        << Str(BundleFeature().GetTempFolder());
    Wipe(instrument);
    manager->RefreshAll();
    Settle();
    script.bundleChoice.bank = 0;
    script.bundleChoice.replaceBank = false;
    Kestor::FileManager::CLocalFileCollection files;
    files.AddFile(bundle);
    ASSERT_EQ(0u, manager->StartDownload(Kestor::FileManager::SDownloadTarget(SFileLocation(program, -1, -1)),
                                         files, Kestor::FileManager::ICommand::REPLACE_ASK));
    Settle();
    EXPECT_EQ("Bundle downloaded successfully.", LastStatus()) << ErrorsText();
    std::map<std::string, std::int64_t> arrived;
    for (const auto& [partition, onInstrument] : Snapshot(instrument))
        for (const auto& [at, file] : onInstrument)
            if (dates.count(file.name)) {
                arrived[file.name] = file.date;
                EXPECT_TRUE(file.data == contents[file.name]) << file.name;
            }
    EXPECT_EQ(dates, arrived);
    EXPECT_EQ(CBundle::STATE_IDLE, BundleFeature().GetState());
}

// A bundle whose program or sample fails its header's checksum (the
// bundle's own checksums made anew), with the working folders on the disk:
// the download names the file and sends nothing, whatever it would replace;
// the same bundle whole downloads.
TEST_P(BundleOnEveryDiskTest, ADownloadOfADamagedFileIsRefusedBeforeAnythingIsSent)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const wxString bundle = UploadFirstProgram("Whole");
    ASSERT_FALSE(HasFailure());
    const std::vector<SRawEntry> entries = UnpackedEntries(bundle, scratch / "unpacked");
    const auto temporary = WorkIn(instrument, disk.Path());
    WithoutFirstProgram(instrument);
    const FlashSnapshot before = Snapshot(instrument);
    struct SCase {
        const char* what;
        std::string entry; // the damaged one
        std::function<void(std::string&)> damage;
    };
    const SCase cases[] = {
        {"a byte of the program's content", "Program/Bank A/Program 1.vb4p",
         [](std::string& data) { data[data.size() * 3 / 4] ^= 0x5A; }},
        {"the program's last byte", "Program/Bank A/Program 1.vb4p",
         [](std::string& data) { data.back() ^= 0x5A; }},
        {"the sample cut to half its length", "Samp Lib/Bank A/Sample 1.vsmp4",
         [](std::string& data) { data.resize(data.size() / 2); }},
    };
    int round = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SRawEntry> damaged = entries;
        const auto it = std::find_if(damaged.begin(), damaged.end(),
                                     [&](const SRawEntry& entry) { return entry.name == c.entry; });
        ASSERT_NE(damaged.end(), it);
        c.damage(it->data);
        const wxString path = BundlePath("Damaged " + std::to_string(++round));
        WriteRawFile(Str(path), BuildRawZip(damaged));
        DownloadToFirstPlace(instrument, path);
        EXPECT_EQ("Unable to download program bundle " + Str(path), LastStatus()) << ErrorsText();
        EXPECT_EQ(
            std::vector<std::string>{"[Bundle Download Failed] The bundle " + Str(path) +
                                     " cannot be downloaded; nothing was sent to the instrument.\n\nThe "
                                     "archive entry \"" +
                                     c.entry +
                                     "\" is damaged: its content does not match the checksum of its "
                                     "header.\n"},
            progress.errors);
        ExpectNothingSent(instrument, before);
    }
    DownloadToFirstPlace(instrument, bundle);
    EXPECT_EQ("Bundle downloaded successfully.", LastStatus()) << ErrorsText();
    const FlashSnapshot after = Snapshot(instrument);
    EXPECT_TRUE(after.at("Program").count("0:0")) << Describe(after);
}

// The program of a bundle and the sample it uses, held by the instrument
// not whole, the working folders on the disk: their first halves with
// status word 1 (as a pulled cable leaves them), whole bytes with status 2,
// or their first halves with status 0 (as an instrument that gives no
// status word lists them). The download replaces both (asking nothing where
// the status word says the file is not whole) and is told complete with
// both whole on the instrument, as the bundle holds them.
TEST_P(BundleOnEveryDiskTest, ADownloadOverAHalfWrittenProgramAndSampleReplacesThem)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const std::int32_t program = PartitionIndex("Program");
    const wxString bundle = UploadFirstProgram("Whole");
    ASSERT_FALSE(HasFailure());
    const auto temporary = WorkIn(instrument, disk.Path());
    std::vector<VeskSim::SSimPartition> original;
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { original = instrument.flash->Partitions(); });
    const FlashSnapshot before = Snapshot(instrument);
    struct SCase {
        const char* what;
        std::function<void(VeskSim::SSimFile&)> change;
        bool asked; // whether the replace is asked about
    };
    const SCase cases[] = {
        {"their first halves, status 1", [](VeskSim::SSimFile& f) { LeaveFirstHalf(f, 1); }, false},
        {"whole, status 2", [](VeskSim::SSimFile& f) { f.status = 2; }, false},
        {"their first halves, status 0", [](VeskSim::SSimFile& f) { LeaveFirstHalf(f, 0); }, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            instrument.flash->Partitions() = original;
            for (VeskSim::SSimFile* f :
                 {&instrument.flash->Partitions().at(static_cast<std::size_t>(program)).files.at({0, 0}),
                  &SimSamples(instrument).files.at({0, 0})}) {
                f->checksumKept = false;
                c.change(*f);
            }
        });
        ASSERT_NE("", NotInOrder(instrument));
        script.answers = {wxID_YES, wxID_YES};
        DownloadToFirstPlace(instrument, bundle);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ("Bundle downloaded successfully.", LastStatus()) << ErrorsText();
        std::vector<std::string> questions;
        for (const std::string& box : script.boxes)
            if (box.find("does already exist in instrument") != std::string::npos)
                questions.push_back(box);
        EXPECT_EQ(c.asked ? 2u : 0u, questions.size()) << ErrorsText();
        EXPECT_EQ("", NotInOrder(instrument));
        EXPECT_EQ(Describe(before), Describe(Snapshot(instrument)));
        EXPECT_TRUE(before == Snapshot(instrument)) << "both as the bundle holds them";
        EXPECT_EQ(CBundle::STATE_IDLE, BundleFeature().GetState());
    }
}

// The disk of the working folders fails as the download checks the files
// it unpacked, before anything is sent: the first read of the first file
// checked fails once (a stick's contact that comes back), everything on the
// disk is removed then (as on a stick pulled), or, where the disk is a file
// system mounted for the test, it is unmounted then. The download names
// that file and the system's reason and sends nothing; the bundle
// downloads whole while the disk stays.
TEST_P(BundleOnEveryDiskTest, ADiskThatFailsWhileTheFilesAreCheckedIsNamedWithTheSystemsReason)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const wxString bundle = UploadFirstProgram("Whole");
    ASSERT_FALSE(HasFailure());
    const auto temporary = WorkIn(instrument, disk.Path());
    const std::string working = Str(BundleFeature().GetTempFolder());
    ASSERT_EQ(0u, working.rfind(disk.Path().string() + "/", 0)) << working;
    WithoutFirstProgram(instrument);
    auto download = [&] { DownloadToFirstPlace(instrument, bundle); };
    VeskTest::CFailsOnce fault;
    // The download, the disk failing so as the check opens its first file.
    auto downloadFailing = [&](const VeskTest::CFailsOnce::SFault& failing, const std::string& reason) {
        const FlashSnapshot before = Snapshot(instrument);
        fault.Arm(working, failing);
        download();
        const std::string struck = fault.Struck();
        ASSERT_FALSE(struck.empty()) << "no file was checked";
        EXPECT_EQ("Unable to download program bundle " + Str(bundle), LastStatus()) << ErrorsText();
        EXPECT_EQ(std::vector<std::string>{"[Bundle Download Failed] The bundle " + Str(bundle) +
                                           " cannot be downloaded; nothing was sent to the instrument.\n\n"
                                           "Unable to read " +
                                           struck + ": " + reason + "\n"},
                  progress.errors);
        ExpectNothingSent(instrument, before);
    };
    using EAt = VeskTest::CFailsOnce::EAt;
    {
        SCOPED_TRACE("a read fails once");
        downloadFailing({}, "Input/output error");
    }
    {
        SCOPED_TRACE("everything on the disk removed");
        VeskTest::CFailsOnce::SFault removed;
        removed.at = EAt::Nothing;
        removed.action = [&](const std::string&) {
            for (const auto& entry : std::filesystem::directory_iterator(disk.Path()))
                std::filesystem::remove_all(entry.path());
        };
        downloadFailing(removed, "No such file or directory");
    }
    download();
    EXPECT_EQ("Bundle downloaded successfully.", LastStatus()) << ErrorsText();
    EXPECT_TRUE(Snapshot(instrument).at("Program").count("0:0"));
    if (disk.IsMount()) {
        SCOPED_TRACE("the disk unmounted");
        WithoutFirstProgram(instrument);
        VeskTest::CFailsOnce::SFault pulled;
        pulled.at = EAt::Nothing;
        pulled.action = [&](const std::string&) { disk.Pull(); };
        downloadFailing(pulled, "No such file or directory");
    }
}

INSTANTIATE_TEST_SUITE_P(Local, BundleOnEveryDiskTest, ::testing::Values(EDisk::Local));
INSTANTIATE_TEST_SUITE_P(Fat32, BundleOnEveryDiskTest, ::testing::Values(EDisk::Fat32));
INSTANTIATE_TEST_SUITE_P(Exfat, BundleOnEveryDiskTest, ::testing::Values(EDisk::Exfat));
INSTANTIATE_TEST_SUITE_P(Ntfs, BundleOnEveryDiskTest, ::testing::Values(EDisk::Ntfs));

} // namespace
} // namespace FeatureTest
