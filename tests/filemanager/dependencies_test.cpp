// Dependencies between instrument files, read against a simulated
// instrument whose programs play pianos and sample libraries of other
// partitions: the texts of single records, which targets are there, which
// programs use a sound, whether a target is complete, and the dependency
// commands with the instrument's file system checked after them.
#include "fm_fixture.h"

#include "kestor/filemanager/dependencies.h"
#include "kestor/filemanager/sound_names.h"

#include <cstring>

namespace FmTest {
namespace {

// The tests take dependency records from the simulated programs or build their own, and ask views
// and queries to resolve them against the file manager's partitions. A record names its target by
// location, by name or by a hash of the name, and its status says which of these to expect. SetUp
// changes the simulated flash before it connects, so the model starts out with the changed
// records. Later tests change either the model alone or the instrument through commands, and check
// the side they did not touch directly.
class Deps : public CFileManagerTest {
protected:
    void SetUp() override
    {
        // The order matters: the instrument must exist before its flash can be edited, and the
        // edits must be done before Connect reads it.
        Plug(46);
        // Programs 1 and 3 play Sample 2 as well as program 2 does.
        Flash([&](VeskSim::CFlashFamily& flash, VeskSim::CFirmware&) {
            program = VeskSim::FindSimPartition(flash, "Program");
            piano = VeskSim::FindSimPartition(flash, "Piano");
            samples = VeskSim::FindSimPartition(flash, "Samp Lib");
            // Slots count from 0, so 0 and 2 are programs 1 and 3. Both must exist, since indexing
            // a map with a missing key would quietly add an empty file.
            for (std::int32_t slot : {0, 2})
                for (VeskSim::SSimDep& d : flash.Partitions()[program].files[{0, slot}].deps)
                    if (d.partition == samples) {
                        // Name, bank and slot are changed together, so the record leads to Sample
                        // 2 whichever of them is used to resolve it.
                        d.name = "Sample 2";
                        d.bank = 0;
                        d.location = 1;
                    }
        });
        Connect();
        // The index came from the simulation; this makes sure the file manager numbers the
        // partition the same way, as the tests use one index for both.
        ASSERT_EQ(program, Index("Program"));
    }
    // Mode 1 points by bank and slot, and mode 0 by name or, with status 1, by the hash. The
    // defaults of -1 and an empty name stand for the parts a record does not use.
    static SDepSpec Record(std::int32_t status, std::uint32_t mode, std::int32_t partition, const char* name = "",
                           std::int32_t bank = -1, std::int32_t slot = -1, std::int32_t hash = 0)
    {
        SDepSpec d;
        d.status = status;
        d.hasLocation = mode;
        d.partition = partition;
        // Copies at most one byte less than the field holds, leaving the last one for the
        // terminator.
        std::strncpy(d.name, name, sizeof d.name - 1);
        d.bank = bank;
        d.location = slot;
        d.word4 = hash;
        return d;
    }
    // For locations known to hold a file: the result of the search is dereferenced without a test.
    // It returns the model's own object, so changes made through it are seen by later queries.
    CFile& File(std::int32_t partition, std::int32_t bank, std::int32_t slot)
    {
        return *fm->GetPartition(static_cast<std::uint32_t>(partition))->FindFile(
            SFileLocation(partition, bank, slot));
    }
    std::int32_t program = -1, piano = -1, samples = -1;
};

// Follows each program's two records to their targets and checks that the view and the query agree
// that nothing is missing.
TEST_F(Deps, ProgramsShowTheSoundsTheyPlayInOtherPartitions)
{
    const CPartition* programs = fm->GetPartition(static_cast<std::uint32_t>(program));
    ASSERT_EQ(programs->GetFileCount(), 4u);
    Util::CDepQuery query(*fm);
    for (const auto& [at, file] : programs->GetFileMap()) {
        ASSERT_EQ(file->GetDependencies().size(), 2u);
        for (const SDepSpec& d : file->GetDependencies()) {
            const CPartition* target = fm->GetPartition(static_cast<std::uint32_t>(d.partition));
            const Util::CDepView view(*fm, d, target->GetName(), "sound");
            CFile* found = nullptr;
            // Must succeed before the next line uses the file it hands back.
            ASSERT_TRUE(view.FindTarget(&found));
            EXPECT_EQ(view.GetText(), found->meta.GetName());
            EXPECT_EQ(view.GetPartitionIndex(), d.partition);
            EXPECT_TRUE(view.IsPresent());
            EXPECT_FALSE(view.TargetHasDependencies());
            EXPECT_TRUE(view.IsComplete());
        }
        DependencyList satisfied, missing;
        EXPECT_EQ(query.Collect(*file, satisfied, missing), 0u);
        EXPECT_EQ(satisfied.size(), 2u);
        EXPECT_TRUE(missing.empty());
    }
    // The third program's second record is one that SetUp redirected, so this also shows that the
    // change came through the connection.
    EXPECT_EQ(Str(Util::CDepView(*fm, File(program, 0, 2).GetDependencies()[1], "Samp Lib", "").GetText()),
              "Sample 2");
}

// Records built by hand cover the combinations the simulated programs do not contain.
TEST_F(Deps, TheTextOfEachKindOfRecord)
{
    // The registry is shared by the whole process. The name has to be known before the cases run,
    // since a hash cannot be turned back into text without it.
    CSoundNameRegistry::Get().AddName(0, "Lost Grand");
    struct SCase {
        SDepSpec record;
        const char* partitionText;
        const char* text;
        bool present;
        bool found;
    };
    // Locations are shown counting from 1, so bank 0, slot 4 reads "1:5". A hash is looked up for
    // the partition text given: that of "Lost Grand" gives its name under "Piano" but "(Unknown)"
    // under "Program". Status 3 means that no sound is used, and takes the word from the view's
    // last argument. An unexpected status is reported in either mode. Being present is not the
    // same as being found: an empty slot is present, but has no target.
    const SCase cases[] = {
        {Record(0, 1, piano, "", 0, 0), "Piano", "Piano 1", true, true},
        {Record(0, 1, piano, "", 0, 4), "Piano", "(1:5 is empty)", true, false},
        {Record(1, 1, piano, "", 1, 2), "Piano", "(2:3 is empty)", true, false},
        {Record(0, 0, piano, "Piano 3"), "Piano", "Piano 3", true, true},
        {Record(0, 0, piano, "Gone"), "Piano", "Gone", true, false},
        {Record(1, 0, piano, "", -1, -1, CSoundNameRegistry::Hash("Lost Grand")), "Piano", "Lost Grand", true, false},
        {Record(1, 0, piano, "", -1, -1, CSoundNameRegistry::Hash("Concert Grand")), "Piano", "Concert Grand", true,
         false},
        {Record(1, 0, piano, "", -1, -1, 424242), "Piano", "(Unknown)", true, false},
        {Record(1, 0, piano, "", -1, -1, CSoundNameRegistry::Hash("Lost Grand")), "Program", "(Unknown)", true, false},
        {Record(3, 0, -1), "Piano", "(No piano)", false, false},
        {Record(3, 1, -1), "Piano", "(No piano)", false, false},
        {Record(7, 0, piano), "Piano", "ERROR: Status 7", true, false},
        {Record(7, 1, piano), "Piano", "ERROR: Status 7", true, false},
        {Record(0, 2, piano, "Piano 1", 0, 0), "Piano", "ERROR: Unknown dep type: 2", true, false},
    };
    for (const SCase& c : cases) {
        const Util::CDepView view(*fm, c.record, c.partitionText, "piano");
        EXPECT_EQ(Str(view.GetText()), c.text) << c.text;
        EXPECT_EQ(view.IsPresent(), c.present) << c.text;
        EXPECT_EQ(view.FindTarget(), c.found) << c.text;
        EXPECT_FALSE(view.TargetHasDependencies()) << c.text;
    }
    // Programs depend on other files: a record pointing at one says so.
    EXPECT_TRUE(Util::CDepView(*fm, Record(0, 1, program, "", 0, 0), "Program", "").TargetHasDependencies());
}

TEST_F(Deps, CollectSortsARecordListAndRefusesAnUnknownPartition)
{
    // This file exists only here, not on the instrument; Collect needs just its record list.
    CFile file(SFileLocation(program, 1, 0));
    // In order: no sound needed, a piano that exists, an empty sample slot, a hash without a
    // target, and a sample found by name. The first, second and fifth are satisfied, and each list
    // keeps the order of the records.
    file.SetDependencies({Record(3, 0, -1), Record(0, 1, piano, "", 0, 1), Record(0, 1, samples, "", 1, 9),
                          Record(1, 0, samples, "", -1, -1, 99), Record(0, 0, samples, "Sample 4")});
    DependencyList satisfied, missing;
    EXPECT_EQ(Util::CDepQuery(*fm).Collect(file, satisfied, missing), 0u);
    ASSERT_EQ(satisfied.size(), 3u);
    EXPECT_EQ(satisfied[0].status, 3);
    EXPECT_EQ(satisfied[1].location, 1);
    EXPECT_EQ(std::string(satisfied[2].name), "Sample 4");
    ASSERT_EQ(missing.size(), 2u);
    EXPECT_EQ(missing[0].location, 9);
    EXPECT_EQ(missing[1].status, 1);

    // Indexes start at 0, so the count itself is the first one that names no partition.
    const auto count = static_cast<std::int32_t>(fm->GetPartitionCount());
    // The unknown partition stands between two good records. Sorting stops there with 2, so only
    // the first is listed and the third is not reached.
    file.SetDependencies({Record(0, 1, piano, "", 0, 0), Record(0, 1, count, "", 0, 0), Record(3, 0, -1)});
    satisfied.clear();
    missing.clear();
    EXPECT_EQ(Util::CDepQuery(*fm).Collect(file, satisfied, missing), 2u);
    EXPECT_EQ(satisfied.size(), 1u); // what was sorted before stays
}

TEST_F(Deps, TheUsersOfASoundInPartitionAndLocationOrder)
{
    // Synth presets play samples too.
    const std::int32_t synth = Index("Synth Preset");
    // The expected lists name programs before synth presets, which holds only while the partitions
    // come in this order.
    ASSERT_GT(synth, program);
    Util::CDepQuery query(*fm);
    LocationList users;
    ASSERT_EQ(query.GetUsers(SFileLocation(samples, 0, 1), users), 0u);
    // Programs 1 to 3 all play Sample 2, two of them through SetUp, and one synth preset follows
    // from the later partition.
    EXPECT_EQ(users, (LocationList{SFileLocation(program, 0, 0), SFileLocation(program, 0, 1),
                                   SFileLocation(program, 0, 2), SFileLocation(synth, 0, 1)}));
    users.clear();
    ASSERT_EQ(query.GetUsers(SFileLocation(samples, 0, 3), users), 0u);
    EXPECT_EQ(users, (LocationList{SFileLocation(program, 0, 3), SFileLocation(synth, 0, 3)}));
    users.clear();
    ASSERT_EQ(query.GetUsers(SFileLocation(samples, 0, 0), users), 0u);
    EXPECT_EQ(users, (LocationList{SFileLocation(synth, 0, 0)})); // no program plays Sample 1 any more
    // An empty location is an error, which sets it apart from a sound that nobody uses.
    EXPECT_EQ(query.GetUsers(SFileLocation(samples, 1, 7), users), 2u);
}

TEST_F(Deps, ATargetIsCompleteOnlyWhenItsOwnDependenciesAreThere)
{
    const SDepSpec& usesSample = File(program, 0, 1).GetDependencies()[1];
    ASSERT_EQ(usesSample.partition, samples);
    CPartition* sampleList = fm->GetPartition(static_cast<std::uint32_t>(samples));
    const SFileLocation sample(samples, usesSample.bank, usesSample.location);
    // Gives the sample a dependency of its own in the model only. Bank 1, slot 15 is a valid
    // location, but no piano is there.
    ASSERT_EQ(sampleList->SetDependencies(sample, CFile::DEPS_VALID, {Record(0, 1, piano, "", 1, 15)}), 0u);
    // The sample itself is still found; only the check one level further down fails, which is why
    // there are two separate questions.
    EXPECT_TRUE(Util::CDepView(*fm, usesSample, "Samp Lib", "sample").FindTarget());
    EXPECT_FALSE(Util::CDepView(*fm, usesSample, "Samp Lib", "sample").IsComplete());
    // Both new records are satisfied, one needing no sound and one pointing at Piano 3, so the
    // same sample now counts as complete.
    sampleList->SetDependencies(sample, CFile::DEPS_VALID, {Record(3, 0, -1), Record(0, 1, piano, "", 0, 2)});
    EXPECT_TRUE(Util::CDepView(*fm, usesSample, "Samp Lib", "sample").IsComplete());
}

// Writes records and reads them back, checking the instrument's flash, the model and the commands
// sent.
TEST_F(Deps, SettingAndReadingDependenciesReachTheInstrument)
{
    const SFileLocation first(program, 0, 0);
    const DependencyList deps = {Record(0, 0, piano, "Piano 3"), Record(3, 0, -1)};
    ClearTranscript();
    ASSERT_EQ(fm->SetDependency(first, deps), 0u);
    // SetDependency only starts the work; the flash and the log are worth reading once everything
    // queued has run.
    Settle();
    ASSERT_TRUE(fm->IsIdle());
    EXPECT_TRUE(log.Has("completed 14 0 Set dependency completed successfully."));
    Flash([&](VeskSim::CFlashFamily& flash, VeskSim::CFirmware&) {
        const auto& stored = flash.FindFile(static_cast<std::uint32_t>(program), 0, 0)->deps;
        ASSERT_EQ(stored.size(), 2u);
        EXPECT_EQ(stored[0].name, "Piano 3");
        EXPECT_EQ(stored[0].byLocation, 0u);
        EXPECT_EQ(stored[1].status, 3);
    });
    // The model kept them and read the file again.
    EXPECT_EQ(std::string(File(program, 0, 0).GetDependencies()[0].name), "Piano 3");
    // Both commands must have been sent. The test does not look at their order.
    const auto t = Transcript();
    EXPECT_NE(std::find(t.begin(), t.end(), "> 53"), t.end());
    EXPECT_NE(std::find(t.begin(), t.end(), "> 30"), t.end());

    // Empties the model's list on purpose, so the two records found afterwards can only have come
    // from the instrument.
    File(program, 0, 0).SetDependencies({});
    ASSERT_EQ(fm->GetDependency({first, SFileLocation(program, 0, 1)}), 0u);
    Settle();
    ASSERT_EQ(File(program, 0, 0).GetDependencies().size(), 2u);
    EXPECT_EQ(Str(Util::CDepView(*fm, File(program, 0, 0).GetDependencies()[0], "Program", "").GetText()),
              "Piano 3");
    // One completion is logged for each location asked for, hence two from a single call.
    EXPECT_EQ(log.Count("completed 13 0 Get dependency completed successfully."), 2u);
}

TEST_F(Deps, BadArgumentsAreRefusedBeforeAnythingIsSent)
{
    struct SCase {
        SFileLocation location;
        DependencyList deps;
        const char* text;
    };
    // All records are checked, not just the first: the bad status comes second in its list. A
    // record by name needs a name, and one by location a partition. Slot 16 and bank 2 are each
    // one past the end, as the partition has banks 0 and 1 with slots 0 to 15.
    const SCase cases[] = {
        {SFileLocation(program, 0, 0), {}, "Argument error (no deps)"},
        {SFileLocation(program, -1, 0), {Record(3, 0, -1)}, "Argument error (spec)"},
        {SFileLocation(program, 0, 0), {Record(3, 0, -1), Record(4, 0, piano)}, "Argument error (status)"},
        {SFileLocation(program, 0, 0), {Record(0, 0, piano, "")}, "Argument error (name)"},
        {SFileLocation(program, 0, 0), {Record(0, 1, -1, "", 0, 0)}, "Argument error (partition)"},
        {SFileLocation(program, 0, 0), {Record(0, 1, piano, "", 1, 16)}, "Argument error (location)"},
        {SFileLocation(program, 0, 0), {Record(0, 1, piano, "", 2, 0)}, "Argument error (location)"},
    };
    ClearTranscript();
    for (const SCase& c : cases) {
        EXPECT_EQ(fm->SetDependency(c.location, c.deps), 5u) << c.text;
        EXPECT_EQ(Str(fm->GetErrorText()), c.text);
    }
    // Other statuses pass without further tests.
    EXPECT_EQ(fm->GetDependency({}), 5u);
    // A partition that does not exist is a plain argument error (5), while locations from two
    // partitions in one call have a code of their own (12).
    EXPECT_EQ(fm->GetDependency({SFileLocation(32, 0, 0)}), 5u);
    EXPECT_EQ(fm->GetDependency({SFileLocation(program, 0, 0), SFileLocation(piano, 0, 0)}), 12u);
    // Lets any command that slipped through be sent before the transcript is checked for being
    // empty.
    Settle();
    EXPECT_TRUE(Transcript().empty());
    EXPECT_TRUE(fm->IsIdle());
}

} // namespace
} // namespace FmTest
