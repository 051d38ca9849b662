// The conversion of old programs through the protocol manager's feature
// handler, against a simulated Brom 2 whose program partition holds programs
// older than its conversion version, one of them pointing at an empty piano
// location.
#include "features2_fixture.h"

#include "kestor/filemanager/partition.h"

#include <gtest/gtest.h>

namespace Feature2Test {
namespace {

using PmTest::Str;

constexpr int BROM2 = 33;

class ProgramConvertTest : public CFeature2Test {
protected:
    // Programs 1 to 3 are old (version 5), program 4 is current; program 3
    // uses a piano location nothing holds.
    VeskSim::SInstrument ConnectOldPrograms()
    {
        VeskSim::SInstrumentSpec spec;
        spec.productId = BROM2;
        const VeskSim::SInstrument instrument =
            Connect(spec, [&](VeskSim::SInstrument& i, VeskSim::CSimDevice&) {
                VeskSim::Populate(*i.flash, BROM2);
                const std::int32_t program = VeskSim::FindSimPartition(*i.flash, "Program");
                const std::int32_t piano = VeskSim::FindSimPartition(*i.flash, "Piano");
                const std::int32_t samples = VeskSim::FindSimPartition(*i.flash, "Samp Lib");
                VeskSim::SSimPartition& p = i.flash->Partitions()[static_cast<std::size_t>(program)];
                VeskSim::SetFlagByte(p, 11, true);
                p.convertVersion = 6;
                for (int slot = 0; slot < 4; ++slot)
                    p.files.at({0, slot}).version = slot < 3 ? 5 : 6;
                p.files.at({0, 0}).deps = {{"Piano 1", piano, 0, 0}, {"Sample 1", samples, 0, 0}};
                p.files.at({0, 1}).deps = {{"Piano 2", piano, 0, 1}};
                p.files.at({0, 2}).deps = {{"", piano, 1, 5}};
            });
        program = PartitionIndex("Program");
        sampLib = PartitionIndex("Samp Lib");
        // The substitute and relink feature listens to every partition of
        // sounds and programs, so they are read.
        manager->RefreshAll();
        Settle();
        return instrument;
    }
    std::vector<int> Versions(const VeskSim::SInstrument& instrument)
    {
        std::vector<int> versions;
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            for (const auto& [at, f] : instrument.flash->Partitions()[static_cast<std::size_t>(program)].files)
                versions.push_back(f.version);
        });
        return versions;
    }

    std::int32_t program = -1;
    std::int32_t sampLib = -1;
};

TEST_F(ProgramConvertTest, StartAnswersEmptyAndBusyWithoutTouchingTheRunningJob)
{
    const VeskSim::SInstrument instrument = ConnectOldPrograms();
    EXPECT_EQ(CProgramConvert::RESULT_EMPTY, manager->GetFeatureHandler().ProgramConvert({}));
    EXPECT_TRUE(dialogs.boxes.empty());
    dialogs.answers = {wxID_YES};
    ASSERT_EQ(CProgramConvert::RESULT_STARTED,
              manager->GetFeatureHandler().ProgramConvert({static_cast<std::uint32_t>(program)}));
    EXPECT_EQ("Synchronizing...", LastStatus());
    EXPECT_EQ(CProgramConvert::RESULT_RUNNING,
              manager->GetFeatureHandler().ProgramConvert({static_cast<std::uint32_t>(program)}));
    Settle();
    EXPECT_EQ("Conversion completed sucessfully.", LastStatus()) << Errors();
    EXPECT_EQ((std::vector<int>{6, 6, 6, 6}), Versions(instrument));
    EXPECT_EQ(CProgramConvert::STATE_IDLE, ConvertFeature().GetState());
}

// The warning counts the one program whose piano location is empty; No leaves
// the instrument as it was, Yes converts the three old programs (and nothing
// of a partition without old programs).
TEST_F(ProgramConvertTest, WarningAboutEmptySoundLocations)
{
    const VeskSim::SInstrument instrument = ConnectOldPrograms();
    const std::vector<std::uint32_t> partitions = {static_cast<std::uint32_t>(program),
                                                   static_cast<std::uint32_t>(sampLib)};
    dialogs.answers = {wxID_NO};
    ASSERT_EQ(0u, manager->GetFeatureHandler().ProgramConvert(partitions));
    Settle();
    ASSERT_EQ(1u, dialogs.boxes.size()) << Errors();
    EXPECT_EQ(0u, dialogs.boxes[0].find("[] 1 of the programs to be converted cannot find their used pianos / "
                                        "samples."))
        << dialogs.boxes[0];
    EXPECT_EQ("Conversion cancelled.", LastStatus());
    EXPECT_EQ((std::vector<int>{5, 5, 5, 6}), Versions(instrument));
    EXPECT_FALSE(manager->IsLocked());

    dialogs.boxes.clear();
    dialogs.answers = {wxID_YES};
    ASSERT_EQ(0u, manager->GetFeatureHandler().ProgramConvert(partitions));
    Settle();
    EXPECT_EQ("Conversion completed sucessfully.", LastStatus()) << Errors();
    EXPECT_EQ((std::vector<int>{6, 6, 6, 6}), Versions(instrument));
    // The sample partition converts nothing (the instrument would refuse):
    // none of its files was sent.
    EXPECT_TRUE(progress.errors.empty()) << Errors();
}

// The instrument refuses the second conversion: the job fails and names the
// program it converted and those it did not.
TEST_F(ProgramConvertTest, RefusalHalfWayNamesTheConvertedPrograms)
{
    const VeskSim::SInstrument instrument = ConnectOldPrograms();
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
        instrument.flash->Faults().refuseCode = 59; // convert
        instrument.flash->Faults().refuseAfter = 1;
    });
    dialogs.answers = {wxID_YES};
    ASSERT_EQ(0u, manager->GetFeatureHandler().ProgramConvert({static_cast<std::uint32_t>(program)}));
    Settle();
    EXPECT_EQ((std::vector<int>{6, 5, 5, 6}), Versions(instrument));
    ASSERT_FALSE(progress.errors.empty()) << Errors();
    const std::string& box = progress.errors.back();
    EXPECT_EQ(0u, box.find("[Conversion Failed] ")) << box;
    EXPECT_NE(std::string::npos, box.find("Converted (1):\n    Program 1")) << box;
    EXPECT_NE(std::string::npos, box.find("Not converted (2):\n    Program 2\n    Program 3")) << box;
    EXPECT_EQ(CProgramConvert::STATE_IDLE, ConvertFeature().GetState());
    EXPECT_FALSE(manager->IsLocked());
    // The job has ended: another one may start.
    OnDevice(instrument.path, [&](VeskSim::CSimDevice&) { instrument.flash->Faults().refuseCode = 0; });
    dialogs.answers = {wxID_YES};
    ASSERT_EQ(0u, manager->GetFeatureHandler().ProgramConvert({static_cast<std::uint32_t>(program)}));
    Settle();
    EXPECT_EQ((std::vector<int>{6, 6, 6, 6}), Versions(instrument)) << Errors();
}

TEST_F(ProgramConvertTest, NothingOldEndsAtOnce)
{
    const VeskSim::SInstrument instrument = ConnectOldPrograms();
    ASSERT_EQ(0u, manager->GetFeatureHandler().ProgramConvert({static_cast<std::uint32_t>(sampLib)}));
    Settle();
    EXPECT_EQ("No programs need to be converted.", LastStatus());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_FALSE(manager->IsLocked());
    EXPECT_EQ(CProgramConvert::STATE_IDLE, ConvertFeature().GetState());
}

} // namespace
} // namespace Feature2Test
