// The road with faults: the instrument unplugged in the middle of the
// download, a sample partition too full for the library, and an encode run
// cancelled by the user. Each leaves the project, its recordings and the
// library on disk as they were and nothing half-made behind.
#include "road_fixture.h"

#include "kestor/coderun/encode_run.h"

namespace RoadTest {
namespace {

// Every file under the folder with its bytes.
std::map<std::string, Bytes> Snapshot(const fs::path& folder)
{
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = ReadBytes(entry.path());
    return files;
}

class RoadFaults : public CRoadTest {
protected:
    // The project file reads back as the project that was saved.
    void ExpectProjectIntact()
    {
        Project::ProjectFileError error = Project::ProjectFileError::kSuccess;
        auto again = Project::LoadProjectFile(Wx(projectPath), error);
        ASSERT_EQ(Project::ProjectFileError::kSuccess, error);
        EXPECT_EQ(0, DocumentDifferences(*reopened, *again));
    }
};

TEST_F(RoadFaults, UnplugDuringTheDownloadLosesNothingAndLeavesNoLibraryLookalike)
{
    ASSERT_NO_FATAL_FAILURE(BuildLibrary());
    const auto before = Snapshot(dir.Path());

    // Frames of 4 KiB: the library goes in many blocks.
    CInstrumentRig rig(4096);
    ASSERT_TRUE(rig.Open());
    ASSERT_EQ(0, rig.StartDownload(library, "Piano", 0, 1));
    ASSERT_TRUE(rig.StepUntil([&] { return rig.Log().progress.size() >= 3; }));
    ASSERT_LT(rig.Log().progress.back(), 100.0);
    rig.Unplug();
    EXPECT_TRUE(rig.Log().Has("disconnected"));
    EXPECT_FALSE(rig.Client().HasRunningOperation());
    EXPECT_FALSE(rig.Client().IsOpen());

    // Nothing on disk changed: the project, its recordings, the library.
    EXPECT_EQ(before, Snapshot(dir.Path()));
    ExpectProjectIntact();

    // Plugged in again: the partial file is gone, or listed as what it is
    // (marked incomplete, shorter than the library, another checksum).
    rig.Plug();
    ASSERT_TRUE(rig.Client().IsIdle());
    ASSERT_TRUE(rig.Open());
    ASSERT_TRUE(rig.List());
    if (CInstrumentRig::CFile* partial = rig.Log().listed.Find(CInstrumentRig::SFileLocation(0, 0, 1))) {
        EXPECT_NE(0, partial->GetStatus());
        EXPECT_LT(partial->meta.GetSize(), library.size());
        EXPECT_NE(LibraryCrc(LibraryPath()), partial->meta.GetCRC());
        // The instrument would not play it.
        EXPECT_FALSE(VeskSim::DecodeLibraryFile(rig.StoredFile(0, 1)).ok);
        // The download starts over in its place.
        ASSERT_TRUE(rig.Delete(0, 1)) << rig.Log().lines.back();
    }
    ASSERT_TRUE(rig.Download(library, "Piano", 0, 1)) << rig.Log().lines.back();
    Bytes uploaded;
    ASSERT_TRUE(rig.Upload(0, 1, uploaded));
    EXPECT_TRUE(library == uploaded);
    const VeskSim::SLibraryResult played = VeskSim::DecodeLibraryFile(rig.StoredFile(0, 1));
    EXPECT_TRUE(played.ok) << played.reason;
}

TEST_F(RoadFaults, FullPartitionIsRefusedBeforeAnythingIsSent)
{
    ASSERT_NO_FATAL_FAILURE(BuildLibrary());
    const auto size = static_cast<std::uint32_t>(library.size());
    // A partition one block too small for the library.
    const std::uint32_t blocks = (size + 64 + 4095) / 4096;
    CInstrumentRig rig(0xC000, blocks - 1);
    ASSERT_TRUE(rig.Open());
    ASSERT_TRUE(rig.List());
    EXPECT_EQ(blocks * 4096ull, rig.SpaceNeeded(size));
    EXPECT_LT(rig.SpaceFree(), rig.SpaceNeeded(size));
    // The road stops here: no file is created, no block written.
    EXPECT_EQ(0u, rig.ReceivedCount(10));
    EXPECT_EQ(0u, rig.ReceivedCount(16));

    // An instrument that finds itself full refuses the file at its creation,
    // before the first block: the completion says so and nothing is left.
    CInstrumentRig roomy;
    ASSERT_TRUE(roomy.Open());
    roomy.WithFlash([](VeskSim::CFlashFamily& flash) { flash.Faults().fullPartition = true; });
    EXPECT_FALSE(roomy.Download(library, "Piano", 0, 0));
    EXPECT_EQ("download 1 0,0 CReqCreateFile failed: FFSNotEnoughSpace (25)", roomy.Log().lines.back());
    EXPECT_EQ(1u, roomy.ReceivedCount(10));
    EXPECT_EQ(0u, roomy.ReceivedCount(16));
    roomy.WithFlash([](VeskSim::CFlashFamily& flash) {
        EXPECT_EQ(nullptr, flash.FindFile(0, 0, 0));
        EXPECT_FALSE(flash.HasOpenFile());
    });
    EXPECT_FALSE(roomy.Client().HasRunningOperation());
    EXPECT_EQ(library, ReadBytes(LibraryPath()));
}

TEST_F(RoadFaults, CancelledEncodeLeavesNoOutputFile)
{
    ASSERT_NO_FATAL_FAILURE(Import(TwelveRecordings()));
    ASSERT_NO_FATAL_FAILURE(SaveAndReopen());
    const auto before = Snapshot(dir.Path());
    generate = std::make_unique<CGenerate>(format, *reopened);
    ASSERT_EQ(0, generate->Render());
    CGenerate& run = *generate;
    int reports = 0;
    EXPECT_EQ(Kestor::Codec::Util::ENCODE_CANCELLED, generate->Encode(1, [&](int) {
        if (++reports == 1)
            run.Cancel();
    }));
    EXPECT_GE(reports, 1);
    EXPECT_FALSE(fs::exists(LibraryPath()));
    // Not a temporary file either: the folders hold what they held.
    EXPECT_EQ(before, Snapshot(dir.Path()));
    ExpectProjectIntact();

    // The same run started again makes the library.
    EXPECT_EQ(0, generate->Encode(0));
    EXPECT_TRUE(fs::exists(LibraryPath()));
}

} // namespace
} // namespace RoadTest
