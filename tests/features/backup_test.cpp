// Backup and restore of a whole instrument through the protocol manager's
// feature handler, against the simulated instrument.
#include "feature_fixture.h"
#include "raw_zip.h"

#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"

#include <gtest/gtest.h>

namespace FeatureTest {
namespace {

using PmTest::Str;

class BackupTest : public CFeatureTest {
protected:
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
    void RunRestore(const wxString& path)
    {
        script.chosenPath = path;
        ASSERT_EQ(0u, manager->RestoreAsk()) << ErrorsText();
        Settle();
    }
};

TEST_F(BackupTest, BackupThenRestoreOntoAWipedInstrumentGivesBackEveryFile)
{
    const VeskSim::SInstrument instrument = ConnectFilled(46);
    const FlashSnapshot before = Snapshot(instrument);
    ASSERT_GE(before.size(), 5u) << "several partitions";
    const wxString archive = ArchivePath();
    RunBackup(archive);
    EXPECT_EQ("Backup completed successfully.", LastStatus()) << ErrorsText();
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

} // namespace
} // namespace FeatureTest
