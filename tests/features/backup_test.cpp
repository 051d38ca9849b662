// Backup and restore of a whole instrument through the protocol manager's
// feature handler, against the simulated instrument.
#include "feature_fixture.h"
#include "raw_zip.h"
#include "read_back_faults.h"
#include "test_mounts.h"

#include "kestor/base/safe_file_writer.h"
#include "kestor/features/backup_meta.h"
#include "kestor/filestream/backup_tools.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"
#include "kestor/zip/archive.h"

#include <gtest/gtest.h>
#include <wx/filename.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace FeatureTest {
namespace {

using PmTest::Str;
using VeskTest::CExfatStick;
using VeskTest::CFatStick;
using VeskTest::CMountedFolder;
using VeskTest::CNtfsFolder;
using VeskTest::CReadOnlyFolder;
using VeskTest::CSmallDisk;

// A byte half way through the content of the instrument file at the path,
// past its header (44 bytes).
std::uintmax_t MiddleOfContent(const std::string& path)
{
    constexpr std::uintmax_t kHeaderBytes = 44;
    return (std::filesystem::file_size(path) + kHeaderBytes) / 2;
}

class BackupTest : public CFeatureTest {
protected:
    // Texts of the program and of the file system in UTF-8.
    struct SUtf8 {
        SUtf8() : ok(std::setlocale(LC_ALL, "C.UTF-8") != nullptr) {}
        ~SUtf8() { std::setlocale(LC_ALL, was.c_str()); }
        std::string was = std::setlocale(LC_ALL, nullptr);
        bool ok;
    };
    wxString ArchivePath(const std::string& name = "Backup 1")
    {
        return wxString((scratch / name).string()) + "." + Kestor::Product::GetCurrentProduct()->GetBackupExtension();
    }
    void RunBackup(const wxString& path)
    {
        script.chosenPath = path;
        ASSERT_EQ(0u, manager->Backup()) << ErrorsText();
        Settle();
    }
    // The backup into the archive at the path, what was told before
    // forgotten, an archive there replaced (the question answered OK).
    void RunBackupAnew(const wxString& path)
    {
        script.boxes.clear();
        progress.errors.clear();
        callback.lines.clear();
        script.answers = {wxID_OK};
        RunBackup(path);
    }
    void RunRestore(const wxString& path)
    {
        script.chosenPath = path;
        ASSERT_EQ(0u, manager->RestoreAsk()) << ErrorsText();
        Settle();
    }
    // The instrument wiped and the archive restored: it holds what is
    // expected (with the files' dates, unless the archive was packed again
    // by a tool that gave them times of its own).
    void ExpectRestored(const VeskSim::SInstrument& instrument, const wxString& archive,
                        const FlashSnapshot& expected, bool dated = true)
    {
        Wipe(instrument);
        RunRestore(archive);
        EXPECT_EQ("Restore completed successfully.", LastStatus()) << ErrorsText();
        EXPECT_EQ(Describe(expected), Describe(Snapshot(instrument)));
        auto undated = [&](FlashSnapshot snapshot) {
            for (auto& [partition, files] : snapshot)
                for (auto& [at, file] : files)
                    file.date = dated ? file.date : 0;
            return snapshot;
        };
        EXPECT_TRUE(undated(expected) == undated(Snapshot(instrument))) << "every file byte for byte";
    }
    // The instrument as it is now, backed up, wiped and restored: every file
    // comes back.
    void ExpectBackedUpWhole(const VeskSim::SInstrument& instrument)
    {
        ASSERT_EQ(0u, manager->RefreshAll());
        Settle();
        const FlashSnapshot before = Snapshot(instrument);
        const wxString archive = ArchivePath();
        RunBackup(archive);
        ASSERT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
        ExpectRestored(instrument, archive, before);
    }
    // An instrument of model 46 filled by the simulator, every partition
    // matched by name (dated, its names unique), connected and read.
    VeskSim::SInstrument ConnectMatchedByName()
    {
        VeskSim::SInstrumentSpec spec;
        spec.productId = 46;
        const VeskSim::SInstrument instrument =
            Connect(spec, [](VeskSim::SInstrument& i, VeskSim::CSimDevice&) {
                VeskSim::Populate(*i.flash, 46, {});
                for (VeskSim::SSimPartition& p : i.flash->Partitions()) {
                    VeskSim::SetFlagByte(p, 9, true);
                    VeskSim::SetFlagByte(p, 7, false);
                }
            });
        EXPECT_EQ(0u, manager->RefreshAll());
        Settle();
        return instrument;
    }
    // Programs of those names in the second bank from that slot on, each a
    // copy of the first program with a byte of its own.
    void AddPrograms(const VeskSim::SInstrument& instrument, std::initializer_list<const char*> names,
                     std::int32_t slot)
    {
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            auto& programs = SimPartition(instrument, "Program").files;
            VeskSim::SSimFile f = programs.at({0, 0});
            int seed = 0;
            for (const char* name : names) {
                f.name = name;
                f.data[100] = static_cast<std::uint8_t>(++seed);
                programs[{1, slot++}] = f;
            }
        });
    }
    // Two organ presets named "Same" (at slot 9 of both banks) where names
    // are unique: the librarian keeps one of them.
    void ListTwoOfOneName(const VeskSim::SInstrument& instrument)
    {
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            auto& presets = SimPartition(instrument, "Organ Preset").files;
            VeskSim::SSimFile f = presets.at({0, 0});
            f.name = "Same";
            f.data[100] = 1;
            presets[{0, 9}] = f;
            f.data[100] = 2;
            presets[{1, 9}] = f;
        });
        ASSERT_EQ(0u, manager->RefreshAll());
        Settle();
    }
    // The simulator's partition of that name.
    VeskSim::SSimPartition& SimPartition(const VeskSim::SInstrument& instrument, const std::string& name)
    {
        return instrument.flash->Partitions().at(static_cast<std::size_t>(VeskSim::FindSimPartition(*instrument.flash, name)));
    }
    // Moves files inside a simulated partition: {from slot, to slot} of bank 0 ("bank:slot" keys).
    void Rearrange(const VeskSim::SInstrument& instrument, const std::string& partition,
                   const std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>>& moves)
    {
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            auto& files = SimPartition(instrument, partition).files;
            std::map<std::pair<std::int32_t, std::int32_t>, VeskSim::SSimFile> moved;
            for (const auto& [from, to] : moves) {
                moved[to] = files.at(from);
                files.erase(from);
            }
            for (auto& [at, f] : moved)
                files[at] = f;
        });
    }
    // The archive's entries and the extra ones, in a new archive beside it.
    std::filesystem::path WithEntries(const wxString& archive, const std::vector<SRawEntry>& extra)
    {
        return Rewritten(
            archive, [](const std::string& name) { return name; }, extra);
    }
    // The archive as another tool packs it again: each entry renamed (an
    // empty name leaves it out), and the extra ones, in a new archive beside it.
    std::filesystem::path Rewritten(const wxString& archive,
                                    const std::function<std::string(const std::string&)>& rename,
                                    const std::vector<SRawEntry>& extra = {})
    {
        std::vector<SRawEntry> entries;
        for (SRawEntry& entry : RawEntries(archive))
            if (entry.name = rename(entry.name); !entry.name.empty())
                entries.push_back(entry);
        entries.insert(entries.end(), extra.begin(), extra.end());
        return Packed(entries);
    }
    // The archive's entries with their bytes, sorted by name.
    std::vector<SRawEntry> RawEntries(const wxString& archive)
    {
        std::vector<SRawEntry> entries;
        for (const std::string& name : Entries(archive))
            entries.emplace_back(name, ReadRawFile(scratch / ("entries" + std::to_string(m_made)) / name));
        return entries;
    }
    // The entries packed by another tool (checksums of its own), in a new
    // archive beside the others.
    std::filesystem::path Packed(const std::vector<SRawEntry>& entries)
    {
        const std::filesystem::path out =
            scratch / ("raw" + std::to_string(++m_made) + "." +
                       Str(Kestor::Product::GetCurrentProduct()->GetBackupExtension()));
        WriteRawFile(out, BuildRawZip(entries));
        return out;
    }
    // The modification time (seconds since 1970) of each file the archive
    // unpacks, by entry name.
    std::map<std::string, std::int64_t> EntryTimes(const wxString& archive)
    {
        std::map<std::string, std::int64_t> times;
        for (const std::string& name : Entries(archive)) {
            struct stat status {};
            if (::stat((scratch / ("entries" + std::to_string(m_made)) / name).c_str(), &status) == 0)
                times[name] = status.st_mtime;
        }
        return times;
    }
    // The names of the archive's entries, sorted (unpacked where names keep their case).
    std::vector<std::string> Entries(const wxString& archive)
    {
        namespace fs = std::filesystem;
        const fs::path unpacked = scratch / ("entries" + std::to_string(++m_made));
        EXPECT_EQ(0, Kestor::Zip::CArchive(archive, nullptr).Extract(wxString(unpacked.string())));
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(unpacked))
            if (e.is_regular_file())
                names.push_back(fs::relative(e.path(), unpacked).string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The unplugged instrument plugged in, every partition read.
    void PlugIn(const VeskSim::SInstrument& instrument)
    {
        sim.Plug(instrument.path);
        Settle();
        ASSERT_TRUE(manager->IsConnected());
        ASSERT_EQ(0u, manager->RefreshAll());
        Settle();
    }
    std::size_t CreatesSinceClear()
    {
        const std::vector<std::string> lines = Transcript();
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), "> 12:10"));
    }
    // Whether anything of the archive can be found outside the folders the
    // test made.
    std::vector<std::string> Tree(const std::filesystem::path& folder)
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // The backup ended as the files of the instrument could not be written
    // into its working folder: its status text and its box begin with what
    // failed there.
    void ExpectWorkingFolderFailure(const std::string& failed)
    {
        EXPECT_EQ(0u, LastStatus().rfind("Backup not completed: " + failed, 0)) << LastStatus();
        EXPECT_EQ(0u,
                  ErrorsText().rfind("[Backup Failed] The files of the instrument cannot be written into the "
                                     "working folder of the backup.\n\n" +
                                         failed,
                                     0))
            << ErrorsText();
    }
    // An archive for an update to fail on: the backup of the instrument,
    // without "meta.xml" (so that the update takes nothing of it out of
    // the working folder), its bytes, and the entry of its last sample.
    struct SUpdated {
        wxString archive;
        std::string older;
        std::string lastSample;
    };
    SUpdated ArchiveToUpdate()
    {
        RunBackup(ArchivePath("Made"));
        EXPECT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
        SUpdated made;
        made.archive = wxString(Rewritten(ArchivePath("Made"), [](const std::string& name) {
                                    return name == "meta.xml" ? "" : name;
                                }).string());
        made.older = ReadRawFile(Str(made.archive));
        for (const std::string& entry : Entries(made.archive))
            if (entry.rfind("Samp Lib/Bank A/Sample 4.", 0) == 0)
                made.lastSample = entry;
        EXPECT_FALSE(made.lastSample.empty());
        return made;
    }
    int m_made = 0;
};

// Programs become matched by name (dated, unique names): their places are
// planned as moves and swaps instead of being downloaded again.
void MatchPrograms(VeskSim::SInstrument& instrument, VeskSim::CSimDevice&)
{
    VeskSim::Populate(*instrument.flash, 46, {});
    auto& program = instrument.flash->Partitions().at(
        static_cast<std::size_t>(VeskSim::FindSimPartition(*instrument.flash, "Program")));
    VeskSim::SetFlagByte(program, 9, true);
}

TEST_F(BackupTest, BackupThenRestoreOntoAWipedInstrumentGivesBackEveryFile)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const FlashSnapshot before = Snapshot(instrument);
    ASSERT_GE(before.size(), 5u) << "several partitions";
    const wxString archive = ArchivePath();
    // The program that writes the backup names its version and build (the
    // application sets them at start-up).
    const SUtf8 utf8; // the statuses in UTF-8
    ASSERT_TRUE(utf8.ok);
    const std::int32_t version = GetProgramVersion();
    const std::int32_t build = GetProgramBuild();
    SetProgramVersion(512, 2207);
    // Each progress report with the status shown meanwhile.
    std::vector<std::pair<double, std::string>> reports;
    std::string shown;
    callback.onLine = [&](const std::string& line) {
        if (line.rfind("status 0 ", 0) == 0)
            shown = line.substr(9);
    };
    progress.onPercent = [&] { reports.emplace_back(progress.percents.back(), shown); };
    RunBackup(archive);
    progress.onPercent = nullptr;
    callback.onLine = nullptr;
    SetProgramVersion(version, build);
    EXPECT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
    // While the archive is read back the bar stays at its end, and the
    // status says what the backup does.
    const std::string checking = "Checking the archive\xE2\x80\xA6";
    const auto read =
        std::find_if(reports.begin(), reports.end(), [&](const auto& r) { return r.second == checking; });
    ASSERT_NE(reports.end(), read) << "the archive is read back";
    ASSERT_NE(reports.begin(), read);
    EXPECT_EQ("Finishing backup...", std::prev(read)->second) << "after the packing";
    EXPECT_TRUE(std::all_of(read, reports.end(), [&](const auto& r) { return r.first > 100.0 - 1e-9; }));
    {
        const std::filesystem::path unpacked = scratch / "unpacked";
        ASSERT_EQ(Kestor::Zip::CArchive::RESULT_SUCCESS,
                  Kestor::Zip::CArchive(archive, nullptr).Extract(wxString(unpacked.string())));
        CBackupMeta meta(wxString((unpacked / "meta.xml").string()), false);
        ASSERT_TRUE(meta.Load());
        EXPECT_EQ(512, meta.GetValue(CBackupMeta::MANAGER_VERSION));
        EXPECT_EQ(2207, meta.GetValue(CBackupMeta::MANAGER_BUILD));
        EXPECT_EQ(46, meta.GetValue(CBackupMeta::PRODUCT_ID));
    }
    EXPECT_EQ(100.0, progress.percents.back());
    // The job's progress never goes back (the connection's own reports come first).
    const auto start = std::find(progress.percents.rbegin(), progress.percents.rend(), 0.0).base();
    EXPECT_TRUE(std::is_sorted(start, progress.percents.end(), [](double a, double b) { return a < b - 1e-9; }));

    // A standard reader takes the archive: stored entries, the one-byte extra
    // field, one folder per partition and bank, "meta.xml" at the top.
    if (HasPython()) {
        int status = 0;
        const std::string out = RunZipScript("z=zipfile.ZipFile(sys.argv[1])\n"
                                             "assert z.testzip() is None\n"
                                             "assert all(i.compress_type == 0 and len(i.extra) == 1 for i in z.infolist())\n"
                                             "print(sorted(i.filename for i in z.infolist())[:3])\n"
                                             "print(z.read(\"meta.xml\").decode())",
                                             Str(archive), &status);
        EXPECT_EQ(0, status) << out;
        EXPECT_NE(std::string::npos, out.find("['Organ Preset/Bank A/Organ preset 1.")) << out;
        EXPECT_NE(std::string::npos, out.find("<backup file_version=\"1\" backup_format_version=\"1\" "
                                              "product_id=\"46\""))
            << out;
    }

    Wipe(instrument);
    RunRestore(archive);
    EXPECT_EQ("Restore completed successfully.", LastStatus()) << ErrorsText();
    EXPECT_EQ(Describe(before), Describe(Snapshot(instrument)));
    EXPECT_TRUE(before == Snapshot(instrument)) << "every file byte for byte";
    EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());
}

// What a restore brings back is backed up and restored again just as well:
// every file of every partition, those of the second bank too (samples,
// pianos, programs, presets), comes back into its partition, bank and slot
// with its bytes, and the instrument reads the same version from them.
TEST_F(BackupTest, ARestoredInstrumentIsBackedUpAndRestoredAgainWithEveryFileInItsPlace)
{
    VeskSim::SPopulateSpec content;
    content.slotsPerBank = 3;
    content.filesPerPartition = 5; // three in bank 0, two in bank 1
    const VeskSim::SInstrument instrument = ConnectFilled(46, content);
    const FlashSnapshot before = Snapshot(instrument);
    const std::string listing = Describe(before);
    for (const char* line :
         {"Samp Lib 1:0 Sample 4 (150000 bytes)\n", "Samp Lib 1:1 Sample 5 (150000 bytes)\n",
          "Piano 1:0 Piano 4 (150125 bytes)\n", "Program 1:1 Program 5 (2000 bytes)\n"})
        ASSERT_NE(std::string::npos, listing.find(line)) << line << listing;
    auto versions = [&] {
        std::map<std::string, std::int32_t> out;
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            for (const VeskSim::SSimPartition& p : instrument.flash->Partitions())
                for (const auto& [at, f] : p.files)
                    out[p.name + " " + std::to_string(at.first) + ":" + std::to_string(at.second)] =
                        f.version;
        });
        return out;
    };
    const std::map<std::string, std::int32_t> versionsBefore = versions();
    for (const char* round : {"first", "second"}) {
        SCOPED_TRACE(std::string(round) + " backup and restore");
        const wxString archive = ArchivePath(std::string("Backup ") + round);
        RunBackup(archive);
        ASSERT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
        ExpectRestored(instrument, archive, before);
        EXPECT_EQ(versionsBefore, versions());
    }
}

TEST_F(BackupTest, RestoreOntoAnInstrumentWithOtherFilesPutsEveryFileWhereTheArchiveSays)
{
    VeskSim::SInstrumentSpec spec;
    spec.productId = 46;
    const VeskSim::SInstrument instrument = Connect(spec, MatchPrograms);
    // The archive lists Program 1 at 1, Program 3 at 0 and Program 2 at 2.
    Rearrange(instrument, "Program", {{{0, 0}, {0, 1}}, {{0, 1}, {0, 2}}, {{0, 2}, {0, 0}}});
    const FlashSnapshot before = Snapshot(instrument);
    const wxString archive = ArchivePath();
    RunBackup(archive);
    ASSERT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();

    // The instrument changes: the programs back at 0, 1, 2 (a cycle of
    // three places) and Program 4 in the other bank (a move to a free
    // place), a program and a sample that the archive does not hold, a
    // sample gone, a whole partition emptied and another file changed.
    Rearrange(instrument, "Program", {{{0, 1}, {0, 0}}, {{0, 2}, {0, 1}}, {{0, 0}, {0, 2}}, {{0, 3}, {1, 5}}});
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        auto& programs = SimPartition(instrument, "Program").files;
        VeskSim::SSimFile stray = programs.begin()->second;
        stray.name = "Stray program";
        programs[{1, 0}] = stray;
        auto& samples = SimPartition(instrument, "Samp Lib").files;
        VeskSim::SSimFile extra = samples.at({0, 0});
        extra.name = "Stray sample";
        samples.erase({0, 3});
        samples[{1, 9}] = extra;
        SimPartition(instrument, "Piano").files.clear();
        SimPartition(instrument, "Organ Preset").files.at({0, 1}).data[10] ^= 0xFF;
    });
    ClearTranscript();
    RunRestore(archive);
    EXPECT_EQ("Restore completed successfully.", LastStatus()) << ErrorsText();
    EXPECT_EQ(Describe(before), Describe(Snapshot(instrument)));
    EXPECT_TRUE(before == Snapshot(instrument));
    // Four whole partitions of four files come back whole; of the programs
    // and samples only the missing sample is sent again.
    EXPECT_EQ(4u * 4u + 1u, CreatesSinceClear());
    EXPECT_FALSE(script.contentsTree.empty()) << "the user confirmed the archive's contents";
}

TEST_F(BackupTest, AnUpdateTransfersOnlyWhatChanged)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const wxString archive = ArchivePath();
    RunBackup(archive);
    ASSERT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
    callback.lines.clear();
    script.answers = {wxID_OK}; // update the archive
    ClearTranscript();
    RunBackup(archive);
    EXPECT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
    EXPECT_TRUE(script.Has("[Backup] A backup archive with this name already exists."));
    EXPECT_TRUE(HasStatus("Verifying backup archive..."));
    EXPECT_FALSE(HasStatus("Backing up Samp Lib partition...")) << "matched by name, kept from the old archive";
    EXPECT_TRUE(HasStatus("Backing up Program partition..."));
    // The new archive still restores everything.
    const FlashSnapshot before = Snapshot(instrument);
    Wipe(instrument);
    RunRestore(archive);
    EXPECT_TRUE(before == Snapshot(instrument)) << ErrorsText();
}

// A copy of the archive with one byte of a sample's data damaged (its
// header intact, the archive's own checksums made anew), and the sample
// moved to another slot: the update fetches the sample again from the
// instrument, which holds it, instead of giving the damaged copy its new
// place; the archive it writes restores every file, and so does every
// update after it. Where the damaged copy cannot be taken out of the
// working folder, the update ends naming it, with the system's reason.
TEST_F(BackupTest, AnUpdateFetchesAFileDamagedInTheArchiveAgain)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const wxString archive = ArchivePath();
    RunBackup(archive);
    ASSERT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
    std::vector<SRawEntry> entries = RawEntries(archive);
    const auto sample = std::find_if(entries.begin(), entries.end(), [](const SRawEntry& entry) {
        return entry.name.rfind("Samp Lib/Bank A/Sample 1.", 0) == 0;
    });
    ASSERT_NE(entries.end(), sample);
    ASSERT_GT(sample->data.size(), 150000u) << "the header and the sample's 150000 bytes";
    sample->data[sample->data.size() / 2] ^= 0x5A;
    const wxString damaged(Packed(entries).string());
    Rearrange(instrument, "Samp Lib", {{{0, 0}, {0, 5}}});
    ASSERT_EQ(0u, manager->RefreshAll());
    Settle();
    const FlashSnapshot now = Snapshot(instrument);
    {
        SCOPED_TRACE("the sample's bank folder made read-only while the file list is built");
        std::optional<CReadOnlyFolder> readOnly;
        std::string bank;
        callback.onLine = [&](const std::string& line) {
            if (!readOnly && line == "status 0 Building file list...") {
                bank = Str(BackupFeature().GetWorkingFolder()) + "/Samp Lib/Bank A";
                readOnly.emplace(bank);
            }
        };
        const std::string older = ReadRawFile(Str(damaged));
        script.answers = {wxID_OK};
        RunBackup(damaged);
        callback.onLine = nullptr;
        ASSERT_TRUE(readOnly);
        if (readOnly->IsReadOnly()) {
            ExpectWorkingFolderFailure("Unable to remove " + bank + "/Sample 1.");
            // A read-only mount for root, a folder without write permission for others.
            EXPECT_NE(std::string::npos, ErrorsText().find(::geteuid() == 0 ? ": Read-only file system\n"
                                                                            : ": Permission denied\n"))
                << ErrorsText();
            EXPECT_EQ(older, ReadRawFile(Str(damaged)));
            EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());
        } else {
            ADD_FAILURE() << readOnly->WhyNot();
        }
        script.boxes.clear();
        progress.errors.clear();
    }
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "the updated archive updated again" : "the damaged archive updated");
        callback.lines.clear();
        script.answers = {wxID_OK};
        RunBackup(damaged);
        EXPECT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
        EXPECT_EQ(!again, HasStatus("Backing up Samp Lib partition..."))
            << "the damaged sample fetched again";
        EXPECT_TRUE(progress.errors.empty()) << ErrorsText();
        EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());
    }
    ExpectRestored(instrument, damaged, now);
}

TEST_F(BackupTest, CommandsThatAreRefusedChangeNothing)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const wxString archive = ArchivePath();
    WriteRawFile(Str(archive), "an older archive");
    // The file dialog cancelled; the update question cancelled.
    script.chosenPath.clear();
    EXPECT_EQ(CBackup::RESULT_CANCELLED, manager->Backup());
    script.chosenPath = archive;
    script.answers = {wxID_CANCEL};
    EXPECT_EQ(CBackup::RESULT_CANCELLED, manager->Backup());
    EXPECT_EQ("an older archive", ReadRawFile(Str(archive)));
    // A second job while one runs: refused without a dialog.
    RunBackup(ArchivePath("Second"));
    script.chosenPath = ArchivePath("Third");
    ASSERT_EQ(0u, manager->Backup());
    const std::size_t choosers = script.choosers.size();
    EXPECT_EQ(CBackup::RESULT_BUSY, manager->Backup());
    EXPECT_EQ(CBackup::RESULT_BUSY, manager->RestoreAsk());
    EXPECT_EQ(choosers, script.choosers.size());
    Settle();
    // An archive whose extension differs in letter case only.
    const wxString upper = wxString((scratch / "Backup 2.").string()) +
                           Kestor::Product::GetCurrentProduct()->GetBackupExtension().Upper();
    WriteRawFile(Str(upper), ReadRawFile(Str(archive)));
    script.chosenPath = upper;
    EXPECT_EQ(CBackup::RESULT_CANCELLED, manager->RestoreAsk());
    EXPECT_TRUE(script.Has("[Restore] The extension of the backup archive Backup 2."));
    // Cancelling the contents dialog changes nothing.
    const FlashSnapshot before = Snapshot(instrument);
    script.contentsAnswer = wxID_CANCEL;
    Wipe(instrument);
    const FlashSnapshot wiped = Snapshot(instrument);
    RunRestore(ArchivePath("Second"));
    EXPECT_EQ("Restore not completed: Cancelled", LastStatus());
    EXPECT_TRUE(wiped == Snapshot(instrument));
    EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());
}

// An archive without a folder of any partition changes nothing; its files
// are not restored, and the restore says which instead of "up to date".
TEST_F(BackupTest, AnArchiveWithoutPartitionFoldersRestoresNothingAndNamesItsFiles)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const FlashSnapshot before = Snapshot(instrument);
    const wxString archive = ArchivePath("Empty");
    WriteRawFile(Str(archive), BuildRawZip({{"readme.txt", "no partitions here"}}));
    RunRestore(archive);
    EXPECT_EQ("Restore not completed: Some files of the backup archive were not restored.", LastStatus());
    EXPECT_EQ(
        "[Restore Failed] These files of the backup archive Empty." +
            Str(Kestor::Product::GetCurrentProduct()->GetBackupExtension()) +
            " were not restored:\n\n  \"readme.txt\": it lies in no partition's folder\n\nEverything else "
            "of the archive is on the instrument.\n",
        ErrorsText());
    EXPECT_TRUE(before == Snapshot(instrument));
    EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());

    // An archive with no entry at all is up to date.
    WriteRawFile(Str(archive), BuildRawZip({}));
    RunRestore(archive);
    EXPECT_EQ("Restore completed: Instrument is up to date.", LastStatus()) << ErrorsText();
    EXPECT_TRUE(before == Snapshot(instrument));
}

// Every way a restore can end leaves the instrument ready for the next
// command and the next restore: nothing to do (no partition folder, or an
// archive that equals the instrument), done, refused while queueing,
// cancelled, and the file manager found busy.
TEST_F(BackupTest, EveryEndOfARestoreLeavesTheInstrumentReady)
{
    // Every partition matched by name, so that an archive of this instrument
    // has nothing to change.
    const VeskSim::SInstrument instrument = ConnectMatchedByName();
    const wxString good = ArchivePath();
    RunBackup(good);
    ASSERT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
    const FlashSnapshot archived = Snapshot(instrument);
    const wxString empty = ArchivePath("Empty");
    WriteRawFile(Str(empty), BuildRawZip({{"readme.txt", "no partitions here"}}));
    // A synth preset under the extension of programs, in place of a program:
    // the restore takes it, the file manager refuses it while it is queued.
    const wxString foreign = wxString(Rewritten(good, [](const std::string& name) {
                                          if (name == "Program/Bank A/Program 4.vb4p")
                                              return std::string();
                                          return name == "Synth Preset/Bank A/Synth preset 4.vb4y"
                                                     ? std::string("Program/Bank A/Synth preset 4.vb4p")
                                                     : name;
                                      }).string());

    auto refreshDuringContents = [&](bool running) {
        script.contentsTree.clear();
        script.onQuestion = [&, running] {
            if (script.contentsTree.empty())
                return;
            manager->RefreshAll();
            for (int step = 0; running && step < 3; ++step) {
                VeskTest::PumpPendingEvents();
                sim.Step();
            }
            VeskTest::PumpPendingEvents();
        };
    };
    struct SCase {
        const char* what;
        wxString archive;
        std::function<void()> before; // the instrument, the answers
        std::string status;           // how the restore ends
    };
    const std::vector<SCase> cases = {
        {"an archive without partition folders", empty, [] {},
         "Restore not completed: Some files of the backup archive were not restored."},
        {"an archive that equals the instrument", good, [] {},
         "Restore completed: Instrument is up to date."},
        {"an archive restored onto a wiped instrument", good, [&] { Wipe(instrument); },
         "Restore completed successfully."},
        {"a file the instrument refuses", foreign, [] {}, "Unable to restore: "},
        {"the contents dialog cancelled", good, [&] { script.contentsAnswer = wxID_CANCEL; },
         "Restore not completed: Cancelled"},
        // Another command is queued, or already runs, while the user looks
        // at the contents.
        {"another command queued meanwhile", good,
         [&] {
             Wipe(instrument);
             refreshDuringContents(false);
         },
         "Unable to restore: Unable to start processing."},
        {"the file manager busy", good, [&] { refreshDuringContents(true); },
         "Unable to restore: FileManager seems busy. Please re-connect USB cable and try again."},
    };
    for (const SCase& c : cases) {
        script.boxes.clear();
        progress.errors.clear();
        callback.lines.clear();
        c.before();
        RunRestore(c.archive);
        script.contentsAnswer = wxID_OK;
        script.onQuestion = nullptr;
        EXPECT_EQ(0u, LastStatus().rfind(c.status, 0)) << c.what << ": " << LastStatus() << "\n" << ErrorsText();
        EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState()) << c.what;
        // The next command is taken, and so is the next restore.
        EXPECT_FALSE(manager->IsLocked()) << c.what;
        EXPECT_EQ(0u, manager->RefreshAll()) << c.what << ": " << Str(manager->GetErrorText());
        Settle();
        script.chosenPath = good;
        EXPECT_EQ(0u, manager->RestoreAsk()) << c.what;
        Settle();
        EXPECT_EQ(0u, LastStatus().rfind("Restore completed", 0))
            << c.what << ": " << LastStatus() << "\n" << ErrorsText();
        EXPECT_TRUE(archived == Snapshot(instrument)) << c.what;
    }
}

// Every partition matched by name, the archive of the instrument: before
// its restore the instrument's second sample is not the archive's (changed
// and dated anew, broken over whole bytes, or left half-written), and the
// instrument refuses to create it again, or takes its bytes and refuses to
// close it. The restore is not told complete, and its box names the sample
// among the files not restored; with nothing refused it is complete and
// gives back the archive.
TEST_F(BackupTest, ARestoreIsCompleteOnlyWithEveryFileWritten)
{
    const VeskSim::SInstrument instrument = ConnectMatchedByName();
    const FlashSnapshot archived = Snapshot(instrument);
    std::vector<VeskSim::SSimPartition> original;
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { original = instrument.flash->Partitions(); });
    const wxString archive = ArchivePath();
    RunBackup(archive);
    ASSERT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
    // The sample's line among the files not restored: its entry's folders and name.
    std::string sample;
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        sample = "Samp Lib/Bank A/" + SimPartition(instrument, "Samp Lib").files.at({0, 1}).name + ".";
    });
    std::string line;
    for (const std::string& entry : Entries(archive))
        if (entry.rfind(sample, 0) == 0)
            line = entry;
    ASSERT_FALSE(line.empty()) << sample;
    for (std::size_t at = line.find('/'); at != std::string::npos; at = line.find('/', at + 3))
        line.replace(at, 1, " / ");

    const struct {
        const char* what;
        std::function<void(VeskSim::SSimFile&)> change;
    } shapes[] = {
        {"changed and dated anew",
         [](VeskSim::SSimFile& f) {
             f.data[100] ^= 0x5A;
             f.checksumKept = false;
             f.date += 2;
         }},
        {"status 2 over whole bytes", [](VeskSim::SSimFile& f) { f.status = 2; }},
        {"its first half left, status 1", [](VeskSim::SSimFile& f) { LeaveFirstHalf(f, 1); }},
    };
    const struct {
        const char* what;
        std::uint32_t code;
    } refusals[] = {{"its creation refused", 10}, {"its close refused", 14}};
    for (const auto& shape : shapes) {
        for (const auto& refusal : refusals) {
            SCOPED_TRACE(std::string(shape.what) + ", " + refusal.what);
            OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
                instrument.flash->Partitions() = original;
                shape.change(SimPartition(instrument, "Samp Lib").files.at({0, 1}));
            });
            ASSERT_EQ(0u, manager->RefreshAll());
            Settle();
            script.boxes.clear();
            progress.errors.clear();
            callback.lines.clear();
            OnDevice(instrument.path,
                     [&](VeskSim::CSimDevice&) { instrument.flash->Faults().refuseCode = refusal.code; });
            RunRestore(archive);
            OnDevice(instrument.path,
                     [&](VeskSim::CSimDevice&) { instrument.flash->Faults().refuseCode = 0; });
            EXPECT_EQ(0u, LastStatus().rfind("Restore not completed: ", 0)) << LastStatus();
            ASSERT_EQ(1u, progress.errors.size()) << ErrorsText();
            EXPECT_EQ(0u, progress.errors[0].rfind("[Restore Failed] The restore was not completed: ", 0))
                << progress.errors[0];
            EXPECT_NE(std::string::npos,
                      progress.errors[0].find("\n\nThese files of the backup archive were not restored:\n  " +
                                              line + "\n"))
                << progress.errors[0];
            EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());
        }
    }
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        instrument.flash->Partitions() = original;
        shapes[2].change(SimPartition(instrument, "Samp Lib").files.at({0, 1}));
    });
    ASSERT_EQ(0u, manager->RefreshAll());
    Settle();
    RunRestore(archive);
    EXPECT_EQ("Restore completed successfully.", LastStatus()) << ErrorsText();
    EXPECT_EQ("", NotInOrder(instrument));
    EXPECT_TRUE(archived == Snapshot(instrument)) << Describe(Snapshot(instrument));
}

// A checksum the instrument lists for a program that is not that of its
// bytes (the field of the file information holds something else): where
// the partition's record says its listing carries a valid checksum, the
// program's fetched copy does not match it and is left out, named; where it
// does not, the field is no checksum, and the copy, whole against its own
// container, is backed up and restored.
TEST_F(BackupTest, TheListedChecksumIsTheCopysOnlyWhereThePartitionSaysItIsValid)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    std::string name;
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        VeskSim::SSimFile& f = SimPartition(instrument, "Program").files.at({0, 1});
        f.checksum = VeskSim::FileChecksum(f.data) ^ 0x5A;
        f.checksumKept = true;
        name = f.name;
    });
    for (const bool valid : {true, false}) {
        SCOPED_TRACE(valid ? "the partition's listing carries valid checksums"
                           : "the partition's listing carries no checksum");
        // The partition's record (its flag byte 12, the wire's flag 13) is
        // read as the instrument connects.
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            VeskSim::SetFlagByte(SimPartition(instrument, "Program"), 12, valid);
        });
        Unplug(instrument.path);
        PlugIn(instrument);
        const FlashSnapshot before = Snapshot(instrument);
        const wxString archive = ArchivePath(valid ? "Valid" : "None");
        script.boxes.clear();
        progress.errors.clear();
        RunBackup(archive);
        if (!valid) {
            EXPECT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
            ExpectRestored(instrument, archive, before);
            continue;
        }
        EXPECT_EQ(
            "Backup not completed: Some files are not in the backup archive as they are on the instrument.",
            LastStatus());
        EXPECT_NE(
            std::string::npos,
            ErrorsText().find("  \"" + name +
                              "\" (Program, Bank A): not kept: the copy received from the instrument is "
                              "damaged: its content does not match the checksum of its header\n"))
            << ErrorsText();
    }
}

// The instrument tells "Sample 1" from "sample 1", and so does its backup:
// such an archive is the program's own and restores both.
TEST_F(BackupTest, FilesWhoseNamesDifferOnlyInCaseAreBackedUpAndRestored)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        auto& samples = SimPartition(instrument, "Samp Lib").files;
        VeskSim::SSimFile twin = samples.at({0, 1});
        twin.name = "sample 1";
        samples[{0, 4}] = twin;
    });
    ExpectBackedUpWhole(instrument);
}

// Banks whose folder-safe names meet ("A/B" and "A_B") and files of one name
// in one bank (where names may repeat) each get a folder of their own, which
// "meta.xml" names: every file comes back into its bank.
TEST_F(BackupTest, BanksAndFilesWhoseFolderNamesMeetAreAllKept)
{
    VeskSim::SInstrumentSpec spec;
    spec.productId = 46;
    const VeskSim::SInstrument instrument = Connect(spec, [](VeskSim::SInstrument& i, VeskSim::CSimDevice&) {
        VeskSim::Populate(*i.flash, 46, {});
        auto& programs = i.flash->Partitions().at(
            static_cast<std::size_t>(VeskSim::FindSimPartition(*i.flash, "Program")));
        VeskSim::SetFlagByte(programs, 7, true); // names may repeat
        programs.banks[0].name = "A/B";
        programs.banks[1].name = "A_B";
        auto& files = programs.files;
        const VeskSim::SSimFile model = files.at({0, 0});
        files.clear();
        int seed = 0;
        auto put = [&](std::int32_t bank, std::int32_t slot, const std::string& name) {
            VeskSim::SSimFile f = model;
            f.name = name;
            f.data[100] = static_cast<std::uint8_t>(++seed);
            files[{bank, slot}] = f;
        };
        put(0, 0, "Other 1");
        put(0, 1, "Same");
        put(0, 2, "Same");
        put(1, 0, "Other 2");
        put(1, 1, "Same");
    });
    ASSERT_EQ(0u, manager->RefreshAll());
    Settle();
    const FlashSnapshot before = Snapshot(instrument);
    const wxString archive = ArchivePath();
    RunBackup(archive);
    EXPECT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();

    namespace fs = std::filesystem;
    const fs::path unpacked = scratch / "unpacked";
    ASSERT_EQ(0, Kestor::Zip::CArchive(archive, nullptr).Extract(wxString(unpacked.string())));
    std::vector<std::string> programs;
    for (const auto& e : fs::recursive_directory_iterator(unpacked / "Program"))
        if (e.is_regular_file())
            programs.push_back(fs::relative(e.path(), unpacked / "Program").string());
    std::sort(programs.begin(), programs.end());
    // Bank 0 keeps the folder of its name; bank 1 takes the next free name,
    // and the second "Same" of bank 0 the one after it.
    EXPECT_EQ((std::vector<std::string>{"A_B (2)/Other 2.vb4p", "A_B (2)/Same.vb4p", "A_B (3)/Same.vb4p",
                                        "A_B/Other 1.vb4p", "A_B/Same.vb4p"}),
              programs);
    CBackupMeta meta(wxString((unpacked / "meta.xml").string()), false);
    ASSERT_TRUE(meta.Load());
    std::vector<std::string> folders;
    for (const CBackupMeta::SBankFolder& f : meta.GetBankFolders())
        folders.push_back(Str(f.partition) + " / " + Str(f.folder) + " -> " + std::to_string(f.bank));
    EXPECT_EQ((std::vector<std::string>{"Program / A_B (3) -> 0", "Program / A_B (2) -> 1"}), folders);

    ExpectRestored(instrument, archive, before);
}

// Banks whose names differ only in letter case are two folders of the
// archive, and the program's own restore takes them (this platform's folders
// tell case apart), in every locale: the case is never folded by the
// locale's rules.
TEST_F(BackupTest, BanksWhoseNamesDifferOnlyInCaseAreBackedUpAndRestoredInEveryLocale)
{
    VeskSim::SInstrumentSpec spec;
    spec.productId = 46;
    const VeskSim::SInstrument instrument = Connect(spec, [](VeskSim::SInstrument& i, VeskSim::CSimDevice&) {
        VeskSim::Populate(*i.flash, 46, {});
        auto partition = [&](const std::string& name) -> VeskSim::SSimPartition& {
            return i.flash->Partitions().at(
                static_cast<std::size_t>(VeskSim::FindSimPartition(*i.flash, name)));
        };
        VeskSim::SSimPartition& programs = partition("Program");
        programs.banks[1].name = "bank a";
        programs.files[{1, 3}] = programs.files.at({0, 3});
        programs.files.erase({0, 3});
        // Latin-1 on the wire: "\u00C9tude" and "\u00E9tude".
        VeskSim::SSimPartition& presets = partition("Synth Preset");
        presets.banks[0].name = "\xC9tude";
        presets.banks[1].name = "\xE9tude";
        presets.files[{1, 3}] = presets.files.at({0, 3});
        presets.files.erase({0, 3});
    });
    ASSERT_EQ(0u, manager->RefreshAll());
    Settle();
    const FlashSnapshot before = Snapshot(instrument);
    std::vector<VeskSim::SSimPartition> original;
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { original = instrument.flash->Partitions(); });
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    int ran = 0;
    for (const char* name : {"C", "C.UTF-8"}) {
        if (!std::setlocale(LC_ALL, name))
            continue;
        ++ran;
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { instrument.flash->Partitions() = original; });
        ASSERT_EQ(0u, manager->RefreshAll());
        Settle();
        const wxString archive = ArchivePath(std::string("Backup ") + name);
        RunBackup(archive);
        EXPECT_EQ("Backup completed successfully.", LastStatus()) << name << "\n" << ErrorsText();
        SCOPED_TRACE(name);
        ExpectRestored(instrument, archive, before);
    }
    std::setlocale(LC_ALL, locale.c_str());
    EXPECT_EQ(2, ran);
}

// A file whose name cannot be a file name ("/" in it) is kept under the
// name it can have, or left out where that name is another file's; the
// backup says which and does not report success. Everything else restores.
TEST_F(BackupTest, FilesWhoseNamesCannotComeBackAreToldAndTheBackupIsNotReportedComplete)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    AddPrograms(instrument, {"Set_one", "Set/one", "Set/two"}, 5);
    ASSERT_EQ(0u, manager->RefreshAll());
    Settle();
    FlashSnapshot expected = Snapshot(instrument);
    const wxString archive = ArchivePath();
    RunBackup(archive);
    EXPECT_EQ("Backup not completed: Some files are not in the backup archive as they are on the instrument.",
              LastStatus());
    EXPECT_NE(std::string::npos,
              ErrorsText().find(
                  "[Backup Failed] The backup archive Backup 1." +
                  Str(Kestor::Product::GetCurrentProduct()->GetBackupExtension()) +
                  " was written, but these files are not in it as they are on the instrument:\n\n"
                  "  \"Set/one\" (Program, Bank B): not kept: its name cannot be a file name\n"
                  "  \"Set/two\" (Program, Bank B): kept as \"Set_two\", as its name cannot be a file "
                  "name\n\nPlease rename them on the instrument and back up again."))
        << ErrorsText();
    EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());

    auto& programs = expected["Program"];
    programs.erase("1:6");
    programs["1:7"].name = "Set_two";
    ExpectRestored(instrument, archive, expected);
}

// A backup that fails or is cancelled leaves the older archive as it was, and
// no file that looks like an archive.
TEST_F(BackupTest, AFailedOrCancelledBackupKeepsTheOlderArchive)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const wxString archive = ArchivePath();
    const std::filesystem::path folder = std::filesystem::path(Str(archive)).parent_path();
    RunBackup(archive);
    const std::string older = ReadRawFile(Str(archive));
    ASSERT_FALSE(older.empty());
    const std::vector<std::string> files = Tree(folder);
    // Something changed, and the update is cancelled while the files come over.
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { SimPartition(instrument, "Program").files.erase({0, 0}); });
    script.answers = {wxID_OK};
    int reports = 0;
    progress.onPercent = [&] {
        if (HasStatus("Backing up...") && ++reports == 10)
            progress.cancel = true;
    };
    RunBackup(archive);
    progress.cancel = false;
    progress.onPercent = nullptr;
    EXPECT_NE(std::string::npos, LastStatus().find("Backup not completed")) << LastStatus();
    EXPECT_EQ(older, ReadRawFile(Str(archive)));
    EXPECT_EQ(files, Tree(folder));
    EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());

    // The cable pulled while the files come over.
    script.chosenPath = archive;
    script.answers = {wxID_OK};
    ASSERT_EQ(0u, manager->Backup());
    for (int step = 0; step < 60 && sim.Step(); ++step)
        VeskTest::PumpPendingEvents();
    Unplug();
    EXPECT_TRUE(callback.Has("status 0 Backup/restore not completed: ")) << ErrorsText();
    EXPECT_NE(std::string::npos, ErrorsText().find("[Backup / Restore Failed]")) << ErrorsText();
    EXPECT_EQ(older, ReadRawFile(Str(archive)));
    EXPECT_EQ(files, Tree(folder));
}

TEST_F(BackupTest, ABackupWhoseInstrumentChangesMeanwhileIsReportedAndNotWritten)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    bool changed = false;
    progress.onPercent = [&] {
        if (changed || !HasStatus("Backing up..."))
            return;
        changed = true;
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            VeskSim::SSimFile& file = SimPartition(instrument, "Program").files.at({0, 2});
            file.data.push_back(1);
            file.size += 1;
            file.date += 60;
        });
    };
    const wxString archive = ArchivePath();
    RunBackup(archive);
    ASSERT_TRUE(changed);
    EXPECT_EQ("Backup not completed: The instrument's files changed during the backup.", LastStatus());
    EXPECT_NE(std::string::npos, ErrorsText().find("Program, bank 1, location 3: Program 3 changed")) << ErrorsText();
    EXPECT_FALSE(wxFileName::FileExists(archive));
}

// Every archive that is damaged, truncated, foreign, hostile or does not fit
// is refused before anything on the instrument changes.
TEST_F(BackupTest, ArchivesThatCannotBeRestoredAreRefusedBeforeAnythingChanges)
{
    namespace fs = std::filesystem;
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const wxString good = ArchivePath();
    RunBackup(good);
    ASSERT_EQ("Backup completed successfully.", LastStatus());
    const fs::path unpacked = scratch / "unpacked";
    ASSERT_EQ(0, Kestor::Zip::CArchive(good, nullptr).Extract(wxString(unpacked.string())));
    const std::string extension = Str(Kestor::Product::GetCurrentProduct()->GetBackupExtension());
    // The instrument holds other files now: a restore would change them.
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        SimPartition(instrument, "Program").files.erase({0, 1});
        SimPartition(instrument, "Samp Lib").files.erase({0, 2});
    });
    const FlashSnapshot before = Snapshot(instrument);

    // Repacks the unpacked archive after a change to its files.
    int made = 0;
    auto repack = [&](const std::function<void(const fs::path&)>& change) {
        const fs::path folder = scratch / ("variant" + std::to_string(++made));
        fs::copy(unpacked, folder, fs::copy_options::recursive);
        change(folder);
        wxArrayString files;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.is_regular_file())
                files.push_back(wxString(e.path().string()));
        const fs::path archive = scratch / ("variant" + std::to_string(made) + "." + extension);
        EXPECT_EQ(0, Kestor::Zip::CArchive(wxString(archive.string()), nullptr).Create(files, wxString(folder.string())));
        return archive;
    };
    auto raw = [&](const std::vector<SRawEntry>& extra) { return WithEntries(good, extra); };
    const std::string goodBytes = ReadRawFile(Str(good));
    auto bytes = [&](const std::string& content) {
        const fs::path archive = scratch / ("bytes" + std::to_string(++made) + "." + extension);
        WriteRawFile(archive, content);
        return archive;
    };
    std::string damaged = goodBytes;
    damaged[damaged.size() / 2] ^= 0x5A;

    // Entries this program never writes.
    const std::string program2 = ReadRawFile(unpacked / "Program" / "Bank A" / "Program 2.vb4p");
    SRawEntry encrypted{"Program/Bank A/Program 9.vb4p", program2};
    encrypted.flags = 1;
    SRawEntry renamed{"Program/Bank A/Program 9.vb4p", program2};
    renamed.localName = "Program/Bank A/Program 8.vb4p";

    struct SCase {
        const char* what;
        fs::path archive;
        std::string told; // a status text or a message box that says why
    };
    const std::vector<SCase> cases = {
        {"an encrypted entry", raw({encrypted}),
         "The archive entry \"Program/Bank A/Program 9.vb4p\" is encrypted: encrypted archives are not "
         "supported"},
        {"a name with a null character",
         raw({{std::string("Program/Bank A/Program\0 9.vb4p", 30), program2}}),
         "The archive entry \"Program/Bank A/Program\\x00 9.vb4p\" holds control characters"},
        {"two entries of one name", raw({{"Program/Bank A/Program 1.vb4p", program2}}),
         "The archive holds two entries named \"Program/Bank A/Program 1.vb4p\""},
        {"a backslash", raw({{"Program\\Bank A\\Program 9.vb4p", program2}}), "holds a backslash"},
        {"a name that ends in a dot", raw({{"Program/Bank A/Program 9.vb4p.", program2}}), "ends in a dot"},
        {"a local header of another name", raw({renamed}),
         "The archive entry \"Program/Bank A/Program 9.vb4p\" is named \"Program/Bank A/Program 8.vb4p\" in "
         "its "
         "local header"},
        {"an entry outside the folder", raw({{"../evil.vsmp4", "x"}}), "[Archive Error]"},
        {"an absolute entry", raw({{"/tmp/evil.vsmp4", "x"}}), "[Archive Error]"},
        {"a link", raw({{"Samp Lib/Bank A/link.vsmp4", "/etc/passwd", 0120777}}), "[Archive Error]"},
        {"damaged bytes", bytes(damaged), "[Archive Error]"},
        {"cut in half", bytes(goodBytes.substr(0, goodBytes.size() / 2)), "[Archive Error]"},
        {"no zip at all", bytes("just some text\n"), "[Archive Error]"},
        {"a file that is no instrument file", raw({{"Program/Bank A/Junk.vb4p", "not an instrument file"}}),
         "[Backup Archive Not Valid] This Backup Archive appears corrupt and cannot be used for "
         "Restore.\n\nReason: "
         "The archive entry \"Program/Bank A/Junk.vb4p\" is not an instrument file.\n"},
        // Refused when queued, under the lock: nothing of the queue runs.
        {"a file of another type under the partition's extension", repack([](const fs::path& f) {
             fs::remove(f / "Program" / "Bank A" / "Program 4.vb4p");
             fs::copy_file(f / "Synth Preset" / "Bank A" / "Synth preset 4.vb4y",
                           f / "Program" / "Bank A" / "Synth preset 4.vb4p");
         }),
         "[Restore Failed] File is not of the required type\n\nFile type for \"Synth preset 4.vb4p\""},
        {"a newer archive layout", repack([](const fs::path& f) {
             std::string meta = ReadRawFile(f / "meta.xml");
             meta.replace(meta.find("backup_format_version=\"1\""), 25, "backup_format_version=\"2\"");
             WriteRawFile(f / "meta.xml", meta);
         }),
         "Restore failed: Archive extraction error"},
        {"a meta file that is no XML",
         repack([](const fs::path& f) { WriteRawFile(f / "meta.xml", "<backup"); }),
         "Restore failed: Archive extraction error"},
        {"a sample of a type the partition does not take", repack([](const fs::path& f) {
             fs::create_directories(f / "Samp Lib" / "Bank B");
             fs::rename(f / "Samp Lib" / "Bank A" / "Sample 1.vsmp4",
                        f / "Samp Lib" / "Bank B" / "Sample 1.vsmp3");
         }),
         "[Backup Archive Not Valid] This Backup Archive appears corrupt and cannot be used for "
         "Restore.\n\nReason: "
         "File extension for \"Sample 1\" (vsmp3) is not supported"},
        {"two programs for one place", repack([](const fs::path& f) {
             fs::copy_file(f / "Program" / "Bank A" / "Program 1.vb4p", f / "Program" / "Bank A" / "Program 9.vb4p");
         }),
         "[Backup Archive Not Valid] This Backup Archive appears corrupt and cannot be used for "
         "Restore.\n\nReason: Two "
         "Program files"},
        {"a file of another type", repack([](const fs::path& f) {
             fs::remove(f / "Program" / "Bank A" / "Program 4.vb4p");
             fs::copy_file(f / "Synth Preset" / "Bank A" / "Synth preset 4.vb4y", f / "Program" / "Bank A" / "Synth preset 4.vb4y");
         }),
         "[Backup Archive Not Valid]"},
    };
    for (const SCase& c : cases) {
        script.boxes.clear();
        progress.errors.clear();
        callback.lines.clear();
        RunRestore(wxString(c.archive.string()));
        EXPECT_TRUE(before == Snapshot(instrument)) << c.what;
        EXPECT_TRUE(ErrorsText().find(c.told) != std::string::npos || HasStatus(c.told))
            << c.what << "\n" << ErrorsText() << LastStatus();
        EXPECT_EQ(std::string::npos, ErrorsText().find('\0')) << c.what << ": a raw null character in a message";
        EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState()) << c.what;
        EXPECT_FALSE(fs::exists(scratch / "evil.vsmp4")) << c.what;
    }

    // An archive that needs more room than the partition has.
    std::uint32_t total = 0;
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        VeskSim::SSimPartition& samples = SimPartition(instrument, "Samp Lib");
        total = samples.totalBlocks;
        samples.totalBlocks = samples.UsedBlocks() + 10;
    });
    const FlashSnapshot small = Snapshot(instrument);
    RunRestore(good);
    EXPECT_TRUE(small == Snapshot(instrument));
    EXPECT_EQ("Restore failed: Backup archive is too big", LastStatus());
    EXPECT_TRUE(script.Has("[Backup] The contents of the backup archive exceeds the size of the connected instruments "
                           "Samp Lib partition."));
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { SimPartition(instrument, "Samp Lib").totalBlocks = total; });
    // The good archive still restores.
    RunRestore(good);
    EXPECT_EQ("Restore completed successfully.", LastStatus()) << ErrorsText();
}

// The cable pulled after every step of a restore: the instrument is never
// left with files of the archive missing, damaged or misplaced without the
// user being told which.
TEST_F(BackupTest, ACablePulledAtAnyStepOfARestoreNeverLeavesFilesUntold)
{
    VeskSim::SInstrumentSpec spec;
    spec.productId = 46;
    VeskSim::SPopulateSpec content;
    content.filesPerPartition = 3;
    content.payload = 500;
    content.largePayload = 3000;
    const VeskSim::SInstrument instrument = Connect(spec, [&](VeskSim::SInstrument& i, VeskSim::CSimDevice&) {
        VeskSim::Populate(*i.flash, 46, content);
        VeskSim::SetFlagByte(i.flash->Partitions().at(static_cast<std::size_t>(VeskSim::FindSimPartition(*i.flash, "Program"))),
                             9, true);
    });
    const wxString archive = ArchivePath();
    RunBackup(archive);
    ASSERT_EQ("Backup completed successfully.", LastStatus());
    const FlashSnapshot archived = Snapshot(instrument);
    // The instrument as it is before each restore: places swapped and moved,
    // files gone, files the archive does not hold.
    Rearrange(instrument, "Program", {{{0, 0}, {0, 1}}, {{0, 1}, {0, 2}}, {{0, 2}, {1, 4}}});
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        SimPartition(instrument, "Piano").files.erase({0, 0});
        SimPartition(instrument, "Samp Lib").files.erase({0, 1});
        VeskSim::SSimFile stray = SimPartition(instrument, "Organ Preset").files.at({0, 0});
        stray.name = "Stray";
        SimPartition(instrument, "Organ Preset").files[{1, 3}] = stray;
    });
    std::vector<VeskSim::SSimPartition> changed;
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { changed = instrument.flash->Partitions(); });
    const FlashSnapshot changedSnapshot = Snapshot(instrument);

    auto reset = [&] {
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { instrument.flash->Partitions() = changed; });
        if (!manager->IsConnected()) {
            sim.Plug(instrument.path);
            Settle();
        }
        ASSERT_TRUE(manager->IsConnected());
        script.boxes.clear();
        progress.errors.clear();
        callback.lines.clear();
    };
    // How many steps a whole restore takes.
    reset();
    script.chosenPath = archive;
    ASSERT_EQ(0u, manager->RestoreAsk());
    int total = 0;
    while (sim.Step()) {
        VeskTest::PumpPendingEvents();
        ++total;
    }
    Settle();
    ASSERT_EQ("Restore completed successfully.", LastStatus()) << ErrorsText();
    ASSERT_TRUE(archived == Snapshot(instrument));

    // Every phase: the synchronisation, the queue's deletes, swaps, moves
    // and downloads, each one's frames; forty pulls spread over the restore
    // (every step would take a minute under the sanitizers).
    int told = 0;
    const int stride = std::max(1, total / 40);
    for (int steps = 0; steps <= total; steps += stride) {
        reset();
        script.chosenPath = archive;
        ASSERT_EQ(0u, manager->RestoreAsk()) << steps;
        for (int done = 0; done < steps && sim.Step(); ++done)
            VeskTest::PumpPendingEvents();
        Unplug(instrument.path);
        const FlashSnapshot after = Snapshot(instrument);
        const std::string message = ErrorsText();
        bool changedAnything = false;
        for (const VeskSim::SSimPartition& p : changed)
            for (const auto& [at, f] : p.files) {
                const auto part = after.find(p.name);
                const std::string key = std::to_string(at.first) + ":" + std::to_string(at.second);
                if (part == after.end() || !part->second.count(key) || part->second.at(key).data != f.data)
                    changedAnything = true;
            }
        for (const auto& [partition, files] : archived) {
            for (const auto& [at, f] : files) {
                const auto part = after.find(partition);
                const bool inPlace = part != after.end() && part->second.count(at) && part->second.at(at) == f;
                if (inPlace)
                    continue;
                // Missing, damaged or elsewhere: only when nothing was
                // touched (the restore never started to change anything)
                // may the user not hear of it.
                if (!changedAnything)
                    continue;
                EXPECT_NE(std::string::npos, message.find(f.name))
                    << "after " << steps << " of " << total << " steps: " << partition << " " << at << " " << f.name
                    << " is not restored and the user was not told:\n"
                    << message;
            }
        }
        if (changedAnything)
            ++told;
    }
    EXPECT_GT(told, 10) << "pulls while the instrument was changing";

    // Pulled while the user looks at the archive's contents: nothing changes,
    // and the feature that asked is not deleted under its own feet.
    reset();
    script.contentsTree.clear();
    script.onQuestion = [&] {
        if (!script.contentsTree.empty())
            Unplug(instrument.path);
    };
    script.chosenPath = archive;
    ASSERT_EQ(0u, manager->RestoreAsk());
    Settle();
    script.onQuestion = nullptr;
    EXPECT_FALSE(script.contentsTree.empty());
    EXPECT_TRUE(changedSnapshot == Snapshot(instrument));
}

// "Aux" and "con" are names another system keeps for its devices; here they
// are plain file names: the backup keeps them and its own restore takes them.
TEST_F(BackupTest, FilesNamedLikeDevicesOfOtherSystemsAreBackedUpAndRestored)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    AddPrograms(instrument, {"Aux", "con"}, 1);
    ExpectBackedUpWhole(instrument);
}

// The instrument may list two files of one name in a partition whose names
// are unique, where the librarian keeps one file of a name: the backup names
// the other and does not report success; the archive restores what it holds.
TEST_F(BackupTest, AFileListedBesideAnotherOfItsNameIsToldAndTheBackupIsNotReportedComplete)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    ListTwoOfOneName(instrument);
    FlashSnapshot expected = Snapshot(instrument);
    const wxString archive = ArchivePath();
    RunBackup(archive);
    EXPECT_EQ("Backup not completed: Some files are not in the backup archive as they are on the instrument.",
              LastStatus());
    EXPECT_NE(
        std::string::npos,
        ErrorsText().find("[Backup Failed] The backup archive Backup 1." +
                          Str(Kestor::Product::GetCurrentProduct()->GetBackupExtension()) +
                          " was written, but these files are not in it as they are on the instrument:\n\n"
                          "  \"Same\" (Organ Preset, Bank A): not kept: the instrument holds another file of "
                          "this name in the partition\n\nPlease rename them on the instrument and back up "
                          "again."))
        << ErrorsText();
    expected["Organ Preset"].erase("0:9");
    ExpectRestored(instrument, archive, expected);
}

// A backup into a folder that cannot be written, and a backup or restore
// whose working folder cannot be made: each names the folder and says that
// it cannot be written, in the box of the job's failures, and changes
// nothing.
TEST_F(BackupTest, AFolderThatCannotBeWrittenIsNamedInTheBoxOfTheJobsFailures)
{
    const CReadOnlyFolder readOnly(scratch / "read-only");
    if (!readOnly.IsReadOnly())
        GTEST_SKIP() << readOnly.WhyNot();
    const std::string folder = readOnly.Path().string();
    const std::string extension = Str(Kestor::Product::GetCurrentProduct()->GetBackupExtension());
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const FlashSnapshot before = Snapshot(instrument);

    script.chosenPath = wxString((readOnly.Path() / ("New." + extension)).string());
    EXPECT_EQ(CBackup::RESULT_LOCAL_FILE_ERROR, manager->Backup());
    EXPECT_EQ("Backup not completed: The folder " + folder + " cannot be written.", LastStatus());
    EXPECT_NE(std::string::npos, ErrorsText().find("[Backup Failed] The backup archive New." + extension +
                                                   " cannot be made in the folder " + folder +
                                                   ": that folder cannot be written."))
        << ErrorsText();
    EXPECT_FALSE(std::filesystem::exists(readOnly.Path() / ("New." + extension)));

    // The working folders are made in the temporary folder when the
    // instrument connects.
    const wxString archive = ArchivePath();
    RunBackup(archive);
    ASSERT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
    const auto temporary = WorkIn(instrument, folder);
    ASSERT_TRUE(manager->IsConnected());
    // The system's reason: a read-only mount for root, a folder without write
    // permission for others.
    const std::string working = "cannot be made in the folder " + folder +
                                (::geteuid() == 0 ? ": Read-only file system." : ": Permission denied.");
    script.chosenPath = ArchivePath("Other");
    EXPECT_EQ(CBackup::RESULT_LOCAL_FILE_ERROR, manager->Backup());
    EXPECT_NE(std::string::npos,
              ErrorsText().find("[Backup Failed] The working folder of the backup " + working))
        << ErrorsText();
    Wipe(instrument);
    const FlashSnapshot wiped = Snapshot(instrument);
    RunRestore(archive);
    EXPECT_NE(std::string::npos,
              ErrorsText().find("[Restore Failed] The working folder of the restore " + working))
        << ErrorsText();
    EXPECT_EQ("Unable to create a working folder in " + folder, LastStatus());
    EXPECT_TRUE(wiped == Snapshot(instrument));
    EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());
    Unplug(instrument.path);
}

// A fault that strikes the read-back of a file in one folder (or below it):
// armed on the folder for one backup, then asked whether it struck.
class IReadBackFault {
public:
    virtual ~IReadBackFault() = default;
    // The system's reason the boxes give for it, after a colon.
    virtual std::string Reason() const = 0;
    virtual void Arm(const std::string& folder) = 0;
    virtual void Disarm() = 0;
    // It struck a read-back in the folder; unread says what was not read
    // back, where it did not.
    virtual void ExpectStruck(const char* unread) const = 0;
    // Whether the folder is still there once it struck.
    virtual bool LeavesTheFolder() const = 0;
};

// The folder removed (a stick pulled) at the first read-back of a file in it.
class CFolderRemovedAtReadBack : public IReadBackFault, public VeskTest::CFakeFileCalls {
public:
    std::string Reason() const override { return ": No such file or directory"; }
    void Arm(const std::string& folder) override { m_folder = folder; }
    void Disarm() override { m_folder.clear(); }
    void ExpectStruck(const char* unread) const override { EXPECT_TRUE(m_folder.empty()) << unread; }
    bool LeavesTheFolder() const override { return false; }

    std::FILE* OpenReadBack(const char* path) override
    {
        if (IsBelow(path, m_folder)) {
            std::filesystem::remove_all(m_folder);
            m_folder.clear();
        }
        return CFakeFileCalls::OpenReadBack(path);
    }

private:
    std::string m_folder; // until it is removed
};

// The folder's reads failing midway (a stick through FUSE whose daemon
// ended after some chunks).
class CReadBackFailsMidway : public IReadBackFault {
public:
    std::string Reason() const override { return ": Transport endpoint is not connected"; }
    void Arm(const std::string& folder) override { m_failing.emplace(folder, ENOTCONN); }
    void Disarm() override { m_failing.reset(); }
    void ExpectStruck(const char* unread) const override
    {
        EXPECT_GT(m_failing->Failed(), 0) << unread;
        EXPECT_GT(m_failing->ReadBeforeTheFailure(), 0u) << "the reads failed midway";
    }
    bool LeavesTheFolder() const override { return true; }

private:
    std::optional<VeskTest::CReadsFailMidway> m_failing;
};

// The computer's disk failing a backup: the box names the folder or file and
// says why.
class DiskFailureTest : public BackupTest {
protected:
    // A backup whose read-back the fault strikes, of a file that came from
    // the instrument into the working folder, then of the archive in its
    // folder: the box names the folder and gives the system's reason, never
    // that the disk did not keep what was written.
    void ExpectReadBackFailureNamed(IReadBackFault& fault)
    {
        const std::string reason = fault.Reason();
        const VeskSim::SInstrument instrument = ConnectFilled(46);
        {
            SCOPED_TRACE("the working folder, at a file from the instrument");
            const std::filesystem::path folder = scratch / "work";
            std::filesystem::create_directories(folder);
            const auto temporary = WorkIn(instrument, folder);
            const std::string working = Str(BackupFeature().GetWorkingFolder());
            fault.Arm(working);
            const wxString other = ArchivePath("Other");
            RunBackup(other);
            fault.ExpectStruck("no file was read back");
            ExpectWorkingFolderFailure("Upload failed: Unable to write into the folder " + working + "/");
            EXPECT_NE(std::string::npos, ErrorsText().find(reason + "\n")) << ErrorsText();
            EXPECT_EQ(std::string::npos, ErrorsText().find("did not keep")) << ErrorsText();
            EXPECT_FALSE(wxFileName::FileExists(other));
            EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());
            Unplug(instrument.path);
            fault.Disarm();
        }
        sim.Plug(instrument.path);
        Settle();
        ASSERT_TRUE(manager->IsConnected());
        script.boxes.clear();
        progress.errors.clear();

        SCOPED_TRACE("the archive's folder");
        const std::filesystem::path stick = scratch / "stick";
        std::filesystem::create_directories(stick);
        const std::string extension = Str(Kestor::Product::GetCurrentProduct()->GetBackupExtension());
        fault.Arm(stick.string());
        RunBackup(wxString((stick / ("New." + extension)).string()));
        fault.ExpectStruck("the archive was not read back");
        EXPECT_EQ("Backup not completed: Unable to create backup archive.", LastStatus());
        EXPECT_EQ("[Backup Failed] The backup archive New." + extension +
                      " cannot be written in the folder " + stick.string() + reason + ".\n",
                  ErrorsText());
        if (fault.LeavesTheFolder())
            EXPECT_TRUE(Tree(stick).empty());
        EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());
        fault.Disarm();
    }
};

// A disk that keeps no bytes written a second time over bytes of a file
// (the zip writer's sizes and checksum of each entry, the instrument file's
// header) and says nothing, under the archive or under the working folder:
// no backup is complete then, the box names the folder and says that the
// disk did not keep what was written, and an older archive stays as it was.
TEST_F(DiskFailureTest, ADiskThatDropsRewrittenBytesNeverGivesABackupThatDoesNotReadBack)
{
    struct SDropping : VeskTest::CRewritesDropped {
        explicit SDropping(const std::filesystem::path& folder)
            : CRewritesDropped((std::filesystem::create_directories(folder), folder.string()))
        {
        }
    };
    const std::string notKept = ": the disk did not keep what was written";
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const FlashSnapshot before = Snapshot(instrument);
    const std::string extension = Str(Kestor::Product::GetCurrentProduct()->GetBackupExtension());
    const std::filesystem::path dropping = scratch / "dropping";
    const wxString good = ArchivePath("Good");
    RunBackup(good);
    ASSERT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
    const std::string older = ReadRawFile(Str(good));
    {
        const SDropping drops(dropping);
        // A new archive there, and an update of a good one.
        RunBackup(wxString((dropping / ("New." + extension)).string()));
        EXPECT_EQ("Backup not completed: Unable to create backup archive.", LastStatus());
        EXPECT_EQ("[Backup Failed] The backup archive New." + extension +
                      " cannot be written in the folder " + dropping.string() + notKept + ".\n",
                  ErrorsText());
        EXPECT_TRUE(Tree(dropping).empty());
        WriteRawFile(dropping / ("Good." + extension), older);
        script.boxes.clear();
        script.answers = {wxID_OK};
        RunBackup(wxString((dropping / ("Good." + extension)).string()));
        EXPECT_EQ("Backup not completed: Unable to create backup archive.", LastStatus());
        EXPECT_NE(std::string::npos,
                  ErrorsText().find("[Backup Failed] The backup archive Good." + extension +
                                    " cannot be written in the folder " + dropping.string() + notKept +
                                    ".\n\nThe older backup archive is kept as it "
                                    "was.\n"))
            << ErrorsText();
        EXPECT_EQ(older, ReadRawFile(dropping / ("Good." + extension)));
        EXPECT_EQ(std::vector<std::string>{"Good." + extension}, Tree(dropping));

        // The working folder there: a file that came from the instrument
        // does not read back (its header), nor does a file of the older
        // archive whose place the update writes into its header.
        const auto temporary = WorkIn(instrument, dropping);
        const std::string working = Str(BackupFeature().GetWorkingFolder());
        ASSERT_EQ(0u, working.rfind(dropping.string(), 0)) << working;
        const wxString other = ArchivePath("Other");
        RunBackup(other);
        const std::string failed = "Upload failed: Unable to write into the folder " + working + "/";
        ExpectWorkingFolderFailure(failed);
        EXPECT_NE(std::string::npos, LastStatus().find(notKept)) << LastStatus();
        EXPECT_FALSE(wxFileName::FileExists(other));
        Rearrange(instrument, "Samp Lib", {{{0, 0}, {0, 5}}});
        ASSERT_EQ(0u, manager->RefreshAll());
        Settle();
        script.boxes.clear();
        progress.errors.clear();
        script.answers = {wxID_OK};
        RunBackup(good);
        const std::string moved = "Unable to write " + working + "/Samp Lib/Bank A/Sample 1.";
        ExpectWorkingFolderFailure(moved);
        EXPECT_NE(std::string::npos, ErrorsText().find(notKept + "\n")) << ErrorsText();
        EXPECT_EQ(older, ReadRawFile(Str(good)));
        EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());
        Unplug(instrument.path);
    }
    // Where the disk keeps them, the same backups are complete.
    PlugIn(instrument);
    const FlashSnapshot now = Snapshot(instrument);
    script.answers = {wxID_OK};
    RunBackup(good);
    EXPECT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
    ExpectRestored(instrument, good, now);
    EXPECT_NE(Describe(before), Describe(now));
}

// The working folder removed while a backup runs: the box names the file or
// folder that could not be written and gives the system's reason.
TEST_F(DiskFailureTest, AWorkingFolderRemovedDuringABackupIsNamedWithTheSystemsReason)
{
    const std::string gone = "No such file or directory";
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const wxString good = ArchivePath("Good");
    RunBackup(good);
    ASSERT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
    const std::string older = ReadRawFile(Str(good));
    // The working folder of the job that runs, removed.
    std::string working;
    auto remove = [&] {
        working = Str(BackupFeature().GetWorkingFolder());
        return std::filesystem::remove_all(working) > 0;
    };

    // Between the files of two partitions of a new backup: the next file
    // cannot be made.
    const std::string presets = "partition status " + std::to_string(PartitionIndex("Organ Preset")) + " ";
    bool removed = false;
    callback.onLine = [&](const std::string& line) {
        if (!removed && line.rfind(presets, 0) == 0 && HasStatus("Backing up Organ Preset partition..."))
            removed = remove();
    };
    script.boxes.clear();
    callback.lines.clear();
    const wxString other = ArchivePath("Other");
    RunBackup(other);
    callback.onLine = nullptr;
    ASSERT_TRUE(removed);
    const std::string failed = "Upload failed: Unable to open file " + working + "/";
    ExpectWorkingFolderFailure(failed);
    EXPECT_NE(std::string::npos, LastStatus().find("/.entry_")) << LastStatus();
    EXPECT_NE(std::string::npos, ErrorsText().find(".temp: " + gone + "\n")) << ErrorsText();
    EXPECT_FALSE(wxFileName::FileExists(other));
    EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());

    // After every file was placed, as the meta data is made, a new backup
    // and an update: the meta data cannot be written.
    struct SAtMetaData : VeskTest::CFakeFileCalls {
        std::function<void()> action;
        int Open(const char* path, int flags, mode_t mode) override
        {
            const std::string made = "." + Str(CBackupMeta::FILE_NAME) + ".New";
            if (action && std::filesystem::path(path).filename().string().rfind(made, 0) == 0)
                std::exchange(action, nullptr)();
            return CFakeFileCalls::Open(path, flags, mode);
        }
    };
    for (const bool update : {false, true}) {
        SCOPED_TRACE(update ? "an update" : "a new backup");
        removed = false;
        SAtMetaData atMetaData;
        atMetaData.action = [&] { removed = remove(); };
        RunBackupAnew(update ? good : other);
        ASSERT_TRUE(removed);
        EXPECT_EQ("Backup not completed: Unable to create backup archive meta data.", LastStatus());
        EXPECT_EQ(
            "[Backup Failed] The backup archive " + Str(wxFileName(update ? good : other).GetFullName()) +
                " cannot be written, as its meta data cannot be written into the working folder " + working +
                ": " + gone + "." + (update ? "\n\nThe older backup archive is kept as it was." : "") + "\n",
            progress.errors.empty() ? std::string() : progress.errors.front() + "\n");
        EXPECT_EQ(1u, progress.errors.size()) << ErrorsText();
        EXPECT_EQ(older, ReadRawFile(Str(good)));
        EXPECT_FALSE(wxFileName::FileExists(other));
        EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());
    }
}

// A folder removed (a stick pulled) while what the backup wrote there is about
// to be read back, a file that came from the instrument or the archive: the
// box names the folder and gives the system's reason, never that the disk
// did not keep what was written.
TEST_F(DiskFailureTest, AFolderRemovedBeforeItsFileIsReadBackIsNamedWithTheSystemsReason)
{
    CFolderRemovedAtReadBack removed;
    ExpectReadBackFailureNamed(removed);
}

// A disk whose reads fail midway (a stick through FUSE whose daemon ended
// after some chunks) while what the backup wrote there reads back, a file
// that came from the instrument or the archive: the box names the folder
// and gives the system's reason, never that the disk did not keep what was
// written.
TEST_F(DiskFailureTest, AReadBackThatFailsMidwayIsNamedWithTheSystemsReason)
{
    CReadBackFailsMidway failing;
    ExpectReadBackFailureNamed(failing);
}

// Backups and restores with the working folders (or the archive) on a file
// system mounted for the test: skipped, with the reason, where it cannot be
// mounted; the instrument goes, and its working folders with it, before the
// file system does.
class OnMountTest : public BackupTest {
protected:
    virtual const CMountedFolder& Mounted() const = 0;
    void SetUp() override
    {
        if (!Mounted().IsMounted())
            GTEST_SKIP() << Mounted().WhyNot();
    }
    void TearDown() override
    {
        if (manager && manager->IsConnected())
            Unplug();
    }
};

// A USB stick's file system (exFAT through FUSE) does not tell letter case
// apart and gives the two spellings of one file two inode numbers. On it no
// unpacking, backup or restore leaves a file out and reports success: names
// that meet there are found by the case probe, and, whatever the probe
// finds, no file written by a job is replaced by another of the same job.
class UsbStickTest : public OnMountTest {
protected:
    const CMountedFolder& Mounted() const override { return stick; }
    // A probe that never finds the other spelling: it takes the stick for
    // one that tells case apart.
    struct SBlindProbe {
        SBlindProbe()
        {
            Kestor::Zip::CArchive::SetProbeLookup([](const char*, struct stat*) {
                errno = ENOENT;
                return -1;
            });
        }
        ~SBlindProbe() { Kestor::Zip::CArchive::SetProbeLookup(nullptr); }
    };
    CExfatStick stick{scratch / "stick"};
};

TEST_F(UsbStickTest, NoJobLeavesAFileOutAndReportsSuccess)
{
    namespace fs = std::filesystem;
    const wxString onStick = wxString(stick.Path().string());
    EXPECT_FALSE(Kestor::Zip::CArchive::TellsCaseApart(onStick));

    // The unpacker: the second "Same" is refused, by the probe or, without
    // it, when it meets the first; the first keeps its bytes.
    const fs::path twoBanks = scratch / "two banks.zip";
    WriteRawFile(twoBanks, BuildRawZip({{"Organ Preset/Bank A/Same.vb4o", "bank A"},
                                        {"Organ Preset/bank a/Same.vb4o", "bank a"}}));
    {
        Kestor::Zip::CArchive zip(wxString(twoBanks.string()), nullptr);
        EXPECT_EQ(Kestor::Zip::CArchive::RESULT_ERROR, zip.Extract(onStick + "/probed"));
        EXPECT_NE(std::string::npos, zip.GetErrorText().utf8_string().find("differ only in letter case"))
            << zip.GetErrorText().utf8_string();
    }
    {
        const SBlindProbe blind;
        Kestor::Zip::CArchive zip(wxString(twoBanks.string()), nullptr);
        EXPECT_EQ(Kestor::Zip::CArchive::RESULT_ERROR, zip.Extract(onStick + "/blind"));
        EXPECT_EQ(
            "The archive entries \"Organ Preset/Bank A/Same.vb4o\" and \"Organ Preset/bank a/Same.vb4o\" "
            "are one file in the folder they are unpacked into",
            zip.GetErrorText().utf8_string());
        EXPECT_EQ("bank A", ReadRawFile(stick.Path() / "blind" / "Organ Preset" / "Bank A" / "Same.vb4o"));
    }

    // An instrument with "Same" in the banks "Bank A" and "bank a" (names
    // may repeat in the partition), and "Twin" and "twin" in such banks of a
    // partition whose names are unique, backed up where the working folder
    // tells case apart: the archive holds each under its bank's name.
    VeskSim::SInstrumentSpec spec;
    spec.productId = 46;
    const VeskSim::SInstrument instrument = Connect(spec, [](VeskSim::SInstrument& i, VeskSim::CSimDevice&) {
        VeskSim::Populate(*i.flash, 46, {});
        auto& presets = i.flash->Partitions().at(
            static_cast<std::size_t>(VeskSim::FindSimPartition(*i.flash, "Organ Preset")));
        VeskSim::SetFlagByte(presets, 7, true);
        presets.banks[1].name = "bank a";
        VeskSim::SSimFile f = presets.files.at({0, 0});
        f.name = "Same";
        f.data[100] = 1;
        presets.files[{0, 9}] = f;
        f.data[100] = 2;
        presets.files[{1, 9}] = f;
        // And where names are unique: "Twin" and "twin".
        auto& programs = i.flash->Partitions().at(
            static_cast<std::size_t>(VeskSim::FindSimPartition(*i.flash, "Program")));
        programs.banks[1].name = "bank a";
        VeskSim::SSimFile g = programs.files.at({0, 0});
        g.name = "Twin";
        g.data[100] = 3;
        programs.files[{0, 8}] = g;
        g.name = "twin";
        g.data[100] = 4;
        programs.files[{1, 8}] = g;
    });
    ASSERT_EQ(0u, manager->RefreshAll());
    Settle();
    const FlashSnapshot before = Snapshot(instrument);
    const wxString madeElsewhere = ArchivePath("Made elsewhere");
    RunBackup(madeElsewhere);
    ASSERT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();

    // From now on the working folders are on the stick.
    const auto temporary = WorkIn(instrument, stick.Path());
    ASSERT_TRUE(manager->IsConnected());
    ASSERT_EQ(0u, manager->RefreshAll());
    Settle();
    ASSERT_TRUE(BackupFeature().GetWorkingFolder().StartsWith(onStick))
        << Str(BackupFeature().GetWorkingFolder());

    // That archive cannot be unpacked there: the restore says why and
    // changes nothing, with the probe and without it.
    std::vector<VeskSim::SSimPartition> original;
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { original = instrument.flash->Partitions(); });
    Wipe(instrument);
    const FlashSnapshot wiped = Snapshot(instrument);
    for (const bool blind : {false, true}) {
        SCOPED_TRACE(blind ? "a blind probe" : "the probe");
        std::optional<SBlindProbe> probe;
        if (blind)
            probe.emplace();
        script.boxes.clear();
        progress.errors.clear();
        RunRestore(madeElsewhere);
        EXPECT_EQ("Restore failed: Archive extraction error", LastStatus()) << ErrorsText();
        EXPECT_NE(std::string::npos,
                  ErrorsText().find(blind ? "are one file in the folder they are unpacked into"
                                          : "differ only in letter case"))
            << ErrorsText();
        EXPECT_TRUE(wiped == Snapshot(instrument));
    }

    // A backup there keeps both files, in folders of their own, and its
    // restore brings back every file.
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { instrument.flash->Partitions() = original; });
    ASSERT_EQ(0u, manager->RefreshAll());
    Settle();
    script.boxes.clear();
    progress.errors.clear();
    const wxString madeOnStick = ArchivePath("Made on the stick");
    RunBackup(madeOnStick);
    EXPECT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
    ExpectRestored(instrument, madeOnStick, before);

    // Whatever the probe finds, a file the backup wrote is never lost
    // without a word: with a blind probe the uploads of both banks go to
    // one folder.
    {
        const SBlindProbe blind;
        script.boxes.clear();
        progress.errors.clear();
        RunBackup(ArchivePath("Blind"));
        EXPECT_EQ(
            "Backup not completed: Some files are not in the backup archive as they are on the instrument.",
            LastStatus());
        // "Same" of bank a is not moved over the other; where names are
        // unique the later upload went over the earlier one.
        for (const char* line :
             {"\"Same\" (Organ Preset, bank a): not kept: its place ",
              "\"Twin\" (Program, Bank A): not kept: another file of the backup was written in its "
              "place",
              "\"twin\" (Program, bank a): not kept: another file of the backup was written in its "
              "place"})
            EXPECT_NE(std::string::npos, ErrorsText().find(line)) << line << "\n" << ErrorsText();
    }
}

// Archives renamed or packed again by hand or by another tool, and backups
// that cannot hold every file: a partition's folder is found in any letter
// case, every file of an archive that the restore does not place is named
// (and the restore is then neither complete nor up to date), and an older
// archive is never replaced by one that holds less.
class ArchiveNamesTest : public BackupTest {
protected:
    static std::string Lower(std::string text)
    {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        return text;
    }
};

TEST_F(ArchiveNamesTest, PartitionFoldersInAnotherCaseAreRestoredAndFilesNoPartitionTakesAreNamed)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const FlashSnapshot before = Snapshot(instrument);
    ASSERT_EQ(4u, before.at("Organ Preset").size());
    const wxString archive = ArchivePath();
    RunBackup(archive);
    ASSERT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();

    // "Organ Preset/" spelled "organ preset/".
    const auto renamed = Rewritten(archive, [](const std::string& name) {
        return name.rfind("Organ Preset/", 0) == 0 ? "organ preset/" + name.substr(13) : name;
    });
    {
        SCOPED_TRACE("organ preset/");
        ExpectRestored(instrument, wxString(renamed.string()), before, false);
    }
    // Every entry in lower case: every file comes back, under the name its
    // entry gives it.
    const auto lower = Rewritten(archive, [](const std::string& name) { return Lower(name); });
    FlashSnapshot lowered = before;
    for (auto& [partition, files] : lowered)
        for (auto& [at, file] : files)
            file.name = Lower(file.name);
    {
        SCOPED_TRACE("every entry in lower case");
        ExpectRestored(instrument, wxString(lower.string()), lowered, false);
    }

    // Files that no partition takes: beside the partitions' folders, in the
    // folder of no partition, hidden. Everything else is restored, and the
    // restore says which it left out.
    const std::string program =
        ReadRawFile(scratch / ("entries" + std::to_string(m_made)) / "Program" / "Bank A" / "Program 1.vb4p");
    const auto stray = WithEntries(archive, {{"readme.txt", "made by hand"},
                                             {"Organ Presets/Bank A/Stray.vb4o", program},
                                             {"Program/Bank A/.Hidden.vb4p", program}});
    Wipe(instrument);
    RunRestore(wxString(stray.string()));
    EXPECT_EQ("Restore not completed: Some files of the backup archive were not restored.", LastStatus());
    EXPECT_EQ(
        "[Restore Failed] These files of the backup archive " + stray.filename().string() +
            " were not restored:\n\n"
            "  \"Organ Presets/Bank A/Stray.vb4o\": \"Organ Presets\" is the folder of no partition of the "
            "instrument\n"
            "  \"Program/Bank A/.Hidden.vb4p\": its name or its folder's begins with a dot, which hides it\n"
            "  \"readme.txt\": it lies in no partition's folder\n"
            "\nEverything else of the archive is on the instrument.\n",
        ErrorsText());
    const FlashSnapshot restored = Snapshot(instrument);
    EXPECT_EQ(Describe(before), Describe(restored));
    // Restored again onto what it restored: nothing to do, yet not up to date.
    script.boxes.clear();
    RunRestore(wxString(stray.string()));
    EXPECT_EQ("Restore not completed: Some files of the backup archive were not restored.", LastStatus());
    EXPECT_NE(std::string::npos, ErrorsText().find("\"readme.txt\": it lies in no partition's folder"));
    EXPECT_TRUE(restored == Snapshot(instrument));
    EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());
}

// Two files of an archive that cannot both be restored are told by the two
// entries that meet, as the archive names them, also where the unpacking
// gave one of them another name to keep names unique.
TEST_F(ArchiveNamesTest, FilesThatMeetAreToldByTheirTwoEntries)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const wxString archive = ArchivePath();
    RunBackup(archive);
    ASSERT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
    const std::vector<std::string> entries = Entries(archive);
    const std::filesystem::path unpacked = scratch / ("entries" + std::to_string(m_made));
    auto copies = [&](const std::string& from, const std::string& to) {
        std::vector<SRawEntry> extra;
        for (const std::string& name : entries)
            if (name.rfind(from, 0) == 0)
                extra.emplace_back(to + name.substr(from.size()), ReadRawFile(unpacked / name));
        return extra;
    };
    std::vector<SRawEntry> sample1Again = {
        {"Samp Lib/Bank B/Sample 1.vsmp4", ReadRawFile(unpacked / "Samp Lib" / "Bank A" / "Sample 1.vsmp4")},
        // A folder where the unpacking would give that copy a name of its
        // own: both keep the name of one sample.
        {"Samp Lib/Bank B/Sample 5.vsmp4/readme.txt", "in the way"}};
    const std::string notValid =
        "[Backup Archive Not Valid] This Backup Archive appears corrupt and cannot be "
        "used for Restore.\n\nReason: ";
    const struct {
        const char* what;
        std::filesystem::path archive;
        std::string told;
    } rows[] = {
        // The copies in "Organ preset/" are unpacked as "Organ preset 5" to
        // "Organ preset 8", names the archive does not hold, each at the
        // place of its original.
        {"every organ preset twice, its folder in two spellings",
         WithEntries(archive, copies("Organ Preset/", "Organ preset/")),
         notValid +
             "Two Organ Preset files of the archive belong in the same place:\n\n"
             "\"Organ Preset/Bank A/Organ preset 1.vb4o\"\n\"Organ preset/Bank A/Organ preset 1.vb4o\"\n"},
        {"a program copied under another name",
         WithEntries(archive, {{"Program/Bank A/Program 9.vb4p",
                                ReadRawFile(unpacked / "Program" / "Bank A" / "Program 1.vb4p")}}),
         notValid + "Two Program files of the archive belong in the same place:\n\n"
                    "\"Program/Bank A/Program 1.vb4p\"\n\"Program/Bank A/Program 9.vb4p\"\n"},
        {"a sample twice in two banks", WithEntries(archive, sample1Again),
         notValid + "Archive contains duplicates of the Samp Lib file:\n\n"
                    "\"Samp Lib/Bank A/Sample 1.vsmp4\"\n\"Samp Lib/Bank B/Sample 1.vsmp4\"\n"},
    };
    const FlashSnapshot before = Snapshot(instrument);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        script.boxes.clear();
        progress.errors.clear();
        RunRestore(wxString(row.archive.string()));
        EXPECT_EQ("Restore failed: Backup archive is not valid", LastStatus());
        EXPECT_EQ(row.told + "\n", ErrorsText());
        EXPECT_TRUE(before == Snapshot(instrument));
        EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());
    }
}

// An update whose new archive would not hold every file of the instrument
// leaves the older archive as it was.
TEST_F(ArchiveNamesTest, AnUpdateThatWouldLeaveFilesOutKeepsTheOlderArchive)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const wxString archive = ArchivePath();
    RunBackup(archive);
    ASSERT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
    const std::string older = ReadRawFile(Str(archive));
    const std::vector<std::string> files = Tree(std::filesystem::path(Str(archive)).parent_path());
    ListTwoOfOneName(instrument);
    script.answers = {wxID_OK};
    RunBackup(archive);
    EXPECT_EQ(
        "Backup not completed: Some files would not be in the backup archive as they are on the instrument.",
        LastStatus());
    EXPECT_NE(
        std::string::npos,
        ErrorsText().find("[Backup Failed] The backup archive " + Str(wxFileName(archive).GetFullName()) +
                          " was not updated, as these files would not be in it as they are on the "
                          "instrument:\n\n  \"Same\" (Organ Preset, Bank A): not kept: the instrument holds "
                          "another file of this name in the partition\n\nThe older backup archive is kept as "
                          "it was.\n\nPlease rename them on the instrument and back up again."))
        << ErrorsText();
    EXPECT_EQ(older, ReadRawFile(Str(archive)));
    EXPECT_EQ(files, Tree(std::filesystem::path(Str(archive)).parent_path()));
    EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());
}

// An update whose archive holds every file of the instrument, one under the
// name it can have ("/" in its own), replaces the older archive and says
// which: such an instrument can always update its backup.
TEST_F(ArchiveNamesTest, AnUpdateThatKeepsAFileUnderAnotherNameReplacesTheOlderArchive)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const wxString archive = ArchivePath();
    RunBackup(archive);
    ASSERT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
    const std::vector<std::string> older = Entries(archive);
    AddPrograms(instrument, {"Set/two"}, 5);
    ASSERT_EQ(0u, manager->RefreshAll());
    Settle();
    FlashSnapshot expected = Snapshot(instrument);
    script.answers = {wxID_OK};
    RunBackup(archive);
    EXPECT_EQ("Backup not completed: Some files are not in the backup archive as they are on the instrument.",
              LastStatus());
    EXPECT_NE(
        std::string::npos,
        ErrorsText().find("[Backup Failed] The backup archive " + Str(wxFileName(archive).GetFullName()) +
                          " was written, but these files are not in it as they are on the instrument:\n\n"
                          "  \"Set/two\" (Program, Bank B): kept as \"Set_two\", as its name cannot be a "
                          "file name\n\nPlease rename them on the instrument and back up again."))
        << ErrorsText();
    std::vector<std::string> now = older;
    now.push_back("Program/Bank B/Set_two.vb4p");
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, Entries(archive));
    EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());
    expected["Program"]["1:5"].name = "Set_two";
    ExpectRestored(instrument, archive, expected);
}

// An older archive whose partition or bank folders are named in another
// letter case ("samp lib/" for "Samp Lib", "BANK A/" for "Bank A"): the
// update finds them as the restore does, and keeps their files instead of
// transferring them again, also where the files of the partition must lie
// in their bank's folder; the new archive names the folders as the
// partition and its banks are named.
TEST_F(ArchiveNamesTest, AnUpdateUsesPartitionAndBankFoldersInAnotherCase)
{
    struct SCase {
        const char* partition;
        const char* bank; // of bank A
        bool bankBound;   // the partition keeps its files at numbered locations in banks
    };
    const SCase cases[] = {{"samp lib", "Bank A", false},
                           {"SAMP LIB", "BANK A", false},
                           {"Samp Lib", "bank a", true},
                           {"SAMP LIB", "BANK A", true}};
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const FlashSnapshot before = Snapshot(instrument);
    const wxString archive = ArchivePath();
    RunBackup(archive);
    ASSERT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
    const std::vector<std::string> entries = Entries(archive);
    const std::string bankA = "Samp Lib/Bank A/";
    ASSERT_NE(entries.end(), std::find_if(entries.begin(), entries.end(),
                                          [&](const std::string& e) { return e.rfind(bankA, 0) == 0; }));
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.partition) + "/" + c.bank +
                     (c.bankBound ? "/, files bound to banks" : "/"));
        manager->SetPartitionFlag(static_cast<std::uint32_t>(PartitionIndex("Samp Lib")), c.bankBound);
        const auto renamed = Rewritten(archive, [&](const std::string& name) {
            if (name.rfind(bankA, 0) == 0)
                return std::string(c.partition) + "/" + c.bank + "/" + name.substr(bankA.size());
            return name.rfind("Samp Lib/", 0) == 0 ? std::string(c.partition) + "/" + name.substr(9) : name;
        });
        ASSERT_NE(entries, Entries(wxString(renamed.string())));
        callback.lines.clear();
        script.answers = {wxID_OK};
        RunBackup(wxString(renamed.string()));
        EXPECT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
        EXPECT_FALSE(HasStatus("Backing up Samp Lib partition...")) << "kept from the old archive";
        EXPECT_TRUE(HasStatus("Backing up Program partition..."));
        EXPECT_EQ(entries, Entries(wxString(renamed.string())));
        ExpectRestored(instrument, wxString(renamed.string()), before, false);
    }
    manager->SetPartitionFlag(static_cast<std::uint32_t>(PartitionIndex("Samp Lib")), false);
}

// A folder that finds names in any case and lists them in a case of its own
// (NTFS through FUSE with "ignore_case" lists them in lower case; case-blind
// network shares do the like): the working folders there, every name the
// instrument or an archive gets is the one the archive or the instrument
// gives, never the listing's.
class CaseBlindShareTest : public OnMountTest {
protected:
    const CMountedFolder& Mounted() const override { return share; }
    CNtfsFolder share{scratch / "share"};
};

TEST_F(CaseBlindShareTest, NamesComeFromTheArchiveAndTheInstrumentNeverFromTheListing)
{
    namespace fs = std::filesystem;
    // What the share does: "Piano 1" is found as "PIANO 1" and listed as "piano 1".
    WriteRawFile(share.Path() / "Piano 1", "x");
    EXPECT_TRUE(fs::exists(share.Path() / "PIANO 1"));
    EXPECT_EQ(std::vector<std::string>{"piano 1"}, Tree(share.Path()));
    fs::remove(share.Path() / "Piano 1");

    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const FlashSnapshot before = Snapshot(instrument);
    const wxString madeElsewhere = ArchivePath("Made elsewhere");
    RunBackup(madeElsewhere);
    ASSERT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
    const std::vector<std::string> entries = Entries(madeElsewhere);
    ASSERT_NE(entries.end(), std::find_if(entries.begin(), entries.end(), [](const std::string& e) {
                  return e.rfind("Piano/Bank A/Piano 1.", 0) == 0;
              }));

    const auto temporary = WorkIn(instrument, share.Path());
    ASSERT_TRUE(BackupFeature().GetWorkingFolder().StartsWith(wxString(share.Path().string())))
        << Str(BackupFeature().GetWorkingFolder());
    {
        SCOPED_TRACE("restored with the working folder on the share");
        ExpectRestored(instrument, madeElsewhere, before);
    }
    // A backup there: its archive names every file as the instrument does.
    const wxString madeThere = ArchivePath("Made on the share");
    RunBackup(madeThere);
    EXPECT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
    EXPECT_EQ(entries, Entries(madeThere));
    // An update there keeps what still matches, under its own name.
    callback.lines.clear();
    script.answers = {wxID_OK};
    RunBackup(madeThere);
    EXPECT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
    EXPECT_FALSE(HasStatus("Backing up Samp Lib partition...")) << "kept from the old archive";
    EXPECT_EQ(entries, Entries(madeThere));
    {
        SCOPED_TRACE("the update restored with the working folder on the share");
        ExpectRestored(instrument, madeThere, before);
    }
}

// An archive whose partition of unique names holds one name twice (in two
// banks' folders), unpacked on the share: the second file is renamed as the
// instrument would name it, from the name the archive gives it, and comes
// back to the instrument under that name in the archive's case, never in
// the listing's.
TEST_F(CaseBlindShareTest, ARenamedDuplicateComesBackInTheCaseOfTheArchive)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const FlashSnapshot before = Snapshot(instrument);
    const wxString made = ArchivePath("Made elsewhere");
    RunBackup(made);
    ASSERT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
    const std::string bankA = "Organ Preset/Bank A/";
    std::vector<std::string> organs;
    for (const std::string& entry : Entries(made))
        if (entry.rfind(bankA, 0) == 0)
            organs.push_back(entry.substr(bankA.size()));
    ASSERT_EQ((std::vector<std::string>{"Organ preset 1.vb4o", "Organ preset 2.vb4o", "Organ preset 3.vb4o",
                                        "Organ preset 4.vb4o"}),
              organs);
    // "Organ preset 2" packed again as a second "Organ preset 1", in the
    // folder of bank B: renamed, it is "Organ preset 2" again.
    const auto twice = Rewritten(made, [&](const std::string& name) {
        return name == bankA + "Organ preset 2.vb4o" ? "Organ Preset/Bank B/Organ preset 1.vb4o" : name;
    });

    const auto temporary = WorkIn(instrument, share.Path());
    ExpectRestored(instrument, wxString(twice.string()), before, false);
}

// A FAT32 stick through fusefat keeps no bytes written a second time into a
// file's last cluster, and says nothing (the zip writer fills in each
// entry's sizes and checksum so, the instrument file's writer its header).
// A backup is complete only when what it wrote reads back as written: with
// the archive on the stick, or its working folder there, it is either
// complete and its archive restores every file (after a fresh mount, with
// each file's date), or it names the folder and says that the disk did not
// keep what was written, and an older archive stays as it was.
class FatStickTest : public OnMountTest {
protected:
    const CMountedFolder& Mounted() const override { return stick; }
    // The older archive, put onto the stick by a copy (written once, which
    // the stick keeps) and read back whole after a fresh mount.
    void CopyOnto(const wxString& archive, const std::filesystem::path& target)
    {
        std::filesystem::remove(target); // fusefat loses writes into a file it truncated
        WriteRawFile(target, ReadRawFile(Str(archive)));
        ASSERT_TRUE(stick.Remount()) << stick.WhyNot();
        ASSERT_EQ(ReadRawFile(Str(archive)), ReadRawFile(target));
    }
    // The instrument's files as they were (a restore that failed leaves it empty).
    void PutBack(const VeskSim::SInstrument& instrument, const std::vector<VeskSim::SSimPartition>& original)
    {
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { instrument.flash->Partitions() = original; });
        ASSERT_EQ(0u, manager->RefreshAll());
        Settle();
        script.boxes.clear();
        progress.errors.clear();
    }
    // A sample and a program dated on an odd second, which the stick keeps
    // to two seconds: their dates, by their names.
    std::map<std::string, std::int64_t> DateOnOddSeconds(const VeskSim::SInstrument& instrument)
    {
        std::map<std::string, std::int64_t> dates;
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            for (const char* partition : {"Samp Lib", "Program"}) {
                VeskSim::SSimFile& file = SimPartition(instrument, partition).files.begin()->second;
                file.date |= 1;
                dates[file.name] = file.date;
            }
        });
        EXPECT_EQ(0u, manager->RefreshAll());
        Settle();
        return dates;
    }
    // The dates the instrument gives the files of those names.
    std::map<std::string, std::int64_t> DatesOn(const VeskSim::SInstrument& instrument,
                                                const std::map<std::string, std::int64_t>& names)
    {
        std::map<std::string, std::int64_t> dates;
        for (const auto& [partition, files] : Snapshot(instrument))
            for (const auto& [at, file] : files)
                if (names.count(file.name))
                    dates[file.name] = file.date;
        return dates;
    }
    CFatStick stick{scratch / "fat"};
};

TEST_F(FatStickTest, AnArchiveOnTheStickIsCompleteOnlyWhenItReadsBackWhole)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const FlashSnapshot before = Snapshot(instrument);
    std::vector<VeskSim::SSimPartition> original;
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { original = instrument.flash->Partitions(); });
    const std::string extension = Str(Kestor::Product::GetCurrentProduct()->GetBackupExtension());
    const std::string name = "Backup 1." + extension;
    const std::filesystem::path onStick = stick.Path() / name;
    const wxString archive = wxString(onStick.string());
    const std::string notKept = "[Backup Failed] The backup archive " + name +
                                " cannot be written in the folder " + stick.Path().string() +
                                ": the disk did not keep what was written.";

    // After a fresh mount: a backup said to be complete restores every file
    // (with its date); any other says that the disk did not keep it and
    // leaves the stick as it was, with the older archive (older: its bytes)
    // or without any.
    auto expectWholeOrTold = [&](const FlashSnapshot& expected, const std::string& older) {
        ASSERT_TRUE(stick.Remount()) << stick.WhyNot();
        if (LastStatus() == "Backup completed successfully.") {
            SCOPED_TRACE("an archive the stick kept");
            ExpectRestored(instrument, archive, expected);
            return;
        }
        EXPECT_EQ("Backup not completed: Unable to create backup archive.", LastStatus());
        EXPECT_EQ(
            0u,
            ErrorsText().rfind(
                notKept + (older.empty() ? "" : "\n\nThe older backup archive is kept as it was.") + "\n", 0))
            << ErrorsText();
        EXPECT_EQ(older.empty() ? std::vector<std::string>{} : std::vector<std::string>{name},
                  Tree(stick.Path()));
        if (!older.empty())
            EXPECT_EQ(older, ReadRawFile(onStick));
    };

    RunBackup(archive);
    {
        SCOPED_TRACE("a new archive");
        expectWholeOrTold(before, std::string());
    }

    // An update of a good archive on the stick.
    PutBack(instrument, original);
    const wxString good = ArchivePath("Good");
    RunBackup(good);
    ASSERT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
    CopyOnto(good, onStick);
    const std::string older = ReadRawFile(onStick);
    AddPrograms(instrument, {"Added"}, 5);
    ASSERT_EQ(0u, manager->RefreshAll());
    Settle();
    const FlashSnapshot now = Snapshot(instrument);
    script.answers = {wxID_OK};
    RunBackup(archive);
    {
        SCOPED_TRACE("an update");
        expectWholeOrTold(now, older);
    }
    EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());
}

TEST_F(FatStickTest, AWorkingFolderOnTheStickIsCompleteOnlyWhenItsFilesReadBackAsWritten)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const FlashSnapshot before = Snapshot(instrument);
    std::vector<VeskSim::SSimPartition> original;
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { original = instrument.flash->Partitions(); });
    const wxString good = ArchivePath("Good");
    RunBackup(good);
    ASSERT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
    const std::string older = ReadRawFile(Str(good));

    const auto temporary = WorkIn(instrument, stick.Path());
    const std::string working = Str(BackupFeature().GetWorkingFolder());
    ASSERT_EQ(0u, working.rfind(stick.Path().string(), 0)) << working;
    // A backup said to be complete restores every file (with its date); any
    // other says that a file did not read back as it came from the
    // instrument, naming the folder, and leaves the archive as it was (older:
    // its bytes) or without any.
    auto expectWholeOrTold = [&](const wxString& archive, const FlashSnapshot& expected,
                                 const std::string& older) {
        if (LastStatus() == "Backup completed successfully.") {
            SCOPED_TRACE("files the stick kept");
            ExpectRestored(instrument, archive, expected);
            return;
        }
        const std::string failed = "Upload failed: Unable to write into the folder " + working + "/";
        ExpectWorkingFolderFailure(failed);
        EXPECT_NE(std::string::npos, ErrorsText().find(": the disk did not keep what was written"))
            << ErrorsText();
        if (older.empty())
            EXPECT_FALSE(wxFileName::FileExists(archive));
        else
            EXPECT_EQ(older, ReadRawFile(Str(archive)));
    };

    const wxString made = ArchivePath("Made on the stick");
    RunBackup(made);
    {
        SCOPED_TRACE("a new archive");
        expectWholeOrTold(made, before, std::string());
    }

    // An update of the good archive after a program of 300 bytes came: its
    // file ends in the cluster of its header, where fusefat keeps no bytes
    // written a second time.
    for (VeskSim::SSimPartition& partition : original)
        if (partition.name == "Program") {
            VeskSim::SSimFile small = partition.files.at({0, 0});
            small.name = "Small";
            small.data.resize(300);
            small.size = 300;
            small.checksumKept = false;
            partition.files[{1, 5}] = small;
        }
    PutBack(instrument, original);
    const FlashSnapshot now = Snapshot(instrument);
    script.answers = {wxID_OK};
    RunBackup(good);
    {
        SCOPED_TRACE("an update");
        expectWholeOrTold(good, now, older);
    }
    EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());
}

// Files dated on an odd second, the working folder on the stick, which
// keeps dates to two seconds: the archive of a new backup and of an update
// (whose kept files were unpacked onto the stick) dates every file as the
// instrument does.
TEST_F(FatStickTest, AnArchiveMadeOnTheStickDatesEveryFileAsTheInstrumentDoes)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const std::map<std::string, std::int64_t> dates = DateOnOddSeconds(instrument);
    const auto temporary = WorkIn(instrument, stick.Path());
    ASSERT_EQ(0u, Str(BackupFeature().GetWorkingFolder()).rfind(stick.Path().string(), 0));
    const wxString archive = ArchivePath();
    for (const bool update : {false, true}) {
        SCOPED_TRACE(update ? "an update" : "a new backup");
        script.answers = {wxID_OK};
        RunBackup(archive);
        ASSERT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
        std::map<std::string, std::int64_t> packed;
        for (const auto& [entry, time] : EntryTimes(archive)) {
            const std::string name = std::filesystem::path(entry).stem().string();
            if (dates.count(name))
                packed[name] = time;
        }
        EXPECT_EQ(dates, packed);
    }
}

// The same files restored with the working folder on the stick, from an
// archive made elsewhere and from one made there: each reaches the
// instrument with the date its archive gives it, the instrument's own,
// whatever the stick kept of the unpacked file's. Onto an instrument that
// holds them, the samples (a partition the file manager does not cache,
// where a file is told unchanged by its date alone) stay as they are; the
// partitions restored whole come back.
TEST_F(FatStickTest, ARestoreOnTheStickGivesEveryFileTheDateOfTheArchive)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        VeskSim::SSimPartition& samples = SimPartition(instrument, "Samp Lib");
        VeskSim::SetFlagByte(samples, 12, false);
        VeskSim::SetFlagByte(samples, 13, false);
    });
    const std::map<std::string, std::int64_t> dates = DateOnOddSeconds(instrument);
    const FlashSnapshot before = Snapshot(instrument);
    ASSERT_EQ(dates, DatesOn(instrument, dates));
    const wxString elsewhere = ArchivePath("Made elsewhere");
    RunBackup(elsewhere);
    ASSERT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
    const auto temporary = WorkIn(instrument, stick.Path());
    ASSERT_EQ(0u, Str(BackupFeature().GetWorkingFolder()).rfind(stick.Path().string(), 0));
    const wxString there = ArchivePath("Made on the stick");
    RunBackup(there);
    ASSERT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
    for (const wxString& archive : {elsewhere, there}) {
        SCOPED_TRACE(Str(archive));
        script.boxes.clear();
        progress.errors.clear();
        ClearTranscript();
        RunRestore(archive);
        EXPECT_EQ("Restore completed successfully.", LastStatus()) << ErrorsText();
        // Five whole partitions of four files each.
        EXPECT_EQ(5u * 4u, CreatesSinceClear()) << "no sample is sent again";
        EXPECT_EQ(dates, DatesOn(instrument, dates)) << "onto the instrument that holds the files";
        EXPECT_TRUE(before == Snapshot(instrument));
        ExpectRestored(instrument, archive, before);
        EXPECT_EQ(dates, DatesOn(instrument, dates)) << "onto a wiped instrument";
    }
    EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());
}

// Names the stick refuses (fusefat takes no letters beyond ASCII): the
// box names the file and gives the system's reason.
TEST_F(FatStickTest, NamesTheStickRefusesAreNamedWithTheSystemsReason)
{
    const SUtf8 utf8;
    if (!utf8.ok)
        GTEST_SKIP() << "no locale C.UTF-8";
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    // Latin-1 on the wire: "\u00C9tude" and "Stra\u00DFe".
    AddPrograms(instrument,
                {"\xC9tude", "Stra\xDF"
                             "e"},
                5);
    ASSERT_EQ(0u, manager->RefreshAll());
    Settle();
    const auto temporary = WorkIn(instrument, stick.Path());
    const std::string working = Str(BackupFeature().GetWorkingFolder());
    const wxString archive = ArchivePath();
    RunBackup(archive);
    const std::string failed = "Upload failed: Unable to write " + working + "/Program/Bank B/\xC3\x89tude.";
    ExpectWorkingFolderFailure(failed);
    EXPECT_NE(std::string::npos, ErrorsText().find(": Operation not permitted\n")) << ErrorsText();
    EXPECT_FALSE(wxFileName::FileExists(archive));
    EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());
}

// A disk that is full: the job's failure box names the folder or archive
// and gives the system's reason; the archive is not blamed for the disk.
class FullDiskTest : public OnMountTest {
protected:
    const CMountedFolder& Mounted() const override { return disk; }
    CSmallDisk disk{scratch / "small", "1m"};
};

TEST_F(FullDiskTest, TheBoxOfTheJobsFailuresNamesTheFolderAndTheSystemsReason)
{
    const std::string full = "No space left on device";
    const std::string extension = Str(Kestor::Product::GetCurrentProduct()->GetBackupExtension());
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    std::vector<VeskSim::SSimPartition> original;
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { original = instrument.flash->Partitions(); });

    // The archive does not fit on the disk.
    RunBackup(wxString((disk.Path() / ("Backup 1." + extension)).string()));
    EXPECT_EQ("Backup not completed: Unable to create backup archive.", LastStatus());
    EXPECT_EQ("[Backup Failed] The backup archive Backup 1." + extension +
                  " cannot be written in the folder " + disk.Path().string() + ": " + full + ".\n",
              ErrorsText());
    EXPECT_TRUE(Tree(disk.Path()).empty());

    // The working folder on the disk: an archive that does not fit there
    // cannot be unpacked, and the restore says so of the folder.
    const wxString archive = ArchivePath();
    RunBackup(archive);
    ASSERT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
    const auto temporary = WorkIn(instrument, disk.Path());
    const std::string working = Str(BackupFeature().GetWorkingFolder());
    ASSERT_EQ(0u, working.rfind(disk.Path().string(), 0)) << working;
    Wipe(instrument);
    const FlashSnapshot wiped = Snapshot(instrument);
    RunRestore(archive);
    EXPECT_EQ("Restore not completed: Unable to unpack the backup archive: " + full, LastStatus());
    EXPECT_EQ("[Restore Failed] The backup archive " + Str(archive) +
                  " cannot be unpacked into the working folder " + working + ": " + full + ".\n",
              ErrorsText());
    EXPECT_TRUE(wiped == Snapshot(instrument));
    EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());

    // A backup whose files do not fit into its working folder.
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { instrument.flash->Partitions() = original; });
    ASSERT_EQ(0u, manager->RefreshAll());
    Settle();
    script.boxes.clear();
    progress.errors.clear();
    const wxString other = ArchivePath("Other");
    RunBackup(other);
    const std::string failed = "Upload failed: Unable to write into the folder " + working + "/";
    EXPECT_EQ(0u, LastStatus().rfind("Backup not completed: " + failed, 0)) << LastStatus();
    const std::string box =
        "[Backup Failed] The files of the instrument cannot be written into the working folder "
        "of the backup.\n\n" +
        failed;
    EXPECT_EQ(0u, ErrorsText().rfind(box, 0)) << ErrorsText();
    EXPECT_NE(std::string::npos, ErrorsText().find(": " + full + "\n")) << ErrorsText();
    EXPECT_FALSE(wxFileName::FileExists(other));
    EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());
}

// A disk without room for one more folder: the working folder cannot be
// made, for the reason the system gives.
TEST_F(FullDiskTest, AWorkingFolderThatCannotBeMadeIsToldWithTheSystemsReason)
{
    const CSmallDisk noFiles(scratch / "no files", "1m", 4);
    if (!noFiles.IsMounted())
        GTEST_SKIP() << noFiles.WhyNot();
    for (int i = 0; i < 8; ++i)
        WriteRawFile(noFiles.Path() / std::to_string(i), ""); // until the disk takes no more
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const auto temporary = WorkIn(instrument, noFiles.Path());
    script.chosenPath = ArchivePath();
    EXPECT_EQ(CBackup::RESULT_LOCAL_FILE_ERROR, manager->Backup());
    EXPECT_EQ("[Backup Failed] The working folder of the backup cannot be made in the folder " +
                  noFiles.Path().string() + ": No space left on device.\n",
              ErrorsText());
    Unplug(instrument.path);
}

// A socket in place of the file at path: the folder lists it, and opening
// it fails for anyone, root too ("No such device or address").
bool PutSocketAt(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::remove(path, error);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.filename().string();
    if (name.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    // Bound by its name in its folder: a socket's address takes no long path.
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(path.parent_path());
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    std::filesystem::current_path(was);
    ::close(fd);
    return bound;
}

// What the test does the first time the update opens a kept file to check
// its content, while it lives (with that file's path): a disk that fails
// then (CFailsOnce, armed then, strikes that opening first). The check of a
// kept file reads its header first, which opens it twice (its kind, then
// its stream), and opens it twice more for its content (its kind, then its
// stream, read whole); no other reading of the job opens one file three
// times in a row.
class CAtFirstCopy : public VeskTest::CFailsOnce {
public:
    explicit CAtFirstCopy(std::function<void(const std::string&)> action) : m_action(std::move(action)) {}

    std::FILE* OpenStream(const char* path, const char* mode) override
    {
        if (std::string(mode) == "rb") {
            m_inARow = path == m_last ? m_inARow + 1 : 1;
            m_last = path;
            if (m_inARow == 3 && m_action)
                std::exchange(m_action, nullptr)(path);
        }
        return CFailsOnce::OpenStream(path, mode);
    }

private:
    std::function<void(const std::string&)> m_action;
    std::string m_last; // the file opened last, and how often in a row
    int m_inARow = 0;
};

// An update whose file list cannot be made in its working folder, the
// instrument as it was: a kept sample that cannot be read, one that cannot
// be read when it is checked (the disk failing as the first kept file is
// checked), and the staging folder that cannot be made again (its folder
// made read-only then). Each ends the update not completed, with a box
// that names the file or folder and gives the system's reason (a read
// failure told as one), and leaves the older archive as it was
// (ArchiveToUpdate).
class UpdateFailureTest : public BackupTest {};

TEST_F(UpdateFailureTest, AFileListThatCannotBeMadeIsToldAndKeepsTheOlderArchive)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const std::filesystem::path work = scratch / "work";
    std::filesystem::create_directories(work);
    const auto temporary = WorkIn(instrument, work);
    const SUpdated made = ArchiveToUpdate();
    const wxString& archive = made.archive;
    const std::string& older = made.older;
    const std::string& lastSample = made.lastSample;
    ASSERT_FALSE(lastSample.empty());
    const std::string working = Str(BackupFeature().GetWorkingFolder());
    const std::string readOnlyReason = ::geteuid() == 0 ? "Read-only file system" : "Permission denied";
    const std::string gone = "No such device or address";
    const std::string notRead =
        "[Backup Failed] The files kept from the older backup archive cannot be read in "
        "the working folder of the backup.\n\n";

    struct SCase {
        const char* what;
        // At the first check of a kept file (its path): makes the disk fail;
        // the failure the update tells (its status after "Backup not
        // completed: ") and its box.
        std::function<void(const std::string&, std::string&, std::string&)> fail;
    };
    std::optional<CReadOnlyFolder> readOnly;
    const SCase cases[] = {
        {"the last kept sample cannot be read",
         [&](const std::string&, std::string& status, std::string& box) {
             const std::string path = working + "/" + lastSample;
             EXPECT_TRUE(PutSocketAt(path));
             status = "Unable to read " + path + ": " + gone;
             box = notRead + status;
         }},
        {"the first kept file cannot be read when it is checked",
         [&](const std::string& copied, std::string& status, std::string& box) {
             EXPECT_TRUE(PutSocketAt(copied));
             status = "Unable to read " + copied + ": " + gone;
             box = notRead + status;
         }},
        {"the staging folder cannot be made again",
         [&](const std::string&, std::string& status, std::string& box) {
             readOnly.emplace(work);
             EXPECT_TRUE(readOnly->IsReadOnly()) << readOnly->WhyNot();
             status = "Unable to create a working folder in " + work.string();
             box = "[Backup Failed] The working folder of the backup cannot be made in the folder " +
                   work.string() + ": " + readOnlyReason + ".";
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string status;
        std::string box;
        bool failed = false;
        const CAtFirstCopy atCopy([&](const std::string& copied) {
            failed = true;
            c.fail(copied, status, box);
        });
        // The folder writable again once the failure is told, for the end of the job.
        callback.onLine = [&](const std::string& line) {
            if (line.rfind("status 0 Backup not completed: ", 0) == 0)
                readOnly.reset();
        };
        RunBackupAnew(archive);
        callback.onLine = nullptr;
        ASSERT_TRUE(failed) << "no kept file was checked";
        EXPECT_EQ("Backup not completed: " + status, LastStatus()) << ErrorsText();
        EXPECT_EQ(std::vector<std::string>{box}, progress.errors);
        EXPECT_EQ(older, ReadRawFile(Str(archive)));
        EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());
    }
    Unplug(instrument.path);
}

// The backups and restores with their working folders on each disk of
// EDisk.
class OnEveryDiskTest : public COnEveryDisk<BackupTest> {
protected:
    // The instrument's partitions as they were (a restore that failed
    // leaves it wiped), read again.
    void PutBack(const VeskSim::SInstrument& instrument, const std::vector<VeskSim::SSimPartition>& original)
    {
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { instrument.flash->Partitions() = original; });
        ASSERT_EQ(0u, manager->RefreshAll());
        Settle();
    }
    // The bytes of the archive's entry whose name begins so; empty when it has none.
    std::string EntryBytes(const wxString& archive, const std::string& prefix)
    {
        for (const SRawEntry& entry : RawEntries(archive))
            if (entry.name.rfind(prefix, 0) == 0)
                return entry.data;
        return std::string();
    }
};

// A sample damaged in the archive after its backup (the archive's own
// checksums made anew), the instrument as it was (the sample did not move),
// the working folders on the disk: a restore of that archive names the
// sample, sends nothing and is not told complete; an update of it fetches
// the sample again, and the archive it writes holds the sample as the
// instrument does and restores every file, as does the archive of a second
// update. One byte of the sample's content at three quarters of its length,
// its last byte, or the file cut to half its length.
class DamagedArchiveTest : public OnEveryDiskTest {};

TEST_P(DamagedArchiveTest, AnUpdateFetchesTheSampleAgainAndARestoreNeverSendsIt)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const FlashSnapshot before = Snapshot(instrument);
    std::vector<VeskSim::SSimPartition> original;
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { original = instrument.flash->Partitions(); });
    const auto temporary = WorkIn(instrument, disk.Path());
    ASSERT_EQ(0u, Str(BackupFeature().GetWorkingFolder()).rfind(disk.Path().string(), 0));
    const wxString archive = ArchivePath();
    RunBackup(archive);
    ASSERT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
    const std::string sampleEntry = "Samp Lib/Bank A/Sample 1.";
    const std::string sample = EntryBytes(archive, sampleEntry);
    ASSERT_GT(sample.size(), 150000u) << "the header and the sample's 150000 bytes";

    struct SDamage {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    const SDamage damages[] = {
        {"a byte of its content at three quarters",
         [](std::string& data) { data[data.size() * 3 / 4] ^= 0x5A; }},
        {"its last byte", [](std::string& data) { data.back() ^= 0x5A; }},
        {"cut to half its length", [](std::string& data) { data.resize(data.size() / 2); }},
    };
    for (const SDamage& damage : damages) {
        SCOPED_TRACE(damage.what);
        std::vector<SRawEntry> entries = RawEntries(archive);
        const auto damaged = std::find_if(entries.begin(), entries.end(), [&](const SRawEntry& entry) {
            return entry.name.rfind(sampleEntry, 0) == 0;
        });
        ASSERT_NE(entries.end(), damaged);
        const std::string name = damaged->name;
        damage.damage(damaged->data);
        const wxString path(Packed(entries).string());

        // The restore onto a wiped instrument: the sample named, nothing sent.
        Wipe(instrument);
        const FlashSnapshot wiped = Snapshot(instrument);
        script.boxes.clear();
        progress.errors.clear();
        callback.lines.clear();
        ClearTranscript();
        RunRestore(path);
        EXPECT_EQ("Restore failed: Backup archive is not valid", LastStatus()) << ErrorsText();
        EXPECT_FALSE(HasStatus("Restore completed successfully."));
        EXPECT_NE(
            std::string::npos,
            ErrorsText().find("[Backup Archive Not Valid] This Backup Archive appears corrupt and cannot be "
                              "used for Restore.\n\nReason: The archive entry \"" +
                              name + "\" is damaged: its content does not match the checksum of its header."))
            << ErrorsText();
        EXPECT_TRUE(wiped == Snapshot(instrument)) << "nothing sent";
        EXPECT_EQ(0u, CreatesSinceClear());
        EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());

        // Two updates of it: the sample fetched again by the first; each
        // archive holds the instrument's sample and restores every file.
        PutBack(instrument, original);
        for (const bool again : {false, true}) {
            SCOPED_TRACE(again ? "the updated archive updated again" : "the damaged archive updated");
            RunBackupAnew(path);
            EXPECT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
            EXPECT_TRUE(script.Has("[Backup] A backup archive with this name already exists."));
            if (!again)
                EXPECT_TRUE(HasStatus("Backing up Samp Lib partition..."))
                    << "the damaged sample fetched again";
            EXPECT_TRUE(EntryBytes(path, sampleEntry) == sample) << "the instrument's sample";
            ExpectRestored(instrument, path, before);
        }
        EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());
    }
}

INSTANTIATE_TEST_SUITE_P(Local, DamagedArchiveTest, ::testing::Values(EDisk::Local));
INSTANTIATE_TEST_SUITE_P(Fat32, DamagedArchiveTest, ::testing::Values(EDisk::Fat32));
INSTANTIATE_TEST_SUITE_P(Exfat, DamagedArchiveTest, ::testing::Values(EDisk::Exfat));
INSTANTIATE_TEST_SUITE_P(Ntfs, DamagedArchiveTest, ::testing::Values(EDisk::Ntfs));

// A sample the instrument does not hold whole, the working folders on the
// disk: left half-written by a restore whose cable was pulled while it was
// written (its status word 1), the first half of it left so (its header
// whole), its status word 2 over whole bytes, and, with its status word 0, a
// byte of its content changed or its header's version.
class HalfWrittenFileTest : public OnEveryDiskTest {
protected:
    // One of those shapes: what it is, how the instrument is made so (from
    // its partitions as they were when the archive was written), answering
    // the sample's name, and how a backup names the sample's state.
    struct SShape {
        const char* what;
        std::function<std::string()> make;
        std::string state;
    };
    // The instrument as it was, backed up into the archive: the shapes.
    std::vector<SShape> Shapes(const VeskSim::SInstrument& instrument,
                               const std::vector<VeskSim::SSimPartition>& original, const wxString& archive)
    {
        // The sample being written when the cable is pulled during a restore
        // of the archive onto the wiped instrument, a third of it written;
        // its name.
        auto pullDuringRestore = [this, &instrument, archive] {
            Wipe(instrument);
            script.chosenPath = archive;
            EXPECT_EQ(0u, manager->RestoreAsk()) << ErrorsText();
            std::string name;
            while (name.empty() && sim.Step()) {
                VeskTest::PumpPendingEvents();
                OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
                    for (const auto& [at, f] : SimPartition(instrument, "Samp Lib").files)
                        if (!f.complete && f.data.size() > f.size / 3)
                            name = f.name;
                });
            }
            Unplug(instrument.path);
            sim.Plug(instrument.path);
            Settle();
            EXPECT_TRUE(manager->IsConnected());
            EXPECT_TRUE(HasStatus("Backup/restore not completed: ")) << "the restore failed, rightly";
            return name;
        };
        const std::string damagedState =
            "the copy received from the instrument is damaged: its content does not match "
            "the checksum of its header";
        return {
            {"half-written by a restore whose cable was pulled", pullDuringRestore,
             "its state on the instrument is \"Unknown file status\""},
            {"its first half left, status 1",
             [this, &instrument, &original] {
                 return ChangeSample(instrument, original,
                                     [](VeskSim::SSimFile& f) { LeaveFirstHalf(f, 1); });
             },
             "its state on the instrument is \"Unknown file status\""},
            {"whole, status 2",
             [this, &instrument, &original] {
                 return ChangeSample(instrument, original, [](VeskSim::SSimFile& f) { f.status = 2; });
             },
             "its state on the instrument is \"Broken - Invalid checksum\""},
            // The checksum the instrument lists is not that of its bytes (and
            // so no copy the file manager keeps of the sample stands for it).
            {"a checksum its bytes do not match, status 0",
             [this, &instrument, &original] {
                 return ChangeSample(instrument, original, [](VeskSim::SSimFile& f) {
                     f.checksum = VeskSim::FileChecksum(f.data) ^ 0x5A;
                     f.checksumKept = true;
                 });
             },
             damagedState},
            {"a version the instrument does not take, status 0",
             [this, &instrument, &original] {
                 return ChangeSample(instrument, original, [](VeskSim::SSimFile& f) {
                     f.version = 1;
                     f.data.back() ^= 0x5A;
                 });
             },
             "the copy received from the instrument is of a version the instrument does not take back "
             "(0.01)"},
        };
    }
    // The sample at bank 0, slot 1 of the instrument as it was, changed; its
    // name. Where its status word stays 0, it is dated anew, so that an
    // update fetches it again.
    std::string ChangeSample(const VeskSim::SInstrument& instrument,
                             const std::vector<VeskSim::SSimPartition>& original,
                             const std::function<void(VeskSim::SSimFile&)>& change)
    {
        PutBack(instrument, original);
        std::string name;
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            VeskSim::SSimFile& sample = SimPartition(instrument, "Samp Lib").files.at({0, 1});
            sample.checksumKept = false;
            change(sample);
            if (sample.status == 0 && sample.complete)
                sample.date += 2;
            name = sample.name;
        });
        return name;
    }
};

// Each shape: a new backup names the sample and its state, is not told
// complete, and writes an archive of the rest of the instrument, whose
// restore gives back every file the instrument holds whole; an update names
// it alike and keeps the older archive as it was.
TEST_P(HalfWrittenFileTest, ABackupNamesTheSampleAndAnUpdateKeepsTheOlderArchive)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    std::vector<VeskSim::SSimPartition> original;
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { original = instrument.flash->Partitions(); });
    const auto temporary = WorkIn(instrument, disk.Path());
    const wxString older = ArchivePath("Older");
    RunBackup(older);
    ASSERT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
    const std::string olderBytes = ReadRawFile(Str(older));

    // A backup into the archive told not complete, with that status and
    // one box that begins so; no advice to rename anything.
    auto backUp = [&](const wxString& archive, const std::string& status, const std::string& box) {
        script.boxes.clear();
        progress.errors.clear();
        callback.lines.clear();
        RunBackup(archive);
        EXPECT_EQ(status, LastStatus()) << ErrorsText();
        EXPECT_FALSE(HasStatus("Backup completed successfully."));
        ASSERT_EQ(1u, progress.errors.size()) << ErrorsText();
        EXPECT_EQ(0u, progress.errors[0].rfind(box, 0)) << ErrorsText();
        EXPECT_EQ(std::string::npos, ErrorsText().find("rename")) << ErrorsText();
    };
    int round = 0;
    for (const SShape& c : Shapes(instrument, original, older)) {
        SCOPED_TRACE(c.what);
        const std::string name = c.make();
        ASSERT_FALSE(name.empty()) << "no sample was being written";
        ASSERT_EQ(0u, manager->RefreshAll());
        Settle();
        // What the instrument holds whole: everything but the sample.
        FlashSnapshot whole = Snapshot(instrument);
        std::string bank;
        const std::map<std::string, SFlashFile> samples = whole["Samp Lib"];
        for (const auto& [at, f] : samples)
            if (f.name == name) {
                bank = at[0] == '0' ? "Bank A" : "Bank B";
                whole["Samp Lib"].erase(at);
            }
        ASSERT_FALSE(bank.empty());
        if (whole["Samp Lib"].empty())
            whole.erase("Samp Lib"); // as a snapshot holds no empty partition
        std::vector<VeskSim::SSimPartition> state;
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { state = instrument.flash->Partitions(); });
        const std::string line = "  \"" + name + "\" (Samp Lib, " + bank + "): not kept: " + c.state;

        // A new backup: the sample named, the rest in the archive.
        const wxString fresh = ArchivePath("New " + std::to_string(++round));
        backUp(
            fresh,
            "Backup not completed: Some files are not in the backup archive as they are on the instrument.",
            "[Backup Failed] The backup archive " + Str(wxFileName(fresh).GetFullName()) +
                " was written, but these files are not in it as they are on the instrument:\n\n" + line);
        ExpectRestored(instrument, fresh, whole);

        // An update of the older archive: the sample named, the older archive kept.
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { instrument.flash->Partitions() = state; });
        ASSERT_EQ(0u, manager->RefreshAll());
        Settle();
        script.answers = {wxID_OK};
        backUp(older,
               "Backup not completed: Some files would not be in the backup archive as they are on the "
               "instrument.",
               "[Backup Failed] The backup archive " + Str(wxFileName(older).GetFullName()) +
                   " was not updated, as these files would not be in it as they are on the instrument:\n\n" +
                   line);
        EXPECT_NE(std::string::npos, ErrorsText().find("The older backup archive is kept as it was."))
            << ErrorsText();
        EXPECT_TRUE(olderBytes == ReadRawFile(Str(older))) << "the older archive as it was";
        EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());
    }
}

INSTANTIATE_TEST_SUITE_P(Local, HalfWrittenFileTest, ::testing::Values(EDisk::Local));
INSTANTIATE_TEST_SUITE_P(Fat32, HalfWrittenFileTest, ::testing::Values(EDisk::Fat32));
INSTANTIATE_TEST_SUITE_P(Exfat, HalfWrittenFileTest, ::testing::Values(EDisk::Exfat));
INSTANTIATE_TEST_SUITE_P(Ntfs, HalfWrittenFileTest, ::testing::Values(EDisk::Ntfs));

// The restore the backup's box advises for each shape: the archive written
// before, which holds the sample whole, restored onto the instrument as the
// shape leaves it (and as an instrument that gives no status word lists a
// half-written sample: its first half, status 0, dated as in the archive).
// The sample is replaced, and the restore is told complete with every file
// of the archive on the instrument, in order, as it was backed up.
class HalfWrittenRestoreTest : public HalfWrittenFileTest {};

TEST_P(HalfWrittenRestoreTest, TheOlderArchiveRestoredOverEachShapeReplacesTheSample)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    std::vector<VeskSim::SSimPartition> original;
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { original = instrument.flash->Partitions(); });
    const FlashSnapshot before = Snapshot(instrument);
    const auto temporary = WorkIn(instrument, disk.Path());
    const wxString older = ArchivePath("Older");
    RunBackup(older);
    ASSERT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
    std::vector<SShape> shapes = Shapes(instrument, original, older);
    shapes.push_back({"its first half left, status 0",
                      [&] {
                          return ChangeSample(instrument, original,
                                              [](VeskSim::SSimFile& f) { LeaveFirstHalf(f, 0); });
                      },
                      std::string()});
    for (const SShape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        ASSERT_FALSE(shape.make().empty());
        ASSERT_EQ(0u, manager->RefreshAll());
        Settle();
        ASSERT_FALSE(NotInOrder(instrument).empty() && before == Snapshot(instrument))
            << "the sample as the shape left it";
        script.boxes.clear();
        progress.errors.clear();
        callback.lines.clear();
        RunRestore(older);
        EXPECT_EQ("Restore completed successfully.", LastStatus()) << ErrorsText();
        EXPECT_EQ("", NotInOrder(instrument));
        EXPECT_EQ(Describe(before), Describe(Snapshot(instrument)));
        EXPECT_TRUE(before == Snapshot(instrument)) << "every file byte for byte";
        EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());
    }
}

INSTANTIATE_TEST_SUITE_P(Local, HalfWrittenRestoreTest, ::testing::Values(EDisk::Local));
INSTANTIATE_TEST_SUITE_P(Fat32, HalfWrittenRestoreTest, ::testing::Values(EDisk::Fat32));
INSTANTIATE_TEST_SUITE_P(Exfat, HalfWrittenRestoreTest, ::testing::Values(EDisk::Exfat));
INSTANTIATE_TEST_SUITE_P(Ntfs, HalfWrittenRestoreTest, ::testing::Values(EDisk::Ntfs));

// The cable pulled right after each request of a restore that changes what
// the instrument holds (each delete, swap, create, block written and close),
// the working folders on the disk; the cable plugged back and the same
// archive restored again: told complete, with every file of the archive on
// the instrument, in order and as it was backed up. Before the first
// restore, two programs have swapped places, a sample is gone, another was
// changed, and a preset the archive does not hold was added.
class PulledRestoreTest : public OnEveryDiskTest {};

TEST_P(PulledRestoreTest, ARestoreAgainAfterAPullAtEachRequestIsCompleteWithEveryFileWhole)
{
    VeskSim::SInstrumentSpec spec;
    spec.productId = 46;
    VeskSim::SPopulateSpec content;
    content.filesPerPartition = 2;
    content.payload = 500;
    const VeskSim::SInstrument instrument = Connect(spec, [&](VeskSim::SInstrument& i, VeskSim::CSimDevice&) {
        VeskSim::Populate(*i.flash, 46, content);
        for (VeskSim::SSimPartition& p : i.flash->Partitions())
            if (p.name == "Piano Preset" || p.name == "Synth Preset")
                p.files.clear();
        // Programs matched by name, so that their places are swapped.
        VeskSim::SetFlagByte(i.flash->Partitions().at(
                                 static_cast<std::size_t>(VeskSim::FindSimPartition(*i.flash, "Program"))),
                             9, true);
    });
    ASSERT_EQ(0u, manager->RefreshAll());
    Settle();
    const FlashSnapshot archived = Snapshot(instrument);
    const auto temporary = WorkIn(instrument, disk.Path());
    const wxString archive = ArchivePath();
    RunBackup(archive);
    ASSERT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
    Rearrange(instrument, "Program", {{{0, 0}, {0, 1}}, {{0, 1}, {0, 0}}});
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        auto& samples = SimPartition(instrument, "Samp Lib").files;
        samples.erase({0, 0});
        VeskSim::SSimFile& changed = samples.at({0, 1});
        changed.data[100] ^= 0x5A;
        changed.checksumKept = false;
        changed.date += 2;
        VeskSim::SSimFile stray = SimPartition(instrument, "Organ Preset").files.at({0, 0});
        stray.name = "Stray";
        SimPartition(instrument, "Organ Preset").files[{1, 3}] = stray;
    });
    std::vector<VeskSim::SSimPartition> changed;
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { changed = instrument.flash->Partitions(); });

    // The requests that change what the instrument holds, since the
    // transcript was cleared.
    auto changes = [&] {
        static const std::set<std::string> kinds = {"> 12:10", "> 12:14", "> 12:16", "> 12:20", "> 12:22",
                                                    "> 12:24", "> 12:26", "> 12:28", "> 12:34", "> 12:53"};
        const std::vector<std::string> lines = Transcript(instrument.path);
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return kinds.count(l) != 0; });
    };
    auto restoreAgain = [&](const std::string& when) {
        SCOPED_TRACE(when);
        script.boxes.clear();
        progress.errors.clear();
        callback.lines.clear();
        RunRestore(archive);
        EXPECT_EQ("Restore completed successfully.", LastStatus()) << ErrorsText();
        EXPECT_EQ("", NotInOrder(instrument));
        EXPECT_TRUE(archived == Snapshot(instrument)) << Describe(Snapshot(instrument));
    };
    auto startFromChanged = [&] {
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { instrument.flash->Partitions() = changed; });
        ASSERT_EQ(0u, manager->RefreshAll());
        Settle();
        ClearTranscript(instrument.path);
        script.chosenPath = archive;
        ASSERT_EQ(0u, manager->RestoreAsk()) << ErrorsText();
    };
    // How many such requests a whole restore makes.
    startFromChanged();
    Settle();
    ASSERT_EQ("Restore completed successfully.", LastStatus()) << ErrorsText();
    ASSERT_TRUE(archived == Snapshot(instrument));
    const auto total = changes();
    ASSERT_GT(total, 20) << "deletes, a swap, and each file's create, blocks and close";
    {
        const std::vector<std::string> lines = Transcript(instrument.path);
        ASSERT_NE(std::find(lines.begin(), lines.end(), "> 12:26"), lines.end()) << "no swap was pulled at";
    }
    for (std::ptrdiff_t pulled = 1; pulled <= total; ++pulled) {
        startFromChanged();
        while (changes() < pulled && sim.Step())
            VeskTest::PumpPendingEvents();
        ASSERT_EQ(pulled, changes());
        Unplug(instrument.path);
        sim.Plug(instrument.path);
        Settle();
        ASSERT_TRUE(manager->IsConnected());
        restoreAgain("pulled after request " + std::to_string(pulled) + " of " + std::to_string(total));
        if (HasFailure())
            break;
    }
    EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());
}

INSTANTIATE_TEST_SUITE_P(Local, PulledRestoreTest, ::testing::Values(EDisk::Local));
INSTANTIATE_TEST_SUITE_P(Fat32, PulledRestoreTest, ::testing::Values(EDisk::Fat32));
INSTANTIATE_TEST_SUITE_P(Exfat, PulledRestoreTest, ::testing::Values(EDisk::Exfat));
INSTANTIATE_TEST_SUITE_P(Ntfs, PulledRestoreTest, ::testing::Values(EDisk::Ntfs));

// The working folder of a restore on the disk goes while the restore checks
// the archive, at a moment the check lets the toolkit draw: before each
// partition's check, or before a file's content is read against its
// header's checksum (its header read). One file in every partition, so that
// the file the check reads next is the partition's; the instrument wiped
// before each restore, so that a restore that took the partitions for empty
// would call it up to date. Each pull ends the restore naming that file and
// the system's reason, sends nothing and never calls the archive not valid.
class PulledWorkingFolderTest : public OnEveryDiskTest {
protected:
    // A moment of the check, with the entry of the file the check reads
    // next: at a partition's check, its file (or the next partition's,
    // where it holds none); at a file's content, that file.
    struct SMoment {
        std::string next;
        bool content = false;
    };

    // The instrument filled, its backup made with the working folders on
    // the disk, and the moments of its restore's check, from the archive's
    // entries.
    void SetUp() override
    {
        OnEveryDiskTest::SetUp();
        if (IsSkipped())
            return;
        VeskSim::SPopulateSpec content;
        content.filesPerPartition = 1;
        content.payload = 500;
        content.largePayload = 3000;
        instrument = ConnectFilled(46, content);
        before = Snapshot(instrument);
        temporary = WorkIn(instrument, disk.Path());
        archive = ArchivePath();
        RunBackup(archive);
        ASSERT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
        working = Str(BackupFeature().GetWorkingFolder());
        ASSERT_EQ(0u, working.rfind(disk.Path().string() + "/", 0)) << working;

        const std::vector<std::string> entries = Entries(archive);
        std::vector<std::string> fileOf; // of each partition the restore checks, in its order
        for (const auto& partition : BackupFeature().GetParams().partitions) {
            const std::string folder = Str(manager->GetPartition(partition.index)->GetName()) + "/";
            std::vector<std::string> files;
            for (const std::string& entry : entries)
                if (entry.rfind(folder, 0) == 0)
                    files.push_back(entry);
            ASSERT_LE(files.size(), 1u) << folder;
            fileOf.push_back(files.empty() ? std::string() : files.front());
        }
        for (std::size_t k = 0; k < fileOf.size(); ++k) {
            std::string next;
            for (std::size_t j = k; j < fileOf.size() && next.empty(); ++j)
                next = fileOf[j];
            checks.push_back(moments.size());
            moments.push_back({next, false});
            if (!fileOf[k].empty())
                moments.push_back({fileOf[k], true});
        }
        ASSERT_FALSE(fileOf.back().empty()) << "the last partition holds a file";
        ASSERT_GE(checks.size(), 4u);

        // Counts the moments of the restore's check from the contents
        // dialog on, and acts at one of them.
        script.onQuestion = [this] {
            if (!script.contentsTree.empty())
                m_seen = 0;
        };
        script.onYield = [this] {
            if (m_seen++ == m_moment && m_action)
                std::exchange(m_action, nullptr)();
        };
    }
    void TearDown() override
    {
        script.onYield = nullptr;
        script.onQuestion = nullptr;
        OnEveryDiskTest::TearDown();
    }

    // The archive restored onto the wiped instrument, the action taken at
    // that moment of the check (none: a whole restore); the moments the
    // check passed.
    std::size_t RestoreActingAt(std::size_t moment, std::function<void()> action)
    {
        Wipe(instrument);
        script.boxes.clear();
        script.contentsTree.clear();
        progress.errors.clear();
        callback.lines.clear();
        ClearTranscript();
        m_moment = moment;
        m_action = std::move(action);
        m_seen = SIZE_MAX / 2;
        RunRestore(archive);
        m_action = nullptr;
        return m_seen;
    }
    // The restore ended naming the file of that entry and the reason, and
    // sent nothing. Where the disk fails for good, the end of the job, which
    // makes the working folder anew, may tell last that it cannot.
    void ExpectNamed(const std::string& entry, const std::string& reason, bool failsForGood = false)
    {
        const std::string failed = "Unable to read " + working + "/" + entry + ": " + reason;
        if (failsForGood && LastStatus() == "Unable to create a working folder in " + disk.Path().string())
            EXPECT_TRUE(HasStatus("Restore not completed: " + failed)) << ErrorsText();
        else
            EXPECT_EQ("Restore not completed: " + failed, LastStatus());
        EXPECT_EQ(std::vector<std::string>{"[Restore Failed] The files of the backup archive " +
                                           Str(wxFileName(archive).GetFullName()) +
                                           " cannot be read from the working folder of the restore.\n\n" +
                                           failed + "\n\nNothing on the instrument was changed."},
                  progress.errors);
        EXPECT_TRUE(script.boxes.empty()) << ErrorsText();
        EXPECT_EQ("", Describe(Snapshot(instrument))) << "nothing sent";
        EXPECT_EQ(0u, CreatesSinceClear());
        EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());
    }

    VeskSim::SInstrument instrument;
    FlashSnapshot before;
    std::unique_ptr<VeskTest::CScopedEnv> temporary;
    wxString archive;
    std::string working;
    std::vector<SMoment> moments;
    std::vector<std::size_t> checks; // the moments of the partitions' checks

private:
    std::size_t m_seen = 0;
    std::size_t m_moment = 0;
    std::function<void()> m_action;
};

// At every moment: the working folder removed, and at each file's content a
// file of it made one that cannot be opened (a socket, where the disk takes
// one); where the disk is a file system mounted for the test, the stick
// unmounted at the second partition's check. The archive, whole, restores
// every file afterwards.
TEST_P(PulledWorkingFolderTest, ARestoreWhoseWorkingFolderGoesNamesTheFileAndTheSystemsReason)
{
    EXPECT_EQ(moments.size(), RestoreActingAt(0, nullptr)) << "a whole restore passes every moment";
    EXPECT_EQ("Restore completed successfully.", LastStatus()) << ErrorsText();
    EXPECT_TRUE(before == Snapshot(instrument));

    const std::string gone = "No such file or directory";
    std::optional<bool> sockets; // whether the disk takes a socket
    for (std::size_t moment = 0; moment < moments.size(); ++moment) {
        const SMoment& at = moments[moment];
        SCOPED_TRACE("at moment " + std::to_string(moment) + ", before " + at.next + " is read" +
                     (at.content ? " (its content)" : ""));
        bool removed = false;
        RestoreActingAt(moment, [&] { removed = std::filesystem::remove_all(working) > 0; });
        EXPECT_TRUE(removed);
        ExpectNamed(at.next, gone);

        if (!at.content || sockets == false)
            continue;
        bool put = false;
        RestoreActingAt(moment, [&] { put = PutSocketAt(working + "/" + at.next); });
        if (!sockets.has_value() && !put) {
            sockets = false;
            continue;
        }
        sockets = true;
        EXPECT_TRUE(put);
        ExpectNamed(at.next, "No such device or address");
    }
    EXPECT_TRUE(sockets == true || disk.IsMount()) << "the test's own folder takes a socket";
    RestoreActingAt(0, nullptr);
    EXPECT_EQ("Restore completed successfully.", LastStatus()) << ErrorsText();
    EXPECT_TRUE(before == Snapshot(instrument));

    if (disk.IsMount()) {
        SCOPED_TRACE("the stick unmounted");
        RestoreActingAt(checks[1], [&] { disk.Pull(); });
        ExpectNamed(moments[checks[1]].next, gone);
    }
}

// Where the disk is a file system mounted for the test, its process ended
// (a driver whose stick went) before the content of the second partition's
// file is read: every later read fails.
TEST_P(PulledWorkingFolderTest, ARestoreWhoseStickFailsNamesTheFileAndTheSystemsReason)
{
    if (!disk.IsMount())
        GTEST_SKIP() << "the test's own folder has no process of its own";
    const std::size_t moment = checks[1] + 1;
    ASSERT_TRUE(moments[moment].content);
    bool ended = false;
    RestoreActingAt(moment, [&] { ended = disk.EndProcess(); });
    EXPECT_TRUE(ended) << disk.WhyNot();
    ExpectNamed(moments[moment].next, "Transport endpoint is not connected", true);
}

// A read of each file of the archive fails once in the restore's check and
// then passes (a stick's contact that comes back): its first read there
// (the look at its container, as its header is read), or a read in the
// middle of its content as it is read whole. The restore ends naming the
// file and the system's reason, and sends nothing, never calling the
// archive not valid; the archive restores every file afterwards.
TEST_P(PulledWorkingFolderTest, ARestoreWhoseReadFailsOnceNamesTheFileAndTheSystemsReason)
{
    VeskTest::CFailsOnce fault;
    for (std::size_t moment = 0; moment < moments.size(); ++moment) {
        if (!moments[moment].content)
            continue;
        const std::string path = working + "/" + moments[moment].next;
        for (const bool middle : {false, true}) {
            SCOPED_TRACE(moments[moment].next +
                         (middle ? ": a read in the middle of its content" : ": its first read"));
            // Its first read: armed as the check begins; its content: as it is read.
            RestoreActingAt(middle ? moment : 0, [&] {
                VeskTest::CFailsOnce::SFault played;
                if (middle)
                    played.from = MiddleOfContent(path);
                fault.Arm(path, played);
            });
            EXPECT_EQ(path, fault.Struck());
            ExpectNamed(moments[moment].next, "Input/output error");
        }
    }
    RestoreActingAt(0, nullptr);
    EXPECT_EQ("Restore completed successfully.", LastStatus()) << ErrorsText();
    EXPECT_TRUE(before == Snapshot(instrument));
}

INSTANTIATE_TEST_SUITE_P(Local, PulledWorkingFolderTest, ::testing::Values(EDisk::Local));
INSTANTIATE_TEST_SUITE_P(Fat32, PulledWorkingFolderTest, ::testing::Values(EDisk::Fat32));
INSTANTIATE_TEST_SUITE_P(Exfat, PulledWorkingFolderTest, ::testing::Values(EDisk::Exfat));
INSTANTIATE_TEST_SUITE_P(Ntfs, PulledWorkingFolderTest, ::testing::Values(EDisk::Ntfs));

// A kept file of an update whose reading fails once and then passes (a
// stick's contact that comes back), the working folder on the disk, the
// instrument as it was: the opening of the last kept sample as its header
// is read, or of the first kept file as its content is checked; the first
// read of the first kept file as its content is checked (the look at its
// container), or a read in the middle of its content. The update is not
// completed: its box names the file and gives the system's reason for the
// reading that failed, and the older archive stays as it was, byte for byte
// (ArchiveToUpdate).
class KeptFileTest : public OnEveryDiskTest {};

TEST_P(KeptFileTest, AReadingThatFailsOnceIsToldWithTheSystemsReason)
{
    using EAt = VeskTest::CFailsOnce::EAt;
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const auto temporary = WorkIn(instrument, disk.Path());
    const SUpdated made = ArchiveToUpdate();
    ASSERT_FALSE(made.lastSample.empty());
    const std::string working = Str(BackupFeature().GetWorkingFolder());
    ASSERT_EQ(0u, working.rfind(disk.Path().string(), 0)) << working;

    const struct {
        const char* what;
        bool header; // of the last kept sample, else of the first kept file
        EAt at;      // its opening, or a read of it
        bool middle; // a read in the middle of its content, else its first read
    } cases[] = {
        {"the opening of the last kept sample's header", true, EAt::Opening, false},
        {"the opening of the first kept file's content", false, EAt::Opening, false},
        {"the first read of the first kept file's content", false, EAt::Read, false},
        {"a read in the middle of the first kept file's content", false, EAt::Read, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CAtFirstCopy* fault = nullptr;
        CAtFirstCopy atCopy([&](const std::string& copied) {
            VeskTest::CFailsOnce::SFault played;
            played.at = c.at;
            // Past its header (the first 44 bytes): its content.
            if (c.middle)
                played.from = MiddleOfContent(copied);
            fault->Arm(c.header ? working + "/" + made.lastSample : copied, played);
        });
        fault = &atCopy;
        RunBackupAnew(made.archive);
        const std::string failing = atCopy.Struck();
        ASSERT_FALSE(failing.empty()) << "no kept file was read so";
        const std::string status = "Unable to read " + failing + ": Input/output error";
        EXPECT_EQ("Backup not completed: " + status, LastStatus()) << ErrorsText();
        EXPECT_EQ(std::vector<std::string>{"[Backup Failed] The files kept from the older backup archive cannot be "
                                           "read in the working folder of the backup.\n\n" +
                                           status},
                  progress.errors);
        EXPECT_TRUE(made.older == ReadRawFile(Str(made.archive))) << "the older archive as it was";
        EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());
    }
}

INSTANTIATE_TEST_SUITE_P(Local, KeptFileTest, ::testing::Values(EDisk::Local));
INSTANTIATE_TEST_SUITE_P(Fat32, KeptFileTest, ::testing::Values(EDisk::Fat32));
INSTANTIATE_TEST_SUITE_P(Exfat, KeptFileTest, ::testing::Values(EDisk::Exfat));
INSTANTIATE_TEST_SUITE_P(Ntfs, KeptFileTest, ::testing::Values(EDisk::Ntfs));

// Archives that the instrument's model converts as a restore unpacks them
// (its check of the archive renames folders and files, or moves files to
// other banks), the working folders on the disk: each is restored whole
// onto the wiped instrument, every file in the place and under the name
// the conversion gives it, with the date the archive gives it.
class ConvertedArchiveTest : public OnEveryDiskTest {
protected:
    // The instrument's content version and the banks of a partition, each
    // of that many locations.
    void SetLayout(const VeskSim::SInstrument& instrument, std::uint32_t contentVersion, const std::string& partition,
                   const std::vector<std::string>& banks, std::uint32_t locations)
    {
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            instrument.flash->contentVersion = contentVersion;
            VeskSim::SSimPartition& p = SimPartition(instrument, partition);
            p.banks.clear();
            for (const std::string& bank : banks)
                p.banks.push_back({bank, locations});
        });
    }
    // Each entry of the archive whose name begins with from begins with to
    // instead, in a new archive beside it.
    std::filesystem::path Renamed(const wxString& archive,
                                  const std::vector<std::pair<std::string, std::string>>& prefixes)
    {
        return Rewritten(archive, [&](const std::string& name) {
            for (const auto& [from, to] : prefixes)
                if (name.rfind(from, 0) == 0)
                    return to + name.substr(from.size());
            return name;
        });
    }
    // "Bank A" ... of count banks.
    static std::vector<std::string> Banks(std::size_t count)
    {
        std::vector<std::string> banks;
        for (std::size_t b = 0; b < count; ++b)
            banks.push_back("Bank " + std::string(1, static_cast<char>('A' + b)));
        return banks;
    }
    // The files of a partition of the snapshot moved ({"bank:slot", "bank:slot"}).
    static void Move(FlashSnapshot& snapshot, const std::string& partition,
                     const std::vector<std::pair<std::string, std::string>>& moves)
    {
        std::map<std::string, SFlashFile>& files = snapshot.at(partition);
        std::map<std::string, SFlashFile> moved;
        for (const auto& [from, to] : moves) {
            moved[to] = files.at(from);
            files.erase(from);
        }
        files.merge(moved);
    }
};

TEST_P(ConvertedArchiveTest, EveryLayoutAModelConvertsIsRestoredWhole)
{
    VeskSim::SPopulateSpec content;
    content.payload = 500;
    content.largePayload = 3000;
    using Prepare = std::function<void(const VeskSim::SInstrument&)>;

    // Model 5: a sample of type "vsi" is unpacked as ".vsi" and renamed
    // ".vsmp"; its older layout keeps samples in "Samples" and programs in
    // "Programs".
    const Prepare vsiSample = [&](const VeskSim::SInstrument& instrument) {
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            auto& samples = SimPartition(instrument, "Samp Lib").files;
            VeskSim::SSimFile& f = samples.at({0, 1});
            f.name = "Converted 1";
            f.type = VeskSim::TagWord("vsi");
            f.date += 1; // an odd second, which FAT cannot keep: the archive's date
        });
    };
    // Model 39: set lists in banks "Set List 1" to "Set List 4" ("Bank 1" to
    // "Bank 4" in the older layout).
    const Prepare setLists = [&](const VeskSim::SInstrument& instrument) {
        SetLayout(instrument, 0, "Set List", {"Set List 1", "Set List 2", "Set List 3", "Set List 4"}, 16);
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            const VeskSim::SSimPartition& programs = SimPartition(instrument, "Program");
            VeskSim::SSimPartition& setList = SimPartition(instrument, "Set List");
            std::copy(std::begin(programs.flags), std::end(programs.flags), std::begin(setList.flags));
            setList.totalBlocks = programs.totalBlocks;
            const std::pair<int, int> places[] = {{0, 0}, {1, 1}, {2, 5}, {3, 15}};
            int n = 0;
            for (const auto& at : places) {
                VeskSim::SSimFile f;
                f.name = "Song " + std::to_string(++n);
                f.type = VeskSim::TagWord("vm5t");
                f.version = 100;
                f.date = 1700001000 + n * 60;
                f.data = VeskSim::PatternBytes(500, static_cast<std::uint32_t>(900 + n));
                f.size = static_cast<std::uint32_t>(f.data.size());
                instrument.flash->NoteMadeContent(f.data, f.version);
                setList.files[at] = f;
            }
        });
    };
    // Model 38: programs in banks of 50 in content version 4, of 25 in 5;
    // the conversion moves each to the bank and location of its number
    // (bank times the bank's size plus location).
    const Prepare fiftyPerBank = [&](const VeskSim::SInstrument& instrument) {
        SetLayout(instrument, 4, "Program", Banks(8), 50);
        Rearrange(instrument, "Program", {{{0, 1}, {0, 30}}, {{0, 2}, {1, 3}}, {{0, 3}, {1, 49}}});
    };
    const Prepare twentyFivePerBank = [&](const VeskSim::SInstrument& instrument) {
        SetLayout(instrument, 5, "Program", Banks(16), 25);
        Rearrange(instrument, "Program", {{{0, 1}, {1, 3}}, {{0, 2}, {2, 24}}, {{0, 3}, {3, 0}}});
    };
    // Model 38, version 3 to 4: the names of the programs are made unique
    // ("Same" and "Same 2") where the instrument lets them repeat.
    const Prepare sameNames = [&](const VeskSim::SInstrument& instrument) {
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            VeskSim::SSimPartition& programs = SimPartition(instrument, "Program");
            VeskSim::SetFlagByte(programs, 7, true);
            programs.files.at({0, 1}).name = "Same";
            programs.files.at({0, 3}).name = "Same";
        });
        Rearrange(instrument, "Program", {{{0, 3}, {1, 0}}});
    };
    // Model 33: its Wurlitzer pianos (the bank code 3 of their headers) lie
    // in "EPiano2" in content version 0 and go to the free locations of
    // "EPiano1" in 1.
    const Prepare wurlitzer = [&](const VeskSim::SInstrument& instrument) {
        SetLayout(instrument, 0, "Piano", {"Bank A", "Bank B", "EPiano1", "EPiano2"}, 16);
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            auto& pianos = SimPartition(instrument, "Piano").files;
            auto piano = [&](std::pair<int, int> from, std::pair<int, int> to, std::int32_t code) {
                VeskSim::SSimFile f = pianos.at(from);
                pianos.erase(from);
                f.data = VeskSim::MakeInstrumentContent("vklt", code, f.version,
                                                        VeskSim::PatternBytes(3000, static_cast<std::uint32_t>(code)));
                f.size = static_cast<std::uint32_t>(f.data.size());
                instrument.flash->NoteMadeContent(f.data, f.version);
                pianos[to] = f;
            };
            piano({0, 2}, {2, 0}, 2);
            piano({0, 3}, {3, 4}, 3);
        });
    };

    struct SCase {
        const char* what;
        int productId;
        Prepare backedUp; // the instrument made ready for its backup
        // The archive as the older layout names its entries (none: as written).
        std::vector<std::pair<std::string, std::string>> older;
        Prepare restored; // the instrument made ready for the restore (null: as it was)
        // What the restore gives back, from what was backed up (null: the same).
        std::function<void(FlashSnapshot&)> converted;
    };
    const SCase cases[] = {
        {"model 5, a sample of type vsi", 5, vsiSample, {}, nullptr, nullptr},
        {"model 5, its older layout", 5, vsiSample, {{"Samp Lib/", "Samples/"}, {"Program/", "Programs/"}},
         nullptr, nullptr},
        {"model 39, its older layout", 39, setLists,
         {{"Set List/Set List 1/", "Set List/Bank 1/"},
          {"Set List/Set List 2/", "Set List/Bank 2/"},
          {"Set List/Set List 3/", "Set List/Bank 3/"},
          {"Set List/Set List 4/", "Set List/Bank 4/"}},
         nullptr, nullptr},
        {"model 38, content version 4 restored onto 5", 38, fiftyPerBank, {},
         [&](const VeskSim::SInstrument& instrument) { SetLayout(instrument, 5, "Program", Banks(16), 25); },
         [](FlashSnapshot& snapshot) {
             // 30 = 1 * 25 + 5, 53 = 2 * 25 + 3, 99 = 3 * 25 + 24.
             Move(snapshot, "Program", {{"0:30", "1:5"}, {"1:3", "2:3"}, {"1:49", "3:24"}});
         }},
        {"model 38, content version 5 restored onto 4", 38, twentyFivePerBank, {},
         [&](const VeskSim::SInstrument& instrument) { SetLayout(instrument, 4, "Program", Banks(8), 50); },
         [](FlashSnapshot& snapshot) {
             // 28 = 0 * 50 + 28, 74 = 1 * 50 + 24, 75 = 1 * 50 + 25.
             Move(snapshot, "Program", {{"1:3", "0:28"}, {"2:24", "1:24"}, {"3:0", "1:25"}});
         }},
        {"model 38, content version 3 restored onto 4", 38, sameNames, {},
         [&](const VeskSim::SInstrument& instrument) {
             OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { instrument.flash->contentVersion = 4; });
         },
         [](FlashSnapshot& snapshot) { snapshot.at("Program").at("1:0").name = "Same 2"; }},
        {"model 33, content version 0 restored onto 1", 33, wurlitzer, {},
         [&](const VeskSim::SInstrument& instrument) {
             OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { instrument.flash->contentVersion = 1; });
         },
         // Location 0 of EPiano1 holds a piano.
         [](FlashSnapshot& snapshot) { Move(snapshot, "Piano", {{"3:4", "2:1"}}); }},
    };
    int made = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const VeskSim::SInstrument instrument = ConnectFilled(c.productId, content);
        c.backedUp(instrument);
        const auto temporary = WorkIn(instrument, disk.Path());
        ASSERT_EQ(0u, manager->RefreshAll());
        Settle();
        FlashSnapshot expected = Snapshot(instrument);
        const wxString backup = ArchivePath("Backup " + std::to_string(++made));
        RunBackup(backup);
        ASSERT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
        const wxString archive = c.older.empty() ? backup : wxString(Renamed(backup, c.older).string());
        if (!c.older.empty()) {
            const std::vector<std::string> entries = Entries(archive);
            ASSERT_TRUE(std::any_of(entries.begin(), entries.end(), [&](const std::string& entry) {
                return entry.rfind(c.older.front().second, 0) == 0;
            })) << "the older layout";
            // Packed again by another tool, every entry dated 2025-01-01
            // 12:00:00 (the time of the computer's zone), which each file
            // gives the instrument.
            std::tm noon{};
            noon.tm_year = 125;
            noon.tm_mday = 1;
            noon.tm_hour = 12;
            noon.tm_isdst = -1;
            const auto date = static_cast<std::int32_t>(std::mktime(&noon));
            for (auto& [partition, files] : expected)
                for (auto& [at, file] : files)
                    file.date = date;
        }
        if (c.restored) {
            // As its system was updated, say.
            c.restored(instrument);
            Unplug(instrument.path);
            PlugIn(instrument);
        }
        if (c.converted)
            c.converted(expected);
        script.boxes.clear();
        progress.errors.clear();
        ExpectRestored(instrument, archive, expected);
        EXPECT_TRUE(script.boxes.empty()) << ErrorsText();
        EXPECT_TRUE(progress.errors.empty()) << ErrorsText();
        EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());
        Unplug(instrument.path);
    }
}

INSTANTIATE_TEST_SUITE_P(Local, ConvertedArchiveTest, ::testing::Values(EDisk::Local));
INSTANTIATE_TEST_SUITE_P(Fat32, ConvertedArchiveTest, ::testing::Values(EDisk::Fat32));
INSTANTIATE_TEST_SUITE_P(Exfat, ConvertedArchiveTest, ::testing::Values(EDisk::Exfat));
INSTANTIATE_TEST_SUITE_P(Ntfs, ConvertedArchiveTest, ::testing::Values(EDisk::Ntfs));

// Acts once as the model's conversion in the working folder opens a file to
// read: the first program's header (below "Program_X", where the
// conversion moved the programs first), or, with rewrite, that program's
// header as it is rewritten in its new bank (below "Program" again).
class CAtConversion : public VeskTest::CFakeFileCalls {
public:
    CAtConversion(const std::string& working, bool rewrite, std::function<void()> act)
        : m_working(FolderPath(working)), m_rewrite(rewrite), m_act(std::move(act))
    {
    }
    std::FILE* OpenStream(const char* path, const char* mode) override
    {
        const std::string opened(path);
        if (m_act && mode[0] == 'r') {
            const bool header = IsBelow(opened, m_working + "/Program_X");
            m_converting = m_converting || header;
            if (m_rewrite ? m_converting && IsBelow(opened, m_working + "/Program") : header) {
                m_struck = opened;
                std::exchange(m_act, nullptr)();
            }
        }
        return CFakeFileCalls::OpenStream(path, mode);
    }
    // The path it acted at; empty when it did not.
    const std::string& Struck() const { return m_struck; }

private:
    const std::string m_working;
    const bool m_rewrite;
    std::function<void()> m_act;
    bool m_converting = false;
    std::string m_struck;
};

// The working folder on the disk fails while the model converts the archive
// there (model 38: programs of content version 4 moved to the banks of 5):
// it is removed as the conversion reads the first program's header, or as
// it rewrites that header in the program's new bank, in a restore and in an
// update; where the disk is a file system mounted for the test, the stick is
// pulled as the header is read, last. The job ends naming the working
// folder, the file and the system's reason, never as the archive's fault;
// a restore sends nothing, an update keeps the older archive as it was. The
// archive restores whole afterwards.
class PulledConversionTest : public ConvertedArchiveTest {};

TEST_P(PulledConversionTest, AWorkingFolderThatFailsWhileTheModelConvertsIsNamedWithTheSystemsReason)
{
    VeskSim::SPopulateSpec content;
    content.payload = 500;
    content.largePayload = 3000;
    const VeskSim::SInstrument instrument = ConnectFilled(38, content);
    SetLayout(instrument, 4, "Program", Banks(8), 50);
    Rearrange(instrument, "Program", {{{0, 1}, {0, 30}}, {{0, 2}, {1, 3}}, {{0, 3}, {1, 49}}});
    const auto temporary = WorkIn(instrument, disk.Path());
    ASSERT_EQ(0u, manager->RefreshAll());
    Settle();
    FlashSnapshot expected = Snapshot(instrument);
    const wxString archive = ArchivePath();
    RunBackup(archive);
    ASSERT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
    const std::string older = ReadRawFile(Str(archive));
    // The instrument's system updated to content version 5.
    SetLayout(instrument, 5, "Program", Banks(16), 25);
    Unplug(instrument.path);
    PlugIn(instrument);
    const std::string working = Str(BackupFeature().GetWorkingFolder());
    ASSERT_EQ(0u, working.rfind(disk.Path().string() + "/", 0)) << working;
    // 30 = 1 * 25 + 5, 53 = 2 * 25 + 3, 99 = 3 * 25 + 24.
    Move(expected, "Program", {{"0:30", "1:5"}, {"1:3", "2:3"}, {"1:49", "3:24"}});

    // The job run with the folder made to fail so: it ended naming the file
    // the conversion read (its header, or its rewrite) and the reason.
    auto failing = [&](bool restore, bool rewrite, const std::function<void()>& act,
                       const std::string& reason, bool failsForGood = false) {
        script.boxes.clear();
        progress.errors.clear();
        callback.lines.clear();
        Wipe(instrument);
        ClearTranscript();
        const CAtConversion at(working, rewrite, act);
        if (restore)
            RunRestore(archive);
        else
            RunBackupAnew(archive);
        ASSERT_FALSE(at.Struck().empty()) << "the conversion read no program there";
        const std::string job = restore ? "Restore" : "Backup";
        const std::string status = job + " not completed: Unable to convert the backup archive: " + reason;
        if (failsForGood && LastStatus() == "Unable to create a working folder in " + disk.Path().string())
            EXPECT_TRUE(HasStatus(status)) << ErrorsText();
        else
            EXPECT_EQ(status, LastStatus()) << ErrorsText();
        const std::string failed = rewrite ? "Unable to update meta data for file " + at.Struck()
                                           : "Failed to get file meta data for " + at.Struck();
        EXPECT_EQ(std::vector<std::string>{"[" + job + " Failed] The backup archive " + Str(archive) +
                                           " cannot be converted in the working folder " + working + ": " +
                                           reason + ".\n\nBackup_ConvertProgramBanks: " + failed + ": " +
                                           reason},
                  progress.errors);
        EXPECT_FALSE(script.Has("[Archive Error]")) << ErrorsText();
        EXPECT_EQ(0u, CreatesSinceClear()) << "nothing sent";
        EXPECT_TRUE(older == ReadRawFile(Str(archive))) << "the older archive as it was";
        EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());
    };
    const std::string gone = "No such file or directory";
    const auto removed = [&] { std::filesystem::remove_all(working); };
    for (const bool restore : {true, false}) {
        for (const bool rewrite : {false, true}) {
            SCOPED_TRACE(std::string(restore ? "a restore" : "an update") + ", the folder removed as " +
                         (rewrite ? "the header is rewritten" : "the header is read"));
            failing(restore, rewrite, removed, gone);
        }
    }
    script.boxes.clear();
    progress.errors.clear();
    ExpectRestored(instrument, archive, expected);
    EXPECT_TRUE(script.boxes.empty()) << ErrorsText();

    if (disk.IsMount()) {
        SCOPED_TRACE("the stick pulled as the header is read");
        failing(
            true, false, [&] { disk.Pull(); }, gone, true);
    }
}

INSTANTIATE_TEST_SUITE_P(Local, PulledConversionTest, ::testing::Values(EDisk::Local));
INSTANTIATE_TEST_SUITE_P(Fat32, PulledConversionTest, ::testing::Values(EDisk::Fat32));
INSTANTIATE_TEST_SUITE_P(Exfat, PulledConversionTest, ::testing::Values(EDisk::Exfat));
INSTANTIATE_TEST_SUITE_P(Ntfs, PulledConversionTest, ::testing::Values(EDisk::Ntfs));

// The copies a backup fetched from the instrument into its working folder
// on the disk are read whole before they go into the archive; the disk
// fails then: the first read of the first copy read fails once (a stick's
// contact that comes back), everything on the disk is removed (as on a
// stick pulled), or, where the disk is a file system mounted for the test,
// it is unmounted. A new backup and an update (of an archive older than a
// sample of the instrument, which it fetches) end naming the copy and the
// system's reason; so does an update whose copy kept from the older
// archive is removed then. Nothing is written, and the older archive stays
// as it was, byte for byte. Where the disk stays, the update then
// completes.
class FetchedCopyTest : public OnEveryDiskTest {};

TEST_P(FetchedCopyTest, ADiskThatFailsWhileTheCopiesAreReadIsNamedWithTheSystemsReason)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const auto temporary = WorkIn(instrument, disk.Path());
    const wxString older = ArchivePath("Older");
    RunBackup(older);
    ASSERT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
    std::string olderBytes = ReadRawFile(Str(older));
    // A sample of the instrument newer than the older archive's.
    auto newerSample = [&] {
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            SimPartition(instrument, "Samp Lib").files.at({0, 1}).date += 2;
        });
        ASSERT_EQ(0u, manager->RefreshAll());
        Settle();
    };
    newerSample();

    // The job, the disk failing as it begins to finish (which reads the
    // copies first); the file it names (Unable to read ...: reason).
    int round = 0;
    auto backUpFailing = [&](bool update, const std::function<void()>& fail, const std::string& reason) {
        const wxString archive = update ? older : ArchivePath("New " + std::to_string(++round));
        bool failed = false;
        callback.onLine = [&](const std::string& line) {
            if (!failed && line == "status 0 Finishing backup...") {
                failed = true;
                fail();
            }
        };
        RunBackupAnew(archive);
        callback.onLine = nullptr;
        EXPECT_TRUE(failed) << "the backup did not finish";
        // The status that tells it (where the disk is gone, the end of the
        // job, which makes its working folder anew, may tell last that it
        // cannot).
        const std::string notCompleted = "status 0 Backup not completed: ";
        const std::string begins = notCompleted + "Unable to read " + disk.Path().string() + "/";
        const std::string ends = ": " + reason;
        std::string told;
        for (const std::string& line : callback.lines)
            if (line.rfind(begins, 0) == 0 && line.size() > begins.size() + ends.size() &&
                line.compare(line.size() - ends.size(), ends.size(), ends) == 0)
                told = line.substr(notCompleted.size());
        EXPECT_FALSE(told.empty()) << LastStatus() << "\n" << ErrorsText();
        EXPECT_EQ(
            std::vector<std::string>{"[Backup Failed] The files of the instrument cannot be read in the "
                                     "working folder of the backup.\n\n" +
                                     told},
            progress.errors);
        if (update)
            EXPECT_TRUE(olderBytes == ReadRawFile(Str(older))) << "the older archive as it was";
        else
            EXPECT_FALSE(wxFileName::FileExists(archive));
        EXPECT_EQ(CBackup::STATE_IDLE, BackupFeature().GetState());
        return told;
    };
    VeskTest::CFailsOnce fault;
    for (const bool update : {false, true}) {
        SCOPED_TRACE(update ? "an update" : "a new backup");
        {
            SCOPED_TRACE("a read fails once");
            const std::string told = backUpFailing(
                update, [&] { fault.Arm(disk.Path().string(), {}); }, "Input/output error");
            EXPECT_EQ("Unable to read " + fault.Struck() + ": Input/output error", told);
        }
        {
            SCOPED_TRACE("everything on the disk removed");
            backUpFailing(
                update,
                [&] {
                    for (const auto& entry : std::filesystem::directory_iterator(disk.Path()))
                        std::filesystem::remove_all(entry.path());
                },
                "No such file or directory");
        }
        if (update) {
            SCOPED_TRACE("a copy kept from the older archive removed");
            // Named as the archive names it (a case-blind disk may list it otherwise).
            std::string kept;
            for (const std::string& entry : Entries(older))
                if (entry.rfind("Samp Lib/Bank A/Sample 1.", 0) == 0)
                    kept = Str(BackupFeature().GetWorkingFolder()) + "/" + entry;
            ASSERT_FALSE(kept.empty());
            const std::string told = backUpFailing(
                update, [&] { EXPECT_TRUE(std::filesystem::remove(kept)) << kept; },
                "No such file or directory");
            EXPECT_EQ("Unable to read " + kept + ": No such file or directory", told);
        }
    }
    script.answers = {wxID_OK};
    RunBackup(older);
    EXPECT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
    if (disk.IsMount()) {
        SCOPED_TRACE("the disk unmounted, an update");
        olderBytes = ReadRawFile(Str(older));
        newerSample();
        backUpFailing(
            true, [&] { disk.Pull(); }, "No such file or directory");
    }
}

INSTANTIATE_TEST_SUITE_P(Local, FetchedCopyTest, ::testing::Values(EDisk::Local));
INSTANTIATE_TEST_SUITE_P(Fat32, FetchedCopyTest, ::testing::Values(EDisk::Fat32));
INSTANTIATE_TEST_SUITE_P(Exfat, FetchedCopyTest, ::testing::Values(EDisk::Exfat));
INSTANTIATE_TEST_SUITE_P(Ntfs, FetchedCopyTest, ::testing::Values(EDisk::Ntfs));

} // namespace
} // namespace FeatureTest
